// The grid's painting, grabbed off screen: cell backgrounds, the image in
// its box, the text rows, borders, shadows and check boxes in each style,
// the back buffer, and the display cache that keeps the renderings.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/widgets/application.h"
#include "formats/builtin_formats.h"
#include "io/io_unit.h"
#include "multiview/mview_caches.h"
#include "platform/rtl/threads.h"
#include "platform/widgets/forms.h"
#include "tests/support/files.h"
#include "tests/support/platform_bitmaps.h"
#include "io/annotations.h"
#include "io/io_params.h"
#include "mio/varnexa_mio.h"
#include "viewer/varnexa_view.h"
#include "viewer/viewer_module.h"

namespace varnexa::testing {
namespace {

constexpr TColor kMvpBack = static_cast<TColor>(0x303030);       // view background
constexpr TColor kMvpCell = static_cast<TColor>(0xC0FFC0);       // cell background (BGR)
constexpr TColor kMvpCellSel = static_cast<TColor>(0xFFC0C0);    // selected cell background
constexpr TColor kMvpSelBorder = static_cast<TColor>(0xFF0000);  // selection border: blue

// 0xRRGGBB of a TColor 0x00BBGGRR.
uint32_t mvpRgbOf(TColor c) {
  const auto v = static_cast<uint32_t>(c);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

class PaintMView : public TVarnexaMView {
public:
  using TVarnexaMView::TVarnexaMView;
  TVXImageInfo* info(int32_t idx) { return entry(idx); }
  TVXVirtualImageList* displayCache() { return fDisplayCache.get(); }
  void setHover(int32_t idx) { fHoverIndex = idx; }
  TCriticalSection& lock() { return loaderLock(); }
  // The cell of idx in client coordinates (right and bottom excluded).
  TRect cell(int32_t idx) {
    const TPoint c = ThumbSizeInfo(itsCell);
    const int32_t x = entry(idx)->X - ViewX(), y = entry(idx)->Y - ViewY();
    return TRect{x, y, x + c.X, y + c.Y};
  }
};

// A grid of solid images on a form, without texts, borders or gaps of its own.
struct PaintGrid {
  PaintGrid(int32_t Width, int32_t Height, int32_t Images, int32_t ImgW = 80, int32_t ImgH = 40)
      : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, Width + 60, Height + 60);
    view = new PaintMView(form.get());
    view->SetScrollBars(ssNone);
    view->SetParent(form.get());
    view->SetBounds(0, 0, Width, Height);
    view->HandleNeeded();
    view->LockUpdate();
    view->SetBackground(kMvpBack);
    view->SetThumbnailsBackground(kMvpCell);
    view->SetThumbnailsBackgroundSelected(kMvpCellSel);
    view->SetThumbnailsBackgroundHover(clNone);
    view->SetThumbnailsBorderWidth(0);
    view->SetSelectionColor(kMvpSelBorder);
    view->SetSelectionWidth(0);
    view->SetThumbnailsBorderCurved(false);
    view->SetThumbnailSize(60, 60, false);
    view->SetLeftGap(6);
    view->SetRightGap(6);
    view->SetUpperGap(6);
    view->SetBottomGap(6);
    for (int32_t i = 0; i < Images; ++i) {
      TVXBitmap picture(ImgW, ImgH, TColor(0x0000FF), 255);  // red
      view->AppendImage(&picture);
    }
    view->SetSelectedImage(-1);
    view->UnlockUpdate();
  }
  ~PaintGrid() { form.reset(); }
  // The grid rendered into a fresh bitmap.
  std::unique_ptr<TBitmap> grab() {
    auto bmp = whiteBitmap(1, 1);
    view->PaintTo(bmp.get());
    return bmp;
  }
  std::unique_ptr<TForm> form;
  PaintMView* view = nullptr;  // owned by the form
};

// Red, allowing the one step a blend over an opaque alpha may lose.
bool mvpIsRed(uint32_t P) { return (P >> 16) >= 0xFE && (P & 0xFFFF) <= 0x0101; }

// The bounds of the red pixels inside Rect (right and bottom excluded).
TRect mvpRedBounds(TBitmap& Bmp, const TRect& Rect) {
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = std::max(0, Rect.Top); y < std::min(Rect.Bottom, Bmp.Height()); ++y)
    for (int32_t x = std::max(0, Rect.Left); x < std::min(Rect.Right, Bmp.Width()); ++x)
      if (mvpIsRed(rgb(Bmp, x, y))) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

// Pixels inside Rect that are neither of the two colours.
int32_t mvpOtherPixels(TBitmap& Bmp, const TRect& Rect, uint32_t A, uint32_t B) {
  int32_t n = 0;
  for (int32_t y = std::max(0, Rect.Top); y < std::min(Rect.Bottom, Bmp.Height()); ++y)
    for (int32_t x = std::max(0, Rect.Left); x < std::min(Rect.Right, Bmp.Width()); ++x) {
      const uint32_t p = rgb(Bmp, x, y);
      if (p != A && p != B) ++n;
    }
  return n;
}

TEST(MViewPaint, FlatCellsBackgroundsImageBoxAndBorder) {
  PaintGrid g(300, 200, 3);
  g.view->SetShowText(false);
  g.view->SetSelectionWidth(2);
  g.view->SetSelectedImage(1);
  auto bmp = g.grab();
  ASSERT_EQ(bmp->Width(), g.view->ClientWidth());
  ASSERT_EQ(bmp->Height(), g.view->ClientHeight());

  const TPoint box = g.view->ThumbSizeInfo(itsImage);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TRect c = g.view->cell(i);
    const uint32_t fill = mvpRgbOf(i == 1 ? kMvpCellSel : kMvpCell);
    EXPECT_EQ(rgb(*bmp, c.Left + 1, c.Top + 1), fill);
    EXPECT_EQ(rgb(*bmp, c.Right - 2, c.Bottom - 2), fill);
    // The 80 x 40 image shrinks into the box keeping its proportions and is
    // centred in it.
    const int32_t left = g.view->ResolveGap(g.view->LeftGap(), true);
    const int32_t top = g.view->ResolveGap(g.view->UpperGap(), false);
    const int32_t w = std::min(80, box.X), h = w * 40 / 80;
    const TRect red = mvpRedBounds(*bmp, c);
    EXPECT_NEAR(red.Right - red.Left, w, 1);
    EXPECT_NEAR(red.Bottom - red.Top, h, 1);
    EXPECT_NEAR(red.Left, c.Left + left + (box.X - w) / 2, 1);
    EXPECT_NEAR(red.Top, c.Top + top + (box.Y - h) / 2, 1);
  }
  // Between cells: the view's background; the selected cell's border of 2
  // nested rectangles around it, the others without.
  const TRect c0 = g.view->cell(0), c1 = g.view->cell(1);
  EXPECT_EQ(rgb(*bmp, (c0.Right + c1.Left) / 2, c0.Top + 10), mvpRgbOf(kMvpBack));
  EXPECT_EQ(rgb(*bmp, c1.Left - 1, c1.Top + 20), 0x0000FFu);
  EXPECT_EQ(rgb(*bmp, c1.Left, c1.Top + 20), 0x0000FFu);
  EXPECT_EQ(rgb(*bmp, c1.Left - 2, c1.Top + 20), mvpRgbOf(kMvpBack));
  EXPECT_EQ(rgb(*bmp, c0.Left, c0.Top + 20), mvpRgbOf(kMvpCell));
  // Below the last row of cells nothing but the background.
  EXPECT_EQ(rgb(*bmp, 5, bmp->Height() - 2), mvpRgbOf(kMvpBack));
}

