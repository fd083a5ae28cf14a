#include "platform/devices/sane_device.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cmath>

#include "tests/support/files.h"
#include "tests/support/sane_test_devices.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

using testing::SaneTestDevices;

TEST(SaneSession, ListsTheConfiguredVirtualDevicesOnly)
{
  SaneTestDevices Config;
  const auto Devices = SaneSession::devices();
  ASSERT_EQ(Devices.size(), 2u);
  EXPECT_EQ(Devices[0].name, "test:0");
  EXPECT_EQ(Devices[1].name, "test:1");
  EXPECT_FALSE(Devices[0].vendor.empty());
  EXPECT_FALSE(Devices[0].model.empty());
}

TEST(SaneDevice, OpenFailsForAnUnknownDeviceWithAReason)
{
  SaneTestDevices Config;
  SaneDevice Device;
  EXPECT_FALSE(Device.open("nosuchbackend:7"));
  EXPECT_FALSE(Device.isOpen());
  EXPECT_FALSE(Device.lastError().empty());
  EXPECT_NE(Device.lastError().find("nosuchbackend:7"), std::string::npos);
  EXPECT_FALSE(Device.start());
}

TEST(SaneDevice, OptionsCarryTheirConstraintsAndValuesRoundTrip)
{
  SaneTestDevices Config;
  SaneDevice Device;
  ASSERT_TRUE(Device.open("test:0"));

  const auto Resolution = Device.option("resolution");
  ASSERT_TRUE(Resolution);
  EXPECT_EQ(Resolution->type, SaneValueType::Fixed);
  EXPECT_EQ(Resolution->unit, SaneUnit::Dpi);
  EXPECT_EQ(Resolution->constraint, SaneConstraint::Range);
  EXPECT_DOUBLE_EQ(Resolution->rangeMin, 1);
  EXPECT_DOUBLE_EQ(Resolution->rangeMax, 1200);

  const auto Mode = Device.option("mode");
  ASSERT_TRUE(Mode);
  EXPECT_EQ(Mode->constraint, SaneConstraint::StringList);
  EXPECT_NE(std::find(Mode->stringList.begin(), Mode->stringList.end(), "Color"), Mode->stringList.end());

  const auto Depth = Device.option("depth");
  ASSERT_TRUE(Depth);
  EXPECT_EQ(Depth->constraint, SaneConstraint::WordList);
  EXPECT_EQ(Depth->wordList, (std::vector<double>{1, 8, 16}));

  double Value = 0;
  ASSERT_TRUE(Device.setNumber("resolution", 150, &Value));
  EXPECT_DOUBLE_EQ(Value, 150);
  ASSERT_TRUE(Device.getNumber("resolution", Value));
  EXPECT_DOUBLE_EQ(Value, 150);

  std::string Text;
  ASSERT_TRUE(Device.setString("mode", "Color", &Text));
  EXPECT_EQ(Text, "Color");
  ASSERT_TRUE(Device.getString("mode", Text));
  EXPECT_EQ(Text, "Color");

  // The geometry moves in whole millimetres: the device rounds and says so.
  ASSERT_TRUE(Device.setNumber("br-x", 25.4, &Value));
  EXPECT_TRUE(Device.lastSetInexact());
  EXPECT_DOUBLE_EQ(Value, 25);
  ASSERT_TRUE(Device.getNumber("br-x", Value));
  EXPECT_DOUBLE_EQ(Value, 25);
  ASSERT_TRUE(Device.setNumber("br-x", 30, &Value));
  EXPECT_FALSE(Device.lastSetInexact());

  // Failures name the option and leave the value alone.
  EXPECT_FALSE(Device.setString("mode", "Infrared"));
  EXPECT_FALSE(Device.lastError().empty());
  ASSERT_TRUE(Device.getString("mode", Text));
  EXPECT_EQ(Text, "Color");
  EXPECT_FALSE(Device.getNumber("no-such-option", Value));
  EXPECT_NE(Device.lastError().find("no-such-option"), std::string::npos);
  EXPECT_FALSE(Device.setString("resolution", "high"));
}

// The same scans through scanimage (an independent front end over the same
// backend) and through the wrapper agree to the byte.
struct ScanCase {
  const char* mode;
  int depth;
  int dpi;
  const char* picture;
  int channels;
};

class SaneScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SaneScan, MatchesScanimage)
{
  const ScanCase& C = GetParam();
  SaneTestDevices Config;
  testing::TempFolder Out("vxscan");
  const std::string Pnm = Out.path("ref.pnm");
  std::string Log;
  ASSERT_TRUE(testing::runScanimage({"-d", "test:0", "--format=pnm", "--mode", C.mode, "--depth",
                                     std::to_string(C.depth), "--resolution", std::to_string(C.dpi),
                                     "--test-picture", C.picture, "-x", "30", "-y", "20", "-o", Pnm},
                                    &Log))
      << Log;
  const testing::Bytes Ref = testing::readFile(Pnm);
  ASSERT_FALSE(Ref.empty());

  SaneDevice Device;
  ASSERT_TRUE(Device.open("test:0"));
  ASSERT_TRUE(Device.setString("mode", C.mode));
  ASSERT_TRUE(Device.setNumber("depth", C.depth));
  ASSERT_TRUE(Device.setNumber("resolution", C.dpi));
  ASSERT_TRUE(Device.setString("test-picture", C.picture));
  ASSERT_TRUE(Device.setNumber("br-x", 30));
  ASSERT_TRUE(Device.setNumber("br-y", 20));
  SaneImage Image;
  ASSERT_TRUE(Device.scanImage(Image)) << Device.lastError();
  Device.cancel();

  const int Expected = int(std::lround(30.0 / 25.4 * C.dpi));
  EXPECT_NEAR(Image.width, Expected, 1);
  EXPECT_NEAR(Image.height, int(std::lround(20.0 / 25.4 * C.dpi)), 1);
  EXPECT_EQ(Image.depth, C.depth);
  EXPECT_EQ(Image.channels, C.channels);
  ASSERT_EQ(uint64_t(Image.data.size()), uint64_t(Image.bytesPerLine) * uint64_t(Image.height));

  // scanimage's PNM: the pixels are the last bytes of the file. 16-bit PNM
  // samples are big-endian; the wrapper gives the machine's order.
  ASSERT_GE(Ref.size(), Image.data.size());
  std::vector<uint8_t> Pixels(Ref.end() - ptrdiff_t(Image.data.size()), Ref.end());
  if (C.depth == 16)
    for (size_t i = 0; i + 1 < Pixels.size(); i += 2)
      std::swap(Pixels[i], Pixels[i + 1]);
  // The bits that pad a line-art row to whole bytes carry no pixel: the
  // backend leaves them as they happen to be.
  if (C.depth == 1 && Image.width % 8 != 0) {
    const uint8_t Mask = uint8_t(0xFF << (8 - Image.width % 8));
    for (int32_t y = 0; y < Image.height; ++y) {
      const size_t Last = size_t(y) * size_t(Image.bytesPerLine) + size_t(Image.width) / 8;
      Pixels[Last] &= Mask;
      Image.data[Last] &= Mask;
    }
  }
  EXPECT_TRUE(Pixels == Image.data);
}

INSTANTIATE_TEST_SUITE_P(Modes, SaneScan,
                         ::testing::Values(ScanCase{"Gray", 8, 75, "Grid", 1},
                                           ScanCase{"Gray", 1, 100, "Grid", 1},
                                           ScanCase{"Gray", 16, 50, "Color pattern", 1},
                                           ScanCase{"Color", 8, 60, "Color pattern", 3},
                                           ScanCase{"Color", 16, 40, "Color pattern", 3}));

TEST(SaneDevice, SolidPicturesHaveTheirValueInEveryPixel)
{
  SaneTestDevices Config;
  SaneDevice Device;
  ASSERT_TRUE(Device.open("test:0"));
  for (const auto& [Picture, Gray, LineArt] : {std::tuple{"Solid black", 0x00, 0xFF}, std::tuple{"Solid white", 0xFF, 0x00}}) {
    ASSERT_TRUE(Device.setString("test-picture", Picture));
    for (int Depth : {8, 1}) {
      ASSERT_TRUE(Device.setNumber("depth", Depth));
      SaneImage Image;
      ASSERT_TRUE(Device.scanImage(Image)) << Device.lastError();
      Device.cancel();
      const uint8_t Want = uint8_t(Depth == 1 ? LineArt : Gray);
      const int64_t RowBytes = (int64_t(Image.width) * Depth + 7) / 8;
      for (int32_t y = 0; y < Image.height; ++y)
        for (int64_t x = 0; x < RowBytes - 1; ++x)
          ASSERT_EQ(Image.data[size_t(y) * size_t(Image.bytesPerLine) + size_t(x)], Want)
              << Picture << " depth " << Depth;
    }
  }
}

