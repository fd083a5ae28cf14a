// The layer base class: defaults, position and size, rotation, flip,
// coordinate conversions, corner points and hit tests, with expectations
// worked out by hand (a turn is screen-anticlockwise, y down).

#include <gtest/gtest.h>

#include "layers/layer.h"
#include "test_layers.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

// Built without an owner, so each value read here comes from construction alone.
TEST(LayerDefaults, ConstructionAppliesTheCommonDefaults) {
  TestLayer l(nullptr);
  EXPECT_TRUE(l.Visible());
  EXPECT_TRUE(l.VisibleBox());
  EXPECT_TRUE(l.Selectable());
  EXPECT_EQ(l.Transparency(), 255);
  EXPECT_EQ(l.Opacity(), 1.0);
  EXPECT_EQ(l.FillOpacity(), 1.0);
  EXPECT_EQ(l.RotateCenterX(), 0.5);
  EXPECT_EQ(l.RotateCenterY(), 0.5);
  EXPECT_EQ(l.Flip(), fdNone);
  EXPECT_EQ(l.Operation(), vxlNormal);
  EXPECT_TRUE(l.AntiAlias());
  EXPECT_FALSE(l.SoftShadow->Enabled);
  EXPECT_EQ(l.SoftShadow->Radius, 3.0);
  EXPECT_EQ(l.SoftShadow->OffsetX, 0);
  EXPECT_EQ(l.SoftShadow->Intensity, 100);
  EXPECT_EQ(l.SoftShadow->ShadowColor, (TRGB{0, 0, 0}));
  EXPECT_EQ(l.InnerGlow->Intensity, 0);
  EXPECT_EQ(l.InnerGlow->ShadowColor, (TRGB{255, 255, 255}));
  // Applying the defaults must not count as an edit, so a new layer starts unmodified.
  EXPECT_FALSE(l.Modified());
  // -1 stands for having no place in an owner's list.
  EXPECT_EQ(l.LayerIndex(), -1);
  TestLayer other(nullptr);
  EXPECT_NE(l.Guid(), other.Guid()) << "every layer gets a GUID of its own";
}

// The position setters treat a few values as alignment requests and turn them at once into real
// coordinates, measured against the first layer of the owner's list. The getters then return the
// computed place, not the reserved value.
TEST(LayerBox, ReservedPositionsAlignWithLayerZero) {
  TestViewer viewer;
  TestLayer background(&viewer, vxlkImage);
  TestLayer layer(&viewer);
  viewer.layers = {&background, &layer};
  background.SetBounds(10, 5, 301, 200);
  layer.SetBounds(0, 0, 100, 50);
  // The background covers x 10 to 311 and y 5 to 205, the layer is 100 x 50. Centred: 10 + (301 -
  // 100) / 2 = 110, the half being dropped, and 5 + (200 - 50) / 2 = 80. Right: 10 + 301 - 100 =
  // 211, and for y, where the same value means the bottom, 5 + 200 - 50 = 155.
  struct Case {
    int32_t value;
    int32_t x, y;
  } cases[] = {
      {kVXLayerAlignLeft, 10, 5}, {kVXLayerAlignCenter, 110, 80}, {kVXLayerAlignRight, 211, 155}, {42, 42, 42}};
  for (const Case& c : cases) {
    layer.SetPosX(c.value);
    layer.SetPosY(c.value);
    EXPECT_EQ(layer.PosX(), c.x) << c.value;
    EXPECT_EQ(layer.PosY(), c.y) << c.value;
  }
  // The 42 still stands from the last case of the loop.
  layer.SetPosX(kVXLayerAlignRight + 1);
  EXPECT_EQ(layer.PosX(), 42) << "values above the reserved ones are ignored";

  TestLayer alone(nullptr);
  // A position other than 0 comes first, so that the 0 below proves the reserved value was acted
  // on and not ignored.
  alone.SetPosX(77);
  alone.SetPosX(kVXLayerAlignCenter);
  EXPECT_EQ(alone.PosX(), 0) << "without owner the reserved values give 0";
}

