// The layer stream record: byte layout against a writer of the test's own,
// round trips of every field, the version gates, the size field, and
// damaged or truncated records failing cleanly with the layer untouched.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "io/format_detection.h"
#include "layers/layer.h"
#include "platform/rtl/lists.h"
#include "test_layers.h"
#include "tests/support/bytes.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

// Every field of the common part, with values unlike the defaults.
struct Fields {
  int32_t kind = vxlkShape;
  TGUID guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  int32_t width = 120, height = 80;
  bool visible = false, visibleBox = false, selectable = false;
  int32_t transparency = 200;
  double opacity = 0.75, fillOpacity = 0.5;
  int32_t posX = -7, posY = 33;
  int32_t box[4] = {1, 2, 3, 4};
  bool cropped = true, locked = true;
  uint8_t operation = vxlScreen;
  Bytes userData{0xDE, 0xAD, 0xBE, 0xEF, 0x01};
  // The accented letter is one UTF-16 unit in the record but two bytes in the UTF-8 name the layer
  // returns, so a mix-up of units and bytes shows.
  std::u16string name = u"Ebene \u00e9";
  bool isMask = true, maskInverted = true, drawOuter = true;
  double rotate = 33.3, rotateCenterX = 0.25, rotateCenterY = 0.75;
  uint8_t flip = fdVertical;
  int32_t feathering = 4;
  bool selected = true;
  int32_t groupIndex = 6;
  bool aspectLocked = true, antiAlias = false;
  double aspect = 1.5;
  int32_t tag = 1234;
  // The second fill colour uses the special value clNone, whose top byte is not zero, to check
  // that it passes through the record unmasked.
  int32_t borderColor = 0x00112233, borderWidth = 3, fillColor = 0x00445566, fillColor2 = 0x1FFFFFFF;
  uint8_t gradient = grdVertical;
  TVXVSoftShadow shadow{true, 5.5, -2, 3, 70, TRGB{1, 2, 3}};
  TVXVSoftShadow glow{true, 2.5, 1, -1, 40, TRGB{9, 8, 7}};
  // Stands for the part a layer kind adds after the common fields. It reads back correctly only if
  // the reader consumed exactly the right number of bytes before it.
  int32_t marker = 0x4B52414D;
};

// Builds records byte by byte, low byte first and without padding, independently of the stream
// code under test. An error shared by the layer's reader and writer therefore still shows up as a
// difference.
class Writer {
public:
  Bytes bytes;
  // The value is made unsigned before shifting so that negative numbers give their two's
  // complement bytes: -7 becomes F9 FF FF FF.
  void i32(int32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i))); }
  void u16(uint16_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); }
  void b(bool v) { bytes.push_back(v ? 1 : 0); }
  void u8(uint8_t v) { bytes.push_back(v); }
  void f64(double v) {
    uint64_t u;
    // Copies the bit pattern of the double, which a cast to an integer would convert instead.
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(u >> (8 * i)));
  }
  void effect(const TVXVSoftShadow& e) {
    b(e.Enabled);
    f64(e.Radius);
    i32(e.OffsetX);
    i32(e.OffsetY);
    i32(e.Intensity);
    // The colour is written channel by channel, blue first, so the bytes do not depend on how the
    // struct orders its members.
    u8(e.ShadowColor.b);
    u8(e.ShadowColor.g);
    u8(e.ShadowColor.r);
  }
};

