// TVXWia over SANE's virtual scanner: the device list, the connection and
// its items, how long the device stays open (one operation, or one span of
// them), the properties read back after writing, and transfers checked
// pixel by pixel against what scanimage gets from the same device.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "acquisition/vxwia.h"
#include "bitmap/bitmap.h"
#include "platform/devices/sane_device.h"
#include "platform/devices/wia_devices_p.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"
#include "tests/acquire_frontend/sane_environment.h"
#include "tests/support/sane_test_devices.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

int32_t asInt(const WiaVariant& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return *i;
  ADD_FAILURE() << "not an integer";
  return -1;
}

// Someone else (a TWAIN source of the same scanner, another program) could
// open the device now.
bool freeForOthers(const char* Device) {
  SaneDevice other;
  return other.open(Device);
}

// Counts the pages of a transfer of the device layer; raises at the first
// page when asked to.
class PageCounter : public WiaDataCallback {
public:
  int pages = 0;
  bool raise = false;
  int32_t BandedDataCallback(int32_t lMessage, int32_t, int32_t, int32_t, int32_t, const WiaDataHeader*,
                             const uint8_t*) override {
    if (lMessage != IT_MSG_NEW_PAGE) return kWiaS_OK;
    if (raise) throw std::runtime_error("page refused");
    ++pages;
    return kWiaS_OK;
  }
};

// What scanimage makes of the device with the same settings, as a PNM file.
testing::ReferenceImage scanimageReference(const testing::TempFolder& Folder, const std::string& Device,
                                           const std::string& Mode, int Depth, int Dpi) {
  const std::string file = Folder.path("reference.pnm");
  const bool ok = testing::runScanimage({"-d", Device, "--mode", Mode, "--depth", std::to_string(Depth),
                                         "--resolution", std::to_string(Dpi), "--test-picture", "Color pattern",
                                         "-l", "0", "-t", "0", "-x", "80", "-y", "100", "--format=pnm", "-o", file});
  EXPECT_TRUE(ok) << "scanimage failed";
  if (!ok) return {};
  return testing::decodeWithImageMagick(file);
}

TEST(WiaOverSane, ListsConnectsAndBuildsTheItemTree) {
  testing::useSaneTestScanners();
  TVXWia wia(nullptr);
  ASSERT_TRUE(wia.HasDeviceManager());
  ASSERT_EQ(wia.DevicesInfoCount(), 2);
  // Counting connected to device 0 as a side effect.
  ASSERT_NE(wia.Device(), nullptr);
  EXPECT_EQ(wia.GetDevicesInfo(1)->ID, "test:1");
  EXPECT_EQ(wia.GetDevicesInfo(1)->DeviceType, vxwScanner);
  EXPECT_EQ(wia.GetDevicesInfo(2), nullptr);

  const std::string name = wia.GetDevicesInfo(1)->Name;
  std::string shouted = name;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(wia.SourceNameToIndex(shouted), 1);
  EXPECT_EQ(wia.SourceNameToIndex("no such scanner"), -1);
  EXPECT_FALSE(wia.ConnectTo(std::string()));
  ASSERT_TRUE(wia.ConnectTo(shouted));
  EXPECT_EQ(wia.ConnectedDeviceIndex(), 1);
  EXPECT_FALSE(wia.ConnectTo(7));
  EXPECT_EQ(wia.Device(), nullptr);
  ASSERT_TRUE(wia.ConnectTo(0));

  std::vector<WiaTreeNode> nodes;
  wia.FillTreeView(nodes, true);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].Text, "Root (  Folder Root Device )");
  ASSERT_EQ(nodes[0].Children.size(), 1u);
  EXPECT_EQ(nodes[0].Children[0].Text, "Scan (  Image File Transfer )");
  // A scanner has no stored pictures to take or delete.
  EXPECT_TRUE(wia.TakePicture());
  EXPECT_FALSE(wia.IsItemDeleted(nodes[0].Children[0].Data));
}

