#pragma once
// The two-dimensional discrete Fourier transform of an image, kept as
// editable complex planes with the zero frequency in the centre, and turned
// back into a picture of its spectrum or into an image.
//
// The image is placed black-padded in the middle of a square of side N, the
// smallest power of two holding both of its sides, so one radix-2 transform
// serves every row and column. Each one-dimensional transform is
// X(k) = (1 / sqrt(N)) x sum of x(n) x e^(d x 2 x pi x i x k x n / N), d = -1
// forward and +1 inverse, computed iteratively in double precision over
// precomputed twiddles; the planes themselves hold 32-bit floats.
//
// Sizes: the square's side is limited to kMaxFourierSide (16384, so N x N
// stays within the pack's pixel limit); a larger image is refused with
// EVXException before anything is allocated, and planes that cannot be had
// raise EVXException too, leaving the object empty. Images other than
// vx24RGB or vx32RGB (the fourth byte ignored), and empty ones, are left
// alone by BuildFT. Positions outside the square are ignored by the edits.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/definitions.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;
class TVXMask;

// The largest side of the transform's square.
inline constexpr int32_t kMaxFourierSide = 16384;

enum TVXFtImageType { vxitUnknown, vxitRGB, vxitGrayscale };

// Pointers into the planes at one position; nullptr for a plane the
// spectrum does not have. Writing through them edits the spectrum.
struct VARNEXA_API TVXComplexColor {
  float* real_Red = nullptr;
  float* imag_Red = nullptr;
  float* real_Blue = nullptr;
  float* imag_Blue = nullptr;
  float* real_Green = nullptr;
  float* imag_Green = nullptr;
  float* imag_gray = nullptr;
  float* real_gray = nullptr;
};

class VARNEXA_API TVXFtImage : public TObject {
public:
  TVXFtImage();
  ~TVXFtImage() override;
  TVXFtImage(const TVXFtImage&) = delete;
  TVXFtImage& operator=(const TVXFtImage&) = delete;

  // A copy of Source's size, placement, source size, OnProgress, type and
  // planes; nullptr or the object itself does nothing.
  void Assign(TVXFtImage* Source);

  // The smallest power of two (at least 1) not below either size; past
  // 2^30 the result stays 2^30.
  static void CalcFFTImageSize(int32_t ImageWidth, int32_t ImageHeight, int32_t& FFTImageWidthHeight);
  // The size of a preview source: the longer side a third of the original
  // (at least 128), the other in proportion (integer division; 0 when the
  // proportion has no base).
  static void CalcSuitableSourceSize(int32_t OrigWidth, int32_t OrigHeight, int32_t& NewWidth, int32_t& NewHeight);

  // The spectrum of fOrigBitmap: red, green and blue planes for vxitRGB, one
  // plane of grey levels for vxitGrayscale, none for vxitUnknown. Each plane
  // is scaled by its largest value (at least 1), multiplied by (-1)^(x + y)
  // to centre the zero frequency and transformed. Progress after every
  // column of every plane: Trunc((p x N + c) x 100 / (N x planes)), the
  // sender being this object.
  void BuildFT(TVXBitmap* fOrigBitmap, TVXFtImageType ImageType);
  // Bitmap becomes N x N vx24RGB: per plane v = ln(sqrt(|z|)) (0 where
  // |z| = 0) stretched from its minimum (taken as 0 within 0.00001 of it) to
  // its maximum over 0..255 with Trunc; the grey plane goes to all three
  // channels.
  void GetFTImage(TVXBitmap* Bitmap);
  // Bitmap becomes the source's size, vx24RGB, its alpha channel kept (and
  // resized when needed): per plane, the inverse transform's absolute real
  // parts stretched from their minimum to their maximum over the square
  // onto 0..255 (Trunc). Progress as BuildFT's.
  void BuildBitmap(TVXBitmap* Bitmap);