// The record of version V as the table lays it out; Boundaries receives the
// offset where each field ends.
Bytes recordOf(int32_t V, const Fields& f, std::vector<size_t>* Boundaries = nullptr) {
  Writer w;
  // The last offset recorded is the end of the common part, since nothing is marked after the
  // marker. The callers that cut records rely on this.
  auto mark = [&] {
    if (Boundaries) Boundaries->push_back(w.bytes.size());
  };
  // Holds the place of the size field, which can only be filled in once the record is complete.
  w.i32(0); mark();
  w.i32(V); mark();
  w.i32(f.kind); mark();
  // The first three GUID members are stored as little-endian numbers, the last eight bytes in
  // their given order.
  w.i32(int32_t(f.guid.D1)); w.u16(f.guid.D2); w.u16(f.guid.D3);
  for (uint8_t x : f.guid.D4) w.u8(x);
  mark();
  w.i32(f.width); mark();
  w.i32(f.height); mark();
  w.b(f.visible); mark();
  w.b(f.visibleBox); mark();
  w.b(f.selectable); mark();
  w.i32(f.transparency); mark();
  w.f64(f.opacity); mark();
  // A field newer than V is left out entirely, not written as zero, so everything behind it moves
  // forward. A reader that ignores the version would take the bytes of the next field.
  if (V >= 8003) { w.f64(f.fillOpacity); mark(); }
  w.i32(f.posX); mark();
  w.i32(f.posY); mark();
  for (int32_t v : f.box) w.i32(v);
  mark();
  w.b(f.cropped); mark();
  w.b(f.locked); mark();
  w.u8(f.operation); mark();
  w.i32(int32_t(f.userData.size())); mark();
  w.bytes.insert(w.bytes.end(), f.userData.begin(), f.userData.end());
  // Empty user data adds no bytes, and marking it would list the same offset twice.
  if (!f.userData.empty()) mark();
  // The length counts UTF-16 units, not bytes: the default name has 7 units and takes 14 bytes
  // after this number.
  w.i32(int32_t(f.name.size()));
  for (char16_t c : f.name) w.u16(uint16_t(c));
  mark();
  w.b(f.isMask); mark();
  if (V >= 8003) { w.b(f.maskInverted); mark(); }
  w.b(f.drawOuter); mark();
  w.f64(f.rotate); mark();
  w.f64(f.rotateCenterX); mark();
  w.f64(f.rotateCenterY); mark();
  if (V >= 9000) { w.u8(f.flip); mark(); }
  w.i32(f.feathering); mark();
  w.b(f.selected); mark();
  w.i32(f.groupIndex); mark();
  w.b(f.aspectLocked); mark();
  w.b(f.antiAlias); mark();
  w.f64(f.aspect); mark();
  if (V >= 7001) { w.i32(f.tag); mark(); }
  w.i32(f.borderColor); mark();
  w.i32(f.borderWidth); mark();
  w.i32(f.fillColor); mark();
  w.i32(f.fillColor2); mark();
  w.u8(f.gradient); mark();
  w.effect(f.shadow); mark();
  if (V >= 9010) { w.effect(f.glow); mark(); }
  w.i32(f.marker);
  // The size covers the whole record, including these four bytes and the marker.
  const int32_t size = int32_t(w.bytes.size());
  for (int i = 0; i < 4; ++i) w.bytes[size_t(i)] = uint8_t(uint32_t(size) >> (8 * i));
  return w.bytes;
}

// Everything a load may change, as text.
std::string snapshot(TestLayer& l) {
  TStringList props;
  l.GetProperties(&props);
  std::string s = props.Text();
  // The property list has no line for the tag, the user data, the GUID, the original ratio or the
  // glow intensity, so they are added by hand. Of the user data only the length is compared.
  s += "|tag=" + std::to_string(l.Tag()) + "|udl=" + std::to_string(l.UserDataLen());
  const TGUID g = l.Guid();
  s += "|guid=" + std::to_string(g.D1) + "." + std::to_string(g.D2) + "." + std::to_string(g.D3);
  for (uint8_t x : g.D4) s += "." + std::to_string(x);
  s += "|ratio=" + std::to_string(l.OriginalAspectRatio()) + "|glow=" + std::to_string(l.InnerGlow->Intensity);
  return s;
}

// The stream ends with this call, so tests that look at the position after a load create their
// own.
void load(TestLayer& l, const Bytes& record) {
  TBytesStream s(record);
  l.LoadFromStream(&s);
}

TEST(LayerRecord, WrittenRecordMatchesTheLayoutByteForByte) {
  const Fields f;
  TestLayer l(nullptr);
  // The layer gets its values by loading, so a field that is lost or altered on either the way in
  // or the way out makes the bytes differ.
  load(l, recordOf(9030, f));
  TBytesStream out;
  l.SaveToStream(&out, false, 0);
  // Only the first Size() bytes are the record; the buffer behind the stream is not compared
  // beyond them.
  const Bytes written(out.Bytes().begin(), out.Bytes().begin() + out.Size());
  EXPECT_EQ(written, recordOf(9030, f));
}

