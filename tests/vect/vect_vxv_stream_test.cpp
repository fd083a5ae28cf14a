// The vector objects block: every kind written and read back field for
// field, a block laid out by hand, damaged and cut blocks, the layers-and-
// objects stream and the object undo snapshots.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/png/png_descriptor.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "platform/gui/clipboard.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_component.h"
#include "tests/support/truncation.h"
#include "tests/vect/vect_test_support.h"

namespace varnexa {
namespace {

using testing::VectOnForm;

// The pictures of the block are PNG images: the codec is put in place once.
void vxvEnsurePngCodec() {
  // The lambda runs when the static is first initialised, so the registration happens once per
  // process however many tests ask for it.
  static const bool done = [] {
    VXFillFormatRegistry();
    detail::registerCodec(detail::pngCodec());
    return true;
  }();
  (void)done;
}

// A user-defined object that stores one number of its own.
class StreamedExtendedShape : public TVXExtendedObject {
public:
  // Four raw bytes go out and LoadFromStream takes the same four back. The two must stay equal in
  // size, or whatever is read after this object would start at the wrong byte.
  void SaveToStream(TStream* Stream) override { Stream->WriteBuffer(&value, 4); }
  bool LoadFromStream(TStream* Stream) override {
    Stream->ReadBuffer(&value, 4);
    return true;
  }
  // Starts at 0, so an object that was created on reading but never loaded its data differs from
  // the 4242 that the tests store.
  int32_t value = 0;
};

// Weight and italic are the same for every test font. The callers vary height and face name, so a
// font that ends up in the wrong kind of object shows in the comparison.
LOGFONT vxvTestFont(int32_t Height, const char* Face) {
  LOGFONT f;
  f.lfHeight = Height;
  f.lfWeight = 700;
  f.lfItalic = 1;
  std::strncpy(f.lfFaceName, Face, LF_FACESIZE - 1);
  return f;
}

// Fills a viewer with one object of every kind, each with distinctive
// values in the fields its kind stores.
void vxvFillEveryKind(testing::ProbeVect* v) {
  // Needed before any picture of the viewer is written to a block or read from one, so every test
  // that starts from this helper has the codec in place.
  vxvEnsurePngCodec();
  // The guard is static because many tests call this helper in one process, and the class name is
  // to be registered once.
  static bool registered = false;
  if (!registered) {
    VXRegisterExtendedObjectClass<StreamedExtendedShape>("VxvStreamedShape");
    registered = true;
  }
  // One picture serves both the bitmap object and the memo. The round trip test relies on this
  // when it expects a single picture entry with a reference count of 2.
  auto picture = testing::plainPicture(6, 4, TRGB{10, 20, 30});
  // Objects are added in the order of their kinds, starting with vxkLINE, so the tests find a kind
  // at index kind - 1. The rectangle and pen colour depend on k: for k = 3 they are (3, 6, 43, 53)
  // and 0x102033, so two objects that change places are noticed.
  for (int k = vxkLINE; k <= vxkEXTENDED; ++k) {
    const int32_t h = v->AddNewObject(static_cast<TVXVObjectKind>(k), TRect{k, 2 * k, 40 + k, 50 + k}, 0x102030 + k);
    TVXVObject& o = *v->GetObjRecord(h);
    o.Name = "obj" + std::to_string(k);
    o.ID = 100 + k;
    o.PenStyle = psDot;
    o.PenWidth = 3;
    o.BrushColor = 0x445566;
    o.BrushStyle = bsCross;
    o.Style = TVXVStyle{vxvsSelectable, vxvsVisible};
    o.Transparency = 200;
    o.BoxHighlight = true;
    o.FontQuality = vxfqDraft;
    o.AspectRatio = true;
    o.BlendOperation = static_cast<TVXRenderOperation>(2);
    o.Layer = 1;
    // Every object lands in the same group. The clipboard test sets this back to 0 before it
    // selects two objects, so that grouping plays no part in its selection.
    o.GroupIndex = 7;
    o.TextEditable = false;
    o.softShadow = TVXVSoftShadow();
    o.softShadow->Enabled = true;
    o.softShadow->Radius = 4.5;
    o.softShadow->Intensity = 80;
    o.softShadow->ShadowColor = TRGB{1, 2, 3};
    o.UserDataLength = 5;
    // Each object gets its own heap block. The five bytes have no terminating zero, so
    // UserDataLength is the one record of their size and must match the allocation.
    o.UserData = std::malloc(5);
    std::memcpy(o.UserData, "abcde", 5);
    // The cases follow which fields a kind stores. The line label runs through the line fields,
    // its own label fields and then the text fields, while a plain line leaves after the arrow
    // shapes.
    switch (o.Kind) {
      case vxkLINE:
      case vxkLINELABEL:
        o.BeginShape = vxsInArrow;
        o.EndShape = vxsOutArrow;
        o.ShapeWidth = 9;
        o.ShapeHeight = 11;
        if (o.Kind == vxkLINE) break;
        o.LabelBrushColor = 0x778899;
        o.LabelBrushStyle = bsClear;
        o.LabelPosition = vxlBegin;
        o.LabelBorder = vxlEllipse;
        [[fallthrough]];
      case vxkTEXT:
      case vxkEXTENDED:
        // The text mixes ASCII, two Latin-1 letters and U+2603, which does not fit in one byte, so
        // a writer that narrowed the characters would lose the last one.
        o.Text = u"Gr\u00fc\u00dfe \u2603";
        o.LogFont = vxvTestFont(-13, "Serif");
        o.TextAlign = vxjCenter;
        o.TextAutoSize = true;
        o.CurvedPos = {TDPoint{1.5, 2.5}, TDPoint{3.25, -4.0}};
        // Kept equal to the number of points in CurvedPos. The comparison looks at rotation and
        // stretch only when this length is above 0.
        o.CurvedLen = 2;
        o.CurvedCharRot = 5;
        o.CurvedStretch = false;
        o.MaintainTextAlignmentOnRotate = true;
        break;
      case vxkARC:
        o.a1 = 0.25;
        o.a2 = 4.75;
        break;
      case vxkBITMAP:
        v->SetObjBitmap(h, picture.get());
        o.BitmapBorder = true;
        o.Text = u"cap";
        break;
      case vxkMEMO: {
        o.Text = u"ab";
        o.LogFont = vxvTestFont(-11, "Mono");
        // One reference for each of the two characters of "ab", in swapped order, so that a reader
        // which merely numbered them 0, 1 would be caught.
        o.TextFormatRef = std::vector<int32_t>{1, 0};
        TVXCharInfo a;
        a.refcount = 1;
        a.name = "Sans";
        a.height = -12;
        a.style = TFontStyles{fsBold, fsStrikeOut};
        a.color = 0x123456;
        a.brushColor = 0x654321;
        a.brushStyle = bsClear;
        a.align = vxjRight;
        // The second format differs from the first in name and style alone, which is enough to
        // show entries that were swapped or read twice.
        TVXCharInfo b = a;
        b.name = "Other";
        b.style = TFontStyles{fsItalic};
        o.TextFormat = std::vector<TVXCharInfo>{a, b};
        o.FontLocked = false;
        o.TextAutoSize = true;
        o.LineSpace = 3;
        o.MemoBorderColor = 0x010203;
        o.MemoBorderStyle = psDash;
        o.TextAlign = vxjJustify;
        o.MemoFixedHeight = 33;
        // The comparison looks for a memo's picture only when this flag is set, so flag and
        // picture are set together.
        o.MemoHasBitmap = true;
        v->SetObjBitmap(h, picture.get());
        o.BitmapBorder = true;
        o.MemoMarginLeft = 1.5;
        o.MemoMarginTop = 2.5;
        o.MemoMarginRight = 3.5;
        o.MemoMarginBottom = 4.5;
        o.MemoCharsBrushStyle = bsClear;
        break;
      }
      case vxkRULER:
        o.RulerUnit = vxuMillimeters;
        o.RulerType = vxrtQuoteEnd;
        o.LogFont = vxvTestFont(-9, "Ruler");
        break;
      case vxkPOLYLINE:
        // The negative coordinate checks that points are kept as signed numbers. The two counts
        // below must agree with the three points given here.
        o.PolyPoints = {TPoint{1, 2}, TPoint{3, 4}, TPoint{-5, 6}};
        o.PolyPointsCount = o.PolyPointsAllocated = 3;
        o.PolyBaseX1 = 1;
        o.PolyBaseY1 = 2;
        o.PolyBaseX2 = 30;
        o.PolyBaseY2 = 40;
        o.PolyClosed = true;
        break;
      case vxkANGLE:
        o.AnglePoints[0] = TPoint{1, 1};
        o.AnglePoints[1] = TPoint{5, 9};
        o.AnglePoints[2] = TPoint{-3, 7};
        o.LogFont = vxvTestFont(-8, "Angle");
        break;
      default:
        break;
    }
    // The text fields were filled in the switch; here the record takes ownership of the
    // user-defined object through reset, so it must come from new and must not be deleted
    // elsewhere.
    if (o.Kind == vxkEXTENDED) {
      auto* shape = new StreamedExtendedShape();
      shape->value = 4242;
      o.extendedObject.reset(shape);
    }
  }
}

// Two missing fonts are equal, and a missing one never equals a present one. Of two present fonts,
// height, weight, italic and face name are compared.
bool vxvFontsEqual(const std::optional<LOGFONT>& a, const std::optional<LOGFONT>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->lfHeight == b->lfHeight && a->lfWeight == b->lfWeight && a->lfItalic == b->lfItalic &&
         std::strcmp(a->lfFaceName, b->lfFaceName) == 0;
}

// Compares two records that may live in different viewers. Both viewers are passed because
// BitmapIdx is an index into the viewer's own picture table and says nothing by itself. Handles
// are not compared. A failing ASSERT leaves this helper only; the calling test goes on.
void vxvExpectSameObject(TVarnexaVect* va, const TVXVObject& a, TVarnexaVect* vb, const TVXVObject& b) {
  SCOPED_TRACE("kind " + std::to_string(a.Kind));
  EXPECT_EQ(std::tie(a.x1, a.y1, a.x2, a.y2, a.Kind, a.AspectRatio, a.BlendOperation, a.Layer, a.GroupIndex),
            std::tie(b.x1, b.y1, b.x2, b.y2, b.Kind, b.AspectRatio, b.BlendOperation, b.Layer, b.GroupIndex));
  // Both shadows must exist before the lines below look into them, so this stops the helper
  // instead of recording a failure and going on.
  ASSERT_TRUE(a.softShadow && b.softShadow);
  EXPECT_EQ(a.softShadow->Enabled, b.softShadow->Enabled);
  EXPECT_EQ(a.softShadow->Radius, b.softShadow->Radius);
  EXPECT_EQ(a.softShadow->OffsetX, b.softShadow->OffsetX);
  EXPECT_EQ(a.softShadow->Intensity, b.softShadow->Intensity);
  EXPECT_EQ(a.softShadow->ShadowColor, b.softShadow->ShadowColor);
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(std::tie(a.ID, a.PenColor, a.PenStyle, a.PenWidth, a.BrushColor, a.BrushStyle, a.Transparency,
                     a.BoxHighlight, a.FontQuality, a.TextEditable),
            std::tie(b.ID, b.PenColor, b.PenStyle, b.PenWidth, b.BrushColor, b.BrushStyle, b.Transparency,
                     b.BoxHighlight, b.FontQuality, b.TextEditable));
  EXPECT_EQ(a.Style.ToBits(), b.Style.ToBits());
  // Equal lengths are a precondition of the memcmp below, which would otherwise read past the
  // shorter buffer.
  ASSERT_EQ(a.UserDataLength, b.UserDataLength);
  EXPECT_EQ(0, std::memcmp(a.UserData, b.UserData, static_cast<size_t>(a.UserDataLength)));
  // The copy must own a buffer of its own. This also means the helper suits only objects that have
  // user data, as two null pointers would count as equal and fail here.
  EXPECT_NE(a.UserData, b.UserData);
  EXPECT_EQ(a.Text, b.Text);
  EXPECT_TRUE(vxvFontsEqual(a.LogFont, b.LogFont));
  // The memo is left out here because it shares just the alignment and auto size checks with the
  // text kinds; its other fields have a block of their own below.
  const bool text = a.Kind == vxkTEXT || a.Kind == vxkLINELABEL || a.Kind == vxkEXTENDED;
  if (a.Kind == vxkLINE || a.Kind == vxkLINELABEL) {
    EXPECT_EQ(std::tie(a.BeginShape, a.EndShape, a.ShapeWidth, a.ShapeHeight),
              std::tie(b.BeginShape, b.EndShape, b.ShapeWidth, b.ShapeHeight));
  }
  if (a.Kind == vxkLINELABEL) {
    EXPECT_EQ(std::tie(a.LabelBrushColor, a.LabelBrushStyle, a.LabelPosition, a.LabelBorder),
              std::tie(b.LabelBrushColor, b.LabelBrushStyle, b.LabelPosition, b.LabelBorder));
  }
  if (a.Kind == vxkARC) {
    EXPECT_EQ(std::tie(a.a1, a.a2), std::tie(b.a1, b.a2));
  }
  if (a.Kind == vxkBITMAP || a.Kind == vxkMEMO) {
    EXPECT_EQ(a.BitmapBorder, b.BitmapBorder);
  }
  if (text || a.Kind == vxkMEMO) {
    EXPECT_EQ(std::tie(a.TextAlign, a.TextAutoSize), std::tie(b.TextAlign, b.TextAutoSize));
  }
  // Compared for every kind, so a kind that stores no curve must come back with the same empty
  // state the source had.
  EXPECT_EQ(a.CurvedLen, b.CurvedLen);
  EXPECT_EQ(a.CurvedPos, b.CurvedPos);
  if (a.CurvedLen > 0) {
    EXPECT_EQ(std::tie(a.CurvedCharRot, a.CurvedStretch), std::tie(b.CurvedCharRot, b.CurvedStretch));
  }
  EXPECT_EQ(a.MaintainTextAlignmentOnRotate, b.MaintainTextAlignmentOnRotate);
  EXPECT_EQ(a.TextFormatRef, b.TextFormatRef);
  // Format lists must be both present or both absent, and then equally long, before the loop
  // indexes the two side by side.
  ASSERT_EQ(a.TextFormat.has_value(), b.TextFormat.has_value());
  if (a.TextFormat) {
    ASSERT_EQ(a.TextFormat->size(), b.TextFormat->size());
    for (size_t i = 0; i < a.TextFormat->size(); ++i) {
      const TVXCharInfo& x = (*a.TextFormat)[i];
      const TVXCharInfo& y = (*b.TextFormat)[i];
      EXPECT_EQ(std::tie(x.refcount, x.name, x.height, x.color, x.brushColor, x.brushStyle, x.align),
                std::tie(y.refcount, y.name, y.height, y.color, y.brushColor, y.brushStyle, y.align));
      EXPECT_EQ(x.style.ToBits(), y.style.ToBits());
    }
  }
  if (a.Kind == vxkMEMO) {
    EXPECT_EQ(std::tie(a.FontLocked, a.LineSpace, a.MemoBorderColor, a.MemoBorderStyle, a.MemoFixedHeight,
                       a.MemoHasBitmap, a.MemoMarginLeft, a.MemoMarginTop, a.MemoMarginRight, a.MemoMarginBottom,
                       a.MemoCharsBrushStyle),
              std::tie(b.FontLocked, b.LineSpace, b.MemoBorderColor, b.MemoBorderStyle, b.MemoFixedHeight,
                       b.MemoHasBitmap, b.MemoMarginLeft, b.MemoMarginTop, b.MemoMarginRight, b.MemoMarginBottom,
                       b.MemoCharsBrushStyle));
  }
  if (a.Kind == vxkRULER) {
    EXPECT_EQ(std::tie(a.RulerUnit, a.RulerType), std::tie(b.RulerUnit, b.RulerType));
  }
  EXPECT_EQ(a.PolyPointsCount, b.PolyPointsCount);
  EXPECT_EQ(a.PolyPoints, b.PolyPoints);
  EXPECT_EQ(std::tie(a.PolyBaseX1, a.PolyBaseY1, a.PolyBaseX2, a.PolyBaseY2, a.PolyClosed),
            std::tie(b.PolyBaseX1, b.PolyBaseY1, b.PolyBaseX2, b.PolyBaseY2, b.PolyClosed));
  if (a.Kind == vxkANGLE) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.AnglePoints[i], b.AnglePoints[i]);
  }
  // A bitmap object must have a picture, a memo only if its flag says so. For the other kinds the
  // picture index is not looked at.
  const bool hasPicture = a.Kind == vxkBITMAP || (a.Kind == vxkMEMO && a.MemoHasBitmap);
  if (hasPicture) {
    // A negative index means no picture and becomes a null pointer, which the assertion below
    // turns into a failure instead of a bad table access.
    TVXBitmap* pa = a.BitmapIdx >= 0 ? va->BitmapEntry(a.BitmapIdx).fBitmap.get() : nullptr;
    TVXBitmap* pb = b.BitmapIdx >= 0 ? vb->BitmapEntry(b.BitmapIdx).fBitmap.get() : nullptr;
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(pa->GetWidth(), pb->GetWidth());
    // One row stands for the whole picture, as the test pictures have a single colour. At 3 bytes
    // a pixel, the 6 pixel wide picture gives 18 bytes. Pictures compared here need at least three
    // rows.
    EXPECT_EQ(0, std::memcmp(pa->GetScanLine(2), pb->GetScanLine(2), 3 * static_cast<size_t>(pa->GetWidth())));
  }
  if (a.Kind == vxkEXTENDED) {
    auto* ea = dynamic_cast<StreamedExtendedShape*>(a.extendedObject.get());
    auto* eb = dynamic_cast<StreamedExtendedShape*>(b.extendedObject.get());
    // The casts succeed only if the reader recreated the object in its registered class, not
    // merely as some extended object.
    ASSERT_TRUE(ea && eb);
    EXPECT_EQ(ea->value, eb->value);
    // The object read back must belong to the viewer that read it. The source side is not checked,
    // since the fill helper attaches its object directly.
    EXPECT_EQ(eb->Parent(), vb);
  }
}