// Halves go to the even neighbour: 99.5 and 100.5 both give 100. Whatever rounds to less than 1,
// negative widths included, is raised to 1, so a layer is never empty.
TEST(LayerBox, SizesRoundAndNeverFallBelowOne) {
  TestLayer l(nullptr);
  struct Case {
    double w;
    int32_t width;
  } cases[] = {{0.4, 1}, {0, 1}, {-5, 1}, {99.5, 100}, {100.5, 100}, {7.6, 8}};
  for (const Case& c : cases) {
    l.SetWidthD(c.w);
    EXPECT_EQ(l.Width(), c.width) << c.w;
  }
}

// As long as no size has been set, an image layer takes its size from its bitmap. Setting a width
// gives the layer a size of its own, while the original width goes on following the bitmap.
TEST(LayerBox, ImageLayerOfNaturalSizeReportsItsBitmap) {
  TestLayer l(nullptr, vxlkImage);
  l.bitmap = std::make_unique<TVXBitmap>(64, 48, vx24RGB);
  EXPECT_EQ(l.Width(), 64);
  EXPECT_EQ(l.Height(), 48);
  EXPECT_TRUE(l.IsOriginalSize());
  l.SetWidth(32);
  EXPECT_FALSE(l.IsOriginalSize());
  EXPECT_EQ(l.OriginalWidth(), 64);
  EXPECT_EQ(l.Width(), 32);
}

// Right and bottom of the rectangle are exclusive: 110 - 10 gives the width 100 and 70 - 20 the
// height 50.
TEST(LayerBox, LayerRectAndSetBounds) {
  TestLayer l(nullptr);
  l.SetLayerRect(TRect{10, 20, 110, 70});
  EXPECT_EQ(l.PosX(), 10);
  EXPECT_EQ(l.PosY(), 20);
  EXPECT_EQ(l.Width(), 100);
  EXPECT_EQ(l.Height(), 50);
  EXPECT_EQ(l.LayerRect(), (TRect{10, 20, 110, 70}));
}

// The stored angle keeps its sign and only loses its whole turns, so -400 is kept as -40. The
// getter adds 360 to a negative angle and reads 320. Code that uses fRotate directly must
// therefore expect negative values.
TEST(LayerRotation, TheSetterNormalisesAndTheGetterReadsZeroTo360) {
  struct Case {
    double set, stored, read;
  } cases[] = {{720, 0, 0},        {400, 40, 40},     {-400, -40, 320}, {360.5, 0.5, 0.5},
               {33.3, 33.3, 33.3}, {270, 270, 270},   {90, 90, 90},     {-360, 0, 0}};
  for (const Case& c : cases) {
    TestLayer l(nullptr);
    l.SetRotate(c.set);
    EXPECT_NEAR(l.fRotate, c.stored, 1e-9) << c.set;
    EXPECT_NEAR(l.Rotate(), c.read, 1e-9) << c.set;
  }
}

// The comparison is made on the normalised angle: 450 loses one turn and equals the stored 90, so
// neither the owner nor the modified flag may notice the call.
TEST(LayerRotation, SettingTheCurrentValueChangesNothing) {
  TestViewer viewer;
  TestLayer l(&viewer);
  viewer.layers = {&l};
  l.SetRotate(90);
  // The first turn has set the flag and raised the owner's count, so the flag is cleared and the
  // count noted before the call under test.
  l.SetModified(false);
  const int before = viewer.pendingChanges;
  l.SetRotate(450);
  EXPECT_EQ(viewer.pendingChanges, before);
  EXPECT_FALSE(l.Modified());
}

// The corners keep their order while turning: the first one is the unturned box's top-left,
// wherever it ends up. At 90 degrees its offset (-50, -25) from the centre becomes (-25, 50),
// which gives (35, 95). At 33.3 degrees the results are rounded to whole pixels: about (4.5, 51.5)
// becomes (4, 52).
TEST(LayerGeometry, CornerPointsOfARotatedImageLayer) {
  // Box (10, 20) 100 x 50 turned about its centre (60, 45).
  struct Case {
    double angle;
    std::array<TPoint, 4> corners;
  } cases[] = {
      {0, {TPoint{10, 20}, TPoint{110, 20}, TPoint{110, 70}, TPoint{10, 70}}},
      {90, {TPoint{35, 95}, TPoint{35, -5}, TPoint{85, -5}, TPoint{85, 95}}},
      {33.3, {TPoint{4, 52}, TPoint{88, -3}, TPoint{116, 38}, TPoint{32, 93}}},
      {270, {TPoint{85, -5}, TPoint{85, 95}, TPoint{35, 95}, TPoint{35, -5}}},
  };
  for (const Case& c : cases) {
    TestLayer l(nullptr, vxlkImage);
    l.SetBounds(10, 20, 100, 50);
    l.SetRotate(c.angle);
    EXPECT_EQ(l.GetCornerPoints(), c.corners) << c.angle;
  }
}

