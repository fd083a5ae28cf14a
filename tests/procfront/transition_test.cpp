// Transition frames off screen: the engine's frames at given progress, and
// the processing component's preparation that sizes the images for it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "platform/gui/bitmap.h"
#include "procfront/proc_component.h"
#include "procfront/transition_engine.h"
#include "procfront/transition_p.h"
#include "foundation/settings_types.h"
#include "foundation/vxsettings.h"
#include "procfront_fixture.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

class TransitionTest : public ProcTest {};

using Painter = std::function<TRGB(int32_t x, int32_t y)>;

std::unique_ptr<TBitmap> picture(int32_t W, int32_t H, const Painter& Paint) {
  auto p = std::make_unique<TBitmap>();
  p->SetPixelFormat(pf24bit);
  p->SetSize(W, H);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(p->ScanLine(y));
    for (int32_t x = 0; x < W; ++x) {
      const TRGB c = Paint(x, y);
      row[x * 3] = c.b;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.r;
    }
  }
  return p;
}

TRGB pixelOf(TBitmap& Picture, int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(Picture.ScanLine(y));
  return TRGB{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
}

// Pictures whose every pixel tells where it came from: the picture by Tag
// and the position by a mix of x and y.
Painter coded(uint8_t Tag) {
  return [Tag](int32_t x, int32_t y) {
    const uint32_t v = uint32_t(x) * 7919u + uint32_t(y) * 104729u + Tag * 15485863u;
    return TRGB{uint8_t(v), uint8_t(v >> 8), uint8_t((v >> 16) ^ Tag)};
  };
}
const Painter kSource = coded(1);
const Painter kTarget = coded(2);

// The frame of Effect at Progress from a fresh preparation.
std::unique_ptr<TBitmap> firstFrame(TVXTransitionType Effect, int32_t W, int32_t H, float Progress,
                                    const Painter& Source = kSource, const Painter& Target = kTarget,
                                    TColor Background = 0) {
  TVXTransitionEffects engine;
  engine.SetTransition(Effect);
  engine.SetBackground(Background);
  const auto s = picture(W, H, Source);
  const auto t = picture(W, H, Target);
  engine.PrepareBitmap(s.get(), t.get());
  auto out = std::make_unique<TBitmap>();
  engine.CreateBitmap(Progress, out.get());
  return out;
}

// Where each frame pixel comes from, for effects that move blocks.
struct Origin {
  bool target;
  int32_t x;
  int32_t y;
};

TEST_F(TransitionTest, BlocksComeFromWhereTheEffectMovesThem) {
  struct Case {
    const char* name;
    TVXTransitionType effect;
    int32_t W, H;
    float progress;
    std::function<Origin(int32_t x, int32_t y)> origin;
  };
  const Case cases[] = {
      {"left-right at half", vxttLeftRight1, 1000, 4, 50,
       [](int32_t x, int32_t y) { return Origin{x < 500, x, y}; }},
      {"right-left at half", vxttRightLeft1, 1000, 4, 50,
       [](int32_t x, int32_t y) { return Origin{x >= 500, x, y}; }},
      {"up-down at half", vxttUpDown1, 4, 1000, 50, [](int32_t x, int32_t y) { return Origin{y < 500, x, y}; }},
      {"push out right at a quarter", vxttMoveLeftRight1, 400, 3, 25,
       [](int32_t x, int32_t y) { return x < 100 ? Origin{true, x + 300, y} : Origin{false, x - 100, y}; }},
      {"push out left at a quarter", vxttMoveRightLeft1, 400, 3, 25,
       [](int32_t x, int32_t y) { return x < 300 ? Origin{false, x + 100, y} : Origin{true, x - 300, y}; }},
      {"source slides up at a quarter", vxttMoveDownUp2, 3, 400, 25,
       [](int32_t x, int32_t y) { return y < 300 ? Origin{false, x, y + 100} : Origin{true, x, y}; }},
      {"corner slide at half", vxttFromUpLeft, 400, 300, 50,
       [](int32_t x, int32_t y) { return x < 200 && y < 150 ? Origin{true, x + 200, y + 150} : Origin{false, x, y}; }},
      {"centre at half", vxttCenter1, 400, 300, 50,
       [](int32_t x, int32_t y) { return Origin{x >= 100 && x < 300 && y >= 75 && y < 225, x, y}; }},
      // The longer side drives the progress, the other follows.
      {"wipe from top left, wide", vxttWipeFromTopLeft, 400, 300, 50,
       [](int32_t x, int32_t y) { return Origin{x < 200 && y < 150, x, y}; }},
      {"wipe from top left, tall", vxttWipeFromTopLeft, 300, 400, 50,
       [](int32_t x, int32_t y) { return Origin{x < 150 && y < 200, x, y}; }},
      {"wipe out from the vertical centre", vxttWipeOutFromVerticalCenter, 400, 300, 50,
       [](int32_t x, int32_t y) { return Origin{x >= 100 && x < 300, x, y}; }},
      {"push left and slide out", vxttPushLeftAndSlideOut, 400, 300, 50,
       [](int32_t x, int32_t y) { return x < 200 ? Origin{false, x + 200, y} : Origin{true, x - 200, y}; }},
      {"slide in from the left", vxttSlideInFromLeft, 400, 300, 50,
       [](int32_t x, int32_t y) { return x < 200 ? Origin{true, x + 200, y} : Origin{false, x, y}; }},
      // Bars 3 rows thick (100 div 50 + 1): at half way every other band is
      // full, the ones between still empty.
      {"bars in from the left", vxttBarsInFromLeft, 200, 100, 50,
       [](int32_t x, int32_t y) { return Origin{y % 6 < 3, x, y}; }},
      {"bars from the bottom at a quarter", vxttBarsFromBottom, 100, 200, 25,
       [](int32_t x, int32_t y) { return Origin{x % 6 < 3 && y >= 100, x, y}; }},
      // The period is the extent (X 200), each blind open half of it.
      {"uneven blinds from the left", vxttUnevenBlindsFromLeft, 400, 3, 50,
       [](int32_t x, int32_t y) { return Origin{x < 100 || (x >= 200 && x < 300), x, y}; }},
      {"uneven blinds from the bottom", vxttUnevenBlindsFromBottom, 3, 400, 50,
       [](int32_t x, int32_t y) { return Origin{y >= 300 || (y >= 100 && y < 200), x, y}; }},
      // Slats every 8 rows (300 div 40 + 1), at a quarter open 2 rows on
      // each side of their line.
      {"horizontal blinds", vxttHorizontalBlinds, 10, 300, 25,
       [](int32_t x, int32_t y) { return Origin{y % 8 < 2 || y % 8 >= 6, x, y}; }},
      {"slide in from the bottom", vxttSlideInFromBottom, 400, 300, 50,
       [](int32_t x, int32_t y) { return y >= 150 ? Origin{true, x, y - 150} : Origin{false, x, y}; }},
      // Bars 3 thick both ways at twice the pace: rows from the left to
      // A 100, columns from the top to B 50.
      {"crisscross from top left at a quarter", vxttCrisscrossWipeFromTopLeft, 200, 100, 25,
       [](int32_t x, int32_t y) { return Origin{(x < 100 && y % 6 < 3) || (y < 50 && x % 6 < 3), x, y}; }},
      // Squares of half-side MulDiv(11, 50, 100) = 6 around centres 11, 33,
      // 55, ... (pitch 100 div 10 + 1).
      {"expanding rectangles at half", vxttExpandingRectangles, 200, 100, 50,
       [](int32_t x, int32_t y) { return Origin{x % 22 >= 5 && x % 22 < 17 && y % 22 >= 5 && y % 22 < 17, x, y}; }},
      // Two quads of the perspective cube at the start: the source fills
      // the frame and the target's face has no width.
      {"perspective cube at the start", vxttCubeRotateFromLeft2, 40, 30, 0,
       [](int32_t x, int32_t y) { return Origin{false, x, y}; }},
      // At the end the twist out has copied the whole target and squeezed
      // the source onto a line.
      {"angled twist out at the end", vxttAngledTwistOut, 40, 30, 100,
       [](int32_t x, int32_t y) { return Origin{true, x, y}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = firstFrame(c.effect, c.W, c.H, c.progress);
    ASSERT_EQ(frame->Width(), c.W);
    ASSERT_EQ(frame->Height(), c.H);
    int32_t wrong = 0;
    for (int32_t y = 0; y < c.H && wrong < 5; ++y)
      for (int32_t x = 0; x < c.W && wrong < 5; ++x) {
        const Origin o = c.origin(x, y);
        const TRGB expected = (o.target ? kTarget : kSource)(o.x, o.y);
        if (!(pixelOf(*frame, x, y) == expected)) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is not " << (o.target ? "target " : "source ") << o.x
                        << "," << o.y;
          ++wrong;
        }
      }
  }
}

// The region effects show the target inside their figure and leave the
// source outside it; spots well inside and outside at half way on 400 x 300
// (X 200, Y 150).
TEST_F(TransitionTest, RegionsRevealTheTargetInsideTheirFigure) {
  struct Spot {
    int32_t x, y;
    bool target;
  };
  struct Case {
    const char* name;
    TVXTransitionType effect;
    std::vector<Spot> spots;
  };
  const Case cases[] = {
      {"diamond from the centre", vxttDiamondWipeFromCenter, {{200, 150, true}, {150, 150, true}, {5, 5, false},
                                                              {395, 295, false}, {60, 40, false}}},
      {"diamond to the centre", vxttDiamondWipeToCenter, {{200, 150, false}, {5, 5, true}, {395, 150, false}}},
      {"diagonal from top left", vxttWipeDiagonalFromTopLeft, {{5, 5, true}, {210, 5, true}, {300, 100, false},
                                                               {5, 290, true}, {395, 295, false}}},
      {"arrow from the left", vxttArrowWipeFromLeft, {{5, 150, true}, {390, 150, true}, {5, 5, true},
                                                      {200, 5, false}, {399, 10, false}}},
      {"cross to the centre", vxttDiagonalCrossToCenter, {{5, 150, true}, {200, 5, true}, {200, 150, false},
                                                          {5, 5, false}}},
      {"curved wipe from the left", vxttCurvedWipeFromLeft, {{5, 150, true}, {390, 150, true}, {390, 5, false}}},
      {"starburst", vxttStarburstClockwiseFromCenter, {{100, 3, true}, {300, 3, false}}},
      // An ellipse of 200 x 150 half-axes around the centre.
      {"circle from the centre", vxttCircularWipeFromCenter, {{200, 150, true}, {390, 150, true}, {200, 5, true},
                                                               {20, 20, false}, {380, 280, false}}},
      {"circle to the centre", vxttCircularWipeToCenter, {{200, 150, false}, {390, 150, false}, {5, 5, true}}},
      // Band edges 90 / 30 above and 270 / 210 below, zigzagging every 40.
      {"zigzag from the horizon", vxttZigzagWipeFromHorizon, {{0, 100, true}, {0, 80, false}, {0, 280, false},
                                                               {40, 40, true}, {40, 220, false}, {200, 150, true}}},
      // A fan from twelve o'clock turned half way round: the right half.
      {"sweep clockwise", vxttSweepClockwise, {{300, 150, true}, {300, 20, true}, {100, 150, false},
                                               {100, 280, false}}},
      // Two fans of a quarter turn, down each side: the upper half.
      {"expanding sweep", vxttExpandingSweepClockwise, {{200, 20, true}, {20, 100, true}, {380, 100, true},
                                                         {200, 280, false}}},
      // Between the outer diamond reaching (-100, 150) and the inner one of
      // half-diagonals 100 x 75.
      {"diagonal box", vxttDiagonalBoxWipe, {{200, 150, false}, {50, 150, true}, {200, 40, true}, {5, 5, false}}},
      // Circles of radius 23 on centres 62 apart from (31, 31).
      {"expanding circles", vxttExpandingCircles, {{31, 31, true}, {50, 31, true}, {62, 62, false}}},
      // The row of 301 is eaten to x 200; the body reaches 350 with its
      // mouth wide open to the right.
      {"pacman from the left", vxttPacmanFromLeft, {{100, 150, true}, {220, 10, true}, {250, 150, false},
                                                     {380, 150, false}}},
      {"heart from the centre", vxttHeartWipeOut, {{200, 150, true}, {3, 3, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = firstFrame(c.effect, 400, 300, 50);
    for (const Spot& spot : c.spots)
      EXPECT_EQ(pixelOf(*frame, spot.x, spot.y), (spot.target ? kTarget : kSource)(spot.x, spot.y))
          << spot.x << "," << spot.y;
  }
}

TEST_F(TransitionTest, BlendsAndFadesWeighByTheStep) {
  // TRGB lists blue, green, red; the background 0xC08040 is red 0x40.
  const TRGB a{10, 20, 30}, b{250, 120, 210}, background{0xC0, 0x80, 0x40};
  const Painter source = [&](int32_t, int32_t) { return a; };
  const Painter target = [&](int32_t, int32_t) { return b; };
  const auto mix = [](uint8_t p, uint8_t q, int32_t s) { return uint8_t((p * (1024 - s) + q * s) >> 10); };
  struct Case {
    TVXTransitionType effect;
    float progress;
    TRGB expected;
  };
  const Case cases[] = {
      {vxttCrossDissolve, 0, a},
      {vxttCrossDissolve, 50, TRGB{mix(a.b, b.b, 512), mix(a.g, b.g, 512), mix(a.r, b.r, 512)}},
      {vxttCrossDissolve, 100, b},
      {vxttFadeOut, 0, a},
      {vxttFadeOut, 100, background},
      {vxttFadeIn, 0, background},
      {vxttFadeIn, 100, b},
      {vxttFadeOutIn, 50, background},
      {vxttFadeOutIn, 100, b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "effect " << int(c.effect) << " at " << c.progress);
    const auto frame = firstFrame(c.effect, 6, 4, c.progress, source, target, 0xC08040);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 3}, std::pair{2, 1}})
      EXPECT_EQ(pixelOf(*frame, x, y), c.expected) << x << "," << y;
  }
  // The middle of the cross-dissolve lies halfway between the two.
  const auto middle = firstFrame(vxttCrossDissolve, 2, 2, 50, source, target);
  EXPECT_NEAR(pixelOf(*middle, 1, 1).b, (a.b + b.b) / 2, 1);
  EXPECT_NEAR(pixelOf(*middle, 1, 1).r, (a.r + b.r) / 2, 1);
}

// Feathered edges and shaded faces on plain pictures over a black
// background, by the fixed-point rules (a shr 10 in 1024ths).
TEST_F(TransitionTest, SoftEdgesAndShadingWeighByPosition) {
  const TRGB a{10, 20, 30}, b{250, 120, 210}, black{0, 0, 0};
  const Painter source = [&](int32_t, int32_t) { return a; };
  const Painter target = [&](int32_t, int32_t) { return b; };
  const auto mix = [&](uint32_t t) {
    const auto one = [t](uint8_t p, uint8_t q) { return uint8_t((p * (1024 - t) + q * t) >> 10); };
    return TRGB{one(a.b, b.b), one(a.g, b.g), one(a.r, b.r)};
  };
  const auto darker = [](TRGB p, uint32_t k) {
    return TRGB{uint8_t((p.b * k) >> 10), uint8_t((p.g * k) >> 10), uint8_t((p.r * k) >> 10)};
  };
  struct Case {
    const char* name;
    TVXTransitionType effect;
    int32_t W, H;
    float progress;
    int32_t x, y;
    TRGB expected;
  };
  // Soft wipe on a 100-wide frame at half way: band 12, edge E = 56, the
  // weight MulDiv(1024, E - x, 12) up to 1024.
  // Cube from the left on 400 x 300 at a quarter: the edge at 100, the
  // incoming face at 513 / 1024, the other at full brightness.
  // Page flip on 400 x 300 at a quarter: the turning page narrowed to 100
  // columns, the fold line at 300 and the target page beyond it at 768.
  const Case cases[] = {
      {"soft wipe, revealed", vxttSoftWipeFromLeft, 100, 4, 50, 44, 1, b},
      {"soft wipe, mid band", vxttSoftWipeFromLeft, 100, 4, 50, 50, 1, mix(512)},
      {"soft wipe, band end", vxttSoftWipeFromLeft, 100, 4, 50, 55, 1, mix(85)},
      {"soft wipe, at the edge", vxttSoftWipeFromLeft, 100, 4, 50, 56, 1, a},
      {"soft wipe from the right, far side", vxttSoftWipeFromRight, 100, 4, 50, 44, 1, a},
      {"soft wipe from the right, near side", vxttSoftWipeFromRight, 100, 4, 50, 57, 1, b},
      {"cube, incoming face", vxttCubeRotateFromLeft, 400, 300, 25, 50, 150, darker(b, 513)},
      {"cube, outgoing face", vxttCubeRotateFromLeft, 400, 300, 25, 200, 150, a},
      {"page flip, left page", vxttPageFlip, 400, 300, 25, 100, 150, a},
      {"page flip, turning page", vxttPageFlip, 400, 300, 25, 250, 150, a},
      {"page flip, fold", vxttPageFlip, 400, 300, 25, 300, 150, black},
      {"page flip, shaded target", vxttPageFlip, 400, 300, 25, 350, 150, darker(b, 768)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = firstFrame(c.effect, c.W, c.H, c.progress, source, target);
    EXPECT_EQ(pixelOf(*frame, c.x, c.y), c.expected);
  }
}

// The twists map a picture onto a parallelogram of three corners. Half way
// in on 400 x 300 the target lies on (100, 75), (400, 0), (0, 300): a pixel
// centre at u, v of the way along its sides shows target pixel (u W, v H).
TEST_F(TransitionTest, TwistsMapThePictureOntoTheirParallelogram) {
  struct Case {
    const char* name;
    TVXTransitionType effect;
    float progress;
    int32_t x, y;
    Origin origin;
  };
  const Case cases[] = {
      {"near the moved corner", vxttAngledTwistIn, 50, 100, 75, {true, 1, 0}},
      {"centre", vxttAngledTwistIn, 50, 200, 150, {true, 201, 150}},
      {"outside, top left", vxttAngledTwistIn, 50, 0, 0, {false, 0, 0}},
      {"outside, bottom right", vxttAngledTwistIn, 50, 399, 299, {false, 399, 299}},
      // Out: the source on (100, 75), (400, 0), (0, 300) over the target.
      {"out, centre", vxttAngledTwistOut, 50, 200, 150, {false, 201, 150}},
      {"out, outside", vxttAngledTwistOut, 50, 0, 0, {true, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = firstFrame(c.effect, 400, 300, c.progress);
    EXPECT_EQ(pixelOf(*frame, c.x, c.y), (c.origin.target ? kTarget : kSource)(c.origin.x, c.origin.y));
  }
}

// Where a frame is too small for the exact layout, or a run skips a
// percent, the effects still reach the target: the zigzag band spans at
// least the frame, the random figures step by one pixel where their
// spacing rounds to nothing, and the boxes around the word stay complete
// once the word fills.
TEST_F(TransitionTest, SmallFramesAndSkippedPercentsStillReachTheTarget) {
  struct Case {
    const char* name;
    TVXTransitionType effect;
    int32_t W, H;
    float progress;
    // Pixels that show the target; without any, this share of the frame in
    // percent does.
    std::vector<std::pair<int32_t, int32_t>> spots;
    int32_t share;
  };
  const Case cases[] = {
      {"zigzag on a narrow frame", vxttZigzagWipeFromHorizon, 49, 20, 100, {}, 100},
      {"zigzag on a low frame", vxttZigzagWipeFromVerticalCenter, 20, 49, 100, {}, 100},
      // Hearts 6 pixels wide: their outlines leave a stray pixel uncovered.
      {"random hearts on a small frame", vxttRandomHearts, 40, 30, 100, {}, 98},
      {"boxes around the word past 60 %", vxttRandomBoxesWithWord, 100, 80, 61, {{0, 0}, {99, 79}, {2, 40}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = firstFrame(c.effect, c.W, c.H, c.progress);
    for (const auto& [x, y] : c.spots) EXPECT_EQ(pixelOf(*frame, x, y), kTarget(x, y)) << x << "," << y;
    int64_t shown = 0;
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x) shown += pixelOf(*frame, x, y) == kTarget(x, y) ? 1 : 0;
    EXPECT_GE(shown * 100, int64_t(c.share) * c.W * c.H) << shown;
  }
}

// The word effects draw one letter at a time as the progress moves from Lo
// to Hi, and a quoted text whole.
TEST_F(TransitionTest, WordRegionFollowsTheLettersOfTheWord) {
  TVXWordTransitionParams* params = VXGetGlobalSettings()->WordTransitionParams();
  ASSERT_NE(params, nullptr);
  const std::string saved = params->Word;
  const TRect box{0, 0, 60, 40};
  const auto region = [&](const std::string& Word, int32_t Pos, bool Whole) {
    params->Word = Word;
    return varnexa::detail::wordRegion(60, 40, box, Pos, 0, 60, Whole, true);
  };
  const auto same = [](const varnexa::detail::Mask& A, const varnexa::detail::Mask& B) {
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 60; ++x)
        if (A.at(x, y) != B.at(x, y)) return false;
    return true;
  };
  const varnexa::detail::Mask a = region("A", 0, true), b = region("B", 0, true), c = region("C", 0, true);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(same(a, b));
  struct Case {
    int32_t pos;
    const varnexa::detail::Mask* letter;
  };
  for (const Case& k : {Case{0, &a}, Case{19, &a}, Case{20, &b}, Case{39, &b}, Case{40, &c}, Case{59, &c},
                        Case{60, &c}, Case{90, &c}}) {
    SCOPED_TRACE(::testing::Message() << "pos " << k.pos);
    EXPECT_TRUE(same(region("ABC", k.pos, false), *k.letter));
  }
  const varnexa::detail::Mask whole = region("AB", 0, true);
  for (const int32_t pos : {0, 30, 60}) EXPECT_TRUE(same(region("\"AB\"", pos, false), whole)) << pos;
  // An empty word is drawn as "A" and written back as such.
  EXPECT_TRUE(same(region("", 10, false), a));
  EXPECT_EQ(params->Word, "A");
  // A box without height has no word.
  params->Word = "A";
  EXPECT_TRUE(varnexa::detail::wordRegion(60, 40, TRect{0, 10, 60, 10}, 0, 0, 60, true, true).empty());
  params->Word = saved;
}

// The second wipe of each direction draws a red line one pixel wide on
// the edge of the uncovered part.
TEST_F(TransitionTest, EdgeLinesMarkTheWipes) {
  const TRGB red{0, 0, 255};
  struct Case {
    TVXTransitionType effect;
    bool vertical;  // the line is a column
    int32_t at;
  };
  const Case cases[] = {
      {vxttLeftRight2, true, 50}, {vxttRightLeft2, true, 50}, {vxttUpDown2, false, 50}, {vxttDownUp2, false, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "effect " << int(c.effect));
    const auto frame = firstFrame(c.effect, 100, 100, 50);
    for (const int32_t along : {0, 37, 99}) {
      const int32_t x = c.vertical ? c.at : along, y = c.vertical ? along : c.at;
      EXPECT_EQ(pixelOf(*frame, x, y), red);
      const int32_t nx = c.vertical ? x + 1 : x, ny = c.vertical ? y : y + 1;
      EXPECT_FALSE(pixelOf(*frame, nx, ny) == red);
    }
  }
}

// Every effect starts from the source and ends on the target (even sizes;
// the fades end on the background, the random ones and the turning triangle
// at no fixed picture, and the wipes with an edge line show the line on the
// frame's border). The catalogue shapes and words need not cover a frame
// (a letter has holes, a star leaves the corners), so their last frame is
// only made of the two pictures; the tiles of the multiple twists cover a
// grid of rounded size and land one pixel askew; the forward page flips end
// with their fold line on the left border.
TEST_F(TransitionTest, EveryEffectRunsFromSourceToTarget) {
  const int32_t W = 32, H = 24;
  const auto source = picture(W, H, kSource);
  const auto target = picture(W, H, kTarget);
  const TRGB black{0, 0, 0};
  // Whether Frame shows Expected at every pixel Check picks.
  const auto same = [&](TBitmap& Frame, TBitmap& Expected, const std::function<bool(int32_t x)>& Check) {
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        if (Check(x) && !(pixelOf(Frame, x, y) == pixelOf(Expected, x, y))) return false;
    return true;
  };
  const auto everywhere = [](int32_t) { return true; };
  for (int32_t effect = vxttCrossDissolve; effect < vxttPanZoom; ++effect) {
    SCOPED_TRACE(::testing::Message() << "effect " << effect);
    const auto type = static_cast<TVXTransitionType>(effect);
    if (type == vxttLeftRight2 || type == vxttRightLeft2 || type == vxttUpDown2 || type == vxttDownUp2) continue;
    if (type != vxttFadeIn) {
      const auto start = firstFrame(type, W, H, 0);
      EXPECT_TRUE(same(*start, *source, everywhere));
    }
    // The turning triangle covers the frame only by what its earlier
    // positions left.
    if (type == vxttFadeOut || type == vxttRandomPoints || type == vxttRandomBoxes || type == vxttTriangularWipe ||
        type == vxttMultipleAngledTwistIn || type == vxttMultipleAngledTwistOut)
      continue;
    const auto end = firstFrame(type, W, H, 100);
    const bool figures = (type >= vxttRandomHearts && type <= vxttExplosionWipeInAndOut) ||
                         (type >= vxttRandomWord && type <= vxttWordWipeInAndOut);
    if (figures) {
      for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
          EXPECT_TRUE(pixelOf(*end, x, y) == kTarget(x, y) || pixelOf(*end, x, y) == kSource(x, y)) << x << "," << y;
    } else if (type == vxttPageFlip || type == vxttPageFlip2) {
      EXPECT_TRUE(same(*end, *target, [](int32_t x) { return x > 0; }));
      for (int32_t y = 0; y < H; ++y) EXPECT_EQ(pixelOf(*end, 0, y), black) << y;
    } else {
      EXPECT_TRUE(same(*end, *target, everywhere));
    }
  }
}

// Random boxes: progress outside 0..100 is limited, boxes lie on the 8-pixel
// grid, and what one frame revealed the later ones keep.
TEST_F(TransitionTest, ProgressIsLimitedAndFramesBuildOnEachOther) {
  TVXTransitionEffects engine;
  engine.SetTransition(vxttRandomBoxes);
  const auto s = picture(64, 64, kSource);
  const auto t = picture(64, 64, kTarget);
  engine.PrepareBitmap(s.get(), t.get());
  std::vector<bool> shown(64 * 64, false);
  int32_t revealed = 0;
  for (const float progress : {-5.0f, 20.0f, 40.0f, 60.0f, 80.0f, 100.0f, 150.0f}) {
    SCOPED_TRACE(::testing::Message() << "progress " << progress);
    TBitmap frame;
    engine.CreateBitmap(progress, &frame);
    ASSERT_EQ(frame.Width(), 64);
    int32_t now = 0;
    int32_t cells[8][8] = {};
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const bool fromTarget = pixelOf(frame, x, y) == kTarget(x, y);
        EXPECT_TRUE(fromTarget || pixelOf(frame, x, y) == kSource(x, y)) << x << "," << y;
        EXPECT_TRUE(fromTarget || !shown[size_t(y * 64 + x)]) << x << "," << y;
        shown[size_t(y * 64 + x)] = fromTarget;
        cells[y / 8][x / 8] += fromTarget ? 1 : 0;
        now += fromTarget ? 1 : 0;
      }
    for (const auto& row : cells)
      for (const int32_t count : row) EXPECT_TRUE(count == 0 || count == 64) << count;
    EXPECT_TRUE(progress > 0 || now == 0) << now;
    EXPECT_GE(now, revealed);
    revealed = now;
  }
  EXPECT_GT(revealed, 64 * 64 / 2);
}

TEST_F(TransitionTest, FullImageTakesOnlyABitmapOfThePack) {
  TVXTransitionEffects engine;
  TVXBitmap image;
  engine.SetFullImage(&image);
  TObject other;
  for (TObject* wrong : {static_cast<TObject*>(nullptr), &other}) {
    EXPECT_TRUE(raisesContaining<EVXException>([&] { engine.SetFullImage(wrong); }, "Must be TVXBitmap"));
    EXPECT_EQ(engine.FullImage(), &image);
  }
  // vxttNone prepares nothing and stays idle.
  const auto s = picture(4, 4, kSource);
  engine.PrepareBitmap(s.get(), s.get());
  EXPECT_FALSE(engine.Running());
  EXPECT_EQ(engine.SourceShot()->Width(), 1);
}

// ---- the processing component --------------------------------------------------------------

TEST_F(TransitionTest, PreparationSizesTheImagesToTheFrame) {
  TVarnexaProc proc(nullptr);
  proc.SetBackground(0x00FF00);  // green, used for BackgroundColor -1
  auto start = uniformRGB(100, 50, rgb(200, 0, 0));
  auto end = uniformRGB(80, 60, rgb(0, 0, 200));
  proc.PrepareTransitionBitmaps(start.get(), end.get(), vxttCrossDissolve, -1, -1, TColor(-1), rfNone);
  // Each side is the larger of the two images' sides.
  EXPECT_EQ(start->Width(), 100);
  EXPECT_EQ(start->Height(), 60);
  EXPECT_EQ(end->Width(), 100);
  EXPECT_EQ(end->Height(), 60);
  // The start image keeps its size, centred on the component's background.
  EXPECT_EQ(start->GetPixels(50, 0), rgb(0, 255, 0));
  EXPECT_EQ(start->GetPixels(50, 30), rgb(200, 0, 0));
  TVXBitmap frame;
  for (const auto& [progress, colour] :
       {std::pair{0.0f, rgb(200, 0, 0)}, std::pair{100.0f, rgb(0, 0, 200)}, std::pair{50.0f, rgb(100, 0, 100)}}) {
    proc.CreateTransitionBitmap(progress, &frame);
    EXPECT_EQ(frame.Width(), 100);
    EXPECT_EQ(frame.Height(), 60);
    const TRGB middle = frame.GetPixels(50, 30);
    EXPECT_NEAR(middle.r, colour.r, 1) << progress;
    EXPECT_NEAR(middle.b, colour.b, 1) << progress;
  }
  // An explicit size shrinks the images into it.
  auto big = uniformRGB(40, 20, rgb(1, 2, 3));
  auto other = uniformRGB(40, 20, rgb(4, 5, 6));
  proc.PrepareTransitionBitmaps(big.get(), other.get(), vxttCrossDissolve, 20, 20, 0x000000, rfNone);
  EXPECT_EQ(big->Width(), 20);
  EXPECT_EQ(big->Height(), 20);
  EXPECT_EQ(big->GetPixels(10, 2), rgb(0, 0, 0));
  EXPECT_EQ(big->GetPixels(10, 10), rgb(1, 2, 3));
}

TEST_F(TransitionTest, ComponentRefusesWhatItCannotRender) {
  TVarnexaProc proc(nullptr);
  TVXBitmap frame;
  TBitmap platformFrame;
  EXPECT_TRUE(raisesContaining<EVXException>([&] { proc.CreateTransitionBitmap(50, &frame); },
                                             "Transition has not been prepared!"));
  EXPECT_TRUE(raisesContaining<EVXException>([&] { proc.CreateTransitionBitmap(50, &platformFrame); },
                                             "Transition has not been prepared!"));
  auto start = uniformRGB(10, 10, rgb(1, 1, 1));
  EXPECT_TRUE(raisesContaining<EVXException>(
      [&] { proc.PrepareTransitionBitmaps(start.get(), static_cast<TVXBitmap*>(nullptr), vxttCrossDissolve, -1, -1,
                                          0, rfNone); },
      "EndBitmap not assigned"));
  auto end = uniformRGB(10, 10, rgb(2, 2, 2));
  EXPECT_TRUE(raisesContaining<EVXException>(
      [&] { proc.PrepareTransitionBitmaps(start.get(), end.get(), vxttCrossDissolve, 0, 10, 0, rfNone); },
      "Invalid transition frame size"));
  // A frame too large to hold fails before anything is drawn.
  EXPECT_TRUE(raisesContaining<EVXException>(
      [&] { proc.PrepareTransitionBitmaps(start.get(), end.get(), vxttCrossDissolve, 1 << 20, 1 << 20, 0, rfNone); },
      "Invalid transition frame size"));
  // A pan-zoom needs no end image.
  proc.PrepareTransitionBitmaps(start.get(), static_cast<TVXBitmap*>(nullptr), vxttPanZoom, -1, -1, 0, rfNone);
  proc.CreateTransitionBitmap(0, &frame);
  EXPECT_EQ(frame.Width(), 10);
}

// A pan-zoom shows StartRect of the image at 0 % and EndRect at 100 %,
// scaled to the frame.
TEST_F(TransitionTest, PanZoomMovesFromStartRectToEndRect) {
  auto image = std::make_unique<TVXBitmap>();
  ASSERT_TRUE(image->Allocate(200, 100, vx24RGB));
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x) image->SetPixels(x, y, kSource(x, y));
  TVarnexaProc proc(nullptr);
  TVXBitmap start;
  start.Assign(image.get());
  proc.PrepareTransitionBitmaps(&start, static_cast<TVXBitmap*>(nullptr), vxttPanZoom, TRect{0, 0, 100, 50},
                                TRect{100, 50, 200, 100}, true, 100, 50, false, 0, rfNone, 255, vxttLinear);
  TVXBitmap frame;
  for (const auto& [progress, dx, dy] : {std::tuple{0.0f, 0, 0}, std::tuple{100.0f, 100, 50}}) {
    proc.CreateTransitionBitmap(progress, &frame);
    ASSERT_EQ(frame.Width(), 100);
    ASSERT_EQ(frame.Height(), 50);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{99, 49}, std::pair{37, 21}})
      EXPECT_EQ(frame.GetPixels(x, y), kSource(x + dx, y + dy)) << progress << " at " << x << "," << y;
  }
  // Halfway the rectangle is halfway, scaled 1:1. The preparation sized the
  // start image to the frame, so the next one starts from a fresh copy.
  start.Assign(image.get());
  proc.PrepareTransitionBitmaps(&start, static_cast<TVXBitmap*>(nullptr), vxttPanZoom, TRect{0, 0, 100, 50},
                                TRect{100, 50, 200, 100}, true, 100, 50, false, 0, rfNone, 255, vxttLinear);
  proc.CreateTransitionBitmap(50, &frame);
  EXPECT_EQ(frame.GetPixels(0, 0), kSource(50, 25));
}

TEST_F(TransitionTest, DominantColourAndItsShare) {
  TVarnexaProc proc(nullptr);
  TRGB colour{9, 9, 9};
  EXPECT_EQ(proc.GetDominantColor(colour), -1);
  auto image = uniformRGB(4, 4, rgb(200, 10, 10));
  for (int32_t x = 0; x < 4; ++x) image->SetPixels(x, 0, rgb(0, 0, 255));
  proc.SetAttachedVXBitmap(image.get());
  EXPECT_DOUBLE_EQ(proc.GetDominantColor(colour), 75.0);
  EXPECT_EQ(colour, rgb(200, 10, 10));
}

}  // namespace
}  // namespace varnexa::testing