TEST(SaneDevice, FeederRunsOutAfterTenPages)
{
  SaneTestDevices Config;
  SaneDevice Device;
  ASSERT_TRUE(Device.open("test:0"));
  ASSERT_TRUE(Device.setString("source", "Automatic Document Feeder"));
  ASSERT_TRUE(Device.setNumber("resolution", 10));
  int Pages = 0;
  SaneImage Image;
  while (Device.scanImage(Image))
    ++Pages;
  EXPECT_EQ(Pages, 10);
  EXPECT_EQ(Device.lastStatus(), SaneStatus::NoDocs);
  Device.cancel();
}

TEST(SaneDevice, ReadFailureEndsTheScanWithTheDevicesStatus)
{
  SaneTestDevices Config;
  SaneDevice Device;
  ASSERT_TRUE(Device.open("test:0"));
  // More data than a pipe holds, and the pipe offered for waiting: see
  // below.
  ASSERT_TRUE(Device.setNumber("resolution", 150));
  ASSERT_TRUE(Device.setNumber("select-fd", 1));
  ASSERT_TRUE(Device.setString("read-return-value", "SANE_STATUS_IO_ERROR"));
  SaneImage Image;
  EXPECT_FALSE(Device.scanImage(Image));
  EXPECT_EQ(Device.lastStatus(), SaneStatus::IoError);
  EXPECT_FALSE(Device.lastError().empty());
  // The test backend cancels its reader thread asynchronously: cancelled
  // while it allocates its buffer, it would leave the allocator locked. Once
  // data waits in the pipe, the reader is past that point (blocked writing).
  const int Fd = Device.selectFd();
  ASSERT_GE(Fd, 0);
  pollfd P{Fd, POLLIN, 0};
  ASSERT_EQ(::poll(&P, 1, 10000), 1);
  Device.cancel();
  // The device can scan again afterwards.
  ASSERT_TRUE(Device.setString("read-return-value", "Default"));
  ASSERT_TRUE(Device.setNumber("resolution", 20));
  EXPECT_TRUE(Device.scanImage(Image)) << Device.lastError();
}

// The test backend stops its reader thread with an asynchronous cancel, at
// the end of every frame and on every cancel; stopped inside the allocator,
// it would freeze the program. Scans that end at once, cancels right after
// the start and whole small frames, over and over, hit every moment of the
// reader's life (the watchdog ends a frozen run with this case's name).
TEST(SaneDevice, StoppingTheReaderAtAnyMomentNeverFreezes)
{
  SaneTestDevices Config;
  SaneDevice Device;
  ASSERT_TRUE(Device.open("test:0"));
  ASSERT_TRUE(Device.setNumber("resolution", 25));
  ASSERT_TRUE(Device.setString("read-return-value", "SANE_STATUS_IO_ERROR"));
  uint8_t Buffer[4096];
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(Device.start()) << Device.lastError();
    size_t Got = 0;
    EXPECT_EQ(Device.read(Buffer, sizeof(Buffer), Got), SaneRead::Failed);
    Device.cancel();
  }
  ASSERT_TRUE(Device.setString("read-return-value", "Default"));
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(Device.start()) << Device.lastError();
    Device.cancel();
  }
  SaneImage Image;
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(Device.scanImage(Image)) << Device.lastError();
    Device.cancel();
  }
  EXPECT_EQ(int64_t(Image.bytesPerLine) * Image.height, int64_t(Image.data.size()));
}

TEST(SaneDevice, ThreePassFramesAreJoinedIntoRgb)
{
  SaneTestDevices Config;
  SaneDevice Device;
  ASSERT_TRUE(Device.open("test:0"));
  ASSERT_TRUE(Device.setString("mode", "Color"));
  ASSERT_TRUE(Device.setString("test-picture", "Color pattern"));
  ASSERT_TRUE(Device.setNumber("resolution", 40));
  SaneImage Single;
  ASSERT_TRUE(Device.scanImage(Single));
  Device.cancel();
  ASSERT_TRUE(Device.setNumber("three-pass", 1));
  SaneImage Joined;
  ASSERT_TRUE(Device.scanImage(Joined)) << Device.lastError();
  Device.cancel();
  EXPECT_EQ(Joined.channels, 3);
  EXPECT_EQ(Joined.width, Single.width);
  EXPECT_EQ(Joined.height, Single.height);
  EXPECT_TRUE(Joined.data == Single.data);
}

}  // namespace
}  // namespace varnexa