// The same box and angle move an image layer's first corner to (4, 52). A shape with an unlocked
// ratio keeps the corners of its box, and its unrotated size is that of the box.
TEST(LayerGeometry, ShapeCornersStayUnturnedWithoutALockedRatio) {
  TestLayer l(nullptr, vxlkShape);
  l.SetBounds(10, 20, 100, 50);
  l.SetRotate(33.3);
  EXPECT_EQ(l.GetCornerPoints(), (std::array<TPoint, 4>{TPoint{10, 20}, TPoint{110, 20}, TPoint{110, 70},
                                                        TPoint{10, 70}}));
  EXPECT_EQ(l.GetUnrotatedSize(), (TPoint{100, 50}));
}

// Each edge is multiplied by zoom / 100, then the scroll offset is subtracted in screen pixels: at
// 200 with scroll 5 the left edge is 10 x 2 - 5 = 15 and the right one 110 x 2 - 5 = 215.
TEST(LayerGeometry, ClientBoxAndConversionsFollowZoomAndScroll) {
  struct Case {
    double zoom;
    int32_t scroll;
    TRect box;
  } cases[] = {
      {100, 0, TRect{10, 20, 110, 70}},
      {200, 0, TRect{20, 40, 220, 140}},
      {200, 5, TRect{15, 35, 215, 135}},
      {50, 0, TRect{5, 10, 55, 35}},
  };
  for (const Case& c : cases) {
    TestViewer viewer;
    viewer.zoom = c.zoom;
    viewer.scrollX = viewer.scrollY = c.scroll;
    TestLayer l(&viewer);
    viewer.layers = {&l};
    l.SetBounds(10, 20, 100, 50);
    EXPECT_EQ(l.ClientAreaBox(), c.box) << c.zoom << " " << c.scroll;
  }
}

// For an image layer the conversions take in the stretch between box and bitmap as well as
// position and zoom. The other layer tested here has only the last two to undo.
TEST(LayerGeometry, LayerPixelConversions) {
  TestViewer viewer;
  TestLayer image(&viewer, vxlkImage);
  viewer.layers = {&image};
  image.bitmap = std::make_unique<TVXBitmap>(200, 100, vx24RGB);
  image.SetBounds(10, 20, 100, 50);  // shown at half its size
  // Screen 50 is 40 pixels into the box, 80 pixels into the bitmap.
  EXPECT_EQ(image.ConvXScr2Bmp(50), 80);
  EXPECT_EQ(image.ConvYScr2Bmp(30), 20);
  EXPECT_EQ(image.ConvXBmp2Scr(80), 50);
  EXPECT_EQ(image.ConvYBmp2Scr(20), 30);

  // Screen 50 at zoom 200 is 25 in layer coordinates, 15 into a box that starts at 10.
  viewer.zoom = 200;
  TestLayer shape(&viewer);
  shape.SetBounds(10, 20, 100, 50);
  EXPECT_EQ(shape.ConvXScr2Bmp(50), 15);
  EXPECT_EQ(shape.ConvXBmp2Scr(15), 50);

  // Without an owner there is no view to convert to or from, and the result is 0 in both
  // directions.
  TestLayer alone(nullptr);
  EXPECT_EQ(alone.ConvXScr2Bmp(50), 0);
  EXPECT_EQ(alone.ConvYBmp2Scr(50), 0);
}