TEST(MViewPaint, TextRowsSitWhereTheStyleSaysAndAreShortened) {
  struct Case {
    TVXMStyle style;
    bool top, info, bottom;  // rows drawn
  };
  const Case cases[] = {{vxmsFlat, true, true, true},
                        {vxmsACD, true, true, true},
                        {vxmsFlatAndWide, true, true, true},
                        {vxmsColumns, true, true, true},
                        {vxmsFilenames, false, false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.style));
    PaintGrid g(600, 300, 2);
    g.view->LockUpdate();
    g.view->SetStyle(k.style);
    g.view->SetThumbnailsBackground(kMvpCell);
    g.view->SetThumbnailsBackgroundSelected(kMvpCellSel);
    g.view->SetFillThumbnail(true);
    g.view->SetShowText(true);
    g.view->SetImageTopText(1, "Top");
    g.view->SetImageInfoText(1, "Info");
    g.view->SetImageBottomText(1, "A rather long bottom text that cannot fit in one small cell at all");
    g.view->UnlockUpdate();
    auto bmp = g.grab();
    const TRect c = g.view->cell(1);
    const TRect top = g.view->LastTextRect(vxmtpTop), info = g.view->LastTextRect(vxmtpInfo),
                bottom = g.view->LastTextRect(vxmtpBottom);
    EXPECT_EQ(top.Right > top.Left, k.top);
    EXPECT_EQ(info.Right > info.Left, k.info);
    ASSERT_GT(bottom.Right, bottom.Left);
    for (const TRect& r : {top, info, bottom}) {
      if (r.Right <= r.Left) continue;
      // Every row lies inside its cell (the long one shortened to fit) and
      // shows ink that is neither cell background nor image.
      EXPECT_GE(r.Left, c.Left);
      EXPECT_LE(r.Right, c.Right + g.view->GetCheckboxIndent());
      EXPECT_GE(r.Top, c.Top);
      EXPECT_LE(r.Bottom, c.Bottom);
      EXPECT_GT(mvpOtherPixels(*bmp, r, mvpRgbOf(kMvpCell), 0xFF0000), 0);
    }
    const int32_t block = g.view->CalcTextBlockWidth();
    if (k.style == vxmsFlat || k.style == vxmsACD) {
      EXPECT_EQ(block, 0);
      // Centred; the top row at the top margin, the bottom row at the bottom.
      EXPECT_NEAR((top.Left + top.Right) / 2, (c.Left + c.Right) / 2, 2);
      EXPECT_EQ(top.Top, c.Top + g.view->TextMargin());
      EXPECT_EQ(bottom.Bottom, c.Bottom - 1 - g.view->TextMargin());
      EXPECT_LT(top.Bottom, info.Top);
      EXPECT_LE(info.Bottom, bottom.Top);
    } else {
      // Wide styles: the texts stand right of the image box.
      ASSERT_GT(block, 0);
      EXPECT_GE(bottom.Left, c.Right - block);
      const TRect red = mvpRedBounds(*bmp, c);
      EXPECT_LE(red.Right, bottom.Left);
    }
  }
}

