// Metafiles opened through the GDI+ layer and drawn by the drawing canvas:
// the kind tests, the sizes, a failed open, and the picture scaled into a
// rectangle of a bitmap.

#include <gtest/gtest.h>

#include <memory>

#include "bitmap/canvas.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/metafile_writer.h"
#include "tests/support/platform_bitmaps.h"

namespace varnexa {
namespace {

using testing::appendLE32;
using testing::Bytes;
using testing::EmfWriter;
using testing::rgb;
using testing::WmfWriter;

// A placeable WMF, 96 x 48 units at 96 per inch: a red left half.
Bytes redLeftHalfWmf() {
  // The painted rectangle is 48 units wide and 48 high in a 96 x 48 picture, so the right half is
  // never touched. OpensFromAFileAndOutlivesItsStream needs that bare half: it expects white there
  // after drawing.
  WmfWriter w = WmfWriter::placeable(0, 0, 96, 48);
  w.words(0x02FC, {0, 0x00FF, 0, 0});
  w.words(0x012D, {0});
  w.words(0x02FA, {5, 0, 0, 0, 0});
  w.words(0x012D, {1});
  w.words(0x041B, {48, 48, 0, 0});
  return w.finish();
}

// The fill is added as an EMF+ record only, with no plain EMF drawing call beside it, so blue on a
// canvas shows that the EMF+ part was played.
Bytes dualEmf() {
  EmfWriter w(96, 96);
  w.plus(testing::plusHeader(true));
  Bytes fill;
  appendLE32(fill, 0xFF0000FF);  // blue
  appendLE32(fill, 1);
  // The rectangle spans the whole 96 x 96 picture, so a scaled draw fills its target box to the
  // edges.
  for (float v : {0.f, 0.f, 96.f, 96.f}) testing::appendFloat(fill, v);
  w.plus(testing::plusRecord(0x400A, 0x8000, fill));
  return w.finish();
}

TEST(VXMetafile, KindsAndSizesFromTheHeader) {
  struct Case {
    const char* name;
    Bytes file;
    bool wmf, emf, plus, dual;
    int32_t width, height;
  };
  // Width and height differ in the first two rows, so swapping them would fail. A dual file
  // reports EMF+ and dual but not plain EMF. The last row is the failed open: no handle, no kind,
  // size 0 x 0.
  const Case cases[] = {
      {"placeable wmf", redLeftHalfWmf(), true, false, false, false, 96, 48},
      {"emf", EmfWriter(48, 96).finish(), false, true, false, false, 48, 96},
      {"emf+ dual", dualEmf(), false, false, true, true, 96, 96},
      {"no metafile", testing::bytesOf("not a metafile, just some words"), false, false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBytesStream stream(c.file);
    TVXMetafile m(&stream);
    EXPECT_EQ(m.Handle() != nullptr, c.width != 0);
    EXPECT_EQ(m.IsWmf(), c.wmf);
    EXPECT_EQ(m.IsEmf(), c.emf);
    EXPECT_EQ(m.IsEmfPlus(), c.plus);
    EXPECT_EQ(m.IsEmfPlusDual(), c.dual);
    EXPECT_EQ(m.Width(), c.width);
    EXPECT_EQ(m.Height(), c.height);
  }
}

TEST(VXMetafile, OpensFromAFileAndOutlivesItsStream) {
  testing::TempFolder dir;
  const Bytes bytes = redLeftHalfWmf();
  TVXMetafile fromFile(dir.write("picture.wmf", bytes));
  EXPECT_TRUE(fromFile.IsWmf());
  // Opening a file that does not exist must not throw; it leaves a null handle and zero width.
  TVXMetafile missing(dir.path("missing.wmf"));
  EXPECT_EQ(missing.Handle(), nullptr);
  EXPECT_EQ(missing.Width(), 0);

  std::unique_ptr<TVXMetafile> m;
  {
    // The stream dies at the end of this block, before the picture is drawn, so the metafile may
    // not depend on it for its records.
    TBytesStream stream(bytes);
    m = std::make_unique<TVXMetafile>(&stream);
  }
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(96, 96);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  bmp->Canvas()->FillRect(TRect{0, 0, 96, 96});
  {
    TVXCanvas canvas(bmp->Canvas(), false, true);
    // The box is x, y, width, height: columns 0 to 95 of rows 48 to 95, at the picture's own size.
    // Red therefore lands in columns 0 to 47, which makes (20, 70) red, while (20, 20) lies above
    // the box and (70, 70) in the bare half.
    canvas.Draw(m.get(), 0, 48, 96, 48);
  }
  EXPECT_EQ(rgb(*bmp, 20, 20), 0xFFFFFFu);
  EXPECT_EQ(rgb(*bmp, 20, 70), 0xFF0000u);
  EXPECT_EQ(rgb(*bmp, 70, 70), 0xFFFFFFu);
}

TEST(VXMetafile, DrawsEmfPlusRecords) {
  TBytesStream stream(dualEmf());
  TVXMetafile m(&stream);
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(64, 64);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  bmp->Canvas()->FillRect(TRect{0, 0, 64, 64});
  {
    TVXCanvas canvas(bmp->Canvas(), true, true);
    // The 96 x 96 picture shrinks to a third and covers 16 to 47 both ways, so (30, 30) is blue
    // and the points at 8 and 56 stay white.
    canvas.Draw(&m, 16, 16, 32, 32);
  }
  EXPECT_EQ(rgb(*bmp, 30, 30), 0x0000FFu);
  EXPECT_EQ(rgb(*bmp, 8, 8), 0xFFFFFFu);
  EXPECT_EQ(rgb(*bmp, 56, 56), 0xFFFFFFu);
}

}  // namespace
}  // namespace varnexa
