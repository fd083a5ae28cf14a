// The tone-curve editor: points added, moved and removed with the mouse,
// the lookup tables of the natural spline and their application, the curve
// text and curve file round trips, and damaged texts and files refused
// with every curve kept.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/processing_services.h"
#include "tests/support/truncation.h"
#include "tests/uikit/colour_controls_support.h"
#include "uikit/vxxColorCurve.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::Bytes;
using testing::ControlOnForm;
using testing::raises;

const std::string kIdentity = "0,0,255,255|0,0,255,255|0,0,255,255|0,0,255,255";
const std::string kEdited = "0,10,64,40,128,150,255,240|0,0,90,120,255,255|20,0,200,255|0,255,255,0";

using testing::ProcessingServicesScope;

class ColorCurveTest : public ::testing::Test {
protected:
  void SetUp() override {
    curve()->ErrorAction = vxeaSilent;
    curve()->OnChange = [this](TObject*) { ++changes; };
    curve()->OnCurveEdit = [this](TObject*, TVXCurveEditType Type, int32_t Index) {
      static const char* const names[] = {"selected", "added", "removed", "moved"};
      edits.push_back(std::string(names[Type]) + " " + std::to_string(Index));
    };
  }
  TVXColorCurve* curve() { return ui.control; }
  // Screen position of a curve point with the default size and margin:
  // the plot spans 254 pixels from column and row 9.
  static int32_t sx(int32_t X) { return int32_t(std::lround(X * 254.0 / 255.0)) + 9; }
  static int32_t sy(int32_t Y) { return int32_t(std::lround((255 - Y) * 254.0 / 255.0)) + 9; }
  std::vector<TPoint> points(TVXCurveChannel Channel = vxccRGB) {
    std::vector<TPoint> out;
    for (int32_t i = 0; i < curve()->GetCurvePointCount(Channel); ++i)
      out.push_back(curve()->GetCurvePoint(Channel, i));
    return out;
  }

  // A viewer on the form beside the editor, 100 x 80, for a preview.
  TVarnexaView* viewerBeside() {
    auto* view = new TVarnexaView(ui.form.get());
    view->SetParent(ui.form.get());
    view->SetBounds(280, 0, 100, 80);
    return view;
  }

  ControlOnForm<TVXColorCurve> ui;
  int changes = 0;
  std::vector<std::string> edits;
};

TEST_F(ColorCurveTest, MouseAddsMovesAndRemovesPoints) {
  ASSERT_EQ(curve()->Width(), 272);
  // A left press on empty plot adds a point there and selects it.
  ui.press(sx(128), sy(64));
  ASSERT_EQ(curve()->GetCurvePointCount(vxccRGB), 3);
  const TPoint added = curve()->GetCurvePoint(vxccRGB, 1);
  EXPECT_NEAR(added.X, 128, 1);
  EXPECT_NEAR(added.Y, 64, 1);
  EXPECT_EQ(edits, (std::vector<std::string>{"added 1"}));
  EXPECT_TRUE(curve()->CurveChanged);

  // Dragging moves the new point; past the last point's X it keeps its X
  // while its Y still follows.
  ui.move(sx(100), sy(200));
  EXPECT_NEAR(curve()->GetCurvePoint(vxccRGB, 1).X, 100, 1);
  EXPECT_NEAR(curve()->GetCurvePoint(vxccRGB, 1).Y, 200, 1);
  const int32_t keptX = curve()->GetCurvePoint(vxccRGB, 1).X;
  ui.move(sx(255) + 5, sy(30));
  EXPECT_EQ(curve()->GetCurvePoint(vxccRGB, 1).X, keptX);
  EXPECT_NEAR(curve()->GetCurvePoint(vxccRGB, 1).Y, 30, 1);
  ui.release(sx(255) + 5, sy(30));
  EXPECT_EQ(edits.back(), "moved 1");
  // The table follows the moved point once the drag ends.
  EXPECT_NEAR(curve()->GetCurveLUT(vxccRGB)[size_t(keptX)], curve()->GetCurvePoint(vxccRGB, 1).Y, 1);

  // A right press on the first point is refused; on the inner one removes it.
  edits.clear();
  ui.press(sx(0), sy(0), true);
  ui.release(sx(0), sy(0), true);
  EXPECT_EQ(curve()->GetCurvePointCount(vxccRGB), 3);
  const TPoint inner = curve()->GetCurvePoint(vxccRGB, 1);
  ui.press(sx(inner.X), sy(inner.Y), true);
  ui.release(sx(inner.X), sy(inner.Y), true);
  EXPECT_EQ(curve()->GetCurvePointCount(vxccRGB), 2);
  EXPECT_EQ(edits, (std::vector<std::string>{"selected 0", "removed 0", "selected 1", "removed 1"}));

  // Without cePointAddition a press on empty plot adds nothing.
  curve()->EditingOptions = {cePointRemoval};
  ui.press(sx(60), sy(180));
  ui.release(sx(60), sy(180));
  EXPECT_EQ(curve()->GetCurvePointCount(vxccRGB), 2);
}