// Copies from the start of the stream up to its size, whatever the current position is, so the
// result stays valid when the stream is changed or destroyed.
std::vector<uint8_t> vxvStreamBytes(TMemoryStream& S) {
  const auto* p = static_cast<const uint8_t*>(S.Memory());
  return std::vector<uint8_t>(p, p + S.Size());
}

// The objects two blocks hold (the handles aside) are the same, field for
// field.
void vxvExpectSameBlocks(TMemoryStream& A, TMemoryStream& B) {
  // The blocks are loaded into two fresh viewers and compared as objects. Comparing bytes would
  // not do: records carry handles, which may differ between equal objects, and they are
  // compressed, so one changed handle alters more than its own bytes.
  VectOnForm a;
  VectOnForm b;
  // A stream that has just been written stands at its end, so both are wound back before reading.
  A.SetPosition(0);
  B.SetPosition(0);
  ASSERT_TRUE(a.vect->LoadFromStreamVXV(&A, false));
  ASSERT_TRUE(b.vect->LoadFromStreamVXV(&B, false));
  ASSERT_EQ(a.vect->ObjectsCount(), b.vect->ObjectsCount());
  for (int32_t i = 0; i < a.vect->ObjectsCount(); ++i)
    vxvExpectSameObject(a.vect, *a.vect->GetObjRecord(a.vect->GetObjFromIndex(i)), b.vect,
                        *b.vect->GetObjRecord(b.vect->GetObjFromIndex(i)));
}

