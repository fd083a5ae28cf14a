// The animation base: the moves over time on the eased curve (timed by a
// clock the test sets), the projected quadrilateral of a turned image,
// drawing one image and its border into a bitmap, the hit tests, the
// records kept in step with inserts and deletes, and the grid as the host
// of an animation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "multiview/vxanimation.h"
#include "multiview/vxmview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/cursors.h"
#include "platform/gui/graphics.h"
#include "platform/widgets/application.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/event_loop.h"

namespace varnexa {
namespace {

// A presentation that draws nothing by itself: the tests set the end
// values, the clock and the scroll bar's rectangles.
class ManualAnimation : public TVXAnimation {
public:
  uint32_t now = 1000;
  int32_t displays = 0;

  // A colour the whole frame is painted in (clNone: none).
  TColor fill = clNone;
  void Display(TVXBitmap* dest) override {
    ++displays;
    if (fill != clNone) {
      const auto v = static_cast<uint32_t>(fill);
      TRGBA c{};
      c.r = uint8_t(v & 0xFF);
      c.g = uint8_t((v >> 8) & 0xFF);
      c.b = uint8_t((v >> 16) & 0xFF);
      c.a = 255;
      dest->Fill(c);
    }
  }
  using TVXAnimation::easedProgress;
  void setScrollbar(const TVXRectangle& Bar, const TVXRectangle& Slider) {
    m_lastScrollbarBoundRect = Bar;
    m_lastScrollbarSlideRect = Slider;
  }
  // The grid's caption and image as the get-image event answers them.
  TVXBitmap* askImage(int32_t idx, std::string& text) {
    TVXBitmap* image = nullptr;
    if (m_getImage) m_getImage(this, idx, image, text);
    return image;
  }
  void giveBack(int32_t idx, TVXBitmap* image) {
    if (m_releaseImage) m_releaseImage(this, idx, image);
  }

protected:
  uint32_t tickCount() const override { return now; }
};

void setEnd(TVXAnimationImageInfo& r, int32_t alpha, double ax, double ay, int32_t cx, int32_t cy, int32_t w,
            int32_t h) {
  r.endAlpha = alpha;
  r.endAngleX = ax;
  r.endAngleY = ay;
  r.endCenterX = cx;
  r.endCenterY = cy;
  r.endWidth = w;
  r.endHeight = h;
}

std::unique_ptr<TVXBitmap> solidImage(int32_t Width, int32_t Height, TColor Color) {
  auto b = std::make_unique<TVXBitmap>();
  (void)b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Color, 255));
  return b;
}

