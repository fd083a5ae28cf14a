// DXF drawings into the vector viewer: lines, circles and arcs at the
// coordinates worked out by hand from the scaling rule, other entities and
// other sections skipped, and damaged or cut files that raise and leave the
// objects as they were.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "foundation/definitions.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/truncation.h"
#include "tests/vect/vect_test_support.h"

namespace varnexa {
namespace {

using testing::TempFolder;
using testing::VectOnForm;

// Extents (100, 100)-(300, 200): on a 400 x 300 image the scale is
// min(400/201, 300/101) = 1.990049... and the offset 300 - Trunc(100 x s) = 101.
const std::string kDxfDrawing =
    "  0\nSECTION\n  2\nHEADER\n"
    "  9\n$ACADVER\n  1\nAC1009\n"
    "  9\n$EXTMIN\n 10\n100.0\n 20\n100.0\n 30\n0.0\n"
    "  9\n$EXTMAX\n 10\n300.0\n 20\n200.0\n 30\n0.0\n"
    "  0\nENDSEC\n"
    "  0\nSECTION\n  2\nBLOCKS\n"
    "  0\nLINE\n  8\n0\n 10\n1.0\n 20\n1.0\n 11\n2.0\n 21\n2.0\n"
    "  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  8\n0\n 10\n100.0\n 20\n100.0\n 30\n0.0\n 11\n300.0\n 21\n200.0\n 31\n0.0\n"
    "  0\nTEXT\n  8\n0\n 10\n120.0\n 20\n120.0\n 40\n5.0\n  1\nlabel\n"
    "  0\nCIRCLE\n  8\n0\n 10\n200.0\n 20\n150.0\n 30\n0.0\n 40\n50.0\n"
    "  0\nline\n  8\n0\n 10\n1.0\n 20\n1.0\n 11\n2.0\n 21\n2.0\n"
    "  0\nARC\n  8\n0\n 10\n200.0\n 20\n150.0\n 30\n0.0\n 40\n25.0\n 50\n0.0\n 51\n90.0\n"
    "  0\nPOINT\n  8\n0\n 10\n150.0\n 20\n150.0\n"
    "  0\nENDSEC\n"
    "  0\nEOF\n";

// A viewer with an allocated image and a folder for the drawing files. The image size matters to
// each expected rectangle, because the import scales the extents to fit it.
struct DxfViewer {
  explicit DxfViewer(int32_t Width = 400, int32_t Height = 300) {
    EXPECT_TRUE(f.vect->OwnBitmap()->Allocate(Width, Height, vx24RGB));
    f.vect->Update();
  }
  // Each call writes the text under the same name, so a test can import many drawings in turn
  // through one viewer.
  bool import(const std::string& Text) { return f.vect->ImportDXF(folder.write("drawing.dxf", Text)); }
  TRect rect(int32_t hobj) {
    TRect r{0, 0, 0, 0};
    f.vect->GetObjRect(hobj, r);
    return r;
  }