// The box is passed in as arguments, so the layer needs no bounds of its own. The range base runs
// from 0 to 1000 across that box on each axis: bitmap (60, 45) lies halfway, at (500, 500).
TEST(LayerGeometry, PointBases) {
  TestViewer viewer;
  viewer.zoom = 200;
  TestLayer l(&viewer);
  // Going from the client area to the bitmap gives whole pixels: 21 / 2 and 41 / 2 become 10 and
  // 20. Equal bases leave the point alone, fractions included.
  struct Case {
    TVXPointBase from, to;
    double x, y, ex, ey;
  } cases[] = {
      {vxpbBitmap, vxpbRange, 60, 45, 500, 500},     {vxpbRange, vxpbBitmap, 1000, 0, 110, 20},
      {vxpbRange, vxpbClientArea, 500, 500, 120, 90}, {vxpbClientArea, vxpbRange, 220, 140, 1000, 1000},
      {vxpbClientArea, vxpbBitmap, 21, 41, 10, 20},  {vxpbBitmap, vxpbBitmap, 3.5, 4.5, 3.5, 4.5},
  };
  for (const Case& c : cases) {
    double x = c.x, y = c.y;
    l.ConvertPointBase(x, y, c.from, c.to, 10, 20, 100, 50);
    EXPECT_DOUBLE_EQ(x, c.ex) << int(c.from) << "->" << int(c.to);
    EXPECT_DOUBLE_EQ(y, c.ey) << int(c.from) << "->" << int(c.to);
  }
  double x = 0, y = 0;
  // A target that is none of the three bases used above raises an exception instead of passing for
  // a conversion.
  EXPECT_TRUE(raises<EVXException>([&] { l.ConvertPointBase(x, y, vxpbRange, TVXPointBase(7), 0, 0, 1, 1); },
                                   "Base Conversin Error"));
}