// The common part of a layer without user data and name: 162 bytes of
// fields, then the two effect blocks of 24 bytes each (Enabled 1, Radius 8,
// OffsetX, OffsetY and Intensity 4 each, colour 3).
TEST(LayerRecord, CommonPartOfAPlainLayerIs210Bytes) {
  TestLayer l(nullptr);
  TBytesStream out;
  out.WriteValue<int32_t>(99);  // the record need not start the stream
  l.SaveToStream(&out, false, 0);
  // The first 4 is the number written ahead of the record and the last 4 is the marker. The stream
  // holds 218 bytes, of which 214 belong to the record.
  EXPECT_EQ(out.Size(), 4 + 162 + 24 + 24 + 4);
  out.SetPosition(4);
  EXPECT_EQ(out.ReadValue<int32_t>(), 214) << "the size field counts the whole record";
  EXPECT_EQ(out.ReadValue<int32_t>(), 9030);
}

TEST(LayerRecord, EveryFieldRoundTrips) {
  const Fields f;
  TestLayer l(nullptr);
  load(l, recordOf(9030, f));
  EXPECT_EQ(l.lastVersion, 9030);
  EXPECT_EQ(l.Kind(), vxlkShape);
  EXPECT_EQ(l.Guid(), f.guid);
  EXPECT_EQ(l.Width(), 120);
  EXPECT_EQ(l.Height(), 80);
  EXPECT_FALSE(l.Visible());
  EXPECT_FALSE(l.VisibleBox());
  EXPECT_FALSE(l.Selectable());
  EXPECT_EQ(l.Transparency(), 200);
  EXPECT_EQ(l.Opacity(), 0.75);
  EXPECT_EQ(l.FillOpacity(), 0.5);
  EXPECT_EQ(l.PosX(), -7);
  EXPECT_EQ(l.PosY(), 33);
  EXPECT_EQ(l.fClientAreaBox, (TRect{1, 2, 3, 4}));
  EXPECT_TRUE(l.Cropped());
  EXPECT_TRUE(l.Locked());
  EXPECT_EQ(l.Operation(), vxlScreen);
  // Must stop the test on a mismatch, because the next line reads five bytes through the pointer.
  ASSERT_EQ(l.UserDataLen(), 5);
  EXPECT_EQ(Bytes(l.UserData(), l.UserData() + 5), f.userData);
  EXPECT_EQ(l.Name(), "Ebene \xc3\xa9");
  EXPECT_TRUE(l.IsMask());
  EXPECT_TRUE(l.MaskInverted());
  EXPECT_TRUE(l.DrawOuter());
  // 33.3 has no exact binary form and the angle may be brought into range on the way, so a tiny
  // rounding difference is allowed. The other fractions here are exact and are compared with plain
  // equality.
  EXPECT_DOUBLE_EQ(l.Rotate(), 33.3);
  EXPECT_EQ(l.RotateCenterX(), 0.25);
  EXPECT_EQ(l.RotateCenterY(), 0.75);
  EXPECT_EQ(l.Flip(), fdVertical);
  EXPECT_EQ(l.AlphaEdgeFeathering(), 4);
  EXPECT_EQ(l.GroupIndex(), 6);
  EXPECT_TRUE(l.AspectRatioLocked());
  EXPECT_FALSE(l.AntiAlias());
  EXPECT_EQ(l.OriginalAspectRatio(), 1.5);
  EXPECT_EQ(l.Tag(), 1234);
  EXPECT_EQ(l.BorderColor(), 0x00112233);
  EXPECT_EQ(l.BorderWidth(), 3);
  EXPECT_EQ(l.FillColor(), 0x00445566);
  EXPECT_EQ(l.FillColor2(), clNone);
  EXPECT_EQ(l.FillGradient(), grdVertical);
  EXPECT_TRUE(l.SoftShadow->Enabled);
  EXPECT_EQ(l.SoftShadow->Radius, 5.5);
  EXPECT_EQ(l.SoftShadow->OffsetX, -2);
  EXPECT_EQ(l.SoftShadow->OffsetY, 3);
  EXPECT_EQ(l.SoftShadow->Intensity, 70);
  EXPECT_EQ(l.SoftShadow->ShadowColor, (TRGB{1, 2, 3}));
  EXPECT_EQ(l.InnerGlow->Radius, 2.5);
  EXPECT_EQ(l.InnerGlow->Intensity, 40);
  EXPECT_EQ(l.InnerGlow->ShadowColor, (TRGB{9, 8, 7}));
  EXPECT_EQ(l.marker, f.marker) << "the kind's part follows the common part";
  // Loading sets nearly all the fields, yet the layer must not count as edited afterwards.
  EXPECT_FALSE(l.Modified());
}