// Listing and connecting hold no device: each one can be opened by someone
// else afterwards (another program, or the TWAIN source of the same
// scanner), and a transfer from a device held elsewhere fails with SANE's
// reason.
TEST(WiaOverSane, ListingAndConnectingLeaveEveryDeviceClosed) {
  testing::useSaneTestScanners();
  TVXWia wia(nullptr);
  ASSERT_EQ(wia.DevicesInfoCount(), 2);
  ASSERT_NE(wia.Device(), nullptr);
  ASSERT_TRUE(wia.SetItemProperty(6147, 30));
  EXPECT_EQ(asInt(wia.GetItemProperty(6147)), 30);
  for (const char* name : {"test:0", "test:1"}) {
    SaneDevice other;
    EXPECT_TRUE(other.open(name)) << name << ": " << other.lastError();
  }

  SaneDevice holder;
  ASSERT_TRUE(holder.open("test:0"));
  TVXBitmap bitmap;
  wia.ProcessingBitmap = &bitmap;
  EXPECT_FALSE(wia.Transfer(nullptr, false));
  EXPECT_EQ(wia.LastDeviceError(), "Device busy");
  holder.close();
  // Free again, the device scans with the settings written before.
  ASSERT_TRUE(wia.Transfer(nullptr, false));
  EXPECT_EQ(wia.LastDeviceError(), "");
  EXPECT_NEAR(bitmap.Width(), 80 / 25.4 * 30, 1.0);
  SaneDevice after;
  EXPECT_TRUE(after.open("test:0")) << after.lastError();
}

// A span opens the device at its first operation, keeps it for every
// property, attribute and transfer that follows (nested spans and moved
// ones included) and frees it when it ends.
TEST(WiaOverSane, ASpanOpensTheDeviceOnceAndFreesItAtItsEnd) {
  testing::useSaneTestScanners();
  const auto manager = WiaDevMgr::create();
  ASSERT_NE(manager, nullptr);
  const auto root = manager->CreateDevice("test:0");
  ASSERT_NE(root, nullptr);
  std::vector<std::shared_ptr<WiaItem>> children;
  ASSERT_TRUE(root->EnumChildItems(children));
  ASSERT_EQ(children.size(), 1u);
  WiaItem& scan = *children[0];

  const uint64_t before = detail::wiaDeviceOpenings();
  {
    WiaDeviceHold span = root->HoldDevice();
    // Nothing is opened before an operation needs the device.
    EXPECT_TRUE(freeForOthers("test:0"));
    ASSERT_TRUE(scan.WriteProperty(6147, int32_t{40}));
    for (uint32_t id : {6147u, 6148u, 4104u, 4109u, 4110u, 6146u, 6149u, 6150u, 6151u, 6152u}) {
      WiaPropValue value;
      EXPECT_TRUE(scan.ReadProperty(id, value)) << id;
    }
    for (uint32_t id : {3074u, 3075u, 3086u, 3088u}) {
      WiaPropValue value;
      EXPECT_TRUE(root->ReadProperty(id, value)) << id;
    }
    WiaPropAttributes attributes;
    EXPECT_TRUE(scan.GetPropertyAttributes(6147, attributes));
    EXPECT_EQ(attributes.values.at(1), 40);
    EXPECT_FALSE(freeForOthers("test:0"));
    {
      // An inner span that ends, moved or not, leaves the outer one's device
      // open.
      WiaDeviceHold inner = scan.HoldDevice();
      WiaDeviceHold moved = std::move(inner);
      EXPECT_FALSE(inner.Holds());
      EXPECT_TRUE(moved.Holds());
      PageCounter counter;
      EXPECT_EQ(scan.idtGetBandedData(counter), kWiaS_OK);
      EXPECT_EQ(counter.pages, 1);
    }
    EXPECT_FALSE(freeForOthers("test:0"));
    EXPECT_EQ(detail::wiaDeviceOpenings() - before, 1u);
    // Ending the span early frees the device, and the end of its scope
    // then does nothing more.
    span.Release();
    EXPECT_FALSE(span.Holds());
    EXPECT_TRUE(freeForOthers("test:0"));
  }
  EXPECT_TRUE(freeForOthers("test:0"));

  // Outside a span every operation opens the device for itself, with the
  // values written before put back.
  WiaPropValue value;
  ASSERT_TRUE(scan.ReadProperty(6147, value));
  EXPECT_EQ(std::get<int32_t>(value), 40);
  ASSERT_TRUE(scan.ReadProperty(6148, value));
  EXPECT_EQ(detail::wiaDeviceOpenings() - before, 3u);
  EXPECT_TRUE(freeForOthers("test:0"));
}