// The first point is the fixed pivot, the second is changed in place. Its direction goes to the
// nearest multiple of the owner's step, here from 42 to 45 degrees, and its distance from the
// pivot stays at sqrt(181), so it lands near (9.5, -9.5).
TEST(LayerGeometry, SnapToRotateStep) {
  TestViewer viewer;
  viewer.rotateStep = 45;
  TestLayer l(&viewer);
  TDPoint moving{10, -9};  // about 42 degrees up-right of the origin
  l.SnapToRotateStep(TDPoint{0, 0}, moving);
  const double d = std::hypot(10.0, 9.0);
  EXPECT_NEAR(moving.X, d * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(moving.Y, -d * std::sqrt(0.5), 1e-9);
}

// An unturned layer is tested against its box, edges included: (110, 70) hits, x 111 does not. A
// turned one is tested against its four corners: at 33.3 degrees (10, 20) misses although the box
// contains it, and (30, 88) hits although it lies below the box.
TEST(LayerHitTest, RotatedAndUnrotatedImageLayers) {
  // The 33.3 degree corners above, and the 90 and 270 degree rectangle.
  const std::array<TPoint, 4> turned33{TPoint{4, 52}, TPoint{88, -3}, TPoint{116, 38}, TPoint{32, 93}};
  const std::array<TPoint, 4> turned90{TPoint{35, 95}, TPoint{35, -5}, TPoint{85, -5}, TPoint{85, 95}};
  // Unturned cases get corners that enclose nothing, so a hit there can only come from the box.
  const std::array<TPoint, 4> none{TPoint{-1, -1}, TPoint{-1, -1}, TPoint{-1, -1}, TPoint{-1, -1}};
  struct Case {
    double angle;
    std::array<TPoint, 4> corners;
    int32_t x, y;
    bool over;
  } cases[] = {
      {0, none, 60, 45, true},      {0, none, 10, 20, true},      {0, none, 110, 70, true},
      {0, none, 111, 45, false},    {0, none, 40, 80, false},     {33.3, turned33, 60, 45, true},
      {33.3, turned33, 10, 20, false}, {33.3, turned33, 100, 60, false}, {33.3, turned33, 30, 88, true},
      {90, turned90, 40, 80, true}, {90, turned90, 20, 45, false}, {270, turned90, 60, 0, true},
  };
  for (const Case& c : cases) {
    TestViewer viewer;
    TestLayer l(&viewer, vxlkImage);
    viewer.layers = {&l};
    l.bitmap = std::make_unique<TVXBitmap>(100, 50, vx24RGB);
    l.SetBounds(10, 20, 100, 50);
    l.SetRotate(c.angle);
    // The corners are filled in by hand, which lets the hit test run without a paint. The 270
    // degree case can share those of 90 degrees because both turns cover the same rectangle.
    l.rotatedCorners = c.corners;
    l.CalcClientAreaBox(true);
    EXPECT_EQ(l.ImageDrawingIsRotated(), c.angle != 0) << c.angle;
    EXPECT_EQ(l.PointOverLayer(c.x, c.y, true, 0), c.over) << c.angle << " at " << c.x << "," << c.y;
  }
}

// A tolerance of 2 widens the box from 10..20 to 8..22 on both axes, with both ends still counting
// as hits.
TEST(LayerHitTest, ToleranceGrowsTheBox) {
  TestLayer l(nullptr);
  l.fClientAreaBox = TRect{10, 10, 20, 20};  // without owner the stored box counts
  EXPECT_FALSE(l.PointOverLayer(7, 15, true, 2));
  EXPECT_TRUE(l.PointOverLayer(8, 15, true, 2));
  EXPECT_TRUE(l.PointOverLayer(22, 22, true, 2));
  EXPECT_FALSE(l.PointOverLayer(23, 22, true, 2));
}

// With the alpha respected, a transparent pixel still counts when an opaque one lies within the
// tolerance in the same row or column. The reach is inclusive: from x 16 a tolerance of 3 gets to
// the opaque pixel at 13, from x 17 it does not.
TEST(LayerHitTest, TransparentPixelsNeedAnOpaqueNeighbourWithinTheTolerance) {
  TestViewer viewer;
  TestLayer l(&viewer, vxlkImage);
  viewer.layers = {&l};
  l.bitmap = std::make_unique<TVXBitmap>(20, 20, vx24RGB);
  TVXBitmap* alpha = l.bitmap->AlphaChannel();
  // The whole alpha is cleared first, which leaves the two pixels set next as the only opaque
  // ones.
  alpha->Fill(0.0);
  l.bitmap->SetAlpha(13, 10, 255);  // opaque three pixels right of (10, 10)
  l.bitmap->SetAlpha(5, 5, 255);    // diagonal from (6, 6): never tried
  // The box has the size of the bitmap and starts at the origin, so the points tested below are
  // bitmap pixels as well.
  l.SetBounds(0, 0, 20, 20);
  l.CalcClientAreaBox(true);
  struct Case {
    int32_t x, y, tolerance;
    bool over;
  } cases[] = {{10, 10, 0, false}, {10, 10, 2, false}, {10, 10, 3, true}, {13, 10, 0, true},
               {6, 6, 1, false},   {5, 7, 2, true},    {16, 10, 3, true}, {17, 10, 3, false}};
  for (const Case& c : cases)
    EXPECT_EQ(l.PointOverLayer(c.x, c.y, false, c.tolerance), c.over) << c.x << "," << c.y << " t" << c.tolerance;
  EXPECT_TRUE(l.PointOverLayer(10, 10, true, 0)) << "CanSelectAlpha ignores the alpha";
}

TEST(LayerNotification, ChangesReachTheOwnerUnlessUpdating) {
  TestViewer viewer;
  TestLayer l(&viewer);
  viewer.layers = {&l};
  l.SetFlip(fdHorizontal);
  EXPECT_EQ(l.Flip(), fdHorizontal);
  EXPECT_TRUE(l.Modified());
  EXPECT_EQ(viewer.pendingChanges, 1);
  // The flag holds back the notification but not the setter: the count stays at the 1 left by the
  // flip.
  l.fUpdating = true;
  l.SetVisible(false);
  EXPECT_EQ(viewer.pendingChanges, 1);
  l.fUpdating = false;
}

// The answer depends on whether the refit would move the box by whole pixels. At a width of 200 a
// 400 x 201 bitmap asks for a height of 100.5, too close to 100 to matter, whereas 400 x 210 asks
// for 105.
TEST(LayerAspectRatio, FeatureTellsWhetherRestoringWouldChangeTheImage) {
  struct Case {
    int32_t bw, bh;
    bool differs;
  } cases[] = {{400, 201, false}, {400, 210, true}, {200, 100, false}};
  for (const Case& c : cases) {
    TestLayer l(nullptr, vxlkImage);
    l.bitmap = std::make_unique<TVXBitmap>(c.bw, c.bh, vx24RGB);
    l.SetBounds(0, 0, 200, 100);
    EXPECT_EQ(l.SupportsFeature(vxlfAspectRatio), c.differs) << c.bw << "x" << c.bh;
  }
}

// The 2:1 image fills the width of the 100 x 100 box and needs only 50 of its height. The 50 left
// over are split evenly, so the top moves from 10 to 35.
TEST(LayerAspectRatio, RestoreFitsTheImageRatioIntoTheBoxCentred) {
  TestLayer l(nullptr, vxlkImage);
  l.bitmap = std::make_unique<TVXBitmap>(400, 200, vx24RGB);
  l.SetBounds(10, 10, 100, 100);
  l.RestoreAspectRatio(false);
  EXPECT_EQ(l.LayerRect(), (TRect{10, 35, 110, 85}));
}

TEST(LayerAspectRatio, UnlockingRefitsToTheRecordedRatio) {
  TestLayer l(nullptr, vxlkShape);
  l.SetBounds(0, 0, 200, 100);
  // Locking records the ratio of the present box, 200 / 100.
  l.SetAspectRatioLocked(true);
  EXPECT_DOUBLE_EQ(l.OriginalAspectRatio(), 2.0);
  // The new bounds are square and leave the recorded ratio as it was, so unlocking has something
  // to restore: 100 x 50, centred 25 down.
  l.SetBounds(0, 0, 100, 100);
  l.SetAspectRatioLocked(false);
  EXPECT_EQ(l.LayerRect(), (TRect{0, 25, 100, 75}));
}

// These answers follow from the kind alone, as the layers have neither owner nor bitmap. For an
// image the aspect ratio feature also depends on its bitmap and its box, which is why it is tested
// on its own above and has no row here.
TEST(LayerFeatures, TableOfKinds) {
  struct Case {
    TVXLayerKind kind;
    TVXLayerFeatures feature;
    bool supported;
  } cases[] = {{vxlkImage, vxlfBorder, true},           {vxlkImage, vxlfMoveRotationCenter, true},
               {vxlkShape, vxlfMoveRotationCenter, false}, {vxlkShape, vxlfFill, true},
               {vxlkImage, vxlfFill, false},            {vxlkLine, vxlfPointEditing, true},
               {vxlkShape, vxlfPointEditing, false},    {vxlkAngle, vxlfFont, true},
               {vxlkAngle, vxlfAspectRatio, false},     {vxlkText, vxlfShape, true}};
  for (const Case& c : cases) {
    TestLayer l(nullptr, c.kind);
    EXPECT_EQ(l.SupportsFeature(c.feature), c.supported) << int(c.kind) << " " << int(c.feature);
  }
}

// The target stays the same layer to the outside: it keeps its own GUID and takes over neither the
// tag nor the user data. The source is given both, so the zeros at the end show that they were
// left out.
TEST(LayerAssignSwap, AssignCopiesAllButIdentityAndUserData) {
  TestLayer src(nullptr), dst(nullptr);
  src.SetBounds(1, 2, 30, 40);
  src.SetName("source");
  src.SetTag(9);
  src.SetOpacity(0.25);
  src.SetRotate(30);
  src.SetFlip(fdVertical);
  src.SoftShadow->Enabled = true;
  const uint8_t data[3] = {1, 2, 3};
  src.SetUserData(data, 3);
  const TGUID dstGuid = dst.Guid();
  dst.Assign(&src);
  EXPECT_EQ(dst.LayerRect(), src.LayerRect());
  EXPECT_EQ(dst.Name(), "source");
  EXPECT_EQ(dst.Opacity(), 0.25);
  EXPECT_EQ(dst.Rotate(), 30);
  EXPECT_EQ(dst.Flip(), fdVertical);
  EXPECT_TRUE(dst.SoftShadow->Enabled);
  EXPECT_EQ(dst.Guid(), dstGuid);
  EXPECT_EQ(dst.Tag(), 0);
  EXPECT_EQ(dst.UserDataLen(), 0);
}

// Unlike an assignment, a swap carries the GUIDs along with the name and the box, so a GUID
// follows its content into the other object.
TEST(LayerAssignSwap, SwapExchangesSameKindsAndRefusesOthers) {
  TestLayer a(nullptr), b(nullptr), image(nullptr, vxlkImage);
  a.SetName("a");
  b.SetName("b");
  a.SetBounds(1, 1, 10, 10);
  const TGUID ga = a.Guid(), gb = b.Guid();
  a.Swap(&b);
  EXPECT_EQ(a.Name(), "b");
  EXPECT_EQ(b.Name(), "a");
  EXPECT_EQ(b.Width(), 10);
  EXPECT_EQ(a.Guid(), gb);
  EXPECT_EQ(b.Guid(), ga);
  // The kinds are compared before anything moves, so a refused swap leaves both layers as they
  // were.
  EXPECT_TRUE(raises<EVXException>([&] { image.Swap(&a); }, "Layers must be of same type"));
  EXPECT_EQ(a.Name(), "b") << "nothing exchanged before the refusal";
}

// The render counter tells a fresh rendering from a cached one, which the returned bitmap alone
// would not show.
TEST(LayerCache, CachedRenderIsReusedUntilAChangeResetsIt) {
  TestViewer viewer;
  viewer.caching = -1;
  TestLayer l(&viewer);
  viewer.layers = {&l};
  l.SetBounds(0, 0, 8, 6);
  TVXBitmap* first = l.GetBitmap();
  // The pointer is used on the next line, so the test has to stop here if there is none.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Width(), 8);
  EXPECT_EQ(l.renders, 1);
  (void)l.GetBitmap();
  EXPECT_EQ(l.renders, 1);
  l.SetFillOpacity(0.5);  // notifies and resets
  (void)l.GetBitmap();
  EXPECT_EQ(l.renders, 2);
  l.SetWidth(9);  // a new size is never served from the cache
  EXPECT_EQ(l.GetBitmap()->Width(), 9);
  EXPECT_EQ(l.renders, 3);
}

// The layer covers columns 2 to 5 and rows 3 and 4. At opacity 0.5 white over black gives about
// 127, and every pixel outside the box has to stay black.
TEST(LayerPaint, APaintBlendsTheRenderingIntoTheBoxWithOpacity) {
  TestViewer viewer;
  TestLayer l(&viewer);
  viewer.layers = {&l};
  l.SetBounds(2, 3, 4, 2);
  l.SetOpacity(0.5);
  l.content = 0xFFFFFF;  // white over black
  TVXBitmap dst(10, 8, vx24RGB);
  dst.Fill(0.0);
  std::vector<int32_t> xl, yl;
  l.PaintTo(&dst, 1, xl, yl, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, false, false, rfNone, vxrNone, false);
  // The first four numbers are the target's position and size, the last four the part of the
  // rendering that is shown, here all of it.
  EXPECT_EQ(l.DrawingInfo(), (TVXDrawingInfo{2, 3, 4, 2, 0, 0, 4, 2}));
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
      const TRGB p = dst.GetPixels(x, y);
      // Half of white over black; the renderer's fixed-point blending may
      // lose a level or two.
      if (inside)
        EXPECT_NEAR(p.r, 127.5, 2) << x << "," << y;
      else
        EXPECT_EQ(p.r, 0) << x << "," << y;
    }
  // One paint asks the owner exactly once before drawing.
  EXPECT_EQ(viewer.beforeDraws, 1);
}

// The layer spans x -4..4 and y 6..14, the background 0..10 on both axes. Their overlap is 4 x 4
// at (0, 6), and it is read from column 4 of the rendering because the first four columns fall
// outside.
TEST(LayerPaint, CroppedLayerIsClippedToLayerZero) {
  TestViewer viewer;
  TestLayer background(&viewer, vxlkImage), l(&viewer);
  viewer.layers = {&background, &l};
  background.SetBounds(0, 0, 10, 10);
  l.SetBounds(-4, 6, 8, 8);
  l.SetCropped(true);
  // The drawing info builds on the client box, so the box is brought up to date first.
  l.CalcClientAreaBox(true);
  l.CalcDrawingInfo(8, 8);
  // Four columns cut on the left, four rows below the background.
  EXPECT_EQ(l.DrawingInfo(), (TVXDrawingInfo{0, 6, 4, 4, 4, 0, 4, 4}));
}

}  // namespace
}  // namespace varnexa::testing
