// A bitmap carrying a parameter set, and the bitmap's file entry points
// handing parameters to the front end: both need the parameter set of this
// module, installed in the bitmap model by its services.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "bitmap/io_params_services.h"
#include "foundation/module_resources.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io_fixture.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"

namespace varnexa::testing {
namespace {

using BitmapParams = IOParamsTest;

// Covers the life cycle of a bitmap's parameter set: created on enabling, linked back to its
// bitmap through AttachedTo, filled with the image width, and gone once disabled.
TEST_F(BitmapParams, ParamsAttachOnceAndDetach) {
  TVXBitmap b(8, 6, vx24RGB);
  EXPECT_FALSE(b.ParamsEnabled());
  b.SetParamsEnabled(true);
  TIOParams* first = b.Params();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->AttachedTo(), &b);
  EXPECT_EQ(first->Width, 8);
  // Enabling twice must keep the same object. A replacement would drop values already stored and
  // leave pointers such as first out of date.
  b.SetParamsEnabled(true);
  EXPECT_EQ(b.Params(), first);
  b.SetParamsEnabled(false);
  EXPECT_EQ(b.Params(), nullptr);
  // A set made while the module was installed outlives its removal.
  b.SetParamsEnabled(true);
  // Detaching has to work without the services that created the set, so they are replaced by a
  // default-constructed table before the set is dropped.
  installIoParamsServices(IoParamsServices{});
  b.SetParamsEnabled(false);
  EXPECT_EQ(b.Params(), nullptr);
}

TEST_F(BitmapParams, AssignCopiesParametersWhenBothSidesHaveThem) {
  TVXBitmap source(2, 2, vx8g);
  source.SetParamsEnabled(true);
  // The two resolutions differ so that swapped axes would show up in the copy.
  source.Params()->SetDpiX(150);
  source.Params()->SetDpiY(75);
  source.Params()->SetIPTC_Photoshop(5, "title");

  TVXBitmap target;
  target.SetParamsEnabled(true);
  target.Assign(&source);
  EXPECT_EQ(target.Params()->DpiX(), 150);
  EXPECT_EQ(target.Params()->DpiY(), 75);
  EXPECT_EQ(target.Params()->IPTC_Photoshop(5), "title");
  // Assign copies the values but not the link: the set still belongs to target, not to source.
  EXPECT_EQ(target.Params()->AttachedTo(), &target);

  // Without parameters on either side, or with AssignParams off, the
  // target's stay.
  TVXBitmap plain(3, 3, vx24RGB);
  target.Assign(&plain);
  EXPECT_EQ(target.Params()->DpiX(), 150);
  TVXBitmap other;
  other.SetParamsEnabled(true);
  // The false argument turns AssignParams off. The set of other was never written, so it still
  // reports 300; a copy would have brought over the 150 of source.
  other.AssignEx(&source, false);
  EXPECT_EQ(other.Params()->DpiX(), 300);
  // Assign does not create a set on a target that has none, even though source carries one.
  TVXBitmap noParams;
  noParams.Assign(&source);
  EXPECT_FALSE(noParams.ParamsEnabled());
}

TEST_F(BitmapParams, PackedDIBCarriesTheResolution) {
  TVXBitmap b(5, 3, vx8g);
  b.SetParamsEnabled(true);
  b.Params()->SetDpiX(300);
  b.Params()->SetDpiY(72);
  const std::vector<uint8_t> dib = b.CreateDIB();
  // Stops the test before the reads at offsets 24 and 28, which need the full 40-byte header.
  ASSERT_GE(dib.size(), 40u);
  // The header holds whole pixels per metre, dpi / 0.0254 with the fraction cut off: 300 gives
  // 11811.02, stored as 11811, and 72 gives 2834.65, stored as 2834, not 2835.
  EXPECT_EQ(readLE32(dib, 24), 11811u);
  EXPECT_EQ(readLE32(dib, 28), 2834u);

  b.Params()->SetDpiX(150);
  b.Params()->SetDpiY(96);
  const std::vector<uint8_t> again = b.CreateDIB();
  TVXBitmap back;
  back.SetParamsEnabled(true);
  ASSERT_TRUE(back.CopyFromDIB(again));
  // Reading back has to round to nearest to undo the cut: 150 dpi is stored as 5905, which is
  // 149.99 dpi, and 96 is stored as 3779, which is 95.99 dpi.
  EXPECT_EQ(back.Params()->DpiX(), 150);
  EXPECT_EQ(back.Params()->DpiY(), 96);
  // Through the set's setters: the EXIF resolution follows.
  EXPECT_DOUBLE_EQ(back.Params()->EXIF_YResolution(), 96.0);
}

// ---- file entry points ----------------------------------------------------------------

// What the test front end saw and will do.
struct FrontEndLog {
  std::string fileName;
  int32_t fileType = 0;
  bool checkUnknown = false;
  bool wicFastLoading = false;
  bool autoAdjustDPI = false;
  bool progressPassed = false;
  bool isResource = false;
  int32_t bitsPerSample = 0;
  int32_t samplesPerPixel = 0;
  int32_t dpiIn = 0;
  std::vector<uint8_t> bytes;
  // Counts up over the whole test; record() leaves it alone, so expectations on it are running
  // totals.
  int ownerNotified = 0;
  // Makes a hook return false after its work is done, so an aborted load still leaves an image and
  // changed parameters. With raise, load() throws before touching the bitmap.
  bool abort = false;
  bool raise = false;
};
// The hooks are plain functions with no argument for test state, so they reach the running
// fixture's log through this pointer. It is null outside SetUp and TearDown, and the hooks don't
// check it.
FrontEndLog* gLog = nullptr;

// Dereferences Context.Params unchecked, so the entry points must supply a set even when the test
// passes nullptr.
void record(BitmapIOContext& Context) {
  gLog->wicFastLoading = Context.WicFastLoading;
  gLog->autoAdjustDPI = Context.AutoAdjustDPI;
  gLog->progressPassed = static_cast<bool>(Context.OnProgress);
  gLog->isResource = Context.Params->IsResource;
  gLog->bitsPerSample = Context.Params->BitsPerSample;
  gLog->samplesPerPixel = Context.Params->SamplesPerPixel;
  gLog->dpiIn = Context.Params->DpiX();
}

// A load that makes a 2 x 1 grey image and reports file type 7 at 72 dpi.
bool load(TVXBitmap& Bitmap, BitmapIOContext& Context) {
  // Recording comes first so that the log shows the incoming values, before DpiX becomes 72, and
  // is filled even when the load throws.
  record(Context);
  if (gLog->raise) throw EVXException("unreadable");
  (void)Bitmap.Allocate(2, 1, vx8g);
  Bitmap.Fill(11);
  Context.Params->FileType = 7;
  Context.Params->SetDpiX(72);
  return !gLog->abort;
}

bool loadFile(TVXBitmap& Bitmap, const std::string& FileName, bool bCheckUnknown, BitmapIOContext& Context) {
  gLog->fileName = FileName;
  gLog->checkUnknown = bCheckUnknown;
  return load(Bitmap, Context);
}
bool loadStream(TVXBitmap& Bitmap, TStream& Stream, int32_t FileType, BitmapIOContext& Context) {
  gLog->fileType = FileType;
  gLog->bytes.assign(static_cast<size_t>(Stream.Size()), 0);
  // An empty stream is skipped, as data() of an empty vector may be null.
  if (!gLog->bytes.empty()) (void)Stream.Read(gLog->bytes.data(), Stream.Size());
  return load(Bitmap, Context);
}
bool loadBuffer(TVXBitmap& Bitmap, const void*, int32_t, int32_t FileType, BitmapIOContext& Context) {
  gLog->fileType = FileType;
  return load(Bitmap, Context);
}
bool saveFile(TVXBitmap&, const std::string& FileName, int32_t FileType, BitmapIOContext& Context) {
  record(Context);
  gLog->fileName = FileName;
  gLog->fileType = FileType;
  // A negative type means the caller named none; answering 3 lets a test see that the type chosen
  // here travels back to the bitmap.
  Context.Params->FileType = FileType < 0 ? 3 : FileType;
  return !gLog->abort;
}
bool saveStream(TVXBitmap&, TStream&, int32_t FileType, BitmapIOContext& Context) {
  record(Context);
  gLog->fileType = FileType;
  return !gLog->abort;
}
void ownerRead(TComponent*) { ++gLog->ownerNotified; }

class BitmapParamsIO : public IOParamsTest {
protected:
  void SetUp() override {
    IOParamsTest::SetUp();
    fSavedHooks = bitmapIoHooks();
    gLog = &fLog;
    BitmapIoHooks hooks;
    hooks.LoadFromFile = &loadFile;
    hooks.LoadFromStream = &loadStream;
    hooks.LoadFromBuffer = &loadBuffer;
    hooks.SaveToFile = &saveFile;
    hooks.SaveToStream = &saveStream;
    hooks.OwnerImageRead = &ownerRead;
    installBitmapIoHooks(hooks);
  }
  void TearDown() override {
    // The saved hooks go back before gLog is cleared, so no hook that uses the log is still
    // installed when it becomes null.
    installBitmapIoHooks(fSavedHooks);
    gLog = nullptr;
    IOParamsTest::TearDown();
  }