TEST(MViewPaint, DisplayCacheIsFilledOnceReusedAndDroppedWhenStale) {
  PaintGrid g(300, 200, 4, 200, 100);
  g.view->SetShowText(false);
  auto first = g.grab();
  std::vector<void*> handles;
  for (int32_t i = 0; i < 4; ++i) {
    handles.push_back(g.view->info(i)->CacheImage);
    ASSERT_NE(handles.back(), nullptr) << i;
  }
  TVXVirtualImageList* cache = g.view->displayCache();
  const int32_t count = cache->ImageCount();
  const TPoint box = g.view->ThumbSizeInfo(itsImage);
  // The rendering has the box's size, not the source's.
  EXPECT_EQ(cache->GetImageWidth(handles[0]), std::min(200, box.X));
  EXPECT_EQ(cache->GetImageOriginalWidth(handles[0]), 200);

  auto second = g.grab();
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(g.view->info(i)->CacheImage, handles[size_t(i)]);
  EXPECT_EQ(cache->ImageCount(), count);
  // The same pixels from the cache as from the first rendering.
  for (int32_t y = 0; y < first->Height(); y += 3)
    for (int32_t x = 0; x < first->Width(); x += 3) ASSERT_EQ(rgb(*first, x, y), rgb(*second, x, y)) << x << "," << y;

  // A changed image drops its rendering; the next paint makes it anew.
  TVXBitmap green(200, 100, TColor(0x00FF00), 255);
  g.view->SetImage(2, &green);
  EXPECT_EQ(g.view->info(2)->CacheImage, nullptr);
  auto third = g.grab();
  ASSERT_NE(g.view->info(2)->CacheImage, nullptr);
  const TRect c2 = g.view->cell(2);
  EXPECT_EQ(rgb(*third, (c2.Left + c2.Right) / 2, (c2.Top + c2.Bottom) / 2), 0x00FF00u);

  // A new thumbnail size empties the cache: renderings of the new box.
  g.view->SetThumbnailSize(40, 40, false);
  EXPECT_EQ(g.view->info(0)->CacheImage, nullptr);
  (void)g.grab();
  ASSERT_NE(g.view->info(0)->CacheImage, nullptr);
  EXPECT_LE(g.view->displayCache()->GetImageWidth(g.view->info(0)->CacheImage), g.view->ThumbSizeInfo(itsImage).X);
}