// A device that cannot be opened in a span is not waited for again in it;
// the next span tries afresh.
TEST(WiaOverSane, ASpanWhoseDeviceIsBusyFailsAtOnceUntilItEnds) {
  testing::useSaneTestScanners();
  const auto manager = WiaDevMgr::create();
  ASSERT_NE(manager, nullptr);
  const auto root = manager->CreateDevice("test:0");
  ASSERT_NE(root, nullptr);
  SaneDevice holder;
  ASSERT_TRUE(holder.open("test:0"));
  WiaPropValue value;
  {
    const WiaDeviceHold span = root->HoldDevice();
    EXPECT_FALSE(root->ReadProperty(3074, value));
    EXPECT_EQ(root->LastError(), "Device busy");
    holder.close();
    const uint64_t before = detail::wiaDeviceOpenings();
    EXPECT_FALSE(root->ReadProperty(3074, value));
    WiaPropAttributes attributes;
    EXPECT_FALSE(root->GetPropertyAttributes(6147, attributes));
    EXPECT_EQ(root->LastError(), "Device busy");
    EXPECT_EQ(detail::wiaDeviceOpenings(), before);
    // What the connection keeps itself needs no device.
    EXPECT_TRUE(root->ReadProperty(2, value));
  }
  EXPECT_TRUE(root->ReadProperty(3074, value));
  EXPECT_EQ(root->LastError(), "");
  EXPECT_TRUE(freeForOthers("test:0"));
}

// A transfer left by a raising callback is ended, so the device that the span
// keeps open scans again; the span's end then frees it.
TEST(WiaOverSane, ARaisingCallbackLeavesTheHeldDeviceReadyAndTheSpanFreesIt) {
  testing::useSaneTestScanners();
  const auto manager = WiaDevMgr::create();
  ASSERT_NE(manager, nullptr);
  const auto root = manager->CreateDevice("test:0");
  ASSERT_NE(root, nullptr);
  std::vector<std::shared_ptr<WiaItem>> children;
  ASSERT_TRUE(root->EnumChildItems(children));
  WiaItem& scan = *children.at(0);
  const uint64_t before = detail::wiaDeviceOpenings();
  auto scanInSpan = [&] {
    const WiaDeviceHold span = scan.HoldDevice();
    PageCounter refusing;
    refusing.raise = true;
    EXPECT_THROW((void)scan.idtGetBandedData(refusing), std::runtime_error);
    EXPECT_FALSE(freeForOthers("test:0"));
    PageCounter counter;
    EXPECT_EQ(scan.idtGetBandedData(counter), kWiaS_OK);
    EXPECT_EQ(counter.pages, 1);
    // This time the raise leaves the span's scope too.
    (void)scan.idtGetBandedData(refusing);
  };
  EXPECT_THROW(scanInSpan(), std::runtime_error);
  EXPECT_EQ(detail::wiaDeviceOpenings() - before, 1u);
  EXPECT_TRUE(freeForOthers("test:0"));
}

