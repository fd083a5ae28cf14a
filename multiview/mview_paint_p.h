#pragma once
// The painter's private state and helpers, shared by mview_paint.cpp and
// mview_paint_image.cpp.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bitmap/bitmap.h"
#include "multiview/varnexa_mview.h"

namespace varnexa {

// The check box's distance from the cell's edges, before DPI scaling.

struct TVXCustomMView::PaintState {
  // The cell being drawn: destination, entry, state and geometry.
  TBitmap* Dest = nullptr;
  int32_t Index = -1;
  bool Selected = false;
  int32_t X = 0, Y = 0, CellW = 0, CellH = 0;
  int32_t Indent = 0, Left = 0, Right = 0, Top = 0, Bottom = 0;
  int32_t BoxW = 1, BoxH = 1, TextBlock = 0, InfoHeight = 0;
  TResampleFilter Filter = rfFastLinear;
  // The rectangles of the text rows drawn last (right and bottom excluded).
  TRect TextRects[3]{};
  // The image's rectangle inside the rendering drawn last (right and bottom
  // excluded): where the picture lies within its shadow.
  TRect InnerRect{0, 0, 0, 0};
  // The image rectangle inside each rendered thumbnail, by entry serial.
  std::unordered_map<uint64_t, TRect> ImageRects;
  // The rounded cell outline in BorderColor with its coverage as alpha.
  std::unique_ptr<TVXBitmap> Border;
  TColor BorderColor = clNone;
  int32_t BorderWidth = 0;
  // DefaultFileIcon fitted to the box, and the box it was made for.
  std::unique_ptr<TVXBitmap> BoxIcon;
  int32_t BoxIconW = 0, BoxIconH = 0;
  // Coordinate tables of the renderer (made per call).
  std::vector<int32_t> XLut, YLut;
  bool Painting = false;
};

// Draws a check box (a framed white square, with a tick when Checked) over
// the whole of a vx24RGB Box.

}  // namespace varnexa