TEST(MViewPaint, SmallImagesStayUnlessStretchedAndRfNoneStillSmooths) {
  for (bool stretch : {false, true}) {
    SCOPED_TRACE(stretch);
    PaintGrid g(300, 200, 1, 20, 20);
    g.view->SetShowText(false);
    TVXMThumbnailOptionsEx options = g.view->ThumbnailOptionsEx();
    if (stretch)
      options.Include(vxtxStretchSmallImages);
    else
      options.Exclude(vxtxStretchSmallImages);
    g.view->SetThumbnailOptionsEx(options);
    g.view->SetThumbnailDisplayFilter(rfNone);
    auto bmp = g.grab();
    const TRect red = mvpRedBounds(*bmp, g.view->cell(0));
    const TPoint box = g.view->ThumbSizeInfo(itsImage);
    EXPECT_EQ(red.Right - red.Left, stretch ? std::min(box.X, box.Y) : 20);
  }
}

TEST(MViewPaint, SoftShadowDarkensBesideTheImageOnly) {
  PaintGrid g(300, 200, 1, 20, 20);
  g.view->SetShowText(false);
  TVXMThumbnailOptionsEx options = g.view->ThumbnailOptionsEx();
  options.Exclude(vxtxStretchSmallImages);
  g.view->SetThumbnailOptionsEx(options);
  g.view->SoftShadow()->Enabled = true;
  g.view->SoftShadow()->OffsetX = 3;
  g.view->SoftShadow()->OffsetY = 3;
  g.view->SoftShadow()->Radius = 2;
  g.view->UpdateEx(true);
  auto bmp = g.grab();
  const TRect red = mvpRedBounds(*bmp, g.view->cell(0));
  ASSERT_EQ(red.Right - red.Left, 20);
  const uint32_t cell = mvpRgbOf(kMvpCell);
  // Right of and below the image the cell is darker; above-left it is not.
  const uint32_t shade = rgb(*bmp, red.Right + 1, red.Top + 10);
  EXPECT_NE(shade, cell);
  EXPECT_LT(shade & 0xFF, cell & 0xFF);
  EXPECT_NE(rgb(*bmp, red.Left + 10, red.Bottom + 1), cell);
  EXPECT_EQ(rgb(*bmp, red.Left - 4, red.Top - 4), cell);
}

TEST(MViewPaint, CheckBoxesShowTheirStateAndHoverRule) {
  PaintGrid g(300, 200, 3);
  g.view->SetShowText(false);
  g.view->SetCheckboxes(vxcbShowOnHover);
  g.view->info(0)->Checked = true;
  g.view->setHover(2);
  auto bmp = g.grab();
  TBitmap* on = g.view->CheckboxImage(true);
  ASSERT_NE(on, nullptr);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TRect c = g.view->cell(i);
    // Drawn where the mouse's hit test looks for it (right and bottom
    // excluded).
    const TRect r = g.view->CheckboxRect(c, g.view->info(i)->Checked);
    EXPECT_EQ(r.Right - r.Left, on->Width());
    EXPECT_GE(r.Left, c.Left);
    EXPECT_LE(r.Bottom, c.Bottom);
    // Checked (0) and hovered (2) cells show a box framed in grey; cell 1
    // shows none.
    const bool shown = i != 1;
    EXPECT_EQ(rgb(*bmp, r.Left, r.Top) == 0x707070u, shown);
    const TRect inside{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    const int32_t ink = mvpOtherPixels(*bmp, inside, 0xFFFFFF, 0xFFFFFF);
    if (i == 0) {
      EXPECT_GT(ink, 0);  // the tick
    }
    if (i == 2) {
      EXPECT_EQ(ink, 0);  // an empty box
    }
  }
}