// TVXWia's spans follow the connection: a device connected inside one is held
// from then on, and the one it replaced is let go at once.
TEST(WiaOverSane, FrontEndSpanFollowsTheConnectedDevice) {
  testing::useSaneTestScanners();
  TVXWia wia(nullptr);
  ASSERT_TRUE(wia.ConnectTo(0));
  const uint64_t before = detail::wiaDeviceOpenings();
  {
    const WiaDeviceSpan span = wia.HoldDevice();
    EXPECT_GT(asInt(wia.GetItemProperty(6147)), 0);
    EXPECT_GT(asInt(wia.GetDeviceProperty(3074)), 0);
    EXPECT_FALSE(freeForOthers("test:0"));
    ASSERT_TRUE(wia.ConnectTo(1));
    EXPECT_TRUE(freeForOthers("test:0"));
    ASSERT_TRUE(wia.SetItemProperty(6147, 30));
    EXPECT_EQ(asInt(wia.GetItemProperty(6147)), 30);
    TVXBitmap thumbnail;
    EXPECT_FALSE(wia.GetItemThumbnail(nullptr, &thumbnail));
    EXPECT_FALSE(freeForOthers("test:1"));
  }
  EXPECT_EQ(detail::wiaDeviceOpenings() - before, 2u);
  EXPECT_TRUE(freeForOthers("test:0"));
  EXPECT_TRUE(freeForOthers("test:1"));
}

TEST(WiaOverSane, PropertiesReadBackWhatWasWritten) {
  testing::useSaneTestScanners();
  TVXWia wia(nullptr);
  ASSERT_TRUE(wia.ConnectTo(0));
  struct Case {
    uint32_t id;
    int32_t value;
  };
  // Resolution, colour (3 channels of 8 bits, intent colour), grey of 16
  // bits, line art (1 bit), the start and extent of the frame in pixels.
  // At 254 dpi the device's whole millimetres of frame are 10 pixels.
  for (const Case& c : std::vector<Case>{{6147, 254}, {6148, 254}, {4109, 3}, {4110, 8}, {4109, 1}, {4110, 16},
                                         {4110, 1}, {6149, 40}, {6150, 20}, {6151, 200}, {6152, 120}}) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(wia.SetItemProperty(c.id, c.value));
    EXPECT_EQ(asInt(wia.GetItemProperty(c.id)), c.value);
  }
  EXPECT_EQ(asInt(wia.GetItemProperty(4104)), 1);
  ASSERT_TRUE(wia.SetItemProperty(6146, 1));
  EXPECT_EQ(asInt(wia.GetItemProperty(4109)), 3);
  EXPECT_EQ(asInt(wia.GetItemProperty(4104)), 24);
  // A real written as a device property is cut to an integer; a text is read
  // as a number.
  EXPECT_TRUE(wia.SetDevicePropertyVariant(3096, std::string("5")));
  EXPECT_EQ(asInt(wia.GetDeviceProperty(3096)), 5);

  // The bed: 200 mm both ways.
  EXPECT_EQ(asInt(wia.GetDeviceProperty(3074)), 7874);
  // Flatbed and feeder, no duplex.
  EXPECT_EQ(asInt(wia.GetDeviceProperty(3086)), 3);
  ASSERT_TRUE(wia.SetDeviceProperty(3088, 2));
  EXPECT_EQ(asInt(wia.GetDeviceProperty(3088)), 2);
  ASSERT_TRUE(wia.SetDeviceProperty(3088, 1 | 0x200));
  EXPECT_EQ(asInt(wia.GetDeviceProperty(3088)), 1 | 0x200);
  EXPECT_EQ(asInt(wia.GetDeviceProperty(3087)), 1);

  // Unmapped properties answer as a device without them.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(wia.GetItemProperty(6156)));
  EXPECT_FALSE(wia.SetItemProperty(6157, 1));
  EXPECT_FALSE(wia.SetItemProperty(4110, 12));

  TVXWiaAttrib attrib;
  std::unique_ptr<TVXWiaValues> values;
  wia.GetItemPropertyAttrib(6147, nullptr, attrib, values);
  EXPECT_TRUE(attrib.Contains(vxwaRange));
  EXPECT_TRUE(attrib.Contains(vxwaWrite));
  EXPECT_EQ(asInt(values->min), 1);
  EXPECT_EQ(asInt(values->max), 1200);
  EXPECT_EQ(asInt(values->normal), 254);
  wia.GetItemPropertyAttrib(4110, nullptr, attrib, values);
  EXPECT_TRUE(attrib.Contains(vxwaList));
  ASSERT_EQ(values->count, 3);
  EXPECT_EQ(asInt(values->GetValues(2)), 16);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(values->GetValues(3)));
}