  VectOnForm f;
  TempFolder folder{"vxdxf"};
};

// Compares edge by edge so that a failure names the edge that is off. Nothing is put in order
// first: a line running upwards keeps a Top greater than its Bottom.
void expectDxfRect(const TRect& Got, const TRect& Expected) {
  EXPECT_EQ(Got.Left, Expected.Left);
  EXPECT_EQ(Got.Top, Expected.Top);
  EXPECT_EQ(Got.Right, Expected.Right);
  EXPECT_EQ(Got.Bottom, Expected.Bottom);
}

TEST(VectDxf, LinesCirclesAndArcsLandWhereTheScalingPutsThem) {
  DxfViewer d;
  auto* v = d.f.vect;
  // Index -1 gives the template record that new objects take their properties from.
  auto* tpl = v->GetObjRecord(-1);
  // The width and both end shapes differ from what the import must set, so a value leaking in from
  // the template would show up below. The pen colour is the one expected to carry over.
  tpl->PenWidth = 7;
  tpl->BeginShape = vxsInArrow;
  tpl->EndShape = vxsOutArrow;
  tpl->PenColor = 0x00FF00;
  int changes = 0;
  v->OnVectorialChanged = [&](TObject*) { ++changes; };
  // The drawing writes its numbers with points. A comma as the global separator shows that reading
  // does not depend on it, and that the import puts it back afterwards.
  VXSetDecimalSeparator(',');

  ASSERT_TRUE(d.import(kDxfDrawing));
  EXPECT_EQ(VXGetDecimalSeparator(), ',');
  // The separator is global state, so it is reset for the tests that follow.
  VXSetDecimalSeparator('.');
  // The import adds its objects without raising the change event.
  EXPECT_EQ(changes, 0);
  ASSERT_EQ(v->ObjectsCount(), 3);  // the block's line, TEXT, POINT and "line" are skipped

  // Objects keep the order of their entities in the file.
  const int32_t line = v->GetObjFromIndex(0);
  const int32_t circle = v->GetObjFromIndex(1);
  const int32_t arc = v->GetObjFromIndex(2);
  EXPECT_EQ(v->GetObjKind(line), vxkLINE);
  // With s = 1.990049, x becomes Trunc((x - 100) * s), so 300 gives Trunc(398.01) = 398. y becomes
  // 300 - 101 - Trunc((y - 100) * s), so 100 gives 199 and 200 gives 0.
  expectDxfRect(d.rect(line), TRect{0, 199, 398, 0});  // end points kept as they are
  EXPECT_EQ(v->GetObjKind(circle), vxkELLIPSE);
  // The box is scaled from centre minus and plus radius: x from 150 to 250 gives Trunc(99.50) = 99
  // and Trunc(298.51) = 298.
  expectDxfRect(d.rect(circle), TRect{99, 0, 298, 199});
  EXPECT_EQ(v->GetObjKind(arc), vxkARC);
  // Here y runs from 125 to 175: the upper edge is 199 - Trunc(149.25) = 50 and the lower one 199
  // - Trunc(49.75) = 150.
  expectDxfRect(d.rect(arc), TRect{149, 50, 248, 150});
  const TVXVObject* arcRec = v->GetObjRecord(arc);
  // Flipping y reverses the sense of the angles, so each becomes 2 pi minus its value: 0 degrees
  // gives 2 pi and 90 degrees gives 1.5 pi.
  EXPECT_DOUBLE_EQ(arcRec->a1, 2.0 * M_PI);
  EXPECT_DOUBLE_EQ(arcRec->a2, 1.5 * M_PI);

  for (int32_t h : {line, circle, arc}) {
    const TVXVObject* rec = v->GetObjRecord(h);
    EXPECT_EQ(rec->PenWidth, 1);
    EXPECT_EQ(rec->BeginShape, vxsNone);
    EXPECT_EQ(rec->EndShape, vxsNone);
    EXPECT_EQ(rec->ShapeWidth, 10);
    EXPECT_EQ(rec->ShapeHeight, 20);
    EXPECT_EQ(rec->LabelPosition, vxlEnd);
    EXPECT_EQ(rec->LabelBorder, vxlRectangle);
    EXPECT_EQ(rec->PenColor, 0x00FF00);  // the rest comes from the template
  }
  EXPECT_EQ(tpl->PenWidth, 7);  // the template itself is left alone
  EXPECT_EQ(tpl->BeginShape, vxsInArrow);
}

TEST(VectDxf, WithoutHeaderTheDefaultExtentsApply) {
  // 0..1000 on a 1001 x 1001 image: scale 1, offset 1, y flipped.
  DxfViewer d(1001, 1001);
  ASSERT_TRUE(d.import("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1000\n21\n1000\n0\nENDSEC\n0\nEOF\n"));
  ASSERT_EQ(d.f.vect->ObjectsCount(), 1);
  expectDxfRect(d.rect(d.f.vect->GetObjFromIndex(0)), TRect{0, 1000, 1000, 0});
}

TEST(VectDxf, DrawingsWithoutUsableEntitiesAddNothing) {
  // In turn: no section at all, an empty ENTITIES section with no final line end, a section name
  // in lower case, which is not recognised, and an entity outside ENTITIES. All count as
  // successful imports.
  const char* const drawings[] = {
      "0\nEOF\n",
      "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF",
      "0\nSECTION\n2\nentities\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n",
      "0\nSECTION\n2\nTABLES\n0\nCIRCLE\n10\n0\n20\n0\n40\n1\n0\nENDSEC\n0\nEOF\n",
  };
  for (const char* text : drawings) {
    SCOPED_TRACE(text);
    DxfViewer d;
    EXPECT_TRUE(d.import(text));
    EXPECT_EQ(d.f.vect->ObjectsCount(), 0);
  }
}

// Runs Call and gives the class of exception it raised ("none" when none).
std::string dxfFailureKind(const std::function<void()>& Call) {
  // Handlers are tried in order, so the general one stays last; its text carries the message into
  // the failed comparison.
  try {
    Call();
  } catch (const EConvertError&) {
    return "convert";
  } catch (const EFOpenError&) {
    return "open";
  } catch (const EVXException&) {
    return "vx";
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "none";
}

TEST(VectDxf, DamagedDrawingsRaiseAndLeaveTheObjectsAsTheyWere) {
  // A complete line comes before the damage, so these cases also show that entities already read
  // are dropped when a later one fails.
  const std::string entities = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n1\n11\n2\n21\n2\n";
  struct DamageCase {
    const char* what;
    std::string text;
    const char* kind;
  };
  // 1e5000 exceeds even an 80-bit long double and fails in conversion, while 1e999 converts there
  // but exceeds a double and is refused afterwards. The extents 10 to 8 give a width of 8 - 10 + 1
  // = -1, hence no usable scale. The binary text needs its explicit length because it starts with
  // a zero byte.
  const DamageCase cases[] = {
      {"value that is no number", entities + "0\nCIRCLE\n10\n5\n20\nfive\n40\n1\n0\nEOF\n", "convert"},
      {"value beyond every float", entities + "0\nCIRCLE\n10\n5\n20\n1e5000\n40\n1\n0\nEOF\n", "convert"},
      {"value beyond double", entities + "0\nCIRCLE\n10\n5\n20\n1e999\n40\n1\n0\nEOF\n", "vx"},
      {"infinite value", entities + "0\nCIRCLE\n10\nINF\n20\n5\n40\n1\n0\nEOF\n", "vx"},
      {"coordinate beyond the plane", entities + "0\nLINE\n10\n1e300\n20\n0\n11\n0\n21\n0\n0\nEOF\n", "vx"},
      {"extents that give no scale",
       "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n10\n20\n10\n9\n$EXTMAX\n10\n8\n20\n8\n0\nEOF\n", "vx"},
      {"no EOF marker", entities + "0\nENDSEC\n", "vx"},
      {"entity cut before its codes", entities + "0\nARC\n10\n5\n20\n5\n40\n2\n50\n0\n0\nEOF\n", "vx"},
      {"binary bytes", std::string("\0\xff\n\x01\n0\n", 7), "vx"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    DxfViewer d;
    auto* v = d.f.vect;
    const int32_t kept = v->AddNewObject(vxkBOX, TRect{1, 2, 3, 4}, 0x112233);
    VXSetDecimalSeparator(',');
    EXPECT_EQ(dxfFailureKind([&] { (void)d.import(c.text); }), c.kind);
    // The separator must come back on the raising path too.
    EXPECT_EQ(VXGetDecimalSeparator(), ',');
    VXSetDecimalSeparator('.');
    ASSERT_EQ(v->ObjectsCount(), 1);
    expectDxfRect(d.rect(kept), TRect{1, 2, 3, 4});
  }
  DxfViewer d;
  EXPECT_EQ(dxfFailureKind([&] { (void)d.f.vect->ImportDXF(d.folder.path("missing.dxf")); }), "open");
}

TEST(VectDxf, EveryCutOfTheDrawingRaisesAndAddsNothing) {
  // One viewer serves all the cuts, so an object left behind by one failed import would also upset
  // the counts after it.
  DxfViewer d;
  auto* v = d.f.vect;
  const int32_t kept = v->AddNewObject(vxkLINE, TRect{5, 6, 7, 8}, 0);
  // Only the cut of the last line end leaves the EOF marker whole.
  EXPECT_TRUE(testing::everyTruncationFails(
      kDxfDrawing,
      [&](const std::string& Prefix) {
        // Stays false when the import raises, so raising and returning false both count as a
        // failed load.
        bool loaded = false;
        try {
          loaded = d.import(Prefix);
        } catch (const Exception&) {
        }
        if (!loaded) {
          EXPECT_EQ(v->ObjectsCount(), 1);
          expectDxfRect(d.rect(kept), TRect{5, 6, 7, 8});
        }
        return loaded;
      },
      kDxfDrawing.size() - 1));
}

}  // namespace
}  // namespace varnexa