TEST(MViewPaint, ThumbnailButtonsShowWhatTheApplicationDraws) {
  PaintGrid g(300, 200, 3);
  g.view->SetShowText(false);
  std::vector<std::string> asked;
  g.view->AddThumbButtons(
      2, 16, 12,
      [&](TObject*, int32_t Thumb, int32_t Button, TVXBitmap* Bitmap) {
        asked.push_back(std::to_string(Thumb) + "/" + std::to_string(Button));
        ASSERT_EQ(Bitmap->Width(), 16);
        ASSERT_EQ(Bitmap->Height(), 12);
        // Button 0 gets a smaller blue picture, centred; button 1 is filled green.
        if (Button == 0) (void)Bitmap->Allocate(8, 6, TColor(0xFF0000), 255);
        if (Button == 1) (void)Bitmap->Allocate(16, 12, TColor(0x00FF00), 255);
      },
      [](TObject*, int32_t, int32_t) {}, vxcpTopLeft, false, 4, 4, 4);
  auto bmp = g.grab();
  EXPECT_EQ(asked, (std::vector<std::string>{"0/0", "0/1", "1/0", "1/1", "2/0", "2/1"}));
  const TRect c = g.view->cell(1);
  const TRect b0 = g.view->ThumbButtonRect(c, 0), b1 = g.view->ThumbButtonRect(c, 1);
  EXPECT_EQ(rgb(*bmp, b0.Left + 4, b0.Top + 3), 0x0000FFu);
  EXPECT_EQ(rgb(*bmp, b0.Left + 11, b0.Top + 8), 0x0000FFu);
  EXPECT_EQ(rgb(*bmp, b0.Left + 1, b0.Top + 1), mvpRgbOf(kMvpCell));  // outside the centred picture
  EXPECT_EQ(rgb(*bmp, b1.Left, b1.Top), 0x00FF00u);
  EXPECT_EQ(rgb(*bmp, b1.Right - 1, b1.Bottom - 1), 0x00FF00u);

  // Buttons that take too much of the cell are not drawn.
  asked.clear();
  g.view->AddThumbButtons(
      6, 16, 12, [&](TObject*, int32_t, int32_t, TVXBitmap*) { asked.push_back("x"); },
      [](TObject*, int32_t, int32_t) {}, vxcpTopLeft, false, 4, 4, 4);
  (void)g.grab();
  EXPECT_TRUE(asked.empty());
}

TEST(MViewPaint, RubberBandIsBlendedOverTheCells) {
  PaintGrid g(300, 200, 3);
  g.view->SetShowText(false);
  g.view->SetReadOnly(true);
  g.view->SetEnableMultiSelect(true);
  TVXMultiSelectionOptions o;
  o.Include(vxmoRegion);
  g.view->SetMultiSelectionOptions(o);
  const auto lp = [](int32_t X, int32_t Y) { return MAKELPARAM(uint32_t(uint16_t(X)), uint32_t(uint16_t(Y))); };
  // From the background below the cells to a point further right and down.
  (void)g.view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, lp(20, 150));
  (void)g.view->Perform(WM_MOUSEMOVE, MK_LBUTTON, lp(120, 190));
  ASSERT_TRUE(g.view->RubberBandVisible());
  const TRect band = g.view->RubberBandRect();
  TBitmap screen;
  screen.SetPixelFormat(pf24bit);
  screen.SetSize(300, 200);
  g.view->PaintToCanvas(screen.Canvas(), TRect{0, 0, 300, 200});
  // The inside half way between the band's colour and the background (48,
  // 48, 48); the outline stronger than the inside.
  const uint32_t inside = rgb(screen, (band.Left + band.Right) / 2, (band.Top + band.Bottom) / 2);
  const uint32_t edge = rgb(screen, band.Left, (band.Top + band.Bottom) / 2);
  EXPECT_GT(edge & 0xFF, inside & 0xFF);
  EXPECT_NEAR(int32_t(inside >> 16), (79 + 48) / 2, 2);
  EXPECT_NEAR(int32_t((inside >> 8) & 0xFF), (102 + 48) / 2, 2);
  EXPECT_NEAR(int32_t(inside & 0xFF), (133 + 48) / 2, 2);
  EXPECT_EQ(rgb(screen, band.Right + 5, (band.Top + band.Bottom) / 2), mvpRgbOf(kMvpBack));
  // Released: gone at the next paint.
  (void)g.view->Perform(WM_LBUTTONUP, 0, lp(120, 190));
  g.view->PaintToCanvas(screen.Canvas(), TRect{0, 0, 300, 200});
  EXPECT_EQ(rgb(screen, band.Left, (band.Top + band.Bottom) / 2), mvpRgbOf(kMvpBack));
}

