#pragma once
// How many pages a PDF document has. A registered PDF reader plug-in is
// asked; without one a scan of the raw bytes finds the page tree's root.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

// The page count of the PDF at the stream's position, 0 when no count is
// found (which stands for "unknown"). The raw scan takes the first
// dictionary in file order that holds "/Count " and "/Type /Pages" and no
// "/Parent", and reads the digits after "/Count " (the number may end in a
// blank, a line end or the dictionary's end). A
// file whose page tree lives in a compressed object stream gives 0; so does
// one whose later roots (incremental updates) disagree with the first about
// the count. The position is put back, also when an exception passes.
VARNEXA_API int32_t VXPDFStreamPageCount(TStream* Stream, const std::string& Password);
// The same on a file opened for reading with writing denied to others.
VARNEXA_API int32_t VXPDFFilePageCount(const std::string& FileName, const std::string& Password);

}  // namespace varnexa