// The versions lie on both sides of each gate: 9010 and 9009 for the glow, 9000 and 8999 for the
// flip, 8003 and 8002 for fill opacity and mask inversion, 7001 and 7000 for the tag. 6400 is the
// oldest version read. The layer is new each time, so the previous values are its defaults.
TEST(LayerRecord, VersionGatesKeepThePreviousValuesOfAbsentFields) {
  struct Case {
    int32_t version;
    bool fillOpacity, maskInverted, flip, glow, tag;
  } cases[] = {{9030, true, true, true, true, true},     {9010, true, true, true, true, true},
               {9009, true, true, true, false, true},    {9000, true, true, true, false, true},
               {8999, true, true, false, false, true},   {8003, true, true, false, false, true},
               {8002, false, false, false, false, true}, {7001, false, false, false, false, true},
               {7000, false, false, false, false, false}, {6400, false, false, false, false, false}};
  const Fields f;
  for (const Case& c : cases) {
    TestLayer l(nullptr);
    load(l, recordOf(c.version, f));
    EXPECT_EQ(l.lastVersion, c.version);
    EXPECT_EQ(l.FillOpacity(), c.fillOpacity ? 0.5 : 1.0) << c.version;
    EXPECT_EQ(l.MaskInverted(), c.maskInverted) << c.version;
    EXPECT_EQ(l.Flip(), c.flip ? fdVertical : fdNone) << c.version;
    EXPECT_EQ(l.InnerGlow->Intensity, c.glow ? 40 : 0) << c.version;
    EXPECT_EQ(l.Tag(), c.tag ? 1234 : 0) << c.version;
    // The marker and the group index show that the reader stayed in step after skipping absent
    // fields. A record of version 8002, for example, is 34 bytes shorter than one of 9030: 8 for
    // the opacity, 1 each for inversion and flip, and 24 for the glow.
    EXPECT_EQ(l.marker, f.marker) << c.version;
    EXPECT_EQ(l.GroupIndex(), 6) << c.version;
  }
}

// Versions from 6400 to 9030 are read. Numbers from 9031 up to 50000 count as a newer format and
// ask for an update, while those below 6400 or above 50000 are taken as damage.
TEST(LayerRecord, VersionsOutsideTheReadRangeAreRefused) {
  struct Case {
    int32_t version;
    const char* text;
  } cases[] = {{50001, "VXN File has been corrupted"},
               {6399, "VXN File has been corrupted"},
               {-1, "VXN File has been corrupted"},
               {9031, "Unsupported VXN file version. Update software to newer version"},
               {50000, "Unsupported VXN file version. Update software to newer version"}};
  for (const Case& c : cases) {
    TestLayer l(nullptr);
    const std::string before = snapshot(l);
    EXPECT_TRUE(raises<EVXException>([&] { load(l, recordOf(c.version, Fields{})); }, c.text)) << c.version;
    EXPECT_EQ(snapshot(l), before);
  }
}

TEST(LayerRecord, FractionalPositionAndSizeAreStoredAsWholeNumbers) {
  TestLayer l(nullptr), back(nullptr);
  // Positions lose their fraction and sizes are rounded. 10.7 gives 10 and not 11, and -3.2 gives
  // -3 and not -4, so the cut is towards zero, while 99.5 goes up to 100.
  l.SetBounds(10.7, -3.2, 99.5, 20.4);
  TBytesStream s;
  l.SaveToStream(&s, false, 0);
  s.SetPosition(0);
  back.LoadFromStream(&s);
  EXPECT_EQ(back.PosXD(), 10.0);
  EXPECT_EQ(back.PosYD(), -3.0);
  EXPECT_EQ(back.WidthD(), 100.0);
  EXPECT_EQ(back.HeightD(), 20.0);
}