TEST(VectVxvStream, EveryKindIsReadBackFieldForField) {
  VectOnForm src;
  VectOnForm dst;
  vxvFillEveryKind(src.vect);
  TMemoryStream s;
  // With -3 the block takes in every object, as the object count checked further down shows.
  // Passing a handle instead writes that one object.
  src.vect->SaveToStreamVXV(&s, -3);
  EXPECT_EQ(s.Position(), s.Size());
  // The length field counts every byte of the block.
  const std::vector<uint8_t> bytes = vxvStreamBytes(s);
  // The length sits at byte 4, behind the three letters of the magic and the version letter, and
  // includes those first eight bytes too.
  uint32_t length = 0;
  std::memcpy(&length, bytes.data() + 4, 4);
  EXPECT_EQ(length, bytes.size());
  EXPECT_EQ(0, std::memcmp(bytes.data(), "VXVW", 4));

  s.SetPosition(0);
  ASSERT_TRUE(dst.vect->LoadFromStreamVXV(&s, false));
  // The reader must stop exactly behind the block, so that data following it in the same stream
  // could be read next.
  EXPECT_EQ(s.Position(), s.Size());
  ASSERT_EQ(dst.vect->ObjectsCount(), src.vect->ObjectsCount());
  for (int32_t i = 0; i < src.vect->ObjectsCount(); ++i)
    vxvExpectSameObject(src.vect, *src.vect->GetObjRecord(src.vect->GetObjFromIndex(i)), dst.vect,
                        *dst.vect->GetObjRecord(dst.vect->GetObjFromIndex(i)));
  // The bitmap and the memo show one picture: one entry used twice.
  const TVXVObject& bmp = *dst.vect->GetObjRecord(dst.vect->GetObjFromIndex(vxkBITMAP - 1));
  // The index is the kind less one because the fill helper added one object of each kind in order.
  const TVXVObject& memo = *dst.vect->GetObjRecord(dst.vect->GetObjFromIndex(vxkMEMO - 1));
  EXPECT_EQ(bmp.BitmapIdx, memo.BitmapIdx);
  EXPECT_EQ(dst.vect->BitmapEntry(bmp.BitmapIdx).fRefCount, 2);

  // Appending keeps what is there and shifts the read picture indices.
  s.SetPosition(0);
  // Taken before the second load: pictures of the appended objects must get entries from this
  // number on, while the first bitmap object keeps the index it had.
  const int32_t entriesBefore = dst.vect->BitmapsCount();
  ASSERT_TRUE(dst.vect->LoadFromStreamVXV(&s, true));
  ASSERT_EQ(dst.vect->ObjectsCount(), 2 * src.vect->ObjectsCount());
  const TVXVObject& appended = *dst.vect->GetObjRecord(dst.vect->GetObjFromIndex(src.vect->ObjectsCount() + vxkBITMAP - 1));
  EXPECT_GE(appended.BitmapIdx, entriesBefore);
  EXPECT_EQ(dst.vect->GetObjRecord(dst.vect->GetObjFromIndex(vxkBITMAP - 1))->BitmapIdx, bmp.BitmapIdx);
}

