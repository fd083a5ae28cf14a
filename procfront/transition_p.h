#pragma once
// What the transition effect routines share: the frame being drawn and the
// block operations on 24-bit pictures they are made of.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/gui/bitmap.h"
#include "procfront/transition_engine.h"

namespace varnexa {

// One frame of the engine: its three pictures, size and progress. The
// effect routines are its members (transition_rows.cpp, transition_pages.cpp,
// transition_blocks.cpp, transition_polygons.cpp, transition_strips.cpp,
// transition_sweeps.cpp, transition_figures.cpp, transition_quads.cpp,
// transition_panzoom.cpp).
struct TVXTransitionEffects::Frame {
  TVXTransitionEffects& engine;
  TBitmap& S;
  TBitmap& T;
  TBitmap& F;
  int32_t W;
  int32_t H;
  int32_t s;  // progress in 1024ths
  bool first;
  TRGB background;
  bool alternative;  // TransitionsDrawAlternative

  // The effects 1 to 30; false for any other value.
  bool drawRowOrBlockEffect();
  // The expanding, sliding and shrinking effects at whole percent P;
  // false for any other value.
  bool drawShapeEffect(int32_t P);
  // The polygon and rounded-rectangle effects, at P with its extents X, Y.
  bool drawPolygonEffect(int32_t P, int32_t X, int32_t Y);
  // The strip and grid effects: shreds, speckles, crisscrosses, random
  // strips, growing grids, random boxes, puzzle pieces and Pacman rows.
  bool drawStripEffect(int32_t P, int32_t X, int32_t Y);
  // Zigzag bands and circular sweeps.
  bool drawSweepEffect(int32_t P);
  // The catalogue shapes, circles and diamonds: single wipes, grids, rings
  // and random scatters.
  bool drawFigureEffect(int32_t P, int32_t X, int32_t Y);
  // The angled twists.
  bool drawTwistEffect(int32_t X, int32_t Y);
  // Page flips, cube rotations and soft wipes, which the engine draws by
  // step; false for any other value.
  bool drawPageCubeOrSoftEffect();
  void drawPanZoom();
  // The frame as a blend of S and T by s (the cross-dissolve).
  void crossDissolve(int32_t Step);
};

namespace detail {

// The seed of the random layouts of one run or preparation.
inline uint32_t transitionRandomSeed(int32_t Width, int32_t Height) {
  return static_cast<uint32_t>(Width) * 2654435761u ^ static_cast<uint32_t>(Height) * 40503u ^ 0x5bd1e995u;
}

inline uint8_t* pixelRow(TBitmap& Picture, int32_t Y) { return static_cast<uint8_t*>(Picture.ScanLine(Y)); }

// Block copy of the w x h block of Src at (sx, sy) to (x, y) on Dst, both
// clipped to their pictures.
void copyBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap& Src, int32_t sx, int32_t sy);
// The block (sx, sy, sw, sh) of Src resampled (bilinear) into (x, y, w, h)
// of Dst, clipped to Dst; a negative w or h mirrors the result.
void stretchBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap& Src, int32_t sx, int32_t sy,
                  int32_t sw, int32_t sh);
// (x, y, w, h) of Dst blended towards Colour by Alpha / 100.
void shadeBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TRGB Colour, int32_t Alpha);
void fillBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TRGB Colour);
// The block (sx, sy, sw, sh) of Src mapped with perspective onto the
// quadrilateral of Corners (top left, top right, bottom right, bottom
// left) on Dst; a quadrilateral collapsed onto a line draws nothing.
void quadBlock(TBitmap& Dst, const TPoint (&Corners)[4], TBitmap& Src, int32_t sx, int32_t sy, int32_t sw,
               int32_t sh);
// The same onto the parallelogram of three corners.
void parallelogramBlock(TBitmap& Dst, TPoint TopLeft, TPoint TopRight, TPoint BottomLeft, TBitmap& Src, int32_t sx,
                        int32_t sy, int32_t sw, int32_t sh);

// The progress geometry of the shape effects: the longer side runs from 0
// to its length over 0..100 %, the other follows in proportion.
struct Extents {
  int32_t W, H, X, Y;
};
Extents transitionExtents(int32_t W, int32_t H, int32_t P);

// Centres c, 3c, 5c, ... of a grid of pitch c along a side, each used while
// the even multiple before it lies below Limit.
template <typename Each>
void gridCentres(int32_t c, int32_t Limit, Each Do) {
  for (int64_t k = 0; 2 * k * c < Limit; ++k) Do(int32_t((2 * k + 1) * c));
}

// Whether the centre of pixel (x, y) lies in the ellipse inscribed in
// (L, T, R, B); never for a box without area.
bool inEllipse(int32_t x, int32_t y, int32_t L, int32_t T, int32_t R, int32_t B);

// The set of frame pixels the target is drawn through, built from figures
// one after another. A pixel belongs to a figure when its centre does;
// rectangles are (left, top, right, bottom) with right and bottom exclusive.
class Mask {
public:
  enum Mode : uint8_t { add, flip, remove };
  Mask(int32_t Width, int32_t Height);
  void rect(int32_t L, int32_t T, int32_t R, int32_t B, Mode How = add);
  // The polygon under the winding rule.
  void polygon(const std::vector<TPoint>& Points, Mode How = add);
  // The ellipse inscribed in the box.
  void ellipse(int32_t L, int32_t T, int32_t R, int32_t B, Mode How = add);
  // Other with its origin at (DX, DY).
  void combine(const Mask& Other, Mode How, int32_t DX = 0, int32_t DY = 0);
  // Keeps only the pixels Other has too.
  void intersect(const Mask& Other);
  [[nodiscard]] bool empty() const;
  [[nodiscard]] int32_t width() const { return fWidth; }
  [[nodiscard]] int32_t height() const { return fHeight; }
  [[nodiscard]] bool at(int32_t X, int32_t Y) const { return fBits[size_t(Y) * size_t(fWidth) + size_t(X)] != 0; }
  // Copies the pixels of the set from Picture onto Frame.
  void reveal(TBitmap& Frame, TBitmap& Picture) const;

  // Every pixel of (L, T, R, B) for which In(x, y) holds.
  void area(int32_t L, int32_t T, int32_t R, int32_t B, Mode How, const std::function<bool(int32_t, int32_t)>& In);

private:
  template <typename Inside>
  void apply(int32_t L, int32_t T, int32_t R, int32_t B, Mode How, Inside In);
  int32_t fWidth;
  int32_t fHeight;
  std::vector<uint8_t> fBits;
};

// The pixels of Picture that are not Key, each run scaled into the block
// (DestLeft, DestTop, DestWidth, DestHeight), combined into Into.
void regionFromPicture(Mask& Into, TBitmap& Picture, int32_t DestLeft, int32_t DestTop, int32_t DestWidth,
                       int32_t DestHeight, TRGB Key, Mask::Mode How);
// The word of the word effects (or, unless WholeWord, its letter for Pos
// between Lo and Hi) fitted into R, on a frame of W x H. Empty when there is
// nothing to draw (a box without height).
Mask wordRegion(int32_t W, int32_t H, const TRect& R, int32_t Pos, int32_t Lo, int32_t Hi, bool WholeWord,
                bool CellHeight);
// Whether the word has more than one letter (its letters change with Pos).
bool wordHasManyLetters();

}  // namespace detail
}  // namespace varnexa