TEST(LayerRecord, HeaderReaderAndSkippingByTheSizeField) {
  TestLayer a(nullptr), b(nullptr, vxlkText);
  a.SetName("a somewhat longer name");
  const uint8_t data[7] = {1, 2, 3, 4, 5, 6, 7};
  a.SetUserData(data, 7);
  TBytesStream s;
  a.SaveToStream(&s, false, 0);
  b.SaveToStream(&s, false, 0);
  s.SetPosition(0);
  int32_t size = 0;
  // Starts with a kind that neither record has, so a reader that fails to set it is noticed.
  TVXLayerKind kind = vxlkImage;
  TGUID guid;
  // With true the reader only looks ahead and puts the position back; with false, as used below,
  // it stays behind the header.
  VXReadLayerRecordHeader(&s, true, size, kind, guid);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(kind, vxlkShape);
  EXPECT_EQ(guid, a.Guid());
  // The size counts from the start of a record. The first one starts at 0, so its size is also the
  // position of the second.
  s.SetPosition(size);  // step over the first record
  VXReadLayerRecordHeader(&s, false, size, kind, guid);
  EXPECT_EQ(kind, vxlkText);
  EXPECT_EQ(guid, b.Guid());
  // The header takes 28 bytes: 4 each for size, version and kind, and 16 for the GUID. Going back
  // 28 finds the start of the second record, and adding its size must land on the end of the
  // stream.
  EXPECT_EQ(s.Position() - 28 + size, s.Size());
}

TEST(LayerRecord, ARecordCutAtAnyByteFailsAndLeavesTheLayerAsItWas) {
  std::vector<size_t> boundaries;
  const Bytes full = recordOf(9030, Fields{}, &boundaries);
  // Each field boundary, and every other length, with the size field
  // claiming the whole record.
  for (size_t length = 0; length < full.size(); ++length) {
    // Only used to label a failure; all lengths from 0 to one byte short of the full record are
    // treated alike.
    const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), length) != boundaries.end();
    SCOPED_TRACE("cut at " + std::to_string(length) + (atBoundary ? " (field boundary)" : ""));
    TestLayer l(nullptr);
    l.SetName("kept");
    const std::string before = snapshot(l);
    TBytesStream s(Bytes(full.begin(), full.begin() + std::ptrdiff_t(length)));
    // The base exception type is accepted because the kind of failure may depend on where the cut
    // falls. What has to hold for all cuts is that the layer is unchanged and the stream is back
    // at its start.
    EXPECT_THROW(l.LoadFromStream(&s), Exception);
    EXPECT_EQ(snapshot(l), before);
    EXPECT_EQ(s.Position(), 0);
  }
}

TEST(LayerRecord, RecordsWhoseSizeFieldIsTooSmallFailAtTheFieldItCuts) {
  std::vector<size_t> boundaries;
  const Fields f;
  const Bytes full = recordOf(9030, f, &boundaries);
  // The last boundary ends the common part: what the size cuts there is the
  // kind's own part, which the kind reads.
  boundaries.pop_back();
  for (size_t boundary : boundaries) {
    // Leaves out the sizes 4 and 8, which end before the kind field does.
    if (boundary < 12) continue;
    SCOPED_TRACE("size field " + std::to_string(boundary));
    // All the bytes stay in place and only the size field is lowered. The stream itself never runs
    // out, so the failure has to come from checking fields against the claimed size.
    Bytes cut = full;
    const int32_t size = int32_t(boundary);
    for (int i = 0; i < 4; ++i) cut[size_t(i)] = uint8_t(uint32_t(size) >> (8 * i));
    TestLayer l(nullptr);
    const std::string before = snapshot(l);
    EXPECT_TRUE(raises<EVXException>([&] { load(l, cut); }, "VXN File has been corrupted"));
    EXPECT_EQ(snapshot(l), before);
  }
}

