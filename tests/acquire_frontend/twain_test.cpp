/*
 * Runs the TWAIN acquisition engine against SANE's virtual test scanners and checks what arrives.
 * A typical test sets up the devices, describes the scan in a TVXTwainParams and calls the engine,
 * which delivers into a bitmap or a page callback; the pixel tests repeat the scan with scanimage
 * and compare both images as 8-bit samples. Tests that need a failing or observed device replace
 * the manager entry by a function that answers some requests itself and forwards the rest to
 * DSM_Entry. The manager entry, log name and inside-TWAIN flag are shared by the process, so the
 * fixture and guard objects reset them between tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/vxscan.h"
#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "platform/devices/sane_device.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/sane_test_devices.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

using testing::SaneTestDevices;
using Options = std::vector<std::pair<std::string, std::string>>;

// ---- an independent scan: scanimage's PNM of the same virtual device -------------------

struct Pnm {
  // scanimage() sets 1 or 3 channels and 1, 8 or 16 bits a sample; sample() relies on these
  // combinations.
  int width = 0, height = 0, channels = 1, depth = 8;
  // The pixels without the header. Rows follow each other directly, and 1-bit rows are filled up
  // to a whole byte.
  std::vector<uint8_t> data;
  // The sample of channel C at (x, y), scaled to 8 bits; 1-bit images give
  // 0 for black and 255 for white.
  int sample(int x, int y, int c) const
  {
    if (depth == 1) {
      // A row 10 pixels wide takes (10 + 7) / 8 = 2 bytes; pixel 9 is then in byte 1 at bit 7 - 1
      // = 6, because the leftmost pixel is the highest bit.
      const size_t Row = size_t(width + 7) / 8;
      const bool Black = (data[size_t(y) * Row + size_t(x) / 8] >> (7 - x % 8)) & 1;
      return Black ? 0 : 255;
    }
    const size_t Bytes = size_t(depth / 8);
    // At 16 bits, 3 channels and width 4, the green sample of pixel (1, 2) starts at ((2 * 4 + 1)
    // * 3 + 1) * 2 = 56.
    const size_t Index = ((size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)) * Bytes;
    return data[Index];  // the high byte of a big-endian 16-bit sample
  }
};

// Scans the first virtual device into a temporary file and parses that file. The caller's options
// follow the fixed ones. A failed run is reported with the tool's log, but does not by itself stop
// the parsing.
Pnm scanimage(const std::vector<std::string>& Options)
{
  testing::TempFolder Out("vxtwref");
  const std::string File = Out.path("ref.pnm");
  std::vector<std::string> Args{"-d", "test:0", "--format=pnm", "-o", File};
  Args.insert(Args.end(), Options.begin(), Options.end());
  std::string Log;
  EXPECT_TRUE(testing::runScanimage(Args, &Log)) << Log;
  const testing::Bytes B = testing::readFile(File);
  Pnm P;
  std::string Magic;
  size_t Pos = 0;
  // The third field is the largest sample value. A P4 header has none, so the 1 stays and is not
  // used for the depth.
  int Fields[3] = {0, 0, 1};
  // Skips white space and comments, which run from '#' to the end of the line, then collects up to
  // the next white space. Pos is left on that white space, which matters after the last header
  // field: a pixel byte may look like white space too, so only one character may be skipped there.
  auto token = [&]() {
    while (Pos < B.size() && (std::isspace(B[Pos]) || B[Pos] == '#')) {
      if (B[Pos] == '#')
        while (Pos < B.size() && B[Pos] != '\n')
          ++Pos;
      else
        ++Pos;
    }
    std::string T;
    while (Pos < B.size() && !std::isspace(B[Pos]))
      T += char(B[Pos++]);
    return T;
  };
  Magic = token();
  const int Count = Magic == "P4" ? 2 : 3;
  for (int i = 0; i < Count; ++i)
    Fields[i] = std::stoi(token());
  ++Pos;  // the single white space before the pixels
  P.width = Fields[0];
  P.height = Fields[1];
  P.channels = Magic == "P6" ? 3 : 1;
  // A largest value of 255 gives 8 bits, 65535 gives 16; above 255 PNM stores two bytes a sample.
  P.depth = Magic == "P4" ? 1 : Fields[2] > 255 ? 16 : 8;
  P.data.assign(B.begin() + ptrdiff_t(Pos), B.end());
  return P;
}

// The sample of channel C (0 red, 1 green, 2 blue) of a bitmap pixel, 8 bits.
int bitmapSample(TVXBitmap& B, int x, int y, int c)
{
  // Each format is read by its own memory layout, and 16-bit samples are reduced to their high
  // byte, so that the result compares directly with Pnm::sample().
  const auto* Row = static_cast<const uint8_t*>(B.ScanLine(y));
  switch (B.PixelFormat()) {
    // Here a set bit is white, the opposite of PNM's 1-bit format; both readers return 0 for black
    // and 255 for white.
    case vx1g: return ((Row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
    case vx8g: return Row[x];
    // The high byte is the second one of the pair, while the PNM file has it first.
    case vx16g: return Row[2 * x + 1];
    // The bytes lie in the order blue, green, red: red (c = 0) is at offset 2 and blue (c = 2) at
    // offset 0.
    case vx24RGB: return Row[3 * x + (2 - c)];
    // Unlike the 24-bit format this one starts with red: the high byte of blue (c = 2) is at
    // offset 2 * 2 + 1 = 5 of the six.
    case vx48RGB: return Row[6 * x + 2 * c + 1];
    // No sample has the value -1, so a bitmap in another format shows up as wrong pixels instead
    // of passing.
    default: return -1;
  }
}

// Compares sizes first, since the loops index both images by the reference's size. The size
// assertions leave only this function; the calling test goes on.
void expectSamePixels(TVXBitmap& B, const Pnm& Ref)
{
  ASSERT_EQ(B.Width(), Ref.width);
  ASSERT_EQ(B.Height(), Ref.height);
  int Wrong = 0;
  // The limit keeps a completely different image from flooding the output. It is tested before
  // each pixel and not each channel, so a pixel begun with four failures can bring the total to
  // seven.
  for (int y = 0; y < Ref.height && Wrong < 5; ++y)
    for (int x = 0; x < Ref.width && Wrong < 5; ++x)
      for (int c = 0; c < 3; ++c) {
        // A grey reference is compared with all three channels, so a grey scan delivered as 24-bit
        // colour must have equal red, green and blue.
        const int Want = Ref.sample(x, y, Ref.channels == 3 ? c : 0);
        const int Got = bitmapSample(B, x, y, c);
        if (Got != Want) {
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << Got << " != " << Want;
          ++Wrong;
        }
      }
}

// Each test starts with the default settings and none of the engine's
// state of an earlier one.
class Twain : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The flag is global, and an acquisition is refused while it is set; a value left over from an
    // earlier test would make the calls here fail.
    VXGetGlobalSettings()->IsInsideTwain = false;
    // The file transfer loads through the front end's formats.
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
  }
  void TearDown() override
  {
    // The log name is static, so without this the next test would go on writing to this test's
    // file. An empty name turns the log off.
    TVXTwainParams::SetLogFile("");
    unregisterBuiltinFormats();
  }
};

// A manager that answers as one with no source, and one whose sources
// cannot be opened; the rest goes to ours.
TW_UINT16 managerWithoutSources(TW_IDENTITY* Origin, TW_IDENTITY* Dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                TW_MEMREF Data)
{
  // A null Dest marks a request to the manager itself and not to a source. Ending the list at the
  // first request gives a list of no sources.
  if (!Dest && DAT == DAT_IDENTITY && (MSG == MSG_GETFIRST || MSG == MSG_GETNEXT))
    return TWRC_ENDOFLIST;
  // The default source and the opening must fail as well, or the engine could still reach a
  // scanner without going through the list.
  if (!Dest && DAT == DAT_IDENTITY && (MSG == MSG_GETDEFAULT || MSG == MSG_OPENDS))
    return TWRC_FAILURE;
  return DSM_Entry(Origin, Dest, DG, DAT, MSG, Data);
}

// Listing the sources and asking for the default still work, so the engine gets as far as opening
// one and fails exactly there.
TW_UINT16 managerThatCannotOpen(TW_IDENTITY* Origin, TW_IDENTITY* Dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                TW_MEMREF Data)
{
  if (!Dest && DAT == DAT_IDENTITY && MSG == MSG_OPENDS)
    return TWRC_FAILURE;
  return DSM_Entry(Origin, Dest, DG, DAT, MSG, Data);
}

// Installs another manager entry for the lifetime of the object, so it is taken out again even
// when an ASSERT leaves the test early. The destructor sets nullptr and not the entry found
// before, so two of these must not be nested.
struct ManagerReplaced {
  explicit ManagerReplaced(DSMENTRYPROC Entry) { setTwainManagerEntry(Entry); }
  ~ManagerReplaced() { setTwainManagerEntry(nullptr); }
};

// ---- texts and numbers ----------------------------------------------------------------------

TEST(TwainTexts, ConditionTexts)
{
  EXPECT_EQ(ConditionText(0), "Operation worked.");
  EXPECT_EQ(ConditionText(10), "Data parameter out of supported range.");
  EXPECT_EQ(ConditionText(13), "Capability not supported by Source.");
  // Codes 8 and 29 have no text of their own; the fallback names the number so that a log still
  // identifies the condition.
  EXPECT_EQ(ConditionText(8), "Unknown Condition 8");
  EXPECT_EQ(ConditionText(29), "Unknown Condition 29");
  EXPECT_EQ(ConditionText(20), ConditionText(21));
  EXPECT_EQ(ConditionText(6).back(), 'e');  // no final full stop
}

TEST(TwainTexts, DoubleToFix32)
{
  // The value is whole + frac / 65536 with frac never negative, so negative numbers round the
  // whole part down: -0.25 is -1 + 49152 / 65536, and -1.5 is -2 + 32768 / 65536. For 0.1 the
  // fraction is 6553.6, rounded to 6554. 1e9 does not fit the 16-bit whole part and is expected as
  // 0.
  const struct {
    double value;
    int16_t whole;
    uint16_t frac;
  } Cases[] = {{300.0, 300, 0}, {0.1, 0, 6554}, {-1.5, -2, 32768}, {1e9, 0, 0}, {-0.25, -1, 49152}};
  for (const auto& C : Cases) {
    TW_FIX32 F{};
    DoubleToFIX32(F, C.value);
    EXPECT_EQ(F.Whole, C.whole) << C.value;
    EXPECT_EQ(F.Frac, C.frac) << C.value;
  }
}

TEST_F(Twain, LogFileGetsItsHeaderAndTheEngineLines)
{
  testing::TempFolder Folder("vxtwlog");
  const std::string Log = Folder.path("twain.log");
  SaneTestDevices Devices;
  TVXTwainParams::SetLogFile(Log);
  // rfind with position 0 matches only at the very start, so this asks for the header as the first
  // text, before the engine has logged anything.
  EXPECT_EQ(testing::readText(Log).rfind("Twain log. Core version ", 0), 0u);
  TVXTwainParams P(nullptr);
  // Counting the sources makes the engine open and close the manager, which produces the two lines
  // looked for below.
  EXPECT_EQ(P.SourceCount(), 2);
  TVXTwainParams::SetLogFile("");
  const std::string Text = testing::readText(Log);
  EXPECT_NE(Text.find(" : VXTW_OpenSourceManager : Ok\n"), std::string::npos);
  EXPECT_NE(Text.find(" : VXTW_CloseSourceManager : Ok\n"), std::string::npos);
  // Nothing more after the name is cleared.
  EXPECT_EQ(P.GetSourceName(0), "test:0");
  EXPECT_EQ(testing::readText(Log), Text);
}

// ---- sources -----------------------------------------------------------------------------

TEST_F(Twain, SourceListDefaultAndSelection)
{
  SaneTestDevices Devices;
  {
    TVXTwainParams P(nullptr);
    EXPECT_EQ(P.SourceCount(), 2);
    EXPECT_TRUE(P.SourceListValid());
    EXPECT_EQ(P.GetSourceName(0), "test:0");
    EXPECT_EQ(P.GetSourceName(1), "test:1");
    // An index past the end gives an empty name and no exception.
    EXPECT_EQ(P.GetSourceName(2), "");
    // Names are matched without regard to case, and an unknown one gives -1.
    EXPECT_EQ(P.SourceNameToIndex("TEST:1"), 1);
    EXPECT_EQ(P.SourceNameToIndex("nothing"), -1);
    EXPECT_EQ(P.GetDefaultSource(), 0);
    EXPECT_TRUE(P.SelectSourceByName("test:1"));
    EXPECT_EQ(P.SelectedSource(), 1);
    // A name that is not found leaves the earlier selection, index 1, in place.
    EXPECT_FALSE(P.SelectSourceByName("scanner"));
    EXPECT_EQ(P.SelectedSource(), 1);
    // The manager has no selection dialog: nothing is confirmed, and the
    // name is the default source the dialog would have started from.
    std::string Name;
    EXPECT_FALSE(VXTW_SelectImageSource(Name, &P.TwainShared, nullptr));
    EXPECT_EQ(Name, "test:0");
  }
  {
    // Declared before the parameters, so it is destroyed after them: whatever P asks of the
    // manager until its end goes to the replacement.
    ManagerReplaced NoSources(&managerWithoutSources);
    TVXTwainParams P(nullptr);
    EXPECT_EQ(P.SourceCount(), 0);
    EXPECT_EQ(P.GetDefaultSource(), -1);
    TVXBitmap B;
    TIOParams IO(nullptr);
    // Without a source the acquisition has nothing to open and reports false.
    EXPECT_FALSE(VXTW_Acquire(&B, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, false));
  }
}

// ---- capabilities ------------------------------------------------------------------------

TEST_F(Twain, CapabilitiesReadFromTheVirtualScanner)
{
  SaneTestDevices Devices({{"br-x", "40"}, {"br-y", "30"}});
  TVXTwainParams P(nullptr);
  TVXDoubleList* X = P.XResolution();
  EXPECT_TRUE(P.CapabilitiesValid());
  EXPECT_DOUBLE_EQ(X->RangeMin(), 1);
  EXPECT_DOUBLE_EQ(X->RangeMax(), 1200);
  EXPECT_DOUBLE_EQ(X->CurrentValue(), 50);
  // Reading from the device must not mark the list as changed; that mark is for values set by the
  // application.
  EXPECT_TRUE(X->Changed().Empty());
  ASSERT_EQ(P.PixelType()->Count(), 3);
  EXPECT_EQ(P.PixelType()->GetItem(0), TWPT_BW);
  EXPECT_EQ(P.PixelType()->GetItem(2), TWPT_RGB);
  // The current value is the pixel type itself and not its index in the list.
  EXPECT_EQ(P.PixelType()->CurrentValue(), TWPT_GRAY);
  ASSERT_EQ(P.BitDepth()->Count(), 2);
  EXPECT_EQ(P.BitDepth()->GetItem(0), 8);
  EXPECT_EQ(P.BitDepth()->GetItem(1), 16);
  // The device area is 200 mm a side, and the engine reports inches: 200 / 25.4 is about 7.874.
  EXPECT_NEAR(P.PhysicalWidth(), 200 / 25.4, 1e-4);
  EXPECT_NEAR(P.PhysicalHeight(), 200 / 25.4, 1e-4);
  EXPECT_FALSE(P.FeederEnabled());
  EXPECT_TRUE(P.DeviceOnline());
  EXPECT_FALSE(P.DuplexSupported());
  // -1 stands for no limit: with this value the feeder test below receives all the sheets.
  EXPECT_EQ(P.AcceptedImages(), -1);
  // Capabilities without a SANE counterpart: the fallbacks of a source that
  // does not support them.
  ASSERT_EQ(P.XScaling()->Count(), 1);
  EXPECT_DOUBLE_EQ(P.XScaling()->GetItem(0), 1.0);
  EXPECT_EQ(P.Contrast()->Count(), 0);
  EXPECT_DOUBLE_EQ(P.Gamma(), 2.2);
  EXPECT_EQ(P.Filter(), vxtwUndefined);
  EXPECT_DOUBLE_EQ(P.Highlight(), -1.0);
  ASSERT_EQ(P.Orientation()->Count(), 1);
  EXPECT_EQ(P.Orientation()->GetItem(0), 0);

  EXPECT_TRUE(P.IsCapabilitySupported(ICAP_PIXELTYPE));
  EXPECT_TRUE(P.IsCapabilitySupported(CAP_FEEDERENABLED));
  EXPECT_FALSE(P.IsCapabilitySupported(ICAP_GAMMA));
  EXPECT_FALSE(P.IsCapabilitySupported(ICAP_BRIGHTNESS));
  // The text and the code belong to the latest refused request, here the one for the brightness.
  EXPECT_EQ(P.LastErrorStr, "Capability not supported by Source.");
  EXPECT_EQ(P.LastError, TWRC_FAILURE);
}

// An open connection on the first virtual scanner, for the writers.
struct Connection {
  // The record keeps pointers to params and to the shared state inside it, so a Connection must
  // stay where it was built and not be copied.
  tgrec g;
  TVXTwainParams params{nullptr};
  Connection()
  {
    InitConnectionRecord(g);
    g.TWParams = &params;
    g.PTwainShared = &params.TwainShared;
    // The window comes first because opening the manager needs it as parent. Then the order is
    // fixed: load the manager, open it, open the source.
    g.proxywnd = CreateProxyWindow(g);
    EXPECT_TRUE(VXTW_LoadSourceManager(g));
    EXPECT_TRUE(VXTW_OpenSourceManager(g, g.proxywnd));
    EXPECT_TRUE(VXTW_OpenSource(g)) << params.LastErrorStr;
  }
  ~Connection()
  {
    // Undoes the constructor's steps in reverse. The members are still alive in the destructor's
    // body, so the pointers in the record stay valid throughout.
    EXPECT_TRUE(VXTW_CloseSource(g));
    EXPECT_TRUE(VXTW_CloseSourceManager(g, g.proxywnd));
    VXTW_UnloadSourceManager(g, true);
    DestroyProxyWindow(g, true);
  }
};

TEST_F(Twain, CapabilitiesWrittenAndReadBack)
{
  SaneTestDevices Devices;
  Connection C;
  tgrec& g = C.g;
  // State 4 is TWAIN's "source open", the state in which capabilities are negotiated; in another
  // state the writes below would say nothing about the capability code.
  ASSERT_EQ(g.nState, 4);

  // The cases run in order on one open source, and each builds on the one before: 16 bits is set
  // while RGB is current, and the last pixel type leaves the source in grey. Moving a line changes
  // what the later ones are tested against.
  const struct {
    uint16_t cap;
    uint16_t value;
  } Uint16Caps[] = {{ICAP_PIXELTYPE, TWPT_RGB}, {ICAP_BITDEPTH, 16}, {ICAP_PIXELTYPE, TWPT_BW},
                    {ICAP_PIXELTYPE, TWPT_GRAY}, {ICAP_XFERMECH, TWSX_MEMORY}, {ICAP_XFERMECH, TWSX_FILE},
                    {ICAP_UNITS, TWUN_INCHES}, {ICAP_PIXELFLAVOR, TWPF_CHOCOLATE}, {ICAP_COMPRESSION, TWCP_NONE},
                    {ICAP_PLANARCHUNKY, TWPC_CHUNKY}};
  for (const auto& Case : Uint16Caps) {
    EXPECT_TRUE(SetOneUINT16Capability(g, Case.value, Case.cap)) << std::hex << Case.cap;
    // No case has the value -1, so a reader that answers true without storing anything fails the
    // comparison.
    int32_t Now = -1;
    // A source may answer with a single value or with a list. If the single-value reader declines,
    // the lambda reads the same capability as a list and takes its current value.
    EXPECT_TRUE(GetOneUINT16(g, Now, Case.cap) || [&] {
      TVXIntegerList L;
      const bool Ok = GetUINT16asInteger(g, L, Case.cap);
      Now = L.CurrentValue();
      return Ok;
    }());
    EXPECT_EQ(Now, Case.value) << std::hex << Case.cap;
  }

  // The horizontal resolution is written twice with different values, so the second reading cannot
  // pass on the first one's 150.
  const struct {
    uint16_t cap;
    double value;
  } FixCaps[] = {{ICAP_XRESOLUTION, 150}, {ICAP_YRESOLUTION, 300}, {ICAP_XRESOLUTION, 72}};
  for (const auto& Case : FixCaps) {
    EXPECT_TRUE(SetOneDoubleAsFIX32Capability(g, Case.cap, Case.value));
    TVXDoubleList L;
    ASSERT_TRUE(GetFix32asDouble(g, L, Case.cap));
    EXPECT_DOUBLE_EQ(L.CurrentValue(), Case.value);
  }

  for (bool On : {true, false}) {
    EXPECT_TRUE(SetOnBoolCapability(g, On, CAP_FEEDERENABLED));
    // Starts as the opposite of the expected value, so a reader that leaves it untouched is
    // noticed.
    bool Now = !On;
    EXPECT_TRUE(GetOneBool(g, Now, CAP_FEEDERENABLED));
    EXPECT_EQ(Now, On);
  }
  // The transfer count is a signed number in TWAIN, where -1 asks for all images, hence the INT16
  // pair of functions.
  EXPECT_TRUE(SetOneINT16Capability(g, 3, CAP_XFERCOUNT));
  int32_t Count = 0;
  EXPECT_TRUE(GetOneINT16(g, Count, CAP_XFERCOUNT));
  EXPECT_EQ(Count, 3);

  // Values a source refuses, and capabilities it does not have: false, and
  // the reason in the parameters.
  EXPECT_FALSE(SetOneUINT16Capability(g, 1, ICAP_UNITS));
  EXPECT_EQ(C.params.LastErrorStr, "Data parameter out of supported range.");
  EXPECT_FALSE(SetOneUINT16Capability(g, TWPF_VANILLA, ICAP_PIXELFLAVOR));
  EXPECT_FALSE(SetOneUINT16Capability(g, 4, ICAP_BITDEPTH));
  // 5000 dpi lies above the 1200 that the device gives as its maximum.
  EXPECT_FALSE(SetOneDoubleAsFIX32Capability(g, ICAP_XRESOLUTION, 5000));
  for (uint16_t Unsupported : {ICAP_GAMMA, ICAP_ROTATION, ICAP_XSCALING, ICAP_FILTER, CAP_AUTOSCAN, CAP_DUPLEXENABLED}) {
    EXPECT_FALSE(SetOneUINT16Capability(g, 1, Unsupported)) << std::hex << Unsupported;
    EXPECT_EQ(C.params.LastErrorStr, "Capability not supported by Source.") << std::hex << Unsupported;
  }

  // An enumeration with a current value that is not among its items.
  TVXIntegerList Types;
  ASSERT_TRUE(GetUINT16asInteger(g, Types, ICAP_PIXELTYPE));
  // The device listed black and white, grey and RGB. The list handed to the writer now holds a
  // type it does not offer; the write must still succeed and leave RGB current.
  Types.Add(TWPT_PALETTE);
  Types.SetChanged(TVXListChanges{vxlItems});
  Types.SetCurrentValue(TWPT_RGB);
  EXPECT_TRUE(SetIntegerAsUINT16Capability(g, Types, ICAP_PIXELTYPE));
  EXPECT_TRUE(GetUINT16asInteger(g, Types, ICAP_PIXELTYPE));
  EXPECT_EQ(Types.CurrentValue(), TWPT_RGB);

  // The frame, in inches; the device moves in whole millimetres.
  SetAcquireFrame(g, 0.5, 0.25, 2.0, 3.0);
  TVXDRect F;
  ASSERT_TRUE(GetAcquireFrame(g, F));
  // Rounding to whole millimetres is off by half a millimetre at most, 0.5 / 25.4 = 0.0197 inch.
  // The left edge, 0.5 inch or 12.7 mm, may come back as 13 mm or 0.5118 inch.
  EXPECT_NEAR(F.Left, 0.5, 0.5 / 25.4);
  EXPECT_NEAR(F.Top, 0.25, 0.5 / 25.4);
  EXPECT_NEAR(F.Right, 2.0, 0.5 / 25.4);
  EXPECT_NEAR(F.Bottom, 3.0, 0.5 / 25.4);
}

// ---- acquisitions ------------------------------------------------------------------------

struct AcquireCase {
  const char* name;
  TVXTransferMode mode;
  uint16_t pixelType;
  int bitDepth;  // 0: leave
  int dpi;
  const char* picture;
  // Handed to VXTW_Acquire as its last argument. In the memory transfers below, false turns 8-bit
  // grey into vx24RGB and true keeps it as vx8g.
  bool nativePixelFormat;
  TVXPixelFormat expected;
  // Must describe the same mode, depth and resolution as the fields above, or the two scans differ
  // for reasons that have nothing to do with the engine.
  std::vector<std::string> scanimageOptions;
};

class TwainAcquire : public Twain, public ::testing::WithParamInterface<AcquireCase> {};

// Native transfer has no flag of its own: it is what remains with both others off. Setting both
// each time also lets a used parameter object change its mode.
void setTransferMode(TVXTwainParams& P, TVXTransferMode Mode)
{
  P.SetFileTransfer(Mode == tmFile);
  P.SetBufferedTransfer(Mode == tmBuffered);
}

TEST_P(TwainAcquire, OneImageMatchesScanimage)
{
  const AcquireCase& C = GetParam();
  // The lower right corner is in millimetres and keeps the scans small; the reference below asks
  // for the same 30 x 20 mm.
  SaneTestDevices Devices({{"test-picture", C.picture}, {"br-x", "30"}, {"br-y", "20"}});
  TVXTwainParams P(nullptr);
  setTransferMode(P, C.mode);
  P.PixelType()->SetCurrentValue(C.pixelType);
  // Left alone for line art, whose one bit follows from the pixel type.
  if (C.bitDepth)
    P.BitDepth()->SetCurrentValue(C.bitDepth);
  P.XResolution()->SetCurrentValue(C.dpi);
  P.YResolution()->SetCurrentValue(C.dpi);
  TVXBitmap B;
  TIOParams IO(nullptr);
  ASSERT_TRUE(VXTW_Acquire(&B, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, C.nativePixelFormat))
      << P.LastErrorStr;
  EXPECT_EQ(int(B.PixelFormat()), int(C.expected));
  EXPECT_EQ(IO.DpiX(), C.dpi);
  EXPECT_EQ(IO.DpiY(), C.dpi);
  std::vector<std::string> Reference = C.scanimageOptions;
  // The picture and size are given again because scanimage opens the device by itself and does not
  // see what the engine has set.
  Reference.insert(Reference.end(), {"-x", "30", "-y", "20", "--test-picture", C.picture});
  const Pnm Ref = scanimage(Reference);
  EXPECT_EQ(IO.Width, Ref.width);
  EXPECT_EQ(IO.Height, Ref.height);
  expectSamePixels(B, Ref);
  // The engine must clear its flag on the way out, or the next acquisition would be refused.
  EXPECT_FALSE(VXGetGlobalSettings()->IsInsideTwain);
}

const std::vector<std::string> Gray75{"--mode", "Gray", "--depth", "8", "--resolution", "75"};
const std::vector<std::string> Color60{"--mode", "Color", "--depth", "8", "--resolution", "60"};
const std::vector<std::string> LineArt100{"--mode", "Gray", "--depth", "1", "--resolution", "100"};
// The comparison uses the high byte of each sample, so one 16-bit reference serves both the
// bitmaps that keep 16 bits and those reduced to 24-bit colour.
const std::vector<std::string> Gray16At50{"--mode", "Gray", "--depth", "16", "--resolution", "50"};
const std::vector<std::string> Color16At40{"--mode", "Color", "--depth", "16", "--resolution", "40"};

// Native grey arrives as vx8g even without the native pixel format, while the memory and file
// transfers widen it to vx24RGB; line art is vx1g in all three. The lambda names the cases, and
// GoogleTest needs those names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Transfers, TwainAcquire,
    ::testing::Values(
        AcquireCase{"NativeGray", tmNative, TWPT_GRAY, 8, 75, "Grid", false, vx8g, Gray75},
        AcquireCase{"MemoryGray", tmBuffered, TWPT_GRAY, 8, 75, "Grid", false, vx24RGB, Gray75},
        AcquireCase{"MemoryGrayNative", tmBuffered, TWPT_GRAY, 8, 75, "Grid", true, vx8g, Gray75},
        AcquireCase{"FileGray", tmFile, TWPT_GRAY, 8, 75, "Grid", false, vx24RGB, Gray75},
        AcquireCase{"NativeColor", tmNative, TWPT_RGB, 8, 60, "Color pattern", false, vx24RGB, Color60},
        AcquireCase{"MemoryColor", tmBuffered, TWPT_RGB, 8, 60, "Color pattern", false, vx24RGB, Color60},
        AcquireCase{"FileColor", tmFile, TWPT_RGB, 8, 60, "Color pattern", false, vx24RGB, Color60},
        AcquireCase{"NativeLineArt", tmNative, TWPT_BW, 0, 100, "Grid", false, vx1g, LineArt100},
        AcquireCase{"MemoryLineArt", tmBuffered, TWPT_BW, 0, 100, "Grid", false, vx1g, LineArt100},
        AcquireCase{"FileLineArt", tmFile, TWPT_BW, 0, 100, "Grid", false, vx1g, LineArt100},
        AcquireCase{"MemoryGray16", tmBuffered, TWPT_GRAY, 16, 50, "Color pattern", false, vx24RGB, Gray16At50},
        AcquireCase{"MemoryGray16Native", tmBuffered, TWPT_GRAY, 16, 50, "Color pattern", true, vx16g, Gray16At50},
        AcquireCase{"MemoryColor48Native", tmBuffered, TWPT_RGB, 16, 40, "Color pattern", true, vx48RGB,
                    Color16At40},
        AcquireCase{"MemoryColor48", tmBuffered, TWPT_RGB, 16, 40, "Color pattern", false, vx24RGB, Color16At40}),
    [](const ::testing::TestParamInfo<AcquireCase>& I) { return std::string(I.param.name); });

struct PageLog {
  std::vector<std::pair<int, int>> sizes;
  std::vector<int> dpi;
  TVXMultiCallBack callback()
  {
    // The callback captures the log's address, so the PageLog must outlive the acquisition. Only
    // the size and resolution are noted, and the bitmap itself is not kept. Assigning a fresh
    // PageLog{} between runs keeps the address and empties the lists.
    return [this](TVXBitmap* Bitmap, TObject*& IO, int32_t DpiX, int32_t DpiY) {
      (void)IO;
      sizes.emplace_back(Bitmap->Width(), Bitmap->Height());
      dpi.push_back(DpiX);
      EXPECT_EQ(DpiX, DpiY);
    };
  }
};

TEST_F(Twain, FeederPagesByEveryTransfer)
{
  for (TVXTransferMode Mode : {tmNative, tmBuffered, tmFile}) {
    SaneTestDevices Devices({{"br-x", "20"}, {"br-y", "10"}});
    TVXTwainParams P(nullptr);
    setTransferMode(P, Mode);
    P.XResolution()->SetCurrentValue(30);
    P.YResolution()->SetCurrentValue(30);
    // After the first reading of the capabilities, which would overwrite it.
    P.SetFeederEnabled(true);
    PageLog Pages;
    TIOParams IO(nullptr);
    EXPECT_TRUE(VXTW_Acquire(nullptr, true, &P, Pages.callback(), &IO, nullptr, &P.TwainShared, nullptr, false))
        << int(Mode);
    // The test backend's feeder holds ten sheets.
    ASSERT_EQ(Pages.sizes.size(), 10u) << int(Mode);
    // 20 x 10 mm at 30 dpi.
    for (auto [W, H] : Pages.sizes) {
      // 20 / 25.4 * 30 is 23.6 and 10 / 25.4 * 30 is 11.8; one pixel of tolerance covers the
      // rounding to whole lines and columns.
      EXPECT_NEAR(W, 23.6, 1);
      EXPECT_NEAR(H, 11.8, 1);
    }
    EXPECT_EQ(Pages.dpi.front(), 30);

    // A limited batch, and a flatbed's single page.
    P.SetAcceptedImages(3);
    Pages = PageLog{};
    EXPECT_TRUE(VXTW_Acquire(nullptr, true, &P, Pages.callback(), &IO, nullptr, &P.TwainShared, nullptr, false));
    EXPECT_EQ(Pages.sizes.size(), 3u) << int(Mode);
    P.SetFeederEnabled(false);
    // The limit of three is lifted as well, so the single page below is due to the flatbed and not
    // to a limit.
    P.SetAcceptedImages(-1);
    Pages = PageLog{};
    EXPECT_TRUE(VXTW_Acquire(nullptr, true, &P, Pages.callback(), &IO, nullptr, &P.TwainShared, nullptr, false));
    EXPECT_EQ(Pages.sizes.size(), 1u) << int(Mode);
  }
}

TEST_F(Twain, OneImageFromAFeederTakesTheFirstSheetOnly)
{
  SaneTestDevices Devices({{"br-x", "20"}, {"br-y", "10"}, {"resolution", "30"}});
  TVXTwainParams P(nullptr);
  // Reads the capabilities now, since the first reading would otherwise overwrite the feeder
  // setting made next.
  ASSERT_TRUE(P.GetFromScanner());
  P.SetFeederEnabled(true);
  TVXBitmap B;
  TIOParams IO(nullptr);
  ASSERT_TRUE(VXTW_Acquire(&B, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, false));
  EXPECT_NEAR(B.Width(), 23.6, 1);
  // The rest was discarded and the device closed: the next acquisition
  // starts again with a full feeder.
  PageLog Pages;
  EXPECT_TRUE(VXTW_Acquire(nullptr, true, &P, Pages.callback(), &IO, nullptr, &P.TwainShared, nullptr, false));
  EXPECT_EQ(Pages.sizes.size(), 10u);
}

// A device that stops answering after a number of images: the image
// information of the next one fails as our source's does when SANE reports an
// I/O error. (The test backend's own failing reads are not used here: it
// cancels its reader thread asynchronously, which can leave the allocator
// locked when the cancel comes right after the start.)
int gImagesBeforeFailure = 0;
TW_UINT16 managerWithFailingDevice(TW_IDENTITY* Origin, TW_IDENTITY* Dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                   TW_MEMREF Data)
{
  // The counter is compared before it is decreased: with 2, the first two image informations pass
  // and the third finds 0 and fails. Thanks to the order of the conditions other requests do not
  // count. Below zero the counter keeps failing, so a retry does not succeed by chance.
  if (Dest && DG == DG_IMAGE && DAT == DAT_IMAGEINFO && gImagesBeforeFailure-- <= 0)
    return TWRC_FAILURE;
  return DSM_Entry(Origin, Dest, DG, DAT, MSG, Data);
}

TEST_F(Twain, DeviceFailureEndsTheTransferAndKeepsThePagesReceived)
{
  SaneTestDevices Devices({{"br-x", "20"}, {"br-y", "10"}, {"resolution", "30"}});
  ManagerReplaced Failing(&managerWithFailingDevice);
  for (TVXTransferMode Mode : {tmNative, tmBuffered, tmFile}) {
    TVXTwainParams P(nullptr);
    setTransferMode(P, Mode);
    ASSERT_TRUE(P.GetFromScanner());
    P.SetFeederEnabled(true);
    // Two sheets arrive, then the device is gone: the batch ends in failure
    // and the two pages stay with the application.
    gImagesBeforeFailure = 2;
    PageLog Pages;
    TIOParams IO(nullptr);
    // The result is true although the device failed: in a batch the pages already delivered count,
    // and the caller learns of the early end from their number.
    EXPECT_TRUE(VXTW_Acquire(nullptr, true, &P, Pages.callback(), &IO, nullptr, &P.TwainShared, nullptr, false));
    EXPECT_EQ(Pages.sizes.size(), 2u) << int(Mode);
    // One image: nothing arrives, the result says so.
    gImagesBeforeFailure = 0;
    TVXBitmap B;
    EXPECT_FALSE(VXTW_Acquire(&B, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, false)) << int(Mode);
    // A failed acquisition leaves the bitmap empty and not half filled.
    EXPECT_EQ(B.Width(), 0);
    EXPECT_FALSE(VXGetGlobalSettings()->IsInsideTwain);
    // The device was closed behind the failures: it scans again.
    gImagesBeforeFailure = 1000;
    P.SetFeederEnabled(false);
    EXPECT_TRUE(VXTW_Acquire(&B, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, false)) << int(Mode);
    EXPECT_GT(B.Width(), 0);
  }
}

TEST_F(Twain, GuardsAndSettingsOnlyAnswerFalseWithoutAnImage)
{
  SaneTestDevices Devices(Options{{"resolution", "20"}});
  TVXTwainParams P(nullptr);
  TVXBitmap B;
  TIOParams IO(nullptr);
  VXGetGlobalSettings()->IsInsideTwain = true;
  EXPECT_FALSE(VXTW_Acquire(&B, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, false));
  // The refusal comes so early that not even the list of sources has been read.
  EXPECT_FALSE(P.SourceListValid());
  VXGetGlobalSettings()->IsInsideTwain = false;
  // The sources have no settings dialog: nothing is reported as confirmed.
  P.SetShowSettingsOnly(true);
  EXPECT_FALSE(VXTW_Acquire(&B, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, false));
  EXPECT_EQ(B.Width(), 0);
  P.SetShowSettingsOnly(false);
  EXPECT_TRUE(VXTW_Acquire(&B, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, false));
  EXPECT_GT(B.Width(), 0);
}

TEST_F(Twain, SourceSettingsComeBackOnTheNextOpen)
{
  SaneTestDevices Devices;
  TVXTwainParams P(nullptr);
  {
    // This connection has its own parameters, separate from P. It is closed at the end of the
    // block, so the 123 read at the end can reach P only by way of the stored settings.
    Connection C;
    ASSERT_TRUE(SetOneDoubleAsFIX32Capability(C.g, ICAP_XRESOLUTION, 123));
    GetSourceSettings(C.g);
    // The stream's memory is not taken as a terminated string; its size gives the length.
    const std::string Stored(static_cast<const char*>(C.params.SourceSettings()->Memory()),
                             size_t(C.params.SourceSettings()->Size()));
    EXPECT_NE(Stored.find("resolution=123\n"), std::string::npos);
    P.SourceSettings()->Write(Stored.data(), int64_t(Stored.size()));
  }
  // The stored settings are sent when the source opens.
  P.SetCompatibilityMode(true);
  EXPECT_TRUE(P.GetFromScanner());
  EXPECT_DOUBLE_EQ(P.XResolution()->CurrentValue(), 123);
}

TEST_F(Twain, ModelessAcquisitionDeliversPagesAndClosesItself)
{
  SaneTestDevices Devices({{"br-x", "20"}, {"br-y", "10"}, {"resolution", "30"}});
  TVXTwainParams P(nullptr);
  ASSERT_TRUE(P.GetFromScanner());
  P.SetFeederEnabled(true);
  P.SetAcceptedImages(2);
  PageLog Pages;
  int Closed = 0;
  TIOParams IO(nullptr);
  // Opening returns before any page has come. The pages arrive while messages are dispatched, so
  // the application has to keep its message loop running.
  pgrec Handle = VXTWAINAcquireOpen(&P, &P.TwainShared, &IO, [&] { ++Closed; }, Pages.callback(), false);
  ASSERT_NE(Handle, nullptr);
  EXPECT_TRUE(Pages.sizes.empty());
  twainDispatchWaitingMessages();
  EXPECT_EQ(Pages.sizes.size(), 2u);
  // The engine closes by itself once the accepted number of pages is reached, and calls the close
  // callback exactly once.
  EXPECT_EQ(Closed, 1);
  // Closing the shared manager: the next use loads it again.
  EXPECT_EQ(P.TwainShared.hDSMLib, nullptr);
  EXPECT_EQ(P.SourceCount(), 2);

  // Closed by the application before anything was delivered.
  Handle = VXTWAINAcquireOpen(&P, &P.TwainShared, &IO, [&] { ++Closed; }, Pages.callback(), false);
  ASSERT_NE(Handle, nullptr);
  // Closing resets the caller's handle to null and runs the close callback, just as when the
  // engine closes by itself.
  VXTWAINAcquireClose(Handle);
  EXPECT_EQ(Handle, nullptr);
  EXPECT_EQ(Closed, 2);
  // Messages still waiting from the closed acquisition must not deliver pages: the count stays at
  // the two of the first run.
  twainDispatchWaitingMessages();
  EXPECT_EQ(Pages.sizes.size(), 2u);

  // A source that cannot be opened: unset, and the callback once.
  ManagerReplaced Failing(&managerThatCannotOpen);
  TVXTwainParams Q(nullptr);
  Q.SetCompatibilityMode(true);
  Handle = VXTWAINAcquireOpen(&Q, &Q.TwainShared, &IO, [&] { ++Closed; }, Pages.callback(), false);
  // The callback has already run when the null handle comes back, so an application that cleans up
  // there must not do it again for the null.
  EXPECT_EQ(Handle, nullptr);
  EXPECT_EQ(Closed, 3);
}

TEST_F(Twain, AssignCopiesSettingsIntoListsOfItsOwn)
{
  SaneTestDevices Devices;
  // Held by pointer so that it can be destroyed before B is used again, which would expose a list
  // or source that both share.
  auto A = std::make_unique<TVXTwainParams>(nullptr);
  A->StandardSize()->Add(1);
  A->SetAppProductName(std::string(40, 'x'));
  // The name is cut to the 32 characters that a TWAIN identity string holds.
  EXPECT_EQ(A->AppProductName().size(), 32u);
  A->SetAcquireFrameRight(4.5);
  TVXTwainParams B(nullptr);
  B.Assign(A.get());
  // The copies themselves (B's getters would read its source first).
  TVXTWSourceCaps& Copied = B.Capabilities();
  EXPECT_EQ(Copied.fStandardSize.Count(), 1);
  EXPECT_EQ(B.AppProductName(), A->AppProductName());
  EXPECT_DOUBLE_EQ(Copied.fAcquireFrame.Right, 4.5);
  // A now has two sizes; B staying at one shows that the list was copied and not shared.
  A->StandardSize()->Add(2);
  EXPECT_EQ(Copied.fStandardSize.Count(), 1);
  A.reset();
  EXPECT_EQ(B.SourceCount(), 2);
  B.SetDefaultParams();
  EXPECT_DOUBLE_EQ(B.AcquireFrameRight(), 0);
}

// ---- files the engine writes ---------------------------------------------------------------

struct UmaskSet {
  mode_t previous;
  // umask returns the mask it replaces, which is what the destructor puts back.
  explicit UmaskSet(mode_t Mask) : previous(::umask(Mask)) {}
  ~UmaskSet() { ::umask(previous); }
};

// The permission bits of Name itself (a link is not followed); -1 when
// there is nothing there.
int permissionsOf(const std::string& Name)
{
  // lstat looks at the link itself, where stat would report the file it leads to. Something other
  // than a regular file gives -2, and 07777 drops the type bits, so 0600 compares directly.
  struct stat Info {};
  if (::lstat(Name.c_str(), &Info) != 0)
    return -1;
  return S_ISREG(Info.st_mode) ? int(Info.st_mode & 07777) : -2;
}

// Watches the file of the file transfer: the file the engine names before
// the source writes it, the file the source wrote, and optionally hands the
// source a link in place of the engine's name.
struct TransferFileWatch {
  std::string engineName;
  std::string plantedLink;
  int modeBeforeTransfer = -1;
  int modeAfterTransfer = -1;
  TW_UINT16 transferResult = TWRC_SUCCESS;
};
// Global because the manager entry is a plain function pointer and cannot carry an object. Each
// run starts by assigning {} to it, or names and modes of the run before would remain.
TransferFileWatch gTransferWatch;

TW_UINT16 managerWatchingTheTransferFile(TW_IDENTITY* Origin, TW_IDENTITY* Dest, TW_UINT32 DG, TW_UINT16 DAT,
                                         TW_UINT16 MSG, TW_MEMREF Data)
{
  // The request that gives the source its file name. The name is noted and the file examined
  // before the source has seen it.
  if (Dest && DAT == DAT_SETUPFILEXFER && MSG == MSG_SET) {
    auto& Setup = *static_cast<TW_SETUPFILEXFER*>(Data);
    gTransferWatch.engineName = Setup.FileName;
    gTransferWatch.modeBeforeTransfer = permissionsOf(gTransferWatch.engineName);
    if (!gTransferWatch.plantedLink.empty()) {
      // The link goes into a copy, so the engine's own structure keeps its name and the engine
      // goes on to load and remove that file.
      TW_SETUPFILEXFER Redirected = Setup;
      // Zeroing the whole field first supplies the terminator, since memcpy copies the characters
      // alone; the planted path must therefore be shorter than the field.
      std::memset(Redirected.FileName, 0, sizeof(Redirected.FileName));
      std::memcpy(Redirected.FileName, gTransferWatch.plantedLink.data(), gTransferWatch.plantedLink.size());
      return DSM_Entry(Origin, Dest, DG, DAT, MSG, &Redirected);
    }
  }
  const TW_UINT16 Result = DSM_Entry(Origin, Dest, DG, DAT, MSG, Data);
  // Examined right after the source has finished, while the engine has not yet had its turn to
  // load and delete the file.
  if (Dest && DAT == DAT_IMAGEFILEXFER) {
    gTransferWatch.transferResult = Result;
    gTransferWatch.modeAfterTransfer = permissionsOf(gTransferWatch.engineName);
  }
  return Result;
}

TEST_F(Twain, TransferFileIsPrivateAndNeverWrittenThroughALink)
{
  // With 022 a file made with ordinary permissions would come out as 0644, so a result of 0600
  // shows that the engine asked for it. A stricter mask from the environment could hide the
  // difference.
  UmaskSet Umask(022);
  SaneTestDevices Devices({{"br-x", "20"}, {"br-y", "10"}, {"resolution", "30"}});
  ManagerReplaced Watching(&managerWatchingTheTransferFile);
  TVXTwainParams P(nullptr);
  setTransferMode(P, tmFile);
  TIOParams IO(nullptr);

  gTransferWatch = {};
  TVXBitmap B;
  ASSERT_TRUE(VXTW_Acquire(&B, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, false)) << P.LastErrorStr;
  EXPECT_GT(B.Width(), 0);
  EXPECT_EQ(gTransferWatch.modeBeforeTransfer, 0600) << "the engine's name is an empty file of its own";
  EXPECT_EQ(gTransferWatch.transferResult, TWRC_XFERDONE);
  EXPECT_EQ(gTransferWatch.modeAfterTransfer, 0600);
  EXPECT_EQ(permissionsOf(gTransferWatch.engineName), -1) << "the page file is removed";
  // Kept because the watch is cleared for the second transfer, whose name must differ.
  const std::string FirstName = gTransferWatch.engineName;

  // A link planted at the name the source is given: the transfer fails and
  // the file it leads to keeps its content.
  testing::TempFolder Folder("vxtwlink");
  const std::string Victim = Folder.write("victim.txt", std::string("keep"));
  gTransferWatch = {};
  gTransferWatch.plantedLink = Folder.path("page.bmp");
  ASSERT_EQ(::symlink(Victim.c_str(), gTransferWatch.plantedLink.c_str()), 0);
  TVXBitmap Linked;
  EXPECT_FALSE(VXTW_Acquire(&Linked, false, &P, nullptr, &IO, nullptr, &P.TwainShared, nullptr, false));
  // The source itself has to refuse the link; the engine's false alone could have another cause.
  EXPECT_EQ(gTransferWatch.transferResult, TWRC_FAILURE);
  EXPECT_EQ(testing::readText(Victim), "keep");
  EXPECT_EQ(permissionsOf(gTransferWatch.plantedLink), -2) << "the link stays a link";
  EXPECT_EQ(permissionsOf(gTransferWatch.engineName), -1) << "the unused page file is removed";
  EXPECT_NE(gTransferWatch.engineName, FirstName) << "each transfer takes a fresh name";
}

TEST_F(Twain, LogIsPrivateAndNeverWrittenThroughALink)
{
  UmaskSet Umask(022);
  testing::TempFolder Folder("vxtwlog");
  const std::string Victim = Folder.write("victim.txt", std::string("keep"));
  const std::string Log = Folder.path("twain.log");

  // Creates the file at once and writes the header, so the permissions and the first line can be
  // checked after a single entry.
  TVXTwainParams::SetLogFile(Log);
  TwainLog("first line");
  EXPECT_EQ(permissionsOf(Log), 0600);
  const std::string Text = testing::readText(Log);
  EXPECT_EQ(Text.rfind("Twain log.", 0), 0u) << Text;
  EXPECT_NE(Text.find(" : first line\n"), std::string::npos) << Text;

  // The log replaced by a link between two lines.
  ASSERT_EQ(::unlink(Log.c_str()), 0);
  ASSERT_EQ(::symlink(Victim.c_str(), Log.c_str()), 0);
  // The line is written by way of the name again and so meets the link. The refusal reaches the
  // caller as an exception, and the file behind the link stays as it was.
  EXPECT_THROW(TwainLog("second line"), EInOutError);
  EXPECT_EQ(testing::readText(Victim), "keep");

  // A link planted at the name before the log is made.
  EXPECT_THROW(TVXTwainParams::SetLogFile(Log), EInOutError);
  EXPECT_EQ(testing::readText(Victim), "keep");
  // The refused call has neither replaced nor removed the link.
  EXPECT_EQ(permissionsOf(Log), -2);
  TwainLog("third line");  // the log stayed off
  EXPECT_EQ(testing::readText(Victim), "keep");
}

}  // namespace
}  // namespace varnexa