TEST_F(ColorCurveTest, TablesFollowTheSpline) {
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(curve()->GetCurveLUT(vxccRGB)[i], i);
  EXPECT_EQ(curve()->WriteCurveToStr(), kIdentity);
  EXPECT_FALSE(curve()->CurveSpecified());

  // Two points: a straight ramp between them, flat outside.
  curve()->ReadCurveFromStr("50,0,200,255");
  const auto& ramp = curve()->GetCurveLUT(vxccRGB);
  for (size_t i = 0; i <= 50; ++i) EXPECT_EQ(ramp[i], 0) << i;
  for (size_t i = 200; i < 256; ++i) EXPECT_EQ(ramp[i], 255) << i;
  EXPECT_NEAR(ramp[125], 127, 1);
  EXPECT_FALSE(curve()->CurveSpecified());

  // Three points: the natural cubic spline through them. With one inner
  // point its second derivative there is 6 (s1 - s0) / (2 (x2 - x0)).
  curve()->ReadCurveFromStr("0,0,128,200,255,255");
  EXPECT_TRUE(curve()->CurveSpecified());
  const double h0 = 128, h1 = 127;
  const double z1 = 6 * ((255 - 200) / h1 - 200 / h0) / (2 * 255.0);
  auto spline = [&](double x) {
    const bool left = x <= 128;
    const double xi = left ? 0 : 128, yi = left ? 0 : 200, yj = left ? 200 : 255, h = left ? h0 : h1;
    const double zi = left ? 0 : z1, zj = left ? z1 : 0;
    const double t = (x - xi) / h, u = 1 - t;
    return u * yi + t * yj + h * h * ((t * t * t - t) * zj + (u * u * u - u) * zi) / 6;
  };
  const auto& lut = curve()->GetCurveLUT(vxccRGB);
  EXPECT_EQ(lut[128], 200);
  EXPECT_EQ(lut[255], 255);
  for (int x = 0; x < 256; ++x) EXPECT_NEAR(lut[size_t(x)], std::clamp(std::trunc(spline(x)), 0.0, 255.0), 1) << x;

  // Applying: each channel through its own table, then through RGB's.
  curve()->ReadCurveFromStr("0,0,128,200,255,255|0,255,255,0");
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(16, 16, vx24RGB));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      image.SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 16), uint8_t(y * 16), uint8_t(x * 8 + y)});
  TVXBitmap original;
  original.Assign(&image);
  curve()->ApplyCurve(&image);
  const auto& rgb = curve()->GetCurveLUT(vxccRGB);
  const auto& red = curve()->GetCurveLUT(vxccRed);
  EXPECT_NEAR(red[0], 255, 1);
  EXPECT_NEAR(red[255], 0, 1);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const TRGB was = original.GetPixels_vx24RGB(x, y);
      const TRGB now = image.GetPixels_vx24RGB(x, y);
      ASSERT_EQ(now.r, rgb[red[was.r]]);
      ASSERT_EQ(now.g, rgb[was.g]);
      ASSERT_EQ(now.b, rgb[was.b]);
    }

  // The identity leaves an image as it was; an empty one gets the source.
  curve()->ResetAllCurves();
  image.Assign(&original);
  curve()->ApplyCurve(&image);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(image.GetPixels_vx24RGB(x, y), original.GetPixels_vx24RGB(x, y));
  curve()->AssignSource(&original);
  TVXBitmap empty;
  curve()->ApplyCurve(&empty);
  EXPECT_EQ(empty.Width(), 16);

  // A source of another format is taken as 24-bit pixels.
  TVXBitmap grey;
  ASSERT_TRUE(grey.Allocate(4, 3, vx8g));
  curve()->AssignSource(&grey);
  TVXBitmap fromGrey;
  curve()->ApplyCurve(&fromGrey);
  EXPECT_EQ(fromGrey.PixelFormat(), vx24RGB);
  EXPECT_EQ(fromGrey.Height(), 3);

  // A full channel refuses a 33rd point; an existing X only moves its Y.
  for (int32_t x = 1; x <= 30; ++x) ASSERT_GE(curve()->AddCurvePoint(TPoint{x * 8, x * 8}), 0);
  EXPECT_EQ(curve()->GetCurvePointCount(vxccRGB), 32);
  EXPECT_EQ(curve()->AddCurvePoint(TPoint{3, 3}), -1);
  EXPECT_EQ(curve()->AddCurvePoint(TPoint{8, 100}), 1);
  EXPECT_EQ(curve()->GetCurvePoint(vxccRGB, 1), (TPoint{8, 100}));
}