  // Column x, row y of the spectrum; all pointers nullptr outside it.
  TVXComplexColor GetComplexImage(int32_t x, int32_t y);
  TVXComplexColor ComplexPixel(int32_t x, int32_t y) { return GetComplexImage(x, y); }

  // Clears (0 + 0i) every frequency whose distance from the centre, cut to
  // an integer, is at most radius (HiPass) or above it (LoPass).
  void HiPass(int32_t radius);
  void LoPass(int32_t radius);
  // Sets x1..x2, y1..y2 inclusive to vreal + i x vimag in every plane.
  void ClearZone(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float vreal, float vimag);
  // The same at every position of the mask's bounding box with a mask value
  // above 0; mask coordinates are spectrum coordinates.
  void ClearZone(TVXMask* mask, float vreal, float vimag);

  int32_t ComplexWidth() const noexcept { return fN; }
  int32_t ComplexHeight() const noexcept { return fN; }
  TVXFtImageType Imagetype() const noexcept { return fImageType; }
  // Where the source image sits in the square, and its size.
  int32_t OffsetX() const noexcept { return fOffsetX; }
  int32_t OffsetY() const noexcept { return fOffsetY; }
  int32_t SourceWidth() const noexcept { return fSourceWidth; }
  int32_t SourceHeight() const noexcept { return fSourceHeight; }

  TVXProgressEvent OnProgress;

private:
  // Plane indexes; red, green, blue is also the order of the work.
  enum PlaneIndex : int32_t { kRed = 0, kGreen = 1, kBlue = 2, kGray = 3, kPlaneCount = 4 };

  void freePlanes() noexcept;
  void buildTables(int32_t N);
  // Row y of a plane: N real parts, then N imaginary parts.
  float* planeRow(float* Plane, int32_t y) const noexcept { return Plane + int64_t{y} * 2 * fN; }
  const float* planeRow(const float* Plane, int32_t y) const noexcept { return Plane + int64_t{y} * 2 * fN; }
  // The planes present, in working order.
  std::vector<float*> presentPlanes() const;
  // Rows, then columns, of an N x N plane in place; Direction +1 inverse,
  // anything else forward. Progress for plane PlaneNo of PlaneTotal.
  void transformPlane(float* Plane, int32_t Direction, int32_t PlaneNo, int32_t PlaneTotal);
  // One transform of Re/Im (N values each) in place; Sign is d.
  void transformRun(double* Re, double* Im, double Sign) const noexcept;
  // Every value of the planes set to one complex number where Inside(x, y).
  template <typename Predicate>
  void setWhere(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float vreal, float vimag, Predicate&& Inside);

  // Transform tables for fTableSize: sin(2 pi i / N) and cos(2 pi i / N)
  // for i below N / 2 (all the twiddles use), the M-bit reversal of every
  // index, and the scale 1 / sqrt(N).
  int32_t fTableSize = 0;
  std::vector<double> fSines;
  std::vector<double> fCosines;
  std::vector<int32_t> fBitReversed;
  double fScale = 1.0;

  int32_t fN = 0;
  int32_t fOffsetX = 0;
  int32_t fOffsetY = 0;
  int32_t fSourceWidth = 0;
  int32_t fSourceHeight = 0;
  TVXFtImageType fImageType = vxitUnknown;
  std::unique_ptr<float[]> fPlanes[kPlaneCount];
};

// Clears a zone of the spectrum of Bitmap (vx24RGB; others and an empty
// image are left alone) and puts the inverse back into it. The rectangle
// tx1, ty1 - tx2, ty2 (inclusive) is in the coordinates of a preview's
// spectrum (CalcSuitableSourceSize, then CalcFFTImageSize, side N') and is
// scaled by N / N' with Trunc. The spectrum is grey with GrayScale, colour
// otherwise. Progress as BuildFT's and BuildBitmap's, sent by Sender.
VARNEXA_API void VXFTClearZone(TVXBitmap* Bitmap, int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, bool GrayScale,
                               const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace varnexa