// The colour within 2 of (r, g, b): the blend of an opaque pixel may round
// one step down.
::testing::AssertionResult nearColour(const TRGB& c, int32_t r, int32_t g, int32_t b) {
  if (std::abs(c.r - r) <= 2 && std::abs(c.g - g) <= 2 && std::abs(c.b - b) <= 2)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

// An animation whose get-image event lends Image and counts the loans.
struct LendingHost {
  TVXBitmap* Image = nullptr;
  std::vector<int32_t> asked, released;
  void attach(TVXAnimation& a) {
    a.SetupEvents(
        [this](TObject*, int32_t idx, TVXBitmap*& image, std::string&) {
          asked.push_back(idx);
          image = Image;
        },
        [this](TObject*, int32_t idx, TVXBitmap*& image) {
          EXPECT_EQ(image, Image);
          released.push_back(idx);
        },
        nullptr);
  }
};

TEST(MViewAnimation, DefaultsAndPropertyRules) {
  ManualAnimation a;
  EXPECT_EQ(a.ImageCount(), 0);
  EXPECT_EQ(a.CurrentImage(), 0);
  EXPECT_EQ(a.AnimDuration(), 800u);
  EXPECT_EQ(a.Depth(), 500);
  EXPECT_EQ(a.ShadowAlphaMin(), 0);
  EXPECT_EQ(a.ShadowAlphaMax(), 40);
  EXPECT_TRUE(a.ShowScrollbar());
  EXPECT_TRUE(a.ShowText());
  EXPECT_FALSE(a.ShowBorder());
  EXPECT_EQ(a.LastFrameZoomFilter(), rfFastLinear);
  EXPECT_EQ(a.FramesZoomFilter(), rfNone);
  EXPECT_EQ(a.BorderPen()->Color(), clWhite);
  EXPECT_EQ(a.BorderPen()->Width(), 2);
  EXPECT_EQ(a.BorderPen()->Style(), psSolid);
  EXPECT_EQ(a.Font()->Name(), "Arial");
  EXPECT_EQ(a.Font()->Height(), 18);
  EXPECT_TRUE(a.Font()->Style().Contains(fsBold));
  EXPECT_EQ(a.Font()->Color(), clWhite);

  // No images: a new current image is held to -1.
  a.SetImageCount(0);
  EXPECT_EQ(a.CurrentImage(), 0);
  a.SetCurrentImage(3);
  EXPECT_EQ(a.CurrentImage(), -1);
  a.SetImageCount(4);
  EXPECT_EQ(a.CurrentImage(), 0);
  a.SetCurrentImage(9);
  EXPECT_EQ(a.CurrentImage(), 3);
  a.SetCurrentImage(-5);
  EXPECT_EQ(a.CurrentImage(), 0);

  // The same current image restarts nothing; another one restarts all.
  a.now = 5000;
  a.SetCurrentImage(0);
  EXPECT_EQ(a.Images(1)->startTime, 1000u);
  a.SetCurrentImage(2);
  EXPECT_EQ(a.Images(1)->startTime, 5000u);
  EXPECT_EQ(a.Images(1)->endTime, 5800u);

  // Sizes and depth: values of 0 and below are ignored.
  a.SetViewWidth(0);
  a.SetViewHeight(-3);
  a.SetDepth(0);
  EXPECT_EQ(a.ViewWidth(), 0);
  EXPECT_EQ(a.ViewHeight(), 0);
  EXPECT_EQ(a.Depth(), 500);
  a.now = 6000;
  a.SetViewWidth(320);
  EXPECT_EQ(a.ViewWidth(), 320);
  EXPECT_EQ(a.Images(0)->startTime, 6000u);

  // Looks that change set NeedRefresh.
  a.SetNeedRefresh(false);
  a.SetShowText(true);
  EXPECT_FALSE(a.NeedRefresh());
  a.SetShowBorder(true);
  EXPECT_TRUE(a.NeedRefresh());
  a.SetNeedRefresh(false);
  TFont f;
  f.SetName("Courier");
  a.SetFont(&f);
  EXPECT_TRUE(a.NeedRefresh());
  EXPECT_EQ(a.Font()->Name(), "Courier");

  EXPECT_EQ(a.Images(4), nullptr);
  EXPECT_EQ(a.Images(-1), nullptr);
}

TEST(MViewAnimation, EasedCurveIsTheBezierWithSlowStart) {
  // B(t) with control values 0, 0.1, 1, 1, worked out by hand.
  const struct {
    double t, e;
  } cases[] = {{0.0, 0.0}, {0.25, 0.1984375}, {0.5, 0.5375}, {0.75, 0.8578125}, {1.0, 1.0}};
  for (const auto& c : cases) EXPECT_NEAR(ManualAnimation::easedProgress(c.t), c.e, 1e-12) << c.t;
  EXPECT_EQ(ManualAnimation::easedProgress(1.0), 1.0);
}

TEST(MViewAnimation, ValuesMoveAlongTheCurveAndArrive) {
  ManualAnimation a;
  a.SetViewWidth(400);
  a.SetViewHeight(300);
  a.SetImageCount(1);  // starts at 1000, ends at 1800
  TVXAnimationImageInfo& r = *a.Images(0);
  EXPECT_EQ(r.startAlpha, 255);
  EXPECT_EQ(r.endTime, 1800u);
  setEnd(r, 55, 10.0, -40.0, 201, -99, 120, 81);

  // Each value: Trunc(start + (end - start) x e), angles unrounded.
  const struct {
    uint32_t now;
    double e;
  } steps[] = {{1000, 0.0}, {1200, 0.1984375}, {1400, 0.5375}, {1600, 0.8578125}};
  for (const auto& s : steps) {
    a.now = s.now;
    EXPECT_TRUE(a.DrawImage(nullptr, 0)) << s.now;
    EXPECT_EQ(r.lastAlpha, static_cast<int32_t>(255 + (55 - 255) * s.e)) << s.now;
    EXPECT_EQ(r.lastCenterX, static_cast<int32_t>(201 * s.e)) << s.now;
    EXPECT_EQ(r.lastCenterY, static_cast<int32_t>(-99 * s.e)) << s.now;
    EXPECT_EQ(r.lastWidth, static_cast<int32_t>(120 * s.e)) << s.now;
    EXPECT_EQ(r.lastHeight, static_cast<int32_t>(81 * s.e)) << s.now;
    EXPECT_DOUBLE_EQ(r.lastAngleX, 10.0 * s.e);
    EXPECT_DOUBLE_EQ(r.lastAngleY, -40.0 * s.e);
  }
  // At the end (and after it) the image is at rest on its end values, which
  // became its start values.
  for (uint32_t now : {1800u, 9000u}) {
    a.now = now;
    EXPECT_FALSE(a.DrawImage(nullptr, 0));
    EXPECT_EQ(r.lastCenterX, 201);
    EXPECT_EQ(r.lastHeight, 81);
    EXPECT_EQ(r.startCenterX, 201);
    EXPECT_EQ(r.startAlpha, 55);
    EXPECT_DOUBLE_EQ(r.lastAngleY, -40.0);
  }

  // A restart halfway through a move continues from where it was drawn.
  setEnd(r, 255, 0, 0, 0, 0, 120, 81);
  a.now = 10000;
  a.RestartAnimation();
  a.now = 10400;
  EXPECT_TRUE(a.DrawImage(nullptr, 0));
  const int32_t halfway = r.lastCenterX;
  EXPECT_EQ(halfway, static_cast<int32_t>(201 - 201 * 0.5375));
  a.now = 10500;
  a.SetCurrentImage(0);  // no change, no restart
  EXPECT_EQ(r.startTime, 10000u);
  a.SetViewWidth(401);
  EXPECT_EQ(r.startTime, 10500u);
  EXPECT_EQ(r.startCenterX, halfway);
  EXPECT_EQ(r.endTime, 11300u);
}

TEST(MViewAnimation, TimesSurviveTheTickCounterWrapAndZeroDuration) {
  ManualAnimation a;
  a.now = 0xFFFFFF00u;
  a.SetImageCount(1);
  TVXAnimationImageInfo& r = *a.Images(0);
  EXPECT_EQ(r.endTime, 0xFFFFFF00u + 800u);  // wrapped
  setEnd(r, 255, 0, 0, 1000, 0, 0, 0);
  a.now = 0xFFFFFF00u + 400u;  // wrapped too: t = 0.5
  EXPECT_TRUE(a.DrawImage(nullptr, 0));
  EXPECT_EQ(r.lastCenterX, 537);

  // No duration: every move is over at once.
  a.SetAnimDuration(0);
  a.RestartAnimation();
  EXPECT_EQ(r.endTime, r.startTime);
  EXPECT_FALSE(a.DrawImage(nullptr, 0));
  EXPECT_EQ(r.lastCenterX, 1000);
  EXPECT_FALSE(a.DrawImage(nullptr, 7));  // outside the list
}

// The corners of a W x H rectangle around (cx, cy), turned about the
// vertical axis by ay and then about the horizontal one by ax (degrees),
// seen from Depth, each cut toward zero.
TVXQuadCoords expectedTurnedQuad(int32_t cx, int32_t cy, int32_t W, int32_t H, double ax, double ay, double Depth) {
  const double pi = std::acos(-1.0);
  const double a = ay * pi / 180, b = ax * pi / 180;
  const double xs[4] = {-W / 2.0, W / 2.0, W / 2.0, -W / 2.0};
  const double ys[4] = {-H / 2.0, -H / 2.0, H / 2.0, H / 2.0};
  int32_t out[8];
  for (int i = 0; i < 4; ++i) {
    // Rotation matrices R_x(b) R_y(a) applied to (x, y, 0).
    const double x1 = xs[i] * std::cos(a), z1 = -xs[i] * std::sin(a);
    const double y2 = ys[i] * std::cos(b) - z1 * std::sin(b), z2 = ys[i] * std::sin(b) + z1 * std::cos(b);
    const double s = Depth / (z2 + Depth);
    out[2 * i] = static_cast<int32_t>(cx + x1 * s);
    out[2 * i + 1] = static_cast<int32_t>(cy + y2 * s);
  }
  return TVXQuadCoords{out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7]};
}