TEST(WiaOverSane, TransfersMatchScanimagePixelForPixel) {
  testing::useSaneTestScanners();
  testing::TempFolder folder;
  // Pages come through the bitmap reader, which gives grey as 24-bit colour
  // and keeps line art at one bit.
  struct Case {
    const char* mode;
    int depth;
    int dpi;
    int channels, bits;
    TVXPixelFormat format;
    int tolerance;
  };
  for (const Case& c : std::vector<Case>{{"Color", 8, 50, 3, 8, vx24RGB, 0},
                                         {"Color", 8, 120, 3, 8, vx24RGB, 0},
                                         {"Gray", 8, 75, 1, 8, vx24RGB, 0},
                                         {"Gray", 16, 60, 1, 16, vx24RGB, 1},
                                         {"Gray", 1, 100, 1, 1, vx1g, 0},
                                         {"Color", 16, 40, 3, 16, vx24RGB, 1}}) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.depth) + " bits at " + std::to_string(c.dpi));
    const testing::ReferenceImage reference = scanimageReference(folder, "test:0", c.mode, c.depth, c.dpi);
    TVXWia wia(nullptr);
    ASSERT_TRUE(wia.ConnectTo(0));
    // The whole default frame, 80 by 100 mm, set at 254 dpi where a
    // millimetre is 10 pixels.
    for (const auto& [id, value] : std::vector<std::pair<uint32_t, int32_t>>{
             {6147, 254}, {6148, 254}, {6149, 0}, {6150, 0}, {6151, 800}, {6152, 1000}})
      ASSERT_TRUE(wia.SetItemProperty(id, value));
    ASSERT_TRUE(wia.SetItemProperty(4109, c.channels));
    ASSERT_TRUE(wia.SetItemProperty(4110, c.bits));
    ASSERT_TRUE(wia.SetItemProperty(6147, c.dpi));
    ASSERT_TRUE(wia.SetItemProperty(6148, c.dpi));
    TVXBitmap bitmap;
    wia.ProcessingBitmap = &bitmap;
    int pages = 0;
    wia.OnGetPage = [&](TVXBitmap* Bitmap, TObject*&, int32_t DpiX, int32_t DpiY) {
      ++pages;
      EXPECT_EQ(Bitmap, &bitmap);
      EXPECT_EQ(DpiX, c.dpi);
      EXPECT_EQ(DpiY, c.dpi);
    };
    ASSERT_TRUE(wia.Transfer(nullptr, false));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(wia.TransferFormat(), vxtfRawBitmap);
    EXPECT_EQ(wia.ProcessingInfo.DPIX, c.dpi);
    // 80 by 100 mm.
    EXPECT_EQ(bitmap.Width(), reference.Width);
    EXPECT_EQ(bitmap.Height(), reference.Height);
    EXPECT_NEAR(bitmap.Width(), 80 / 25.4 * c.dpi, 1.0);
    EXPECT_EQ(bitmap.PixelFormat(), c.format);
    EXPECT_TRUE(testing::samePixels(bitmap, reference, c.tolerance));
  }
}