TEST_F(ColorCurveTest, TextAndFileRoundTrips) {
  curve()->ReadCurveFromStr(kEdited);
  EXPECT_EQ(curve()->WriteCurveToStr(), kEdited);
  EXPECT_EQ(changes, 0);  // reading fires no OnChange

  testing::TempFolder folder("vxcurve");
  const std::string file = folder.path("tones.acv");
  curve()->SaveCurveToFile(file);
  const Bytes bytes = testing::readFile(file);
  // Version 4, five curves, RGB's four points as output/input words ...
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), (Bytes{0, 4, 0, 5, 0, 4, 0, 10, 0, 0, 0, 40}));
  // ... and a neutral fifth curve at the end.
  EXPECT_EQ(Bytes(bytes.end() - 10, bytes.end()), (Bytes{0, 2, 0, 0, 0, 0, 0, 255, 0, 255}));

  ControlOnForm<TVXColorCurve> other;
  int otherChanges = 0;
  other.control->OnChange = [&](TObject*) { ++otherChanges; };
  other.control->LoadCurveFromFile(file);
  EXPECT_EQ(other.control->WriteCurveToStr(), kEdited);
  EXPECT_EQ(otherChanges, 1);  // the reset before the new curves
  for (TVXCurveChannel ch : {vxccRGB, vxccRed, vxccGreen, vxccBlue})
    EXPECT_EQ(other.control->GetCurveLUT(ch), curve()->GetCurveLUT(ch)) << int(ch);

  // Only the low byte of a level counts; the count of curves is not read,
  // nor anything after the fourth curve.
  Bytes foreign{0, 4, 0, 9};
  for (int i = 0; i < 4; ++i) {
    const Bytes curveWords{0, 2, 0x01, 0, 0x02, 0, 0xAA, 0xFF, 0xAB, 0xFF};
    foreign.insert(foreign.end(), curveWords.begin(), curveWords.end());
  }
  foreign.push_back(0x7F);
  other.control->LoadCurveFromFile(folder.write("foreign.acv", foreign));
  EXPECT_EQ(other.control->WriteCurveToStr(), kIdentity);

  // An empty name saves nothing; an unreadable file raises the stream error.
  curve()->SaveCurveToFile("");
  EXPECT_THROW(other.control->LoadCurveFromFile(folder.path("missing.acv")), EFOpenError);
  EXPECT_EQ(other.control->WriteCurveToStr(), kIdentity);
}