TEST(MViewAnimation, TurnedImageIsProjectedIntoItsQuadrilateral) {
  ManualAnimation a;
  a.SetAnimDuration(0);
  a.SetImageCount(1);
  TVXAnimationImageInfo& r = *a.Images(0);

  // Unturned: the rectangle itself.
  setEnd(r, 255, 0, 0, 100, 75, 80, 60);
  (void)a.DrawImage(nullptr, 0);
  EXPECT_EQ(r.lastCoords, (TVXQuadCoords{60, 45, 140, 45, 140, 105, 60, 105}));

  // Turned 30 degrees about the vertical axis: the left side recedes.
  setEnd(r, 255, 0, 30, 100, 80, 60, 40);
  (void)a.DrawImage(nullptr, 0);
  EXPECT_EQ(r.lastCoords, (TVXQuadCoords{74, 60, 126, 59, 126, 100, 74, 99}));
  EXPECT_EQ(r.lastCoords, expectedTurnedQuad(100, 80, 60, 40, 0, 30, 500));

  const struct {
    double ax, ay;
    int32_t depth;
  } turns[] = {{0, -45, 500}, {25, 0, 500}, {-20, 35, 300}, {60, 60, 1000}};
  for (const auto& t : turns) {
    a.SetDepth(t.depth);
    setEnd(r, 255, t.ax, t.ay, 150, 90, 100, 70);
    (void)a.DrawImage(nullptr, 0);
    EXPECT_EQ(r.lastCoords, expectedTurnedQuad(150, 90, 100, 70, t.ax, t.ay, t.depth)) << t.ax << " " << t.ay;
  }

  // Without a size the quadrilateral stays where it was.
  const TVXQuadCoords before = r.lastCoords;
  setEnd(r, 255, 0, 0, 10, 10, 0, 50);
  (void)a.DrawImage(nullptr, 0);
  EXPECT_EQ(r.lastCoords, before);
}

