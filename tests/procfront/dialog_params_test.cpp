// The previews dialog parameters: access by key, the stream and its older
// layouts, and damaged streams.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "procfront/dialog_params.h"
#include "tests/support/files.h"
#include "tests/support/streams.h"
#include "tests/support/truncation.h"

namespace varnexa {
namespace {

// Exercises the dialog parameters through string keys, through streams and files, and through
// damaged input. Two helpers turn an object into bytes and bytes back into an object, so whole
// objects can be compared by their saved form. Older layouts are built by hand, field by field,
// and loaded into an object with preset values to show what happens to fields a layout lacks. The
// damage tests patch length fields at offsets counted back from the end of the stream, so they
// depend on the order of the last fields.
std::string saved(TIPDialogParams& P) {
  TMemoryStream s;
  P.SaveToStream(&s);
  return testing::textOf(s);
}

void loadBytes(TIPDialogParams& P, const std::string& Bytes) {
  TStringStream s(Bytes);
  // Exceptions from the load pass straight through to the caller, which the damage tests rely on.
  P.LoadFromStream(&s);
}

TEST(DialogParamsKeys, ReadAndWriteByKey) {
  TIPDialogParams p;
  struct Case {
    const char* key;
    const char* value;
    const char* readBack;
  };
  // Unreadable text falls back to a default that differs by key: 50, 0 and 255 here. A decimal
  // comma is accepted but read back as a point, and 300 keeps its low 8 bits, 300 - 256 = 44.
  const Case cases[] = {
      {"HSV_H", "15", "15"},
      {"hsv_s\x01", "-4", "-4"},                // control characters go, case is ignored
      {"RESIZE_WIDTHPERCENT", "abc", "50"},     // unreadable: the key's default
      {"GAMMACORRECTION_VALUE", "x", "0"},
      {"LENS_REF", "2,5", "2.5"},
      {"LEVELS_MIDTONE", "300", "44"},          // low 8 bits
      {"LEVELS_HIGHLIGHT", "?", "255"},
      {"EQUALIZATION_RED", "true", "1"},
      {"BUMPMAP_COL", "1, 2, 3", "1, 2, 3"},
      {"SHADOW_COLOR", "clRed", "clRed"},
      {"IPP_COLORCURVE_POINTS", "0,0;255,255", "0,0;255,255"},
      {"USERFILTER_VALUES12", "-3", "-3"},
      {"USERFILTER_DIVISOR", "9", "9"},
  };
  for (const Case& c : cases) {
    p.SetProperty(c.key, c.value);
    EXPECT_EQ(p.GetProperty(c.key), c.readBack) << c.key;
  }
  // The two digits after VALUES are row and column, so "12" is row 1, column 2.
  EXPECT_EQ(p.USERFILTER_Values.Values[1][2], -3);
  // A leading space is not dropped the way a control character is, so the key is unknown.
  EXPECT_EQ(p.GetProperty(" HSV_H"), "INVALID PROPERTY");
  EXPECT_EQ(p.GetProperty("NOPE"), "INVALID PROPERTY");
  p.SetProperty("USERFILTER_VALUESA", "7");  // no digit: row 0, column 0
  EXPECT_EQ(p.USERFILTER_Values.Values[0][0], 7);
  // Row 3 and column 9 both lie outside the 3 x 3 filter.
  EXPECT_EQ(p.GetProperty("USERFILTER_VALUES39"), "INVALID PROPERTY");
}

TEST(DialogParamsKeys, FFTZoneEmptiesTheSelection) {
  TIPDialogParams p;
  p.FFT_Selection->WriteBuffer("abc", 3);
  // Setting one edge of the zone is enough to discard the three bytes written above.
  p.SetProperty("FFT_LEFT", "4");
  EXPECT_EQ(p.FFT_Left(), 4);
  EXPECT_EQ(p.FFT_Selection->Size(), 0);
}

TEST(DialogParamsStream, RoundTripKeepsEveryField) {
  TIPDialogParams a;
  a.DialogWidth = 640;
  a.Resize_HeightPercent = 33;
  a.Shadow_Color = 0x00FF8040;
  a.USERFILTER_Values.Values[2][0] = -8;
  a.EQUALIZATION_EqUp.r = 7;
  a.LENS_Ref = 3.25;
  a.FLIP_Vert = true;
  // The zone is set before the selection is filled, since a change to the zone can empty the
  // selection.
  a.SetFFT_Bottom(12);
  a.FFT_Selection->WriteBuffer("\x01\x02\x03\x04\x05", 5);
  a.AutoEnhance1_Quality = 9;
  a.Crop_Right = 77;
  a.ColorCurve_CurvePoints = "curve";
  a.Levels_OutShadow = 17;
  const std::string bytes = saved(a);
  // The stream opens with the layout version as a 32-bit integer.
  int32_t version = 0;
  std::memcpy(&version, bytes.data(), 4);
  EXPECT_EQ(version, 10007);

  TIPDialogParams b;
  loadBytes(b, bytes);
  // Saving the loaded copy again compares every written field at once, including those not set
  // above.
  EXPECT_EQ(saved(b), bytes);
  EXPECT_EQ(b.FFT_Selection->Size(), 5);
  EXPECT_EQ(b.LENS_Ref, 3.25);
  EXPECT_EQ(b.ColorCurve_CurvePoints, "curve");
}

// The layout of a given version, written field by field as that version did.
std::string olderStream(int32_t Version) {
  TMemoryStream s;
  auto i32 = [&](int32_t v) { s.WriteValue<int32_t>(v); };
  auto b8 = [&](uint8_t v) { s.WriteValue<uint8_t>(v); };
  auto rgb3 = [&] { b8(1), b8(2), b8(3); };
  auto f64 = [&](double v) { s.WriteValue<double>(v); };
  // 9999 stands for the layout without a version number: its stream begins directly with the
  // contrast, 100.
  if (Version >= 10000) i32(Version);
  // The commas make one statement, so the condition governs the whole chain, written left to
  // right.
  if (Version >= 10001) i32(500), i32(400), i32(70);  // dialog size, width percent
  if (Version >= 10004) i32(71), b8(0);
  if (Version >= 10002) i32(5), i32(6);
  if (Version >= 10004) i32(2), i32(0x112233);
  // Eleven values, 100 to 110; the first and last are checked after loading.
  for (int k = 0; k < 11; ++k) i32(100 + k);  // contrast .. RGB_B
  for (int k = 0; k < 10; ++k) i32(k);        // user filter and divisor
  for (int k = 0; k < 4; ++k) rgb3();
  if (Version >= 10000) b8(1);
  if (Version >= 10004) b8(0), b8(1), b8(1), b8(1);
  i32(1), i32(2), i32(3), i32(4), rgb3(), i32(5), b8(0);  // bump map
  i32(1), i32(2), i32(3), i32(4), f64(2.0), b8(0);        // lens
  i32(11), i32(12), i32(13), b8(1);                       // wave
  i32(2), i32(3), f64(45.0);                              // morph, rotate
  if (Version >= 10003) b8(1), b8(1);
  f64(2.2);
  if (Version >= 10004) b8(0), b8(0), b8(0);
  i32(6), i32(7);                                   // sharpen
  i32(1), i32(2), i32(3), i32(4), b8(0);            // FFT zone
  // A byte count followed by that many bytes.
  i32(2), b8(0xAA), b8(0xBB);                       // FFT selection
  if (Version >= 10004) {
    i32(30), i32(31);
    // This field sits in the middle of the block, so reading it for version 10004 or 10005 would
    // shift everything after it.
    if (Version >= 10006) i32(32);
    f64(1.5), i32(33), i32(1), i32(2), i32(3), i32(4), i32(0x445566);
  }
  // The curve text as length and characters, then the channel.
  if (Version >= 10005) i32(3), b8('a'), b8('b'), b8('c'), i32(2);
  if (Version >= 10007) b8(10), b8(20), b8(30), b8(40), b8(50);
  return testing::textOf(s);
}

// The file forms give the stream's bytes and read them back.
TEST(DialogParamsStream, FilesHoldTheStreamBytes) {
  testing::TempFolder folder("vxdialog");
  TIPDialogParams a;
  a.DialogWidth = 512;
  a.ColorCurve_CurvePoints = "file";
  a.SaveToFile(folder.path("params.bin"));
  // The file holds the stream bytes and nothing more, with no header of its own.
  EXPECT_EQ(testing::readText(folder.path("params.bin")), saved(a));
  TIPDialogParams b;
  b.LoadFromFile(folder.path("params.bin"));
  EXPECT_EQ(saved(b), saved(a));
}

TEST(DialogParamsStream, ReadsEveryOlderLayout) {
  for (int32_t version : {9999, 10000, 10001, 10002, 10003, 10004, 10005, 10006, 10007}) {
    SCOPED_TRACE(version);
    TIPDialogParams p;
    // These presets differ from what the streams hold, so a field missing from a layout shows up
    // as unchanged: the mid tone stays 99 before 10007, the channel 8 before 10005 and the quality
    // 6 before 10006.
    p.Levels_MidTone = 99;
    p.ColorCurve_Channel = 8;
    p.AutoEnhance1_Quality = 6;
    p.FLIP_Horz = false;
    ASSERT_NO_THROW(loadBytes(p, olderStream(version)));
    EXPECT_EQ(p.CONTRAST_Contrast, 100);
    EXPECT_EQ(p.RGB_B, 110);
    EXPECT_EQ(p.WAVE_Phase, 13);
    EXPECT_EQ(p.GAMMACORRECTION_Value, 2.2);
    EXPECT_EQ(p.FFT_Bottom(), 4);
    EXPECT_EQ(p.FFT_Selection->Size(), 2);
    EXPECT_EQ(p.DialogWidth, version >= 10001 ? 500 : -1);
    // Before 10004 only a width percentage was stored, and the height takes the same value: 70 for
    // versions 10001 to 10003.
    EXPECT_EQ(p.Resize_HeightPercent, version >= 10004 ? 71 : p.Resize_WidthPercent);
    EXPECT_EQ(p.FLIP_Horz, version >= 10003);
    EXPECT_EQ(p.EQUALIZATION_EqualizeButton, version >= 10000);
    EXPECT_EQ(p.AutoEnhance1_Quality, version >= 10006 ? 32 : 6);
    EXPECT_EQ(p.Crop_Bottom, version >= 10004 ? 4 : 0);
    EXPECT_EQ(p.ColorCurve_Channel, version >= 10005 ? 2 : 8);
    EXPECT_EQ(p.Levels_MidTone, version >= 10007 ? 20 : 99);
  }
}

TEST(DialogParamsStream, HostileStreamsFailCleanly) {
  TIPDialogParams good;
  // The two characters are the 2 in the offset sums below; another length here would need those
  // sums changed.
  good.ColorCurve_CurvePoints = "xy";
  const std::string bytes = saved(good);
  // Every truncation fails with a stream or format error, never a crash.
  testing::forEachPrefix(bytes, [](const std::string& Prefix) {
    TIPDialogParams p;
    // Swallows Exception and its descendants only; any other type would escape and fail the test.
    try {
      loadBytes(p, Prefix);
    } catch (const Exception&) {
    }
  });
  // Lengths that claim more than is there, or less than nothing.
  const size_t fftCount = bytes.size() - 5 - 4 - 2 - 4 - 5 * 4 - 4 - 8 - 3 * 4 - 4;
  // The offset counts back 63 bytes: 5 level bytes, channel, 2 characters and their length, 5
  // integers, 1 integer, a double, 3 integers and the count itself. It holds because the selection
  // is empty. Only 59 bytes follow the count, so even 1000 claims too much.
  for (int32_t bad : {0x7FFFFFFF, 1000}) {
    std::string b = bytes;
    std::memcpy(b.data() + fftCount, &bad, 4);
    TIPDialogParams p;
    EXPECT_THROW(loadBytes(p, b), EVXException) << bad;
  }
  const size_t curveLength = bytes.size() - 5 - 4 - 2 - 4;
  // The length lies 15 bytes from the end. A negative value must be refused as well as a huge one.
  for (int32_t bad : {0x7FFFFFFF, -7}) {
    std::string b = bytes;
    std::memcpy(b.data() + curveLength, &bad, 4);
    TIPDialogParams p;
    EXPECT_THROW(loadBytes(p, b), EVXException) << bad;
  }
}

}  // namespace
}  // namespace varnexa