TEST(LayerRecord, HostileLengthsAndOrdinalsAreRefusedBeforeAllocating) {
  const Fields f;
  const Bytes good = recordOf(9030, f);
  // Offsets of fields in the record above.
  const size_t userDataLen = 4 + 4 + 4 + 16 + 4 + 4 + 3 + 4 + 8 + 8 + 4 + 4 + 16 + 3;
  const size_t nameLen = userDataLen + 4 + f.userData.size();
  // The operation byte stands directly before the user data length, at offset 85.
  const size_t operation = userDataLen - 1;
  // Skips the length and text of the name, three flag bytes and three doubles: 95 + 4 + 14 + 3 +
  // 24 gives 140.
  const size_t flip = nameLen + 4 + 2 * f.name.size() + 3 + 24;
  // Changes one field in a copy of the good record, so a refusal can only come from that field.
  auto patched = [&](size_t at, int32_t v, int width) {
    Bytes b = good;
    for (int i = 0; i < width; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    return b;
  };
  // The lengths include ones that go wrong in arithmetic as well as in range: 0x40000000 name
  // units make 0x80000000 bytes, which no longer fits a signed 32-bit number. A size just one byte
  // beyond the stream must be refused too.
  struct Case {
    const char* what;
    Bytes record;
  } cases[] = {
      {"user data of 2 GB", patched(userDataLen, 0x7FFFFFF0, 4)},
      {"negative user data", patched(userDataLen, -5, 4)},
      {"name of a billion units", patched(nameLen, 0x40000000, 4)},
      {"negative name", patched(nameLen, -1, 4)},
      {"size beyond the stream", patched(0, int32_t(good.size()) + 1, 4)},
      {"negative size", patched(0, -100, 4)},
      {"operation 200", patched(operation, 200, 1)},
      {"flip 3", patched(flip, 3, 1)},
  };
  for (const Case& c : cases) {
    TestLayer l(nullptr);
    const std::string before = snapshot(l);
    EXPECT_TRUE(raises<EVXException>([&] { load(l, c.record); }, "VXN File has been corrupted")) << c.what;
    EXPECT_EQ(snapshot(l), before) << c.what;
  }
}

// The magic is 13 characters followed by a four-byte layer count, 17 bytes in all. The length is
// passed to std::string because the count contains zero bytes, which would otherwise end the text
// early. The match is case-sensitive, needs a count above zero and leaves the position alone.
TEST(LayerRecord, LegacyMagic) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool legacy;
  } cases[] = {
      {"one layer", bytesOf(std::string("VARNEXALAYERS\x01\0\0\0", 17)), true},
      {"zero layers", bytesOf(std::string("VARNEXALAYERS\0\0\0\0", 17)), false},
      {"negative count", bytesOf(std::string("VARNEXALAYERS\xff\xff\xff\xff", 17)), false},
      {"lower case", bytesOf(std::string("varnexalayers\x01\0\0\0", 17)), false},
      {"too short", bytesOf("VARNEXALAYERS"), false},
      {"empty", Bytes{}, false},
  };
  for (const Case& c : cases) {
    TBytesStream s(c.bytes);
    EXPECT_EQ(VXIsLegacyLayersStream(&s), c.legacy) << c.what;
    EXPECT_EQ(s.Position(), 0) << c.what;
  }
}

// A legacy record of version h followed by the image data in FileFormat -1
// or -2.
Bytes legacyRecord(int32_t h, int32_t FileFormat, const Bytes& Raw) {
  // As in the newer record, fields that version h lacks are left out. The record carries neither
  // its version nor its image format, so the loader has to be told both.
  Writer w;
  w.b(true); w.b(false);
  w.i32(180);
  if (h >= 7) w.f64(0.5);
  w.i32(12); w.i32(-4);
  w.b(true); w.b(false);
  w.b(true); w.f64(3.0); w.u8(vxmEllipse);
  if (h >= 3) w.u8(vxmCanvas);
  w.u8(vxlMul);
  w.i32(40); w.i32(30);
  if (h >= 3) {
    w.u8(rfLanczos3); w.b(true);
    // Legacy names use one byte per character: E9 is the accented e that the layer later returns
    // as the UTF-8 pair C3 A9.
    w.i32(3); w.u8('L'); w.u8(0xE9); w.u8('1');
    w.i32(2); w.u8(7); w.u8(8);
    w.b(false);
  }
  if (h >= 4) w.b(false);
  if (h >= 6) w.b(true);
  if (h >= 8) w.i32(2);
  if (h >= 9) { w.f64(0.1); w.f64(0.2); w.f64(45); w.i32(3); w.b(true); }
  // Remembers an eight-byte slot for the position of the image data, which is known only after the
  // fields are written. The lower four bytes are patched at the end and the upper four stay zero.
  const size_t posAt = w.bytes.size();
  w.i32(0); w.i32(0);
  w.i32(0x5A5A5A5A);  // what follows the record
  const size_t dataPos = w.bytes.size();
  Bytes block = Raw;
  // Format -1 stores the pixels zlib-compressed and -2 stores them raw. compressBound gives the
  // largest size the output can need, and the second resize trims the block to what compress
  // really produced.
  if (FileFormat == -1) {
    uLongf len = compressBound(uLong(Raw.size()));
    block.resize(len);
    EXPECT_EQ(compress(block.data(), &len, Raw.data(), uLong(Raw.size())), Z_OK);
    block.resize(len);
  }
  // The recorded position points at this length, not at the first byte of the data.
  w.i32(int32_t(block.size()));
  w.bytes.insert(w.bytes.end(), block.begin(), block.end());
  for (int i = 0; i < 4; ++i) w.bytes[posAt + size_t(i)] = uint8_t(uint32_t(dataPos) >> (8 * i));
  return w.bytes;
}