TEST(VectVxvStream, OneObjectAloneAndAnEmptyViewer) {
  VectOnForm src;
  vxvFillEveryKind(src.vect);
  TMemoryStream one;
  // A real handle selects a single record. The arc is a good probe, as it sits in the middle of
  // the list and not at index 0.
  src.vect->SaveToStreamVXV(&one, src.vect->GetObjFromIndex(vxkARC - 1));
  VectOnForm dst;
  one.SetPosition(0);
  ASSERT_TRUE(dst.vect->LoadFromStreamVXV(&one, false));
  ASSERT_EQ(dst.vect->ObjectsCount(), 1);
  EXPECT_EQ(dst.vect->GetObjKind(dst.vect->GetObjFromIndex(0)), vxkARC);

  // An empty viewer: header, no stored picture, and a zlib stream of 0.
  VectOnForm empty;
  TMemoryStream s;
  empty.vect->SaveToStreamVXV(&s, -3);
  const std::vector<uint8_t> bytes = vxvStreamBytes(s);
  // Magic with version, length, scale as a double and picture count make 20 bytes. Each picture
  // entry the viewer already holds adds a 4 byte number, even when no picture is stored for it.
  const size_t header = 4 + 4 + 8 + 4 + 4 * static_cast<size_t>(empty.vect->BitmapsCount());
  ASSERT_GT(bytes.size(), header);
  std::vector<uint8_t> plain(16);
  // On the way in this is the room in the buffer, on the way out the number of bytes unpacked. 16
  // leaves room to notice a stream longer than the expected 4.
  uLongf plainSize = plain.size();
  ASSERT_EQ(uncompress(plain.data(), &plainSize, bytes.data() + header, static_cast<uLong>(bytes.size() - header)), Z_OK);
  EXPECT_EQ(plainSize, 4u);
  // The bytes joined by OR are 0 only if each one is, so this checks a record count of 0 without
  // depending on byte order.
  EXPECT_EQ(plain[0] | plain[1] | plain[2] | plain[3], 0);
}

// Little-endian writing for the blocks laid out by hand.
struct VxvHandBlock {
  std::vector<uint8_t> b;
  void u8(uint8_t v) { b.push_back(v); }
  void i32(int32_t v) {
    // The value is made unsigned before shifting, so negative numbers come out as two's
    // complement: -1 gives FF FF FF FF, and 255 gives FF 00 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void dbl(double v) {
    uint64_t u;
    // The bits of the double are copied into an integer and then written lowest byte first; 1.0
    // ends in the bytes F0 3F.
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(u >> (8 * i)));
  }
  void bytes(const char* s, size_t n) { b.insert(b.end(), s, s + n); }
};

// The block around Records: magic, version, length, scale, no pictures,
// then the compressed records.
std::vector<uint8_t> vxvHandBlock(char Version, const std::vector<uint8_t>& Records) {
  VxvHandBlock h;
  h.bytes("VXV", 3);
  h.u8(static_cast<uint8_t>(Version));
  // A placeholder for the length, which is not known until the records are compressed. It is
  // overwritten at offset 4 below.
  h.i32(0);
  // Version 1 stores the scale as a 4 byte integer, the others built here as an 8 byte double. The
  // tests expect these values back as 3.0 and 2.5.
  if (Version == '1')
    h.i32(3);
  else
    h.dbl(2.5);
  h.i32(0);
  // compressBound gives the largest size the packed data can have. compress2 then sets n to the
  // real size, and only that many bytes are appended.
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(Records.size())));
  uLongf n = packed.size();
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_EQ(compress2(packed.data(), &n, Records.data(), static_cast<uLong>(Records.size()), Z_DEFAULT_COMPRESSION), Z_OK);
  h.b.insert(h.b.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
  const int32_t total = static_cast<int32_t>(h.b.size());
  std::memcpy(h.b.data() + 4, &total, 4);
  return h.b;
}