TEST(MViewPaint, ColoursEventFramesAndNoBackgroundFill) {
  PaintGrid g(300, 200, 2);
  g.view->SetShowText(true);
  g.view->SetImageBottomText(0, "Name");
  g.view->SetThumbnailsBorderWidth(2);
  g.view->SetThumbnailsBorderColor(static_cast<TColor>(0x00FF00));
  g.view->OnGetColors = [](TObject*, int32_t Idx, bool, bool, TColor& Back, TBrushStyle&, TColor&, int32_t&) {
    if (Idx == 0) Back = clNone;
  };
  auto bmp = g.grab();
  const TRect c0 = g.view->cell(0), c1 = g.view->cell(1);
  // No fill for cell 0: the view's background shows, the text and border
  // are still drawn.
  EXPECT_EQ(rgb(*bmp, c0.Left + 3, c0.Top + 3), mvpRgbOf(kMvpBack));
  EXPECT_EQ(rgb(*bmp, c1.Left + 3, c1.Top + 3), mvpRgbOf(kMvpCell));
  EXPECT_GT(mvpOtherPixels(*bmp, TRect{c0.Left + 2, c0.Bottom - 16, c0.Right - 2, c0.Bottom - 1},
                           mvpRgbOf(kMvpBack), 0xFF0000),
            0);
  EXPECT_EQ(rgb(*bmp, c0.Left - 1, c0.Top + 20), 0x00FF00u);

  // With both frame bitmaps set, no border, whatever its width.
  TVXBitmap frame(10, 10, TColor(0xFFFFFF), 255), frameSel(10, 10, TColor(0xFFFFFF), 255);
  g.view->SetThumbnailFrame(&frame);
  g.view->SetThumbnailFrameSelected(&frameSel);
  auto framed = g.grab();
  EXPECT_NE(rgb(*framed, c1.Left - 1, c1.Top + 20), 0x00FF00u);
  g.view->SetThumbnailFrame(nullptr);
  g.view->SetThumbnailFrameSelected(nullptr);

  // The rounded outline: green along the edges, the inside untouched.
  g.view->SetThumbnailsBorderCurved(true);
  auto rounded = g.grab();
  const uint32_t edge = rgb(*rounded, c1.Left - 1, c1.Top + 20);
  EXPECT_GT((edge >> 8) & 0xFF, 0x80u);
  EXPECT_LT(edge >> 16, 0x80u);
  EXPECT_EQ(rgb(*rounded, c1.Left + 4, c1.Top + 4), mvpRgbOf(kMvpCell));
}