Bytes rawOf(TVXBitmap& Bitmap) {
  TBytesStream s;
  Bitmap.SaveRAWToBufferOrStream(nullptr, &s, false);
  return Bytes(s.Bytes().begin(), s.Bytes().begin() + s.Size());
}

TEST(LayerLegacyRecord, ReadsFieldsAndImageOfEachVersionAndFormat) {
  TVXBitmap image(5, 3, vx24RGB);
  image.Fill(double(0x00336699));
  const Bytes raw = rawOf(image);
  struct Case {
    int32_t h, format;
  } cases[] = {{9, -1}, {9, -2}, {8, -2}, {3, -1}, {2, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.h) + " format " + std::to_string(c.format));
    TestViewer viewer;
    TestLayer l(&viewer, vxlkImage);
    viewer.layers = {&l};
    // A named stream is needed because the loader jumps ahead to the image and must come back; the
    // next read has to find the number placed directly after the record.
    TBytesStream s(legacyRecord(c.h, c.format, raw));
    l.LoadFromLegacyStream(&s, c.h, c.format);
    EXPECT_EQ(s.ReadValue<int32_t>(), 0x5A5A5A5A) << "the stream returns to just after the record";
    // The image ends up in the viewer's current image, so the layer has to be in a viewer for this
    // load.
    EXPECT_EQ(viewer.currentImage.Width(), 5);
    EXPECT_EQ(viewer.currentImage.GetPixels(2, 1), (TRGB{0x33, 0x66, 0x99}));
    EXPECT_FALSE(l.VisibleBox());
    EXPECT_EQ(l.Transparency(), 180);
    EXPECT_EQ(l.Opacity(), c.h >= 7 ? 0.5 : 1.0);
    EXPECT_EQ(l.PosX(), 12);
    EXPECT_EQ(l.PosY(), -4);
    EXPECT_TRUE(l.Magnify.Enabled);
    EXPECT_EQ(l.Magnify.Source, c.h >= 3 ? vxmCanvas : vxmBackgroundLayer);
    EXPECT_EQ(l.Operation(), vxlMul);
    EXPECT_EQ(l.Width(), 40);
    // The literal is split before the 1 because a hex escape takes in all hex digits that follow,
    // and \xa91 would be read as one character.
    EXPECT_EQ(l.Name(), c.h >= 3 ? "L\xc3\xa9" "1" : "");
    EXPECT_EQ(l.UserDataLen(), c.h >= 3 ? 2 : 0);
    EXPECT_EQ(l.DrawOuter(), c.h >= 6);
    EXPECT_EQ(l.Rotate(), c.h >= 9 ? 45.0 : 0.0);
    EXPECT_EQ(l.GroupIndex(), c.h >= 9 ? 3 : 0);
    EXPECT_FALSE(l.Modified());
  }
}

TEST(LayerLegacyRecord, DamagedRecordsFailCleanly) {
  TVXBitmap image(5, 3, vx24RGB);
  image.Fill(0.0);
  const Bytes full = legacyRecord(9, -1, rawOf(image));
  // The image block is the last thing in the record, so even a cut of a single byte removes
  // compressed data. Fields read before that point must not have reached the layer.
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    TestViewer viewer;
    TestLayer l(&viewer, vxlkImage);
    viewer.layers = {&l};
    const std::string before = snapshot(l);
    TBytesStream s(Bytes(full.begin(), full.begin() + std::ptrdiff_t(length)));
    EXPECT_THROW(l.LoadFromLegacyStream(&s, 9, -1), Exception);
    EXPECT_EQ(snapshot(l), before);
    EXPECT_EQ(s.Position(), 0);
  }
  // The record is whole this time; the load fails only because the layer has no viewer to take the
  // image.
  TestLayer alone(nullptr, vxlkImage);
  TBytesStream s(full);
  EXPECT_TRUE(raises<EVXException>([&] { alone.LoadFromLegacyStream(&s, 9, -1); }, "Owner not assigned"));
}

}  // namespace
}  // namespace varnexa::testing