TEST(VectVxvStream, BlocksLaidOutByHandAreRead) {
  // Version 'W': a container of kind 0 holding one line, then an arc.
  VxvHandBlock r;
  r.i32(2);  // two top-level records
  // Writes the fields every record of version W starts with, in the exact order of the block. Left
  // edge, kind and name vary; the rest is fixed, so one set of expected values fits each record.
  // The fields of the kind and the TextEditable byte must be written by the caller afterwards.
  auto common = [&r](int32_t x1, uint8_t kind, const char* name) {
    r.i32(99);  // handle when written
    r.i32(x1), r.i32(2), r.i32(30), r.i32(40);
    r.u8(kind);
    r.u8(1);  // AspectRatio
    r.u8(0);  // BlendOperation
    r.i32(3);  // Layer
    r.i32(4);  // GroupIndex
    r.u8(1), r.dbl(6.0), r.i32(-1), r.i32(5);  // shadow
    r.i32(70), r.u8(9), r.u8(8), r.u8(7);  // intensity, b g r
    r.i32(static_cast<int32_t>(std::strlen(name)));
    r.bytes(name, std::strlen(name));
    r.i32(55);  // ID
    r.i32(0x0000FF), r.u8(psDash), r.i32(2);  // pen
    r.i32(0x00FF00), r.u8(bsClear);  // brush
    r.u8(0x09);  // Style: selectable, visible
    r.i32(128);  // Transparency
    r.u8(1);  // BoxHighlight
    r.u8(vxfqProof);
    r.i32(2), r.bytes("ud", 2);  // user data
  };
  // A record of kind vxkNONE is followed by the number of nested records, the records themselves
  // and then its own TextEditable byte. It gives no object of its own, so the two top-level
  // records yield two objects: the line and the arc.
  common(0, vxkNONE, "box");
  r.i32(1);  // one nested record
  common(1, vxkLINE, "line");
  r.u8(vxsInArrow), r.u8(vxsNone), r.i32(6), r.i32(12);
  // False on purpose: version 1 blocks leave this field out and come back as true, so only a false
  // value proves that the byte was read.
  r.u8(0);  // TextEditable
  r.u8(1);  // the container's TextEditable
  common(5, vxkARC, "arc");
  r.dbl(1.0), r.dbl(2.0);
  r.u8(1);  // TextEditable

  VectOnForm v;
  const std::vector<uint8_t> block = vxvHandBlock('W', r.b);
  TMemoryStream s;
  s.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
  s.SetPosition(0);
  ASSERT_TRUE(v.vect->LoadFromStreamVXV(&s, false));
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_DOUBLE_EQ(v.vect->ScaleFactor(), 2.5);
  // The nested line comes first and the arc second, in the order their records appear in the
  // block.
  ASSERT_EQ(v.vect->ObjectsCount(), 2);
  const TVXVObject& line = *v.vect->GetObjRecord(v.vect->GetObjFromIndex(0));
  EXPECT_EQ(line.Kind, vxkLINE);
  EXPECT_EQ(std::tie(line.x1, line.y1, line.x2, line.y2), std::make_tuple(1, 2, 30, 40));
  EXPECT_EQ(std::tie(line.AspectRatio, line.Layer, line.GroupIndex, line.ID), std::make_tuple(true, 3, 4, 55));
  EXPECT_EQ(line.Name, "line");
  EXPECT_EQ(std::tie(line.PenColor, line.PenStyle, line.PenWidth, line.BrushColor, line.BrushStyle),
            std::make_tuple(TColor(0x0000FF), psDash, 2, TColor(0x00FF00), bsClear));
  // Style byte 0x09 has bits 0 and 3 set. The check for a style that must be absent catches a
  // reader that turns on too much.
  EXPECT_TRUE(line.Style.Contains(vxvsSelectable) && line.Style.Contains(vxvsVisible) && !line.Style.Contains(vxvsMoveable));
  EXPECT_EQ(std::tie(line.Transparency, line.BoxHighlight, line.FontQuality), std::make_tuple(128, true, vxfqProof));
  ASSERT_EQ(line.UserDataLength, 2);
  EXPECT_EQ(0, std::memcmp(line.UserData, "ud", 2));
  ASSERT_TRUE(line.softShadow);
  EXPECT_EQ(std::tie(line.softShadow->Enabled, line.softShadow->Radius, line.softShadow->OffsetX,
                     line.softShadow->OffsetY, line.softShadow->Intensity),
            std::make_tuple(true, 6.0, -1, 5, 70));
  // The bytes were written as 9, 8, 7 in the order blue, green, red, the order in which TRGB lists
  // its members.
  EXPECT_EQ(line.softShadow->ShadowColor, (TRGB{9, 8, 7}));
  EXPECT_EQ(std::tie(line.BeginShape, line.EndShape, line.ShapeWidth, line.ShapeHeight),
            std::make_tuple(vxsInArrow, vxsNone, 6, 12));
  EXPECT_FALSE(line.TextEditable);
  const TVXVObject& arc = *v.vect->GetObjRecord(v.vect->GetObjFromIndex(1));
  EXPECT_EQ(arc.Kind, vxkARC);
  EXPECT_EQ(std::tie(arc.a1, arc.a2), std::make_tuple(1.0, 2.0));

  // Version '1': the scale an Int32, no handle, no items of later versions.
  VxvHandBlock old;
  old.i32(1);
  // This record goes straight from the rectangle to kind, name, ID, pen, brush and style. Shadow,
  // transparency, layer and user data are absent, so the reader has to supply them.
  old.i32(4), old.i32(5), old.i32(6), old.i32(7);
  old.u8(vxkBOX);
  old.i32(1), old.bytes("b", 1);
  old.i32(12);
  old.i32(0x111111), old.u8(psSolid), old.i32(1);
  old.i32(0x222222), old.u8(bsSolid);
  old.u8(0x01);
  const std::vector<uint8_t> oldBlock = vxvHandBlock('1', old.b);
  TMemoryStream os;
  os.WriteBuffer(oldBlock.data(), static_cast<int64_t>(oldBlock.size()));
  os.SetPosition(0);
  // The same viewer still holds the line and the arc. Without appending they are replaced, which
  // is why one object is expected afterwards.
  ASSERT_TRUE(v.vect->LoadFromStreamVXV(&os, false));
  EXPECT_DOUBLE_EQ(v.vect->ScaleFactor(), 3.0);
  ASSERT_EQ(v.vect->ObjectsCount(), 1);
  const TVXVObject& box = *v.vect->GetObjRecord(v.vect->GetObjFromIndex(0));
  // The first five values come from the record; transparency 255, editable text and layer 0 are
  // the values given to fields the version does not store.
  EXPECT_EQ(std::tie(box.x1, box.y1, box.x2, box.y2, box.ID, box.Transparency, box.TextEditable, box.Layer),
            std::make_tuple(4, 5, 6, 7, 12, 255, true, 0));
  ASSERT_TRUE(box.softShadow);
  // Even an old record gets a shadow, switched off, with radius 3 and offset 2.
  EXPECT_EQ(std::tie(box.softShadow->Enabled, box.softShadow->Radius, box.softShadow->OffsetX),
            std::make_tuple(false, 3.0, 2));
}

TEST(VectVxvStream, DamagedAndCutBlocksChangeNothing) {
  VectOnForm src;
  vxvFillEveryKind(src.vect);
  TMemoryStream s;
  src.vect->SaveToStreamVXV(&s, -3);
  const std::vector<uint8_t> block = vxvStreamBytes(s);

  VectOnForm dst;
  // A marker object with an unusual pen colour. Its count and colour tell whether a failed load
  // touched the viewer.
  dst.vect->AddNewObject(vxkBOX, TRect{1, 1, 9, 9}, 0x0A0B0C);
  auto unchanged = [&dst] {
    return dst.vect->ObjectsCount() == 1 && dst.vect->GetObjPenColor(dst.vect->GetObjFromIndex(0)) == 0x0A0B0C;
  };
  auto load = [&dst](const std::vector<uint8_t>& Bytes) {
    TMemoryStream m;
    // The empty prefix is skipped because data() of an empty vector may be null; the load then
    // sees an empty stream.
    if (!Bytes.empty()) m.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    m.SetPosition(0);
    return dst.vect->LoadFromStreamVXV(&m, false);
  };
  // The state is checked inside the callback, so it is verified after each cut and not just once
  // at the end.
  EXPECT_TRUE(testing::everyTruncationFails(block, [&](const std::vector<uint8_t>& p) {
    const bool loaded = load(p);
    EXPECT_TRUE(unchanged());
    return loaded;
  }, SIZE_MAX));

  struct Damage {
    const char* what;
    size_t at;
    uint8_t value;
  };
  // Each case changes one byte. Bytes 7 and 19 are the highest bytes of the little-endian length
  // and picture count, so 0x7F makes them about two thousand million. The last case falls in the
  // four checksum bytes that end a zlib stream, and the XOR makes sure that the byte really
  // changes.
  const Damage cases[] = {
      {"version past W", 3, 'X'},
      {"version below 1", 3, '0'},
      {"magic", 0, 'W'},
      {"length past the data", 7, 0x7F},
      {"picture count", 19, 0x7F},
      {"compressed part", block.size() - 3, static_cast<uint8_t>(block[block.size() - 3] ^ 0x55)},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    // A fresh copy for each case, so the damage does not add up.
    std::vector<uint8_t> bad = block;
    bad[d.at] = d.value;
    EXPECT_FALSE(load(bad));
    EXPECT_TRUE(unchanged());
  }
  // The untouched block still loads, which shows that the failures above came from the damage and
  // not from the viewer or the block.
  EXPECT_TRUE(load(block));
}