// A damaged file or text raises and leaves all four curves as they were.
TEST_F(ColorCurveTest, DamagedFilesAndTextsChangeNothing) {
  curve()->ReadCurveFromStr(kEdited);
  TMemoryStream saved;
  curve()->SaveCurveToStream(&saved);
  const auto* data = static_cast<const uint8_t*>(saved.Memory());
  // Through the end of the fourth curve: what the reader needs.
  const Bytes file(data, data + saved.Size() - 10);
  changes = 0;

  auto loadBytes = [&](const Bytes& Content) {
    TMemoryStream stream;
    if (!Content.empty()) stream.WriteBuffer(Content.data(), int64_t(Content.size()));
    stream.SetPosition(0);
    curve()->LoadCurveFromStream(&stream);
  };
  testing::forEachPrefix(file, [&](const Bytes& Prefix) {
    EXPECT_TRUE(raises<EVXException>([&] { loadBytes(Prefix); }, "Unsupported file format"));
    EXPECT_EQ(curve()->WriteCurveToStr(), kEdited);
  });
  loadBytes(file);  // the whole of it loads
  EXPECT_EQ(curve()->WriteCurveToStr(), kEdited);
  EXPECT_EQ(changes, 1);
  changes = 0;

  struct FileCase {
    const char* what;
    size_t at;
    Bytes bytes;
  };
  // Offsets: 0 version, 2 curve count, 4 RGB's point count, 6 its first
  // point (output, input), 10 the second.
  const FileCase files[] = {
      {"version 5", 0, {0, 5}},
      {"version 0x0104", 0, {1, 4}},
      {"no points", 4, {0, 0}},
      {"one point", 4, {0, 1}},
      {"33 points", 4, {0, 33}},
      {"65535 points", 4, {0xFF, 0xFF}},
      {"repeated input level", 12, {0, 0}},
      {"input levels falling", 8, {0, 200}},
  };
  for (const FileCase& c : files) {
    Bytes damaged = file;
    std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + std::ptrdiff_t(c.at));
    EXPECT_TRUE(raises<EVXException>([&] { loadBytes(damaged); }, "Unsupported file format")) << c.what;
    EXPECT_EQ(curve()->WriteCurveToStr(), kEdited) << c.what;
  }
  // A count far past the limit with the data to match: refused before a
  // single point of it is stored.
  Bytes huge{0, 4, 0, 5, 0xFF, 0xFF};
  huge.resize(huge.size() + 65535u * 4u, 0);
  EXPECT_TRUE(raises<EVXException>([&] { loadBytes(huge); }, "Unsupported file format"));
  EXPECT_EQ(curve()->WriteCurveToStr(), kEdited);
  EXPECT_EQ(changes, 0);

  std::string longText;
  for (int i = 0; i < 500000; ++i) longText += "1,";
  const std::string texts[] = {
      kIdentity + "|0,0,255,255",  // five channels
      "0,0,1,1,2,2,3,3,4,4,5,5,6,6,7,7,8,8,9,9,10,10,11,11,12,12,13,13,14,14,15,15,16,16,17,17,18,18,19,19,20,20,"
      "21,21,22,22,23,23,24,24,25,25,26,26,27,27,28,28,29,29,30,30,31,31,255,255",  // 33 points
      "0,0,300,255",
      "0,0,-1,255",
      "0,0,0,255",  // two points at one X
      "0,0,128,128,64,64,255,255",
      "0,0",
      "0,0,255,255||0,0,255,255",  // an empty channel
      longText,
  };
  for (const std::string& t : texts) {
    EXPECT_TRUE(raises<EVXException>([&] { curve()->ReadCurveFromStr(t); }, "Unsupported curve format"))
        << t.substr(0, 60);
    EXPECT_EQ(curve()->WriteCurveToStr(), kEdited) << t.substr(0, 60);
  }

  // Still read: an odd last value is dropped, a word counts as 0, and an
  // empty text changes nothing.
  curve()->ReadCurveFromStr("");
  EXPECT_EQ(curve()->WriteCurveToStr(), kEdited);
  curve()->ReadCurveFromStr(" a , b , 255 , 255 , 7 | 0,0,128,64,255,255 ");
  EXPECT_EQ(curve()->WriteCurveToStr(), "0,0,255,255|0,0,128,64,255,255|20,0,200,255|0,255,255,0");
  EXPECT_EQ(changes, 0);
}