TEST(MViewAnimation, DrawsTheImageInsideItsQuadrilateral) {
  ManualAnimation a;
  a.SetAnimDuration(0);
  a.SetViewWidth(200);
  a.SetViewHeight(150);
  a.SetShadowAlphaMin(-1);  // no reflection below the image
  a.SetImageCount(2);
  auto red = solidImage(40, 30, 0x0000FF);
  LendingHost host;
  host.Image = red.get();
  host.attach(a);
  setEnd(*a.Images(1), 255, 0, 0, 100, 75, 80, 60);  // (60, 45) .. (140, 105)
  auto dest = solidImage(200, 150, 0x000000);
  EXPECT_FALSE(a.DrawImage(dest.get(), 1));
  EXPECT_EQ(host.asked, (std::vector<int32_t>{1}));
  EXPECT_EQ(host.released, (std::vector<int32_t>{1}));

  const struct {
    int32_t x, y;
    bool inside;
  } probes[] = {{100, 75, true}, {61, 46, true}, {138, 103, true}, {58, 75, false}, {142, 75, false},
                {100, 43, false}, {100, 107, false}, {5, 5, false},  {195, 145, false}};
  for (const auto& p : probes) {
    const TRGB c = dest->GetPixels_vx24RGB(p.x, p.y);
    if (p.inside) {
      EXPECT_TRUE(nearColour(c, 255, 0, 0)) << p.x << "," << p.y;
    } else {
      EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b == 0) << p.x << "," << p.y;
    }
  }

  // Half opaque: blended over what is there.
  setEnd(*a.Images(1), 128, 0, 0, 100, 75, 80, 60);
  (void)a.DrawImage(dest.get(), 1);
  EXPECT_NEAR(dest->GetPixels_vx24RGB(100, 75).r, 255, 1);
  auto black = solidImage(200, 150, 0x000000);
  (void)a.DrawImage(black.get(), 1);
  EXPECT_NEAR(black->GetPixels_vx24RGB(100, 75).r, 128, 2);

  // With the default shadow limits a faint reflection lies below it.
  a.SetShadowAlphaMin(0);
  setEnd(*a.Images(1), 255, 0, 0, 100, 50, 80, 40);  // (60, 30) .. (140, 70)
  auto shadowed = solidImage(200, 150, 0x000000);
  (void)a.DrawImage(shadowed.get(), 1);
  EXPECT_TRUE(nearColour(shadowed->GetPixels_vx24RGB(100, 50), 255, 0, 0));
  int32_t reflected = 0;
  for (int32_t y = 71; y < 110; ++y) reflected = std::max<int32_t>(reflected, shadowed->GetPixels_vx24RGB(100, y).r);
  EXPECT_GT(reflected, 0);
  EXPECT_LE(reflected, 41);
}