TEST(VectVxvStream, LayersWithObjectsRoundTrip) {
  VectOnForm src;
  // The source gets a real image and a second layer, so the stream has layer data of its own in
  // front of the objects.
  ASSERT_TRUE(src.vect->OwnBitmap()->Allocate(50, 40, vx24RGB));
  src.vect->Update();
  src.vect->LayersAddEx(vxlkShape, 10, 10, 20, 20, nullptr, false, false, false, false);
  vxvFillEveryKind(src.vect);
  TMemoryStream s;
  src.vect->SaveToStreamAll(&s, -2);
  s.SetPosition(0);
  EXPECT_TRUE(TVarnexaVect::VXIsLayersWithObjectsStream(&s));
  // Asking what kind of stream it is must not move the position, as the load below starts from
  // where the test left it.
  EXPECT_EQ(s.Position(), 0);

  VectOnForm dst;
  ASSERT_TRUE(dst.vect->LoadFromStreamAll(&s));
  EXPECT_EQ(dst.vect->LayersCount(), src.vect->LayersCount());
  EXPECT_EQ(dst.vect->GetLayer(1)->Kind(), vxlkShape);
  ASSERT_EQ(dst.vect->ObjectsCount(), src.vect->ObjectsCount());
  for (int32_t i = 0; i < src.vect->ObjectsCount(); ++i)
    vxvExpectSameObject(src.vect, *src.vect->GetObjRecord(src.vect->GetObjFromIndex(i)), dst.vect,
                        *dst.vect->GetObjRecord(dst.vect->GetObjFromIndex(i)));

  // A damaged object block after good layers leaves the layers too as they
  // were: every cut inside the object block fails before anything changes.
  const int64_t whole = s.Size();
  s.SetPosition(0);
  uint8_t at[4] = {};
  s.ReadBuffer(at, 4);
  // The first four bytes give the offset of the object block, lowest byte first. Widening each
  // byte before the shift keeps the highest one from reaching the sign bit of a 32 bit integer.
  const int64_t objectsAt = int64_t(at[0]) | int64_t(at[1]) << 8 | int64_t(at[2]) << 16 | int64_t(at[3]) << 24;
  // There must be layer data between the offset field and the object block, or the cuts below
  // would not test good layers with bad objects.
  ASSERT_GT(objectsAt, 4);
  ASSERT_LT(objectsAt, whole);
  std::vector<uint8_t> bytes(static_cast<size_t>(whole));
  s.SetPosition(0);
  s.ReadBuffer(bytes.data(), whole);
  // This viewer differs from the source in image size, number of layers and number of objects, so
  // a partial load would show in at least one of the checks.
  VectOnForm keep;
  ASSERT_TRUE(keep.vect->OwnBitmap()->Allocate(30, 20, vx24RGB));
  keep.vect->Update();
  keep.vect->AddNewObject(vxkBOX, TRect{1, 2, 5, 6}, clRed);
  // The cuts fall inside the magic, one byte into the scale (4 bytes of magic, 4 of length, 1
  // more), and just before the last byte of the compressed records.
  for (const int64_t cut : {objectsAt + 2, objectsAt + 9, whole - 1}) {
    SCOPED_TRACE(cut);
    TMemoryStream part;
    part.WriteBuffer(bytes.data(), cut);
    part.SetPosition(0);
    EXPECT_FALSE(keep.vect->LoadFromStreamAll(&part));
    EXPECT_EQ(keep.vect->LayersCount(), 1);
    EXPECT_EQ(keep.vect->OwnBitmap()->Width(), 30);
    EXPECT_EQ(keep.vect->ObjectsCount(), 1);
  }

  // A block alone is no layers stream.
  TMemoryStream plain;
  src.vect->SaveToStreamVXV(&plain, -3);
  plain.SetPosition(0);
  EXPECT_TRUE(TVarnexaVect::VXIsVXVStream(&plain));
  EXPECT_FALSE(TVarnexaVect::VXIsLayersWithObjectsStream(&plain));
}

TEST(VectVxvStream, FilesHoldTheBlock) {
  VectOnForm src;
  vxvFillEveryKind(src.vect);
  const std::string name = ::testing::TempDir() + "vect_vxv_stream_test.vxv";
  src.vect->SaveToFileVXV(name, -3);
  VectOnForm dst;
  ASSERT_TRUE(dst.vect->LoadFromFileVXV(name, false));
  EXPECT_EQ(dst.vect->ObjectsCount(), src.vect->ObjectsCount());
  EXPECT_EQ(dst.vect->IOParams()->FileType, 25);
  EXPECT_EQ(dst.vect->IOParams()->FileName, name);
  // An empty file name is answered with false, not with an exception.
  EXPECT_FALSE(dst.vect->LoadFromFileVXV("", false));
  std::remove(name.c_str());
}

TEST(VectVxvStream, ObjectUndoRestoresTheObjectsExactly) {
  VectOnForm v;
  vxvFillEveryKind(v.vect);
  TMemoryStream before;
  v.vect->SaveToStreamVXV(&before, -3);
  // With room for one snapshot, the second removal pushes out the one saved by the first. Undo
  // therefore leads back to the state after the first removal and not to the full set.
  v.vect->SetObjUndoLimit(1);
  v.vect->SetObjAutoUndo(true);
  v.vect->RemoveObject(v.vect->GetObjFromIndex(0));
  TMemoryStream afterFirst;
  v.vect->SaveToStreamVXV(&afterFirst, -3);
  v.vect->RemoveObject(v.vect->GetObjFromIndex(0));
  EXPECT_EQ(v.vect->ObjUndoCount(), 1);
  v.vect->ObjUndo();
  // Undo puts the snapshot back but keeps it in the list, so the count stays 1.
  EXPECT_EQ(v.vect->ObjUndoCount(), 1);
  TMemoryStream restored;
  v.vect->SaveToStreamVXV(&restored, -3);
  vxvExpectSameBlocks(restored, afterFirst);

  v.vect->SetObjUndoLimit(0);
  v.vect->ObjClearAllUndo();
  // With a limit of 0 even an explicit save keeps nothing, so there is nothing to undo.
  v.vect->ObjSaveUndo();
  EXPECT_FALSE(v.vect->ObjCanUndo());

  // Through the image processor: undo of an object change, then redo.
  VectOnForm p;
  vxvFillEveryKind(p.vect);
  p.vect->SetObjAutoUndo(true);
  // In this mode the snapshot goes to the undo list of the image processor, which is why the count
  // is asked from Proc() and undo and redo are called there.
  p.vect->SetObjUndoMode(vxumShared);
  TMemoryStream original;
  p.vect->SaveToStreamVXV(&original, -3);
  p.vect->RemoveObject(p.vect->GetObjFromIndex(3));
  TMemoryStream changed;
  p.vect->SaveToStreamVXV(&changed, -3);
  ASSERT_EQ(p.vect->Proc()->UndoCount(), 1);
  // Besides restoring the objects, this has to keep the changed state, because the Redo below must
  // bring it back.
  p.vect->Proc()->Undo(true);
  TMemoryStream undone;
  p.vect->SaveToStreamVXV(&undone, -3);
  vxvExpectSameBlocks(undone, original);
  p.vect->Proc()->Redo(true);
  TMemoryStream redone;
  p.vect->SaveToStreamVXV(&redone, -3);
  vxvExpectSameBlocks(redone, changed);
}