TEST(MViewPaint, BackBufferFollowsSizeAndLocks) {
  PaintGrid g(200, 120, 2);
  g.view->SetShowText(false);
  TBitmap screen;
  screen.SetPixelFormat(pf24bit);
  screen.SetSize(200, 120);
  g.view->PaintToCanvas(screen.Canvas(), TRect{0, 0, 199, 119});
  TVXBitmap* back = g.view->BackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Width(), g.view->ClientWidth());
  EXPECT_EQ(back->Height(), g.view->ClientHeight());
  EXPECT_EQ(back->PixelFormat(), vx24RGB);
  EXPECT_EQ(rgb(screen, g.view->ClientWidth() - 2, g.view->ClientHeight() - 2), mvpRgbOf(kMvpBack));

  // While updates are locked the buffer keeps its content and is still copied.
  g.view->LockUpdate();
  g.view->SetBackground(static_cast<TColor>(0x0000FF));
  TBitmap screen2;
  screen2.SetPixelFormat(pf24bit);
  screen2.SetSize(200, 120);
  g.view->PaintToCanvas(screen2.Canvas(), TRect{0, 0, 199, 119});
  EXPECT_EQ(rgb(screen2, g.view->ClientWidth() - 2, g.view->ClientHeight() - 2), mvpRgbOf(kMvpBack));
  g.view->UnlockUpdate();

  // A paint limited to a rectangle leaves the rest of the bitmap alone.
  auto part = whiteBitmap(g.view->ClientWidth(), g.view->ClientHeight());
  g.view->PaintToEx(part.get(), TRect{0, 0, 49, 49});
  EXPECT_EQ(rgb(*part, 1, 1), mvpRgbOf(g.view->Background()));
  EXPECT_EQ(rgb(*part, 120, 100), 0xFFFFFFu);

  // A grid of no size paints nothing and makes no buffer.
  auto form = std::make_unique<TForm>(nullptr);
  auto* empty = new PaintMView(form.get());
  empty->SetParent(form.get());
  empty->SetBounds(0, 0, 0, 0);
  empty->HandleNeeded();
  empty->PaintToCanvas(screen.Canvas(), TRect{0, 0, 10, 10});
  ASSERT_NE(empty->BackBuffer(), nullptr);
  EXPECT_EQ(empty->BackBuffer()->Width(), 0);
}

TEST(MViewPaint, EntryWithoutImageShowsTheInternalIcon) {
  PaintGrid g(300, 200, 0);
  g.view->SetShowText(false);
  g.view->InsertImageEx(0, 0);  // no image, no file name
  ASSERT_EQ(g.view->ImageCount(), 1);
  auto bmp = g.grab();
  const TRect c = g.view->cell(0);
  EXPECT_GT(mvpOtherPixels(*bmp, c, mvpRgbOf(kMvpCell), mvpRgbOf(kMvpCell)), 20);

  TVXMThumbnailOptionsEx options = g.view->ThumbnailOptionsEx();
  options.Exclude(vxtxEnableInternalIcons);
  g.view->SetThumbnailOptionsEx(options);
  auto plain = g.grab();
  EXPECT_EQ(mvpOtherPixels(*plain, TRect{c.Left + 2, c.Top + 2, c.Right - 2, c.Bottom - 2}, mvpRgbOf(kMvpCell),
                           mvpRgbOf(kMvpCell)),
            0);
}


TEST(MViewPaint, DiskCacheFeedsAndKeepsRenderings) {
  installIoServices();
  registerBuiltinFormats();
  TempFolder folder{"vxmview_paint"};
  // The cache never decodes the files: any bytes stand for a photo.
  const std::string cachedFile = folder.write("cached.jpg", std::string(300, 'x'));
  const std::string newFile = folder.write("new.jpg", std::string(300, 'y'));
  {
    PaintGrid g(300, 200, 1);
    g.view->SetShowText(false);
    g.view->SetStoreType(vxtThumb);
    TVXMDiskCache* disk = g.view->DiskCache();
    ASSERT_NE(disk, nullptr);
    disk->Enabled = true;
    disk->SetFolder(folder.path("thumbs"));
    const TPoint box = g.view->ThumbSizeInfo(itsImage);

    // An entry with pixels: its rendering goes to disk as well.
    g.view->SetImageFileName(0, newFile);
    // An entry without pixels whose file has a thumbnail on disk (green).
    TVXBitmap green(40, 30, TColor(0x00FF00), 255);
    ASSERT_TRUE(disk->SaveToCache(cachedFile, box.X, box.Y, &green, 400, 300));
    const int32_t idx = g.view->AppendImage();
    g.view->SetImageFileName(idx, cachedFile);
    // A selected entry would be loaded at once; this one is left to the
    // background.
    g.view->SetSelectedImage(0);
    ASSERT_EQ(g.view->info(idx)->Image, nullptr);

    std::unique_ptr<TBitmap> bmp;
    TRect c{0, 0, 0, 0};
    {
      // The background loader may not store anything during this paint.
      TCriticalSectionLock hold(g.view->lock());
      bmp = g.grab();
      void* handle = g.view->info(idx)->CacheImage;
      ASSERT_NE(handle, nullptr);
      EXPECT_EQ(g.view->displayCache()->GetImageOriginalWidth(handle), 400);
      c = g.view->cell(idx);
    }
    EXPECT_EQ(rgb(*bmp, (c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2), 0x00FF00u);
    EXPECT_TRUE(disk->IsCached(newFile, box.X, box.Y));
  }
  unregisterBuiltinFormats();
}

}  // namespace
}  // namespace varnexa::testing