TEST(MViewAnimation, AsksForImagesOnlyWhenTheyCanBeSeen) {
  ManualAnimation a;
  a.SetAnimDuration(0);
  a.SetViewWidth(200);
  a.SetViewHeight(150);
  a.SetImageCount(1);
  auto dest = solidImage(200, 150, 0x000000);
  TVXAnimationImageInfo& r = *a.Images(0);

  // Without a handler a visible image cannot be drawn.
  setEnd(r, 255, 0, 0, 100, 75, 80, 60);
  try {
    (void)a.DrawImage(dest.get(), 0);
    ADD_FAILURE() << "no exception";
  } catch (const EVXException& e) {
    EXPECT_STREQ(e.what(), "GetImageEvent not assigned");
  }

  LendingHost host;
  host.attach(a);
  const struct {
    int32_t cx, cy, w, h;
    bool asked;
  } cases[] = {
      {100, 75, 80, 60, true},     // in view
      {-100, 75, 80, 60, false},   // left of the view
      {100, 400, 80, 60, false},   // below it
      {100, 75, 0, 60, false},     // no width
      {100, 75, -80, -60, false},  // mirrored sizes are not drawn
      {100, 75, 1000, 1000, false} // covers the view without a corner in it
  };
  for (const auto& c : cases) {
    host.asked.clear();
    setEnd(r, 255, 0, 0, c.cx, c.cy, c.w, c.h);
    (void)a.DrawImage(dest.get(), 0);
    EXPECT_EQ(host.asked.size(), c.asked ? 1u : 0u) << c.cx << "," << c.cy << " " << c.w << "x" << c.h;
  }
  // A handler that supplies nothing: nothing is drawn or given back.
  setEnd(r, 255, 0, 0, 100, 75, 80, 60);
  (void)a.DrawImage(dest.get(), 0);
  EXPECT_TRUE(host.released.empty());
  EXPECT_EQ(dest->GetPixels_vx24RGB(100, 75).r, 0);
}

TEST(MViewAnimation, BorderOutlinesTheQuadrilateral) {
  Application()->Initialize();
  ManualAnimation a;
  a.SetAnimDuration(0);
  a.SetViewWidth(200);
  a.SetViewHeight(150);
  a.SetShadowAlphaMin(-1);
  a.SetShowBorder(true);
  a.SetImageCount(1);
  auto blue = solidImage(40, 30, 0xFF0000);
  LendingHost host;
  host.Image = blue.get();
  host.attach(a);
  setEnd(*a.Images(0), 255, 0, 0, 100, 75, 80, 60);  // (60, 45) .. (140, 105)
  auto dest = solidImage(200, 150, 0x000000);
  (void)a.DrawImage(dest.get(), 0);
  // White along every side, the image inside, black away from it.
  const TPoint onEdges[] = {{100, 45}, {140, 75}, {100, 105}, {60, 75}};
  for (const TPoint& p : onEdges) {
    const TRGB c = dest->GetPixels_vx24RGB(p.X, p.Y);
    EXPECT_GT(c.r, 150) << p.X << "," << p.Y;
    EXPECT_GT(c.g, 150) << p.X << "," << p.Y;
  }
  const TRGB inside = dest->GetPixels_vx24RGB(100, 75);
  EXPECT_TRUE(nearColour(inside, 0, 0, 255));
  const TRGB away = dest->GetPixels_vx24RGB(20, 20);
  EXPECT_TRUE(away.r == 0 && away.g == 0 && away.b == 0);
}

TEST(MViewAnimation, HitTestsPreferTheCurrentImageThenThoseBelow) {
  ManualAnimation a;
  a.SetImageCount(7);
  // Images 2 and 5 overlap around (50, 50); image 0 is turned.
  a.Images(2)->lastCoords = TVXQuadCoords{0, 0, 80, 0, 80, 80, 0, 80};
  a.Images(5)->lastCoords = TVXQuadCoords{40, 40, 120, 40, 120, 120, 40, 120};
  a.Images(0)->lastCoords = TVXQuadCoords{200, 10, 300, 30, 300, 70, 200, 90};
  const struct {
    int32_t current, x, y, expected;
  } cases[] = {
      {4, 50, 50, 2},  {5, 50, 50, 5},   {6, 50, 50, 5},  {1, 50, 50, 2},   {4, 100, 100, 5},
      {4, 10, 10, 2},  {4, 205, 15, 0},  {4, 290, 15, -1}, {4, 250, 85, -1}, {4, 500, 500, -1},
  };
  for (const auto& c : cases) {
    a.SetCurrentImage(c.current);
    EXPECT_EQ(a.FindImageAt(c.x, c.y), c.expected) << c.current << " " << c.x << "," << c.y;
  }
  a.SetImageCount(0);
  a.SetCurrentImage(1);  // -1
  EXPECT_EQ(a.FindImageAt(50, 50), -1);
}