TEST(VectVxvStream, ClipboardPasteReplacesTheSelectionByMovedCopies) {
  VectOnForm v;
  vxvFillEveryKind(v.vect);
  const int32_t count = v.vect->ObjectsCount();
  for (int32_t i = 0; i < count; ++i) v.vect->GetObjRecord(v.vect->GetObjFromIndex(i))->GroupIndex = 0;
  const int32_t memo = v.vect->GetObjFromIndex(vxkMEMO - 1);
  const int32_t ext = v.vect->GetObjFromIndex(vxkEXTENDED - 1);
  // A copy of the record, taken because the paste removes the selected original, and its handle
  // then leads nowhere.
  const TVXVObject memoBefore = *v.vect->GetObjRecord(memo);
  v.vect->UnSelAllObjects();
  v.vect->AddSelObject(memo);
  v.vect->AddSelObject(ext);
  ASSERT_EQ(v.vect->SelObjectsCount(), 2);
  v.vect->ObjCopyToClipboard();
  EXPECT_TRUE(v.vect->ObjIsClipboardAvailable(false));

  VectOnForm copy;  // the originals as they were, to compare with
  TMemoryStream all;
  v.vect->SaveToStreamVXV(&all, -3);
  all.SetPosition(0);
  ASSERT_TRUE(copy.vect->LoadFromStreamVXV(&all, false));

  ASSERT_TRUE(v.vect->ObjPasteFromClipboard(10, 5));
  // Two selected objects go and two copies come, so the total does not change. The copies stand at
  // the end of the list in the order memo, extended object.
  EXPECT_EQ(v.vect->ObjectsCount(), count);
  ASSERT_EQ(v.vect->SelObjectsCount(), 2);
  const int32_t pastedMemo = v.vect->GetObjFromIndex(count - 2);
  const int32_t pastedExt = v.vect->GetObjFromIndex(count - 1);
  EXPECT_TRUE(v.vect->IsSelObject(pastedMemo) && v.vect->IsSelObject(pastedExt));
  EXPECT_EQ(v.vect->GetIndexFromObj(memo), -1);
  TVXVObject moved = *v.vect->GetObjRecord(pastedMemo);
  EXPECT_EQ(std::tie(moved.x1, moved.y1, moved.x2, moved.y2),
            std::make_tuple(memoBefore.x1 + 10, memoBefore.y1 + 5, memoBefore.x2 + 10, memoBefore.y2 + 5));
  // The shift is taken back on the copy so that the full comparison, which includes the rectangle,
  // can be used. The owner passed with it is still v, because the picture index refers to the
  // table of v.
  moved.x1 -= 10, moved.x2 -= 10, moved.y1 -= 5, moved.y2 -= 5;
  vxvExpectSameObject(copy.vect, *copy.vect->GetObjRecord(copy.vect->GetObjFromIndex(vxkMEMO - 1)), v.vect, moved);
  moved.UserData = nullptr;  // the record copy does not own it
  auto* shape = dynamic_cast<StreamedExtendedShape*>(v.vect->GetObjRecord(pastedExt)->extendedObject.get());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->value, 4242);

  // Damaged clipboard data change nothing.
  Clipboard()->Open();
  Clipboard()->Clear();
  // Five bytes under the viewer's own format name, too few to hold an object. The paste has to
  // find this out before it removes the selection, so count and selection are checked afterwards.
  Clipboard()->SetData(RegisterClipboardFormat("VARNEXA VECT"), std::vector<uint8_t>{2, 0, 0, 0, 1});
  Clipboard()->Close();
  EXPECT_FALSE(v.vect->ObjPasteFromClipboard(-1, -1));
  EXPECT_EQ(v.vect->ObjectsCount(), count);
  EXPECT_EQ(v.vect->SelObjectsCount(), 2);
}

// A clipboard with an image and no objects gives one picture object: moved
// by the offsets, or centred on the image at most half its size.
TEST(VectVxvStream, ClipboardImagePastesAsAPictureObject) {
  // TRGB lists blue, green, red, so 255 in the last place is red.
  const std::unique_ptr<TVXBitmap> red = testing::plainPicture(30, 20, TRGB{0, 0, 255});
  TVarnexaProc source(nullptr);
  source.SetAttachedVXBitmap(red.get());
  ASSERT_TRUE(source.CopyToClipboard(vxcpFullImage));
  // The processor only borrowed the bitmap, which still belongs to red. The clipboard content must
  // outlive this, as the pastes come later.
  source.SetAttachedVXBitmap(nullptr);

  VectOnForm v;
  // The size is chosen so that each limit applies once: half the width, 20, is below the picture's
  // 30, while half the height, 50, is above its 20.
  ASSERT_TRUE(v.vect->GetVXBitmap()->Allocate(40, 100, vx24RGB));
  ASSERT_TRUE(v.vect->ObjIsClipboardAvailable(true));
  // With true an image is enough for a paste, with false the clipboard must hold objects.
  EXPECT_FALSE(v.vect->ObjIsClipboardAvailable(false));
  const int32_t keep = v.vect->AddNewObject(vxkBOX, TRect{1, 1, 5, 5}, clBlack);
  // With nothing selected the paste has nothing to replace, so the box stays and the count becomes
  // 2.
  v.vect->UnSelAllObjects();
  ASSERT_TRUE(v.vect->ObjPasteFromClipboard(-1, -1));
  ASSERT_EQ(v.vect->ObjectsCount(), 2);
  const int32_t centred = v.vect->GetObjFromIndex(1);
  EXPECT_EQ(v.vect->GetObjKind(centred), vxkBITMAP);
  EXPECT_TRUE(v.vect->IsSelObject(centred));
  // The rectangle is centred on the 40 x 100 image: left is (40 - 20) / 2 = 10 and top is (100 -
  // 20) / 2 = 40.
  const TVXVObject* rec = v.vect->GetObjRecord(centred);
  // w = min(30, 40 / 2) = 20, h = min(20, 100 / 2) = 20
  EXPECT_EQ(std::tie(rec->x1, rec->y1, rec->x2, rec->y2), std::make_tuple(10, 40, 30, 60));
  TVXBitmap* picture = v.vect->GetObjBitmap(centred);
  ASSERT_NE(picture, nullptr);
  // Only the rectangle was made smaller; the stored picture keeps its full 30 x 20 pixels.
  EXPECT_EQ(std::make_pair(picture->Width(), picture->Height()), std::make_pair(30, 20));

  // A viewer without an image gives the picture its own size.
  VectOnForm empty;
  empty.vect->GetVXBitmap()->FreeImage(true);
  ASSERT_TRUE(empty.vect->ObjPasteFromClipboard(-1, -1));
  const TVXVObject* own = empty.vect->GetObjRecord(empty.vect->GetObjFromIndex(0));
  EXPECT_EQ(std::tie(own->x1, own->y1, own->x2, own->y2), std::make_tuple(0, 0, 30, 20));

  // The selection is replaced; offsets move the template's rectangle.
  const TVXVObject* tpl = v.vect->GetObjRecord(-1);
  // Handle -1 gives the template record. Its corner is copied before the paste, so the check does
  // not depend on what the paste does to the record.
  const int32_t tx1 = tpl->x1, ty1 = tpl->y1;
  ASSERT_TRUE(v.vect->ObjPasteFromClipboard(7, 3));
  // The picture pasted before was selected and is replaced, while the unselected box remains, so
  // there are still two objects.
  ASSERT_EQ(v.vect->ObjectsCount(), 2);
  EXPECT_NE(v.vect->GetIndexFromObj(keep), -1);
  const TVXVObject* moved = v.vect->GetObjRecord(v.vect->GetObjFromIndex(1));
  EXPECT_EQ(std::make_pair(moved->x1, moved->y1), std::make_pair(tx1 + 7, ty1 + 3));
}