  FrontEndLog fLog;

private:
  BitmapIoHooks fSavedHooks;
};

TEST_F(BitmapParamsIO, ReadPassesSettingsInAndTakesTheLoadedParametersOut) {
  VXGetGlobalSettings()->AutoAdjustDPI = true;
  TVXBitmap b;
  b.SetWicFastLoading(true);
  b.OnProgress = [](TObject*, int32_t) {};
  TComponent viewer(nullptr);
  b.fOwner = &viewer;
  TIOParams params(nullptr);
  params.SetDpiX(96);

  EXPECT_TRUE(b.Read("/tmp/picture.xyz", &params, true));
  EXPECT_EQ(fLog.fileName, "/tmp/picture.xyz");
  EXPECT_TRUE(fLog.checkUnknown);
  EXPECT_TRUE(fLog.wicFastLoading);
  EXPECT_TRUE(fLog.autoAdjustDPI);
  EXPECT_TRUE(fLog.progressPassed);
  EXPECT_EQ(fLog.dpiIn, 96);
  // One set serves both ways: it went in with 96 and comes back with the 72 that load() wrote.
  EXPECT_EQ(params.DpiX(), 72);
  EXPECT_EQ(params.FileType, 7);
  EXPECT_EQ(b.Filename(), "/tmp/picture.xyz");
  EXPECT_EQ(b.FileType(), 7);
  EXPECT_EQ(b.GetPixels_vx8(1, 0), 11);
  EXPECT_EQ(fLog.ownerNotified, 1);

  // The buffer form passes no WicFastLoading; neither form touches Filename.
  const uint8_t bytes[3] = {};
  EXPECT_TRUE(b.Read(bytes, 3, 5, nullptr));
  EXPECT_FALSE(fLog.wicFastLoading);
  EXPECT_EQ(fLog.fileType, 5);
  EXPECT_EQ(b.Filename(), "/tmp/picture.xyz");

  fLog.abort = true;
  TMemoryStream stream;
  EXPECT_FALSE(b.Read(&stream, 2, nullptr));
  EXPECT_TRUE(fLog.wicFastLoading);

  // An exception passes through; the owner is not told, IOParams keeps its values.
  fLog.raise = true;
  params.SetDpiX(50);
  EXPECT_THROW((void)b.Read("other", &params, false), EVXException);
  // The file, buffer and aborted stream reads make three. An abort still notifies the owner; the
  // throwing read does not.
  EXPECT_EQ(fLog.ownerNotified, 3);
  EXPECT_EQ(params.DpiX(), 50);
  EXPECT_EQ(b.Filename(), "/tmp/picture.xyz");

  // The constructors below load through the same hooks, so both flags must be cleared first.
  fLog.raise = false;
  fLog.abort = false;
  TVXBitmap fromBuffer(bytes, 3, 4);
  EXPECT_EQ(fromBuffer.Width(), 2);
  EXPECT_FALSE(fromBuffer.Modified());
  TVXBitmap fromFile("x.png", nullptr);
  EXPECT_EQ(fromFile.Filename(), "x.png");
  EXPECT_FALSE(fromFile.Modified());
}

TEST_F(BitmapParamsIO, WriteDescribesTheImageWhenNoParametersAreGiven) {
  TVXBitmap b(4, 4, vx16g);
  EXPECT_TRUE(b.Write("out.tif", nullptr));
  // With no type given, Write passes -1; saveFile turns that into 3, which FileType() then
  // reports.
  EXPECT_EQ(fLog.fileType, -1);
  EXPECT_EQ(fLog.bitsPerSample, 16);
  EXPECT_EQ(fLog.samplesPerPixel, 1);
  EXPECT_EQ(b.Filename(), "out.tif");
  EXPECT_EQ(b.FileType(), 3);
  EXPECT_EQ(fLog.ownerNotified, 0);

  TIOParams params(nullptr);
  // Deliberately at odds with the 16-bit bitmap: a set given by the caller must reach the hook
  // unchanged.
  params.BitsPerSample = 1;
  params.SamplesPerPixel = 1;
  params.SetDpiX(1200);
  fLog.abort = true;
  TMemoryStream stream;
  EXPECT_FALSE(b.Write(&stream, 9, &params));
  EXPECT_EQ(fLog.bitsPerSample, 1);
  EXPECT_EQ(fLog.dpiIn, 1200);
  EXPECT_EQ(fLog.fileType, 9);
  EXPECT_EQ(b.Filename(), "out.tif");
}

// Needs no real image format, since loadStream stores the bytes without decoding them.
constexpr uint8_t kResourceBytes[] = {'V', 'X', 'R', 1, 2, 3};
const ModuleResourceRegistration kByName("VXIOTESTIMAGE", "PARAMS_PICTURE", kResourceBytes);
const ModuleResourceRegistration kByNumber("VXIOTESTIMAGE", 4712, kResourceBytes);

TEST_F(BitmapParamsIO, LoadFromResourceReadsTheRegisteredBytesAsAResource) {
  ASSERT_TRUE(kByName.Registered());
  ASSERT_TRUE(kByNumber.Registered());
  const std::vector<uint8_t> expected(std::begin(kResourceBytes), std::end(kResourceBytes));
  const std::pair<const char*, std::function<void(TVXBitmap&)>> loads[] = {
      {"by name (any case)", [](TVXBitmap& b) { b.LoadFromResource(nullptr, "params_picture", "VXIOTESTIMAGE", 5); }},
      {"by number", [](TVXBitmap& b) { b.LoadFromResource(nullptr, 4712, "vxiotestimage", 5); }},
  };
  for (const auto& [name, loadResource] : loads) {
    SCOPED_TRACE(name);
    for (const bool raise : {false, true}) {
      // Assigned in place, so gLog stays valid. Without the reset, bytes left from the previous
      // pass could satisfy the comparison.
      fLog = FrontEndLog{};
      fLog.raise = raise;
      TVXBitmap b;
      if (raise)
        EXPECT_THROW(loadResource(b), EVXException);
      else
        EXPECT_NO_THROW(loadResource(b));
      // Holds on the throwing pass too, because loadStream copies the stream before load() raises.
      EXPECT_EQ(fLog.bytes, expected);
      EXPECT_TRUE(fLog.isResource);
      EXPECT_EQ(fLog.fileType, 5);
      // The resource flag does not outlive the load, also after a failure.
      fLog.raise = false;
      TMemoryStream plain;
      EXPECT_TRUE(b.Read(&plain, 1, nullptr));
      EXPECT_FALSE(fLog.isResource);
    }
  }
}

}  // namespace
}  // namespace varnexa::testing