TEST(MViewAnimation, ScrollBarHitsAndSliderMoves) {
  ManualAnimation a;
  a.setScrollbar(TVXRectangle{100, 200, 200, 10}, TVXRectangle{140, 200, 20, 10});
  const struct {
    int32_t x, y;
    bool bar, slider;
  } hits[] = {{100, 200, true, false}, {300, 210, true, false}, {301, 205, false, false},
              {99, 205, false, false}, {140, 205, true, true},  {160, 210, true, true},
              {161, 205, true, false}, {150, 211, false, false}};
  for (const auto& h : hits) {
    EXPECT_EQ(a.IsInsideScrollbar(h.x, h.y), h.bar) << h.x << "," << h.y;
    EXPECT_EQ(a.IsInsideScrollbarSlider(h.x, h.y), h.slider) << h.x << "," << h.y;
  }

  // No images: nothing moves.
  a.MoveScrollbarSliderTo(160);
  EXPECT_EQ(a.CurrentImage(), 0);

  a.SetImageCount(10);
  // (X - 100 - 10) / 20, halves to the even neighbour, held to the list.
  const struct {
    int32_t x, current;
  } moves[] = {{160, 2}, {180, 4}, {170, 3}, {200, 4}, {210, 5}, {50, 0}, {1000, 9}};
  for (const auto& m : moves) {
    a.MoveScrollbarSliderTo(m.x);
    EXPECT_EQ(a.CurrentImage(), m.current) << m.x;
  }
  // A bar without width moves nothing.
  a.setScrollbar(TVXRectangle{100, 200, 0, 10}, TVXRectangle{140, 200, 20, 10});
  a.MoveScrollbarSliderTo(110);
  EXPECT_EQ(a.CurrentImage(), 9);
}

TEST(MViewAnimation, InsertAndDeleteKeepTheRecordsInOrder) {
  ManualAnimation a;
  a.SetAnimDuration(0);
  a.SetImageCount(3);
  std::vector<TVXAnimationImageInfo*> records{a.Images(0), a.Images(1), a.Images(2)};
  for (int32_t i = 0; i < 3; ++i) {
    setEnd(*records[static_cast<size_t>(i)], 255, 0, 0, 10 * (i + 1), 20, 30, 40);
    (void)a.DrawImage(nullptr, i);
  }
  a.SetAnimDuration(800);

  // At the end: nothing moves; the new image is current and starts from
  // the origin, the others from where they were drawn.
  a.now = 2000;
  a.InsertImage(3);
  ASSERT_EQ(a.ImageCount(), 4);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(a.Images(i), records[static_cast<size_t>(i)]);
  EXPECT_EQ(a.CurrentImage(), 3);
  const TVXAnimationImageInfo& added = *a.Images(3);
  EXPECT_EQ(added.startCenterX, 0);
  EXPECT_EQ(added.startWidth, 0);
  EXPECT_EQ(added.startTime, 2000u);
  EXPECT_EQ(added.endTime, 2800u);
  EXPECT_EQ(a.Images(1)->startCenterX, 20);
  EXPECT_EQ(a.Images(1)->startTime, 2000u);

  // In the middle: the records from there on move one place up.
  a.InsertImage(1);
  ASSERT_EQ(a.ImageCount(), 5);
  EXPECT_EQ(a.Images(0), records[0]);
  EXPECT_EQ(a.Images(2), records[1]);
  EXPECT_EQ(a.Images(3), records[2]);
  EXPECT_EQ(a.CurrentImage(), 1);
  // Past the end is held to the end.
  a.InsertImage(99);
  EXPECT_EQ(a.ImageCount(), 6);
  EXPECT_EQ(a.CurrentImage(), 5);

  // Deleting the current last image makes the new last one current.
  a.DeleteImage(5);
  EXPECT_EQ(a.ImageCount(), 5);
  EXPECT_EQ(a.CurrentImage(), 4);
  a.DeleteImage(1);
  EXPECT_EQ(a.Images(1), records[1]);
  EXPECT_EQ(a.CurrentImage(), 3);
  a.DeleteImage(7);
  a.DeleteImage(-1);
  EXPECT_EQ(a.ImageCount(), 4);
  while (a.ImageCount() > 0) a.DeleteImage(0);
  EXPECT_EQ(a.CurrentImage(), -1);
  a.InsertImage(0);
  EXPECT_EQ(a.CurrentImage(), 0);
}

