#pragma once
// The files behind documents that are built piece by piece (PostScript
// pages, AVI frames) and written under their name only when complete.
//
// While a document grows it lives in a work file without a name in the
// folder of the file it will replace: whatever ends the process, nothing is
// left behind, and the file of that name stays as it was. Completing the
// document copies the work file through a TSaveFileStream, which puts the
// copy in place only once it is whole. A completion that fails leaves the
// work file as it was, so it can be tried again.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/streams.h"

namespace varnexa::detail {

// Raises what TSaveFileStream raises when FileName cannot be replaced
// (EFCreateError "Cannot create file "<FileName>". <reason>"); touches
// nothing of FileName. FileName made absolute as TSaveFileStream makes it,
// so that a later change of the working folder does not move the save.
std::string checkFileReplaceable(const std::string& FileName);

// A new empty work file, readable, writable and seekable, in the folder of
// FileName; gone with the stream. EFCreateError "Cannot create file
// "<FileName>". <reason>" when the folder takes none.
std::unique_ptr<THandleStream> createWorkFile(const std::string& FileName);

// FileName replaced by the first Size bytes of Work; Work's position is
// left anywhere. What TSaveFileStream raises when that fails (FileName is
// then as it was).
void replaceFileWith(const std::string& FileName, TStream& Work, int64_t Size);

}  // namespace varnexa::detail