namespace varnexa::testing {
namespace {

TEST(MViewPaint, AnnotationsJoinTheThumbnailWhenVisibleAndFastThumbsDropTheirSource) {
  viewerStartup();
  {
    PaintGrid g(300, 200, 2, 60, 60);
    g.view->SetShowText(false);
    // A green box over the left half of image 0, kept as its annotation.
    TForm form(nullptr);
    auto* view = new TVarnexaView(&form);
    view->SetParent(&form);
    view->SetBounds(0, 0, 100, 100);
    ASSERT_TRUE(view->VXBitmap()->Allocate(60, 60, vx24RGB));
    view->Update();
    view->LayersAdd(vxsRectangle, TRect(0, 0, 30, 60), clLime, 0, clLime);
    g.view->MIO()->Params(0)->VarnexaAnnot()->CopyFromTVarnexaView(view);

    const TRect c = g.view->cell(0);
    const TRect plain = mvpRedBounds(*g.grab(), c);
    g.view->SetAnnotationsVisible(true);
    const TRect annotated = mvpRedBounds(*g.grab(), c);
    EXPECT_EQ(annotated.Right, plain.Right);
    EXPECT_NEAR(annotated.Right - annotated.Left, (plain.Right - plain.Left) / 2, 2);
    // The other image has no annotations and stays whole.
    EXPECT_EQ(mvpRedBounds(*g.grab(), g.view->cell(1)).Right - mvpRedBounds(*g.grab(), g.view->cell(1)).Left,
              plain.Right - plain.Left);

    // A fast thumbnail keeps only its rendering once its file can bring the
    // image back; one without a file keeps its image.
    g.view->SetAnnotationsVisible(false);
    g.view->SetStoreType(vxtFastThumb);
    g.view->info(0)->FileName = "/nonexistent/zero.png";
    // An identifier that no handler can load brings nothing back.
    g.view->info(1)->ID = 7;
    g.view->ResetThumbCache();
    (void)g.grab();
    EXPECT_EQ(g.view->info(0)->Image, nullptr);
    EXPECT_NE(g.view->info(0)->CacheImage, nullptr);
    EXPECT_NE(g.view->info(1)->Image, nullptr);
    // Drawn from the cache.
    EXPECT_EQ(mvpRedBounds(*g.grab(), c), plain);
  }
  viewerShutdown();
}

}  // namespace
}  // namespace varnexa::testing

namespace varnexa::testing {
namespace {

// Handlers of the cell drawing that free the grid: the paint stops there and
// touches nothing of it (the sanitizer watches).
TEST(MViewPaint, CellHandlersMayFreeTheGrid) {
  for (int which = 0; which < 4; ++which) {
    SCOPED_TRACE(which);
    PaintGrid g(300, 200, 3);
    const auto freeGrid = [&g] { g.form.reset(); };
    switch (which) {
      case 0:
        g.view->AddThumbButtons(
            1, 16, 12, [&](TObject*, int32_t, int32_t, TVXBitmap*) { freeGrid(); }, [](TObject*, int32_t, int32_t) {},
            vxcpTopLeft, false, 4, 4, 4);
        break;
      case 1: g.view->OnImageDraw = [&](TObject*, int32_t, int32_t, int32_t, TCanvas*) { freeGrid(); }; break;
      case 2:
        g.view->OnGetColors = [&](TObject*, int32_t, bool, bool, TColor&, TBrushStyle&, TColor&, int32_t&) {
          freeGrid();
        };
        break;
      default: g.view->OnBeforeImageDraw = [&](TObject*, int32_t, int32_t, int32_t, TCanvas*) { freeGrid(); }; break;
    }
    auto bmp = whiteBitmap(1, 1);
    TVarnexaMView* view = g.view;
    view->PaintTo(bmp.get());
    EXPECT_EQ(g.form, nullptr);
  }
}

}  // namespace
}  // namespace varnexa::testing