// ---- the grid as host ---------------------------------------------------------------

TEST(MViewAnimation, GridKeepsTheAnimationInStep) {
  using testing::MViewOnForm;
  ManualAnimation a;
  MViewOnForm f(300, 200, 3);
  f.view->SetSelectedImage(2);
  f.view->SetAnimation(&a);
  EXPECT_EQ(f.view->Animation(), &a);
  EXPECT_EQ(a.ImageCount(), 3);
  EXPECT_EQ(a.ViewWidth(), 300);
  EXPECT_EQ(a.ViewHeight(), 200);
  EXPECT_EQ(a.CurrentImage(), 2);

  // Inserts and deletes reach the animation's records.
  TVXAnimationImageInfo* second = a.Images(1);
  f.view->InsertImageEx(1, imsNever);
  EXPECT_EQ(a.ImageCount(), 4);
  EXPECT_EQ(a.CurrentImage(), 1);
  EXPECT_EQ(a.Images(2), second);
  f.view->DeleteImage(0);
  EXPECT_EQ(a.ImageCount(), 3);
  EXPECT_EQ(a.Images(1), second);

  // While updating is locked nothing is told; the unlock counts again.
  f.view->LockUpdate();
  f.view->InsertImageEx(0, imsNever);
  f.view->InsertImageEx(0, imsNever);
  EXPECT_EQ(a.ImageCount(), 3);
  f.view->UnlockUpdate();
  EXPECT_EQ(a.ImageCount(), f.view->ImageCount());
  EXPECT_EQ(a.ImageCount(), 5);
  // Deleted while locked: the animation's extra images get nothing.
  f.view->LockUpdate();
  f.view->DeleteImage(0);
  f.view->DeleteImage(0);
  std::string text = "kept";
  EXPECT_EQ(a.askImage(4, text), nullptr);
  EXPECT_EQ(text, "kept");
  f.view->UnlockUpdate();
  EXPECT_EQ(a.ImageCount(), 3);

  // A new size of the view.
  f.view->SetBounds(0, 0, 260, 180);
  testing::processPending();
  EXPECT_EQ(a.ViewWidth(), 260);
  EXPECT_EQ(a.ViewHeight(), 180);

  // Hit tests are the animation's.
  a.Images(2)->lastCoords = TVXQuadCoords{10, 10, 50, 10, 50, 40, 10, 40};
  a.SetCurrentImage(0);
  EXPECT_EQ(f.view->ImageAtPos(20, 20), 2);
  EXPECT_EQ(f.view->ImageAtPos(120, 120), -1);

  // Detached: the grid feeds it no longer.
  f.view->SetAnimation(nullptr);
  EXPECT_EQ(f.view->Animation(), nullptr);
  a.SetAnimDuration(0);
  a.SetViewWidth(100);
  a.SetViewHeight(100);
  setEnd(*a.Images(0), 255, 0, 0, 50, 50, 20, 20);
  auto dest = solidImage(100, 100, 0x000000);
  EXPECT_THROW((void)a.DrawImage(dest.get(), 0), EVXException);
}

