#pragma once
// Pictures of the point and text layer kinds for their tests: a layer drawn
// at its place on white paper, the same layer as a PDF page rendered by
// pdftoppm (the file checked by qpdf first), and a comparison of the ink of
// two pictures that forgives anti-aliasing and a pixel of placement.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "docwriters/pdf_document.h"
#include "layers/layer.h"
#include "tests/support/fake_layer_viewer.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {

// Which pixels of a picture carry colour, and the colour.
struct InkPicture {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Rgb;  // 0xRRGGBB, rows top-down
  uint32_t at(int32_t x, int32_t y) const { return Rgb[size_t(y) * size_t(Width) + size_t(x)]; }
  // A pixel that is clearly not paper.
  bool ink(int32_t x, int32_t y) const {
    const uint32_t c = at(x, y);
    const int32_t r = int32_t(c >> 16), g = int32_t((c >> 8) & 255), b = int32_t(c & 255);
    return r + g + b < 3 * 255 - 120;
  }
  int32_t inkCount() const {
    int32_t n = 0;
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x) n += ink(x, y) ? 1 : 0;
    return n;
  }
};

// The layer copied at its own size, blended by its alpha onto a white page
// of Width x Height at the layer's position.
inline InkPicture layerOnPaper(TVXLayer& Layer, int32_t Width, int32_t Height) {
  InkPicture pic{Width, Height, std::vector<uint32_t>(size_t(Width) * size_t(Height), 0xFFFFFFu)};
  TVXBitmap* copy = nullptr;
  Layer.CopyToBitmap(copy, Layer.Width(), Layer.Height(), true, false);
  std::unique_ptr<TVXBitmap> owned(copy);
  const int32_t px = Layer.PosX(), py = Layer.PosY();
  for (int32_t y = 0; y < owned->Height(); ++y)
    for (int32_t x = 0; x < owned->Width(); ++x) {
      const int32_t tx = px + x, ty = py + y;
      if (tx < 0 || ty < 0 || tx >= Width || ty >= Height) continue;
      const TRGB c = owned->GetPixels(x, y);
      const int32_t a = owned->HasAlphaChannel() ? owned->GetAlpha(x, y) : 255;
      auto over = [a](int32_t v) { return uint32_t((v * a + 255 * (255 - a)) / 255); };
      pic.Rgb[size_t(ty) * size_t(Width) + size_t(tx)] = (over(c.r) << 16) | (over(c.g) << 8) | over(c.b);
    }
  return pic;
}

// The layer written on a Width x Height page (points = bitmap pixels) by
// AddToPDF, checked by qpdf and rendered by pdftoppm at 72 dpi.
inline InkPicture layerAsPdfPage(TVXLayer& Layer, FakeLayerViewer& Viewer, int32_t Width, int32_t Height) {
  Viewer.layersRect = TVXRectangle{0, 0, Width, Height};
  Viewer.params.PDF_PaperWidth = 0;
  Viewer.params.PDF_PaperHeight = 0;
  Viewer.params.PDF_PageMargin = 0;
  TempFolder folder("vxkinds");
  TVXPaginor paginor;
  paginor.AddPage(Width, Height);
  EXPECT_TRUE(Layer.AddToPDF(&paginor));
  const std::string file = folder.path("layer.pdf");
  paginor.SaveToFile(file, "", "", "", "", "", "", 46372.5);
  std::string output;
  EXPECT_TRUE(runProgram({"qpdf", "--check", file}, &output)) << output;
  EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
  output.clear();
  EXPECT_TRUE(runProgram({"pdftoppm", "-r", "72", "-singlefile", file, folder.path("page")}, &output)) << output;
  const ReferenceImage page = readPnm(readFile(folder.path("page.ppm")));
  InkPicture pic{page.Width, page.Height, {}};
  pic.Rgb.resize(size_t(page.Width) * size_t(page.Height));
  for (int32_t y = 0; y < page.Height; ++y)
    for (int32_t x = 0; x < page.Width; ++x) {
      const uint8_t* p = page.at(x, y);
      pic.Rgb[size_t(y) * size_t(page.Width) + size_t(x)] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  return pic;
}

// The share of A's ink pixels that have ink of B within Radius pixels.
inline double inkCovered(const InkPicture& A, const InkPicture& B, int32_t Radius) {
  int32_t total = 0, covered = 0;
  for (int32_t y = 0; y < A.Height; ++y)
    for (int32_t x = 0; x < A.Width; ++x) {
      if (!A.ink(x, y)) continue;
      ++total;
      bool found = false;
      for (int32_t dy = -Radius; dy <= Radius && !found; ++dy)
        for (int32_t dx = -Radius; dx <= Radius && !found; ++dx) {
          const int32_t bx = x + dx, by = y + dy;
          found = bx >= 0 && by >= 0 && bx < B.Width && by < B.Height && B.ink(bx, by);
        }
      covered += found ? 1 : 0;
    }
  return total == 0 ? 1.0 : double(covered) / total;
}

// Both pictures have the same size, some ink, and each one's ink lies
// within Radius of the other's (at least Share of it).
inline ::testing::AssertionResult sameInk(const InkPicture& A, const InkPicture& B, int32_t Radius = 2,
                                          double Share = 0.97) {
  if (A.Width != B.Width || A.Height != B.Height)
    return ::testing::AssertionFailure() << "sizes " << A.Width << "x" << A.Height << " and " << B.Width << "x"
                                         << B.Height;
  if (A.inkCount() == 0 || B.inkCount() == 0)
    return ::testing::AssertionFailure() << "ink " << A.inkCount() << " and " << B.inkCount();
  const double ab = inkCovered(A, B, Radius), ba = inkCovered(B, A, Radius);
  if (ab < Share || ba < Share)
    return ::testing::AssertionFailure() << "ink covered " << ab << " and " << ba << " (inks " << A.inkCount()
                                         << ", " << B.inkCount() << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace varnexa::testing
