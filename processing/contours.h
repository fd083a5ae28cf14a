#pragma once
// Outlines of masks: every boundary of the set area of a TVXMask traced on
// an upscaled map as an eight-direction chain code and turned into polygon
// vertices, and the object rectangles of a document image found from those
// outlines. The viewer's selection tools and the vector viewer call the
// trace on their selection masks; the processing component's object
// separation calls it on a mask of the image's dark pixels.
//
// Everything is iterative: the walk along a boundary marks each cell it
// visits, so no recursion and no stack grows with the image.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;
class TVXMask;

// The x of a separator in a contour list: the list starts every contour
// with one and ends with one.
inline constexpr int32_t kContourSeparator = 2147483647;

// An eight-direction chain code, y growing downwards: "0" (+1, 0), "1"
// (+1, -1), "2" (0, -1), "3" (-1, -1), "4" (-1, 0), "5" (-1, +1), "6"
// (0, +1), "7" (+1, +1).
class VARNEXA_API TVXChainCode {
public:
  // An empty chain: alength 0, length 512, code an empty string.
  explicit TVXChainCode(int32_t aSCALE);
  ~TVXChainCode();
  TVXChainCode(const TVXChainCode&) = delete;
  TVXChainCode& operator=(const TVXChainCode&) = delete;

  // Appends a symbol; the buffer doubles when alength reaches length - 1,
  // and the string stays zero-terminated. EVXException "Chain code too
  // long" rather than a size past the 32-bit range.
  void add(char c);
  // A new chain of the same SCALE with every run traced on the upscaled map
  // brought back to image pixels: a run of SCALE equal symbols becomes one,
  // a run of SCALE - 1 equal symbols (the last of a side) is dropped, any
  // other symbol is copied. A side of n pixels (n x SCALE - 1 steps) thus
  // becomes n - 1 steps; with SCALE 1 the copy is exact.
  std::unique_ptr<TVXChainCode> postProcess() const;

  // Cells per image pixel in each direction.
  int32_t SCALE;
  // The zero-terminated symbols, owned.
  char* code;
  // Symbols stored.
  int32_t alength;
  // Bytes allocated for code.
  int32_t length;
};

// The contours of the mask's set pixels (1-bit: the bit; 8-bit: a non-zero
// byte; other depths have none) within x1..x2, y1..y2 (inclusive, held to
// the mask), in the mask's coordinates: outer outlines and holes alike, in
// the order of their first boundary cell on the map, each as a separator
// followed by its vertices (the corners where its simplified code turns,
// plus its first and last step). SCALE below 1 counts as 1; a SCALE that
// would make the trace map pass 2^30 cells (a quarter byte each) is lowered
// to the largest that keeps it within, and an area too large for that even
// at SCALE 1 is refused, so the map stays within 256 MiB and no chain code
// outgrows 32-bit sizes. A refused area, a mask without set pixels in the
// area, or one without a plane, gives a list of one separator.
VARNEXA_API std::vector<TPoint> VXTraceContour(TVXMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                               int32_t SCALE);

namespace detail {
// VXTraceContour that also gives the simplified chain code of each contour,
// in the same order, for the callers that check the walk itself.
std::vector<TPoint> traceContourCodes(TVXMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                     int32_t SCALE, std::vector<std::string>& Codes);
}  // namespace detail

// The inclusive bounding rectangles of the dark objects of a page, found
// from the contours of its light pixels at Quality (the trace's SCALE).
// Light: a set bit of vx1g; with UseBackground, a vx24RGB pixel whose three
// channels lie within BackgroundBegin..BackgroundEnd (inclusive); without,
// one whose grey level is at least that of the image's average colour; any
// other format through its colour at grey level 200 or above. Rectangles
// whose outlines touch or overlap (MergeCommonAreas), or else that lie
// inside one another, are merged. An empty or missing bitmap, or a page
// without separate objects, gives an empty list. The light mask takes one
// byte per pixel.
VARNEXA_API std::vector<TRect> VXSeparateObjects(TVXBitmap* Bitmap, int32_t Quality, bool MergeCommonAreas,
                                                 bool UseBackground, const TRGB& BackgroundBegin,
                                                 const TRGB& BackgroundEnd);

}  // namespace varnexa