TEST(MViewAnimation, GridLendsItsImagesAndCaptions) {
  using testing::MViewOnForm;
  ManualAnimation a;
  auto dest = solidImage(300, 200, 0x000000);
  {
    MViewOnForm f(300, 200, 0);
    auto green = solidImage(50, 40, 0x00FF00);
    (void)f.view->AppendImageEx(green.get());
    (void)f.view->AppendImageEx(green.get());
    f.view->SetImageBottomText(1, "second");
    f.view->SetAnimation(&a);
    ASSERT_EQ(a.ImageCount(), 2);

    std::string text;
    TVXBitmap* lent = a.askImage(1, text);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(lent->Width(), 50);
    EXPECT_EQ(text, "second");
    a.giveBack(1, lent);
    f.view->OnAnimationText = [](TObject*, int32_t idx, std::string& t) { t = "caption " + std::to_string(idx); };
    lent = a.askImage(1, text);
    EXPECT_EQ(text, "caption 1");
    a.giveBack(1, lent);

    // Drawn through the animation: the grid's pixels in the quadrilateral.
    a.now = 5000;  // every move is over
    setEnd(*a.Images(1), 255, 0, 0, 150, 100, 100, 80);
    EXPECT_FALSE(a.DrawImage(dest.get(), 1));
    const TRGB c = dest->GetPixels_vx24RGB(150, 100);
    EXPECT_TRUE(nearColour(c, 0, 255, 0));
  }
  // The grid is gone: the animation gets no image and draws nothing.
  std::string text;
  EXPECT_EQ(a.askImage(1, text), nullptr);
  auto fresh = solidImage(300, 200, 0x000000);
  EXPECT_FALSE(a.DrawImage(fresh.get(), 1));
  EXPECT_EQ(fresh->GetPixels_vx24RGB(150, 100).g, 0);
}

}  // namespace
}  // namespace varnexa

namespace varnexa {
namespace {

TEST(MViewAnimation, GridPaintsAndTakesTheMouseThroughTheAnimation) {
  using testing::MViewOnForm;
  MViewOnForm f(300, 200, 5);
  f.view->SetSelectedImage(0);
  ManualAnimation a;
  a.fill = TColor(0x00FF00);
  f.view->SetAnimation(&a);
  // The animation paints the whole frame; the grid's cells are not drawn.
  TBitmap screen;
  screen.SetPixelFormat(pf24bit);
  screen.SetSize(300, 200);
  f.view->PaintToCanvas(screen.Canvas(), TRect{0, 0, 300, 200});
  EXPECT_EQ(a.displays, 1);
  const TRGB painted = f.view->BackBuffer()->GetPixels_vx24RGB(150, 20);
  EXPECT_TRUE(nearColour(painted, 0, 255, 0));

  // The scroll bar: 5 images on a bar 200 wide, so 40 pixels an image.
  a.setScrollbar(TVXRectangle{100, 180, 200, 10}, TVXRectangle{100, 180, 20, 10});
  const auto lp = [](int32_t X, int32_t Y) { return MAKELPARAM(uint32_t(uint16_t(X)), uint32_t(uint16_t(Y))); };
  struct Step {
    uint32_t msg;
    WPARAM keys;
    int32_t x, y;
    int32_t selected;
    bool hand;
  };
  // A press on the bar moves the slider there ((185 - 110) / 40 rounds to
  // 2); a press on the slider drags it until the button comes up; a press
  // on an image makes it current.
  const Step steps[] = {{WM_LBUTTONDOWN, MK_LBUTTON, 185, 185, 2, false}, {WM_LBUTTONUP, 0, 185, 185, 2, false},
                        {WM_LBUTTONDOWN, MK_LBUTTON, 105, 185, 2, true},  {WM_MOUSEMOVE, MK_LBUTTON, 265, 185, 4, true},
                        {WM_MOUSEMOVE, MK_LBUTTON, 150, 20, 1, true},     {WM_LBUTTONUP, 0, 150, 20, 1, false},
                        {WM_MOUSEMOVE, 0, 265, 185, 1, false}};
  for (const Step& st : steps) {
    SCOPED_TRACE(std::to_string(st.msg) + " at " + std::to_string(st.x));
    (void)f.view->Perform(st.msg, st.keys, lp(st.x, st.y));
    EXPECT_EQ(f.view->SelectedImage(), st.selected);
    EXPECT_EQ(a.CurrentImage(), st.selected);
    if (st.msg == WM_MOUSEMOVE) {
      EXPECT_EQ(f.view->Cursor() == crHandPoint, st.hand);
    }
  }
  a.Images(3)->lastCoords = TVXQuadCoords{10, 10, 60, 10, 60, 50, 10, 50};
  (void)f.view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, lp(30, 30));
  (void)f.view->Perform(WM_LBUTTONUP, 0, lp(30, 30));
  EXPECT_EQ(f.view->SelectedImage(), 3);
  EXPECT_EQ(a.CurrentImage(), 3);
  f.view->SetAnimation(nullptr);
}

}  // namespace
}  // namespace varnexa