TEST(VectVxvStream, ObjectsKeptInOnePageOfATiffFile) {
  const std::string name = ::testing::TempDir() + "vect_vxv_stream_test.tif";
  // Two images of 8 x 6 pixels go into one file, which gives a TIFF of two pages made by a
  // separate program.
  const std::string make = "convert -size 8x6 xc:red xc:blue -compress none " + name + " 2>/dev/null";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ImageMagick convert is not there";
  VectOnForm src;
  vxvFillEveryKind(src.vect);
  // Pages count from 0, so this is the second of the two.
  ASSERT_TRUE(src.vect->SaveObjectsToTIFF(name, 1));
  // The file is still a two-page TIFF to an independent reader.
  const std::string identify = "identify " + name + " 2>/dev/null | wc -l | grep -qx 2";
  EXPECT_EQ(std::system(identify.c_str()), 0);

  VectOnForm dst;
  // Page 0 exists but holds no objects, and page 2 does not exist. Both must fail and leave the
  // viewer empty.
  EXPECT_FALSE(dst.vect->LoadObjectsFromTIFF(name, 0));
  EXPECT_FALSE(dst.vect->LoadObjectsFromTIFF(name, 2));
  EXPECT_EQ(dst.vect->ObjectsCount(), 0);
  ASSERT_TRUE(dst.vect->LoadObjectsFromTIFF(name, 1));
  ASSERT_EQ(dst.vect->ObjectsCount(), src.vect->ObjectsCount());
  for (int32_t i = 0; i < src.vect->ObjectsCount(); ++i)
    vxvExpectSameObject(src.vect, *src.vect->GetObjRecord(src.vect->GetObjFromIndex(i)), dst.vect,
                        *dst.vect->GetObjRecord(dst.vect->GetObjFromIndex(i)));
  std::remove(name.c_str());
}

TEST(VectVxvStream, SeventhVersionReadsTheAlphaPlaneAfterItsPicture) {
  // The PNG of a 6 x 4 picture, as the writer stores it.
  VectOnForm src;
  vxvFillEveryKind(src.vect);
  TMemoryStream written;
  // Only the bitmap object is written, so the first PNG found in the block is its picture.
  src.vect->SaveToStreamVXV(&written, src.vect->GetObjFromIndex(vxkBITMAP - 1));
  const std::vector<uint8_t> w = vxvStreamBytes(written);
  const uint8_t signature[] = {0x89, 'P', 'N', 'G'};
  const auto png = std::search(w.begin(), w.end(), signature, signature + 4);
  const uint8_t iend[] = {'I', 'E', 'N', 'D'};
  // The last chunk of a PNG is IEND. The 8 covers its 4 letters and the 4 byte checksum behind
  // them, so the range ends with the image.
  const auto end = std::search(w.begin(), w.end(), iend, iend + 4) + 8;
  ASSERT_TRUE(png != w.end() && end <= w.end());

  VxvHandBlock h;
  h.bytes("VXV7", 4);
  h.i32(0);
  h.dbl(1.0);
  h.i32(1);  // one picture
  h.i32(1);  // used once
  h.b.insert(h.b.end(), png, end);
  // Alpha rows of 8 bytes each (the plane's row length), last row first.
  TVXBitmap probe;
  ASSERT_TRUE(probe.Allocate(6, 4, vx24RGB));
  // The row length is asked from a real alpha plane of the same size, as rows are padded: 6 pixels
  // take 8 bytes.
  const int64_t rowLength = probe.AlphaChannel()->GetRowLen();
  std::vector<uint8_t> plane(static_cast<size_t>(rowLength) * 4);
  // The rows get 10, 20, 30 and 40 in stream order. The two padding bytes of each row stay 0.
  for (size_t r = 0; r < 4; ++r) std::fill_n(plane.begin() + static_cast<std::ptrdiff_t>(r * rowLength), 6, uint8_t(10 * (r + 1)));
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(plane.size())));
  uLongf n = packed.size();
  ASSERT_EQ(compress2(packed.data(), &n, plane.data(), static_cast<uLong>(plane.size()), Z_DEFAULT_COMPRESSION), Z_OK);
  // The packed size goes in front of the plane, so the reader knows where the alpha data end and
  // the compressed records begin.
  h.i32(static_cast<int32_t>(n));
  h.b.insert(h.b.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
  VxvHandBlock r;
  // One record in the short form: no handle, and none of the shadow, layer or user data fields
  // that version W has. The picture index follows the style byte.
  r.i32(1);
  r.i32(0), r.i32(0), r.i32(6), r.i32(4);
  r.u8(vxkBITMAP);
  r.i32(0);  // name
  r.i32(1);  // ID
  r.i32(0), r.u8(psSolid), r.i32(1);
  r.i32(0), r.u8(bsSolid);
  r.u8(0x09);
  r.i32(0);  // BitmapIdx
  packed.assign(compressBound(static_cast<uLong>(r.b.size())), 0);
  // n still holds the size of the packed alpha plane. It has to be set to the new buffer size,
  // because compress2 reads it as the room available.
  n = packed.size();
  ASSERT_EQ(compress2(packed.data(), &n, r.b.data(), static_cast<uLong>(r.b.size()), Z_DEFAULT_COMPRESSION), Z_OK);
  h.b.insert(h.b.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
  const int32_t total = static_cast<int32_t>(h.b.size());
  std::memcpy(h.b.data() + 4, &total, 4);

  VectOnForm v;
  TMemoryStream s;
  s.WriteBuffer(h.b.data(), total);
  s.SetPosition(0);
  ASSERT_TRUE(v.vect->LoadFromStreamVXV(&s, false));
  ASSERT_EQ(v.vect->ObjectsCount(), 1);
  TVXBitmap* picture = v.vect->GetObjBitmap(v.vect->GetObjFromIndex(0));
  ASSERT_TRUE(picture != nullptr && picture->HasAlphaChannel());
  // The stream holds the last row first, so row 0 must be 40 and row 3 must be 10. Column 5 is the
  // last real pixel before the padding, where a wrong row length would show.
  for (int32_t y = 0; y < 4; ++y)
    EXPECT_EQ(static_cast<const uint8_t*>(picture->AlphaChannel()->GetScanLine(y))[5], 10 * (4 - y)) << "row " << y;
}

}  // namespace
}  // namespace varnexa
