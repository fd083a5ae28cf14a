#pragma once
// The PostScript writer: a language level 2 document with document
// structuring comments, one page per image. Each page image is scaled to fit
// the paper from its top-left corner and sent as ASCII85 text through
// run-length, CCITT fax or DCT (JPEG) decoding filters.
//
// The document stream must allow reading back and seeking: the header's
// page count is rewritten in place after every page. Pages are built in
// memory first, so a page that fails leaves the document as it was.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class IVXPSDocumentWriter;
class TIOParams;
class TStream;
class TVXBitmap;

// Where the document lies in its stream.
struct VARNEXA_API PSContext {
  // Start of the "%%Pages: " header line.
  int64_t PagesLinePos = 0;
  // Where the next page (or the trailer) goes.
  int64_t EndPos = 0;
};

// The largest page count the header's count field holds.
inline constexpr int32_t kVXPSMaxPages = 99999;

// Writes the header at the stream's position (title, creation date, bounding
// box of PS_PaperWidth x PS_PaperHeight, no pages yet) and returns the new
// document. EVXException for a nullptr stream or a paper side below 1 point;
// EWriteError when the stream refuses the header.
VARNEXA_API std::unique_ptr<PSContext> VXPSBegin(TStream* Stream, TIOParams& IOParams);

// Appends a page holding Bitmap (vx1g or vx24RGB; other formats are written
// as vx24RGB) on PS_PaperWidth x PS_PaperHeight with PS_Compression, and
// counts it in the header. When the page cannot be made or written (no
// bitmap, an empty one, a coder failure, a short write, the count field
// full, a handler that asks to abort), Progress.Aborting is set and the
// document keeps its pages, header and end position as before.
VARNEXA_API void VXPSAddPage(PSContext* Context, TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams,
                 TProgressRec& Progress);

// Writes the trailer and frees the document; nothing for no document.
// EWriteError when the stream refuses the trailer.
VARNEXA_API void VXPSEnd(std::unique_ptr<PSContext> Context, TStream* Stream);

// A one-page document: VXPSBegin, VXPSAddPage, VXPSEnd.
VARNEXA_API void VXPSWriteSingle(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// ---- the pieces of a page (used by VXPSAddPage) ----

// Writes the text of page PageNumber: placement, image dictionary, the data
// between "%%BeginData: C ASCII Bytes" and "%%EndData", where C counts every
// byte after the %%BeginData line up to %%EndData. Bitmap is vx1g or
// vx24RGB. Sets BitsPerSample and SamplesPerPixel of IOParams. Failures of
// the coders set Progress.Aborting (the page text is then incomplete).
VARNEXA_API void VXPSWritePage(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, int32_t PageNumber,
                   int32_t PaperWidth, int32_t PaperHeight, TProgressRec& Progress);

// Writes the page's image data as ASCII85 text (each block ending with "~>"
// and a line break) and returns the number of bytes written.
VARNEXA_API int64_t VXPSWriteImageData(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// s = the decimal text of Value, padded on the right with spaces to Width
// characters (a longer text is kept whole).
VARNEXA_API void VXIntToStrPadRight(int32_t Value, int32_t Width, std::string& s);

// ---- the front end's document interface over the routines above ----

// VXPSBegin wrapped for the front end's document-writer table.
std::unique_ptr<IVXPSDocumentWriter> psBeginDocumentWriter(TStream* Stream, TIOParams& IOParams);

}  // namespace varnexa