TEST(WiaOverSane, FeederTransfersEveryPageAndFlatbedOne) {
  testing::useSaneTestScanners();
  TVXWia wia(nullptr);
  ASSERT_TRUE(wia.ConnectTo(0));
  TVXBitmap bitmap;
  wia.ProcessingBitmap = &bitmap;
  int pages = 0;
  wia.OnGetPage = [&](TVXBitmap* Bitmap, TObject*&, int32_t, int32_t) {
    ++pages;
    EXPECT_GT(Bitmap->Width(), 0);
  };
  // Flatbed: one page even when many are asked for.
  ASSERT_TRUE(wia.Transfer(nullptr, true));
  EXPECT_EQ(pages, 1);

  // The virtual feeder holds 10 sheets and counts every scan of the device;
  // once empty it ends the transfer normally and is filled again.
  ASSERT_TRUE(wia.SetDeviceProperty(3088, 1));
  ASSERT_TRUE(wia.SetDeviceProperty(3096, 0));
  pages = 0;
  ASSERT_TRUE(wia.Transfer(nullptr, true));
  EXPECT_GE(pages, 1);
  pages = 0;
  ASSERT_TRUE(wia.Transfer(nullptr, true));
  EXPECT_EQ(pages, 10);
}

TEST(WiaOverSane, FeederStopsAtTheNumberOfPagesAsked) {
  testing::useSaneTestScanners();
  TVXWia wia(nullptr);
  ASSERT_TRUE(wia.ConnectTo(0));
  ASSERT_TRUE(wia.SetDeviceProperty(3088, 1));
  TVXBitmap bitmap;
  wia.ProcessingBitmap = &bitmap;
  int pages = 0;
  wia.OnGetPage = [&](TVXBitmap*, TObject*&, int32_t, int32_t) { ++pages; };
  ASSERT_TRUE(wia.SetDeviceProperty(3096, 3));
  ASSERT_TRUE(wia.Transfer(nullptr, true));
  EXPECT_EQ(pages, 3);
  // Without the multi-page medium a feeder gives one page.
  pages = 0;
  ASSERT_TRUE(wia.Transfer(nullptr, false));
  EXPECT_EQ(pages, 1);
}

TEST(WiaOverSane, ProgressCanCancelAndTheDeviceIsReadyAgain) {
  testing::useSaneTestScanners();
  testing::TempFolder folder;
  TVXWia wia(nullptr);
  ASSERT_TRUE(wia.ConnectTo(0));
  TVXBitmap bitmap;
  wia.ProcessingBitmap = &bitmap;
  int pages = 0;
  wia.OnGetPage = [&](TVXBitmap*, TObject*&, int32_t, int32_t) { ++pages; };
  wia.OnProgress = [](int32_t) { return false; };
  EXPECT_FALSE(wia.Transfer(nullptr, false));
  EXPECT_EQ(pages, 0);
  // The cancelled scan left the device ready: the next transfer works, and
  // the received buffer is kept beside the name asked for, with the
  // extension of what arrived.
  wia.OnProgress = nullptr;
  wia.SetSaveTransferBufferAs(folder.path("page.tif"));
  ASSERT_TRUE(wia.Transfer(nullptr, false));
  EXPECT_EQ(pages, 1);
  const testing::Bytes saved = testing::readFile(folder.path("page.raw"));
  ASSERT_GT(saved.size(), 40u);
  EXPECT_EQ(saved[0], 40);  // the info header of a device-independent bitmap
}

TEST(WiaOverSane, AFailingDeviceEndsTheTransferAsAFailure) {
  const testing::SaneTestDevices devices(
      {{"resolution", "25"}, {"read-return-value", "SANE_STATUS_IO_ERROR"}});
  TVXWia wia(nullptr);
  ASSERT_TRUE(wia.ConnectTo(0));
  TVXBitmap bitmap;
  wia.ProcessingBitmap = &bitmap;
  int pages = 0;
  wia.OnGetPage = [&](TVXBitmap*, TObject*&, int32_t, int32_t) { ++pages; };
  EXPECT_FALSE(wia.Transfer(nullptr, false));
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(bitmap.Width(), 0);
}

}  // namespace
}  // namespace varnexa