TEST_F(ColorCurveTest, ShowsCurvePointsAndHistogram) {
  TVXBitmap source;
  ASSERT_TRUE(source.Allocate(128, 64, vx24RGB));
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 128; ++x) source.SetPixels_vx24RGB(x, y, TRGB{uint8_t(x), uint8_t(x * 2), uint8_t(y * 4)});
  curve()->AssignSource(&source);
  curve()->ReadCurveFromStr("0,0,64,100,192,220,255,255");
  curve()->Update();
  QImage shown = ui.grab();
  ui.save("colorcurve");
  // The plot is white inside a grey frame; the points are white squares
  // with a dark outline; the curve passes through them.
  EXPECT_GT(testing::lightness(shown, 230, 150), 240);
  EXPECT_LT(testing::darkest(shown, 7, 150, 8, 150), 200);
  EXPECT_GT(testing::lightness(shown, sx(64), sy(100)), 200);
  EXPECT_LT(testing::darkest(shown, sx(64) - 5, sy(100), sx(64) - 3, sy(100)), 140);
  // The histogram of the mean level rises from the bottom of the plot in
  // the left half, where the source's levels lie.
  EXPECT_LT(testing::lightness(shown, sx(40), sy(3)), 240);
  EXPECT_GT(testing::lightness(shown, sx(230), sy(3)), 245);

  // Per channel, and hollow points.
  curve()->SetChannel(vxccRed);
  curve()->SetPointFill(clNone);
  curve()->ReadCurveFromStr(kEdited);
  curve()->Update();
  ui.save("colorcurve-red");
  shown = ui.grab();
  const TPoint p = curve()->GetCurvePoint(vxccRed, 1);
  EXPECT_LT(testing::darkest(shown, sx(p.X) - 5, sy(p.Y), sx(p.X) - 3, sy(p.Y)), 140);
  EXPECT_GT(testing::lightness(shown, sx(p.X) - 2, sy(p.Y) - 2), 200);  // hollow: the plot shows inside
}

// The attached viewer shows the source fitted to it with the curves applied,
// and is forgotten once freed.
TEST_F(ColorCurveTest, PreviewViewerShowsTheCurvesApplied) {
  ProcessingServicesScope services;
  TVarnexaView* view = viewerBeside();
  curve()->SetPreviewVarnexaView(view);
  TVXBitmap source;
  ASSERT_TRUE(source.Allocate(400, 200, vx24RGB));
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 400; ++x) source.SetPixels_vx24RGB(x, y, TRGB{40, 90, 200});
  curve()->AssignSource(&source);
  TVXBitmap* shown = view->GetVXBitmap();
  EXPECT_EQ(shown->Width(), 100);
  EXPECT_EQ(shown->Height(), 50);
  EXPECT_EQ(shown->GetPixels_vx24RGB(50, 25), (TRGB{40, 90, 200}));

  curve()->ReadCurveFromStr("0,255,255,0");
  const auto& lut = curve()->GetCurveLUT(vxccRGB);
  EXPECT_EQ(shown->GetPixels_vx24RGB(50, 25), (TRGB{lut[40], lut[90], lut[200]}));
  EXPECT_NEAR(shown->GetPixels_vx24RGB(10, 10).r, 55, 1);

  delete view;
  EXPECT_EQ(curve()->PreviewVarnexaView(), nullptr);
  curve()->ResetAllCurves();
  curve()->Update();
}

// A new source handed in from a handler the preview viewer's own Update
// reached leaves the viewer's image alone until that Update is over; the
// editor's next Update shows it.
TEST_F(ColorCurveTest, PreviewCopyWaitsForTheViewersOwnUpdate) {
  ProcessingServicesScope services;
  TVarnexaView* view = viewerBeside();
  // Fitting on every Update announces a view change from inside it.
  view->SetAutoFit(true);
  curve()->SetPreviewVarnexaView(view);
  auto filled = [](TVXBitmap& Image, TRGB Colour) {
    ASSERT_TRUE(Image.Allocate(400, 200, vx24RGB));
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 400; ++x) Image.SetPixels_vx24RGB(x, y, Colour);
  };
  TVXBitmap first, second;
  filled(first, TRGB{200, 90, 40});
  filled(second, TRGB{30, 40, 220});
  curve()->AssignSource(&first);
  ASSERT_EQ(view->GetVXBitmap()->GetPixels_vx24RGB(50, 25), (TRGB{200, 90, 40}));

  bool armed = true, reached = false, insideUpdate = false;
  TRGB shownInside{};
  view->OnViewChange = [&](TObject*, int32_t) {
    if (!armed) return;
    armed = false;
    reached = true;
    insideUpdate = view->InsideUpdate();
    curve()->AssignSource(&second);
    shownInside = view->GetVXBitmap()->GetPixels_vx24RGB(50, 25);
  };
  view->Update();
  ASSERT_TRUE(reached);
  EXPECT_TRUE(insideUpdate);
  EXPECT_FALSE(view->InsideUpdate());
  EXPECT_EQ(shownInside, (TRGB{200, 90, 40}));
  curve()->Update();
  EXPECT_EQ(view->GetVXBitmap()->GetPixels_vx24RGB(50, 25), (TRGB{30, 40, 220}));
  view->OnViewChange = nullptr;
  delete view;
}

}  // namespace
}  // namespace varnexa
