// The grid's loader against a fake grid over real files of mixed formats:
// scrolling through many entries, inserts and deletes while jobs run,
// destruction in the middle of loading, cancelling, failed files and the
// synchronous routes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "multiview/mview_loader.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/threads.h"
#include "platform/widgets/application.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

using testing::TempFolder;

// An image whose size tells which file it came from, written with the
// pack's writers in the format chosen by Format.
std::string ldrWriteSample(const TempFolder& Folder, int32_t N, int32_t Width, int32_t Height, int32_t Format) {
  TVXBitmap image;
  if (!image.Allocate(Width, Height, vx24RGB)) return {};
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(image.ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 4 + N);
      row[3 * x + 1] = static_cast<uint8_t>(y * 4);
      row[3 * x + 2] = static_cast<uint8_t>(N * 7);
    }
  }
  const char* ext = Format == ioPNG ? ".png" : Format == ioJPEG ? ".jpg" : ".bmp";
  const std::string name = Folder.path("img" + std::to_string(N) + ext);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&image);
  io.SaveToFile(name, Format);
  io.SetAttachedVXBitmap(nullptr);
  return name;
}

int32_t ldrFormatOf(int32_t N) {
  static const int32_t formats[] = {ioPNG, ioJPEG, ioBMP};
  return formats[N % 3];
}

// The grid as the loader sees it. The entry list is guarded by the loader
// lock, as the grid's image list is.
class LdrFakeHost : public IMViewLoaderHost {
public:
  struct Entry {
    uint64_t Serial = 0;
    std::string FileName;
    int32_t ID = -1;
    uint8_t Kind = 0;
    int32_t ExpectedWidth = 0;
    int32_t ExpectedHeight = 0;
    bool HasImage = false;
    bool EverLoaded = false;
    int32_t OriginalWidth = 0;
    int32_t OriginalHeight = 0;
    bool IconBuilt = false;
  };

  MViewLoader* Loader = nullptr;
  MViewLoaderSettings Settings;
  std::vector<Entry> Entries;
  uint64_t NextSerial = 1;
  // Stores whose image came from another entry's file.
  int Misplaced = 0;
  int Stores = 0;
  std::vector<int32_t> StoreOrder;
  bool WrongImageHandled = false;
  std::vector<int32_t> WrongImages;
  std::atomic<int> Invalidations{0};
  std::atomic<int> LoadedOffMainThread{0};
  std::atomic<int> CallsAfterClose{0};
  std::atomic<bool> Closed{false};

  void add(const std::string& File, int32_t W, int32_t H, int32_t At = -1) {
    Entry e;
    e.Serial = NextSerial++;
    e.FileName = File;
    e.ExpectedWidth = W;
    e.ExpectedHeight = H;
    if (At < 0)
      Entries.push_back(e);
    else
      Entries.insert(Entries.begin() + At, e);
  }

  MViewLoaderSettings LoaderSettings() override {
    touch();
    return Settings;
  }
  int32_t EntryCount() override {
    touch();
    return static_cast<int32_t>(Entries.size());
  }
  bool GetEntry(int32_t idx, MViewLoaderEntry& E) override {
    touch();
    if (idx < 0 || idx >= static_cast<int32_t>(Entries.size())) return false;
    const Entry& s = Entries[idx];
    E.Serial = s.Serial;
    E.FileName = s.FileName;
    E.ID = s.ID;
    E.Kind = s.Kind;
    E.HasImage = s.HasImage;
    E.HasCacheImage = false;
    E.ImageWidth = s.HasImage ? s.OriginalWidth : 0;
    E.ImageHeight = s.HasImage ? s.OriginalHeight : 0;
    E.OriginalWidth = s.OriginalWidth;
    E.OriginalHeight = s.OriginalHeight;
    return true;
  }
  bool HasIDLoader() override { return true; }
  bool LoadByID(int32_t, int32_t ID, TIOParams&, TVXBitmap& Target) override {
    touch();
    // Identifier n gives an n x n image.
    return ID > 0 && Target.Allocate(ID, ID, vx24RGB);
  }
  void GetLoadFilename(int32_t, std::string&) override { touch(); }
  void CreateParams(int32_t, TIOParams&) override { touch(); }
  TVXProgressEvent IOProgress() override { return nullptr; }
  bool IsDevicePath(const std::string& FileName) override { return FileName.rfind("wpd:", 0) == 0; }
  bool ReadDeviceObject(int32_t, int32_t, bool, TStream&) override { return false; }
  std::unique_ptr<TVXBitmap> MakeThumbnail(TVXBitmap&) override {
    touch();
    return nullptr;
  }
  void StoreLoadedImage(int32_t idx, TVXBitmap& Image, const MViewLoadedImage& Info) override {
    touch();
    ASSERT_TRUE(idx >= 0 && idx < static_cast<int32_t>(Entries.size()));
    Entry& e = Entries[idx];
    ++Stores;
    StoreOrder.push_back(idx);
    if (Info.HasKind) e.Kind = Info.Kind;
    e.HasImage = !Image.IsEmpty();
    e.OriginalWidth = Info.OriginalWidth;
    e.OriginalHeight = Info.OriginalHeight;
    if (e.Kind == 0) {
      e.EverLoaded = true;
      if (e.OriginalWidth != e.ExpectedWidth || e.OriginalHeight != e.ExpectedHeight) ++Misplaced;
    }
  }
  void DropImage(int32_t idx, bool) override {
    touch();
    Entries[idx].HasImage = false;
  }
  bool WrongImage(TVXBitmap& Bitmap, int32_t idx) override {
    touch();
    EXPECT_EQ(Bitmap.Width(), Settings.ThumbBoxWidth);
    WrongImages.push_back(idx);
    return WrongImageHandled;
  }
  void BuildEntryIcon(TVXBitmap& Bitmap, int32_t idx) override {
    touch();
    Entries[idx].IconBuilt = true;
    if (Bitmap.Allocate(16, 16, vx24RGB)) Bitmap.Fill(128.0);
  }
  void ImageLoaded(int32_t) override {
    touch();
    if (!IsMainThread()) LoadedOffMainThread.fetch_add(1);
  }
  TRect CellClientRect(int32_t idx) override { return Rect(0, idx * 10, 10, idx * 10 + 10); }
  void InvalidateCellRect(const TRect&) override {
    touch();
    Invalidations.fetch_add(1);
  }

  // What the painter does for a view over [First, Last]; true when all shown.
  bool paint(int32_t First, int32_t Last) {
    TCriticalSectionLock guard(Loader->LoaderLock());
    Loader->BeginPaintWalk();
    bool all = true;
    for (int32_t i = First; i <= Last && i < static_cast<int32_t>(Entries.size()); ++i) {
      (void)Loader->PaintRequest(i, false);
      all = all && Entries[i].HasImage;
    }
    (void)Loader->EndPaintWalk();
    return all;
  }
  // Paints until every image of the view is shown, as the repaints after
  // each cell's invalidation do; false after Seconds.
  bool paintUntilShown(int32_t First, int32_t Last, int Seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    for (;;) {
      const int seen = Invalidations.load();
      if (paint(First, Last)) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      // The next paint comes with the next invalidated cell.
      const auto wake = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
      while (Invalidations.load() == seen && std::chrono::steady_clock::now() < wake)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  template <typename F>
  auto locked(F&& Body) {
    TCriticalSectionLock guard(Loader->LoaderLock());
    return Body();
  }

private:
  void touch() {
    if (Closed.load()) CallsAfterClose.fetch_add(1);
  }
};

class MViewLoaderTest : public testing::MViewFormatsTest {
protected:

  void SetUp() override {
    host.Settings.ThreadPoolSize = 4;
    host.Settings.ThumbBoxWidth = 100;
    host.Settings.ThumbBoxHeight = 100;
  }
  void TearDown() override { loader.reset(); }

  void start() {
    loader = std::make_unique<MViewLoader>(host);
    host.Loader = loader.get();
  }
  // Count files of mixed formats, file n being (16 + n % 64) x (16 + n / 64).
  void addFiles(int32_t Count) {
    for (int32_t n = 0; n < Count; ++n) {
      const int32_t w = 16 + n % 64, h = 16 + n / 64;
      host.add(ldrWriteSample(folder, n, w, h, ldrFormatOf(n)), w, h);
    }
  }
  bool waitIdle(int Seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (loader->JobsRunning() != 0 || loader->JobsWaiting() != 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  TempFolder folder{"mview_loader"};
  LdrFakeHost host;
  std::unique_ptr<MViewLoader> loader;
};

TEST_F(MViewLoaderTest, ScrollingThroughTwoThousandEntriesLoadsEveryViewOnItsEntries) {
  addFiles(2000);
  host.Settings.LookAhead = 10;
  start();
  constexpr int32_t kView = 40;
  std::vector<int32_t> settled;
  for (int32_t first = 0; first < 2000; first += kView) {
    const int32_t last = first + kView - 1;
    if ((first / kView) % 4 == 1) {
      // Scrolled past without stopping: its jobs are cancelled by the next view.
      (void)host.paint(first, last);
      continue;
    }
    ASSERT_TRUE(host.paintUntilShown(first, last)) << "view at " << first;
    settled.push_back(first);
  }
  // Back to a view scrolled past: its cancelled entries are asked for again.
  ASSERT_TRUE(host.paintUntilShown(kView, 2 * kView - 1));
  settled.push_back(kView);
  ASSERT_TRUE(waitIdle());
  host.locked([&] {
    for (int32_t first : settled)
      for (int32_t i = first; i < first + kView; ++i) EXPECT_TRUE(host.Entries[i].EverLoaded) << i;
    // Images far from the last view were released again.
    EXPECT_FALSE(host.Entries[1960].HasImage);
    EXPECT_EQ(host.Misplaced, 0);
    return 0;
  });
  EXPECT_GT(host.LoadedOffMainThread.load(), 0);
  EXPECT_GT(host.Invalidations.load(), 0);
}

TEST_F(MViewLoaderTest, InsertsAndDeletesWhileLoadingLandResultsOnTheirEntries) {
  // Larger images so that the jobs are still running while the list changes.
  for (int32_t n = 0; n < 120; ++n) {
    const int32_t w = 600 + n, h = 400 + n % 5;
    host.add(ldrWriteSample(folder, n, w, h, ldrFormatOf(n)), w, h);
  }
  host.Settings.ThreadPoolSize = 6;
  host.Settings.MaintainInvisibleImages = -1;
  start();
  int32_t extra = 1000;
  for (int round = 0; round < 30; ++round) {
    (void)host.paint(0, 1 << 20);
    // Change the list while jobs are under way.
    for (int i = 0; i < 200 && loader->JobsRunning() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    host.locked([&] {
      // A new entry in front moves every index by one; a deleted one
      // closes up behind it; one moves from the front to the back.
      const int32_t n = extra++;
      const int32_t w = 600 + n, h = 90;
      host.add(ldrWriteSample(folder, n, w, h, ldrFormatOf(n)), w, h, 0);
      loader->EntriesInserted(0, 1);
      host.Entries.erase(host.Entries.begin() + 7);
      loader->EntriesDeleted(7, 1);
      std::rotate(host.Entries.begin(), host.Entries.begin() + 1, host.Entries.begin() + 21);
      loader->EntryMoved(0, 20);
      return 0;
    });
  }
  ASSERT_TRUE(host.paintUntilShown(0, 1 << 20, 40));
  ASSERT_TRUE(waitIdle());
  host.locked([&] {
    EXPECT_EQ(host.Misplaced, 0);
    for (const auto& e : host.Entries) {
      EXPECT_EQ(e.OriginalWidth, e.ExpectedWidth) << e.FileName;
      EXPECT_EQ(e.OriginalHeight, e.ExpectedHeight) << e.FileName;
    }
    return 0;
  });
}

TEST_F(MViewLoaderTest, DestroyedInTheMiddleOfLoadingWaitsForItsJobsAndCallsNothingAfter) {
  // Large photos, so that the jobs are decoding when the loader goes.
  for (int32_t n = 0; n < 8; ++n) host.add(ldrWriteSample(folder, n, 2400, 1800, ioJPEG), 2400, 1800);
  host.Settings.ThreadPoolSize = 8;
  // Whole images: a thumbnail store decodes these at an eighth of their
  // size, quickly enough to be done before the loader goes.
  host.Settings.StoreType = MViewLoaderStore::Normal;
  start();
  // Gone as soon as a job is seen decoding.
  bool decoding = false;
  for (int i = 0; i < 2000 && !decoding; ++i) {
    (void)host.paint(0, 7);
    decoding = loader->JobsRunning() > 0;
    if (!decoding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(decoding);
  loader.reset();
  host.Closed = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(host.CallsAfterClose.load(), 0);
}

TEST_F(MViewLoaderTest, CancelLoadingEmptiesTheQueuesAndDiscardsRunningResults) {
  addFiles(300);
  host.Settings.ThreadPoolSize = 2;
  start();
  (void)host.paint(0, 299);
  ASSERT_GT(loader->JobsWaiting(), 0);
  loader->CancelLoading();
  EXPECT_EQ(loader->JobsWaiting(), 0);
  EXPECT_EQ(loader->JobsRunning(), 0);
  const int stores = host.locked([&] { return host.Stores; });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(host.locked([&] { return host.Stores; }), stores);
  EXPECT_LT(stores, 300);
}

TEST_F(MViewLoaderTest, FailedSourcesReportWrongImageOrGetTheIcon) {
  const std::string broken = folder.write("broken.png", std::string("\x89PNG\r\n\x1a\n garbage", 17));
  const std::string missing = folder.path("missing.jpg");
  const std::string missingFrame = folder.path("missing.avi") + "::3";
  struct Case {
    std::string File;
    bool Background;
    bool Handled;
    uint8_t Kind;
  };
  const Case cases[] = {
      {broken, true, true, 4},  {broken, true, false, 1},       {broken, false, true, 4},
      {missing, false, false, 1}, {missingFrame, true, false, 1}, {missingFrame, false, true, 4},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File + (c.Background ? " background" : " synchronous"));
    host.locked([&] {
      host.Entries.clear();
      loader->EntriesRearranged();
      host.add(c.File, 1, 1);
      host.WrongImages.clear();
      host.WrongImageHandled = c.Handled;
      return 0;
    });
    if (c.Background) {
      // A frame reference is refused by the background and loaded at once.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (host.locked([&] { return host.WrongImages.empty(); }) && std::chrono::steady_clock::now() < end) {
        (void)host.paint(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    } else {
      EXPECT_FALSE(loader->ObtainImageNow(0, false));
    }
    ASSERT_TRUE(waitIdle());
    host.locked([&] {
      EXPECT_EQ(host.WrongImages, std::vector<int32_t>{0});
      EXPECT_EQ(host.Entries[0].Kind, c.Kind);
      EXPECT_EQ(host.Entries[0].IconBuilt, !c.Handled);
      return 0;
    });
  }
}

TEST_F(MViewLoaderTest, RequestsAndSynchronousRoutes) {
  addFiles(12);
  host.add("", 0, 0);
  host.Entries.back().ID = 9;
  host.Entries.back().ExpectedWidth = host.Entries.back().ExpectedHeight = 9;
  host.add("wpd:device/object", 0, 0);
  host.Settings.ThreadPoolSize = 0;
  start();

  // No pool: the starter starts nothing, so the queue shows what was asked.
  loader->SetVisibleRange(0, 11);
  EXPECT_TRUE(loader->RequestLoad(3, -1));
  EXPECT_TRUE(loader->RequestLoad(5, -1));
  EXPECT_TRUE(loader->RequestLoad(3, 0));
  EXPECT_EQ(loader->JobsWaiting(), 2);
  // Identifier and device entries are not for the background.
  EXPECT_FALSE(loader->RequestLoad(12, -1));
  EXPECT_FALSE(loader->RequestLoad(13, -1));
  loader->CancelLoading();
  EXPECT_EQ(loader->JobsWaiting(), 0);

  // Pool size 0 loads every visible entry while painting.
  host.locked([&] {
    loader->BeginPaintWalk();
    for (int32_t i = 0; i < 13; ++i) EXPECT_EQ(loader->PaintRequest(i, false), MViewPaintAnswer::LoadedNow) << i;
    // The device object cannot be copied here: icon.
    EXPECT_EQ(loader->PaintRequest(13, false), MViewPaintAnswer::Failed);
    // Everything was loaded during the walk: all is displayed now.
    EXPECT_TRUE(loader->EndPaintWalk());
    for (int32_t i = 0; i < 13; ++i) EXPECT_TRUE(host.Entries[i].HasImage) << i;
    EXPECT_EQ(host.Misplaced, 0);
    EXPECT_EQ(loader->JobsRunning(), 0);
    // Nothing changed since: the next walk tells it no second time.
    loader->BeginPaintWalk();
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(loader->PaintRequest(i, false), MViewPaintAnswer::Ready);
    EXPECT_FALSE(loader->EndPaintWalk());
    EXPECT_TRUE(loader->AllDisplayed());
    return 0;
  });
  EXPECT_TRUE(loader->ReloadImage(2));
  EXPECT_FALSE(host.locked([&] { return host.Entries[2].HasImage; }));
  loader->EnsureImageLoaded(2);
  EXPECT_TRUE(host.locked([&] { return host.Entries[2].HasImage; }));
}

TEST_F(MViewLoaderTest, SelectedImageLoadsAtOnceUnlessFastThumbnails) {
  addFiles(2);
  start();
  const struct {
    MViewLoaderStore Store;
    MViewPaintAnswer Answer;
  } cases[] = {{MViewLoaderStore::Normal, MViewPaintAnswer::LoadedNow},
               {MViewLoaderStore::Thumb, MViewPaintAnswer::LoadedNow},
               {MViewLoaderStore::FastThumb, MViewPaintAnswer::Waiting}};
  int32_t idx = 0;
  for (const auto& c : cases) {
    host.locked([&] {
      host.Settings.StoreType = c.Store;
      for (auto& e : host.Entries) e.HasImage = false;
      loader->BeginPaintWalk();
      EXPECT_EQ(loader->PaintRequest(idx, true), c.Answer) << static_cast<int>(c.Store);
      (void)loader->EndPaintWalk();
      return 0;
    });
    ASSERT_TRUE(host.paintUntilShown(idx, idx));
    ASSERT_TRUE(waitIdle());
    idx = 1 - idx;
  }
  EXPECT_EQ(host.locked([&] { return host.Misplaced; }), 0);
}

TEST_F(MViewLoaderTest, LookAheadAsksForTheNextPositionsOnly) {
  addFiles(12);
  host.Settings.LookAhead = 3;
  host.Settings.MaintainInvisibleImages = -1;
  // Entries 1 and 3 hold their images already; 2 and 4 do not.
  host.Entries[1].HasImage = host.Entries[3].HasImage = true;
  start();
  ASSERT_TRUE(host.paintUntilShown(0, 0));
  ASSERT_TRUE(waitIdle());
  host.locked([&] {
    EXPECT_TRUE(host.Entries[2].HasImage);
    // Beyond the three positions after the view nothing is loaded.
    for (int32_t i = 4; i < 12; ++i) EXPECT_FALSE(host.Entries[i].HasImage) << i;
    EXPECT_EQ(host.Stores, 2);
    return 0;
  });
}

// A look-ahead far longer than the view: the images of the view still come
// first while the repaints after each of them walk the view again, and the
// list keeps answering for its entries after one of them moved.
TEST_F(MViewLoaderTest, TheViewLoadsAheadOfALongLookAhead) {
  addFiles(200);
  host.Settings.ThreadPoolSize = 1;
  host.Settings.LookAhead = 150;
  start();
  ASSERT_TRUE(host.paintUntilShown(0, 23));
  host.locked([&] {
    EXPECT_GE(host.StoreOrder.size(), 24u);
    for (size_t k = 0; k < 24 && k < host.StoreOrder.size(); ++k) EXPECT_LT(host.StoreOrder[k], 24) << k;
    return 0;
  });
  host.locked([&] {
    host.Entries.insert(host.Entries.begin() + 30, host.Entries[100]);
    host.Entries.erase(host.Entries.begin() + 101);
    loader->EntryMoved(100, 30);
    return 0;
  });
  // Entry 100, still far from being loaded, is now at 30; those after it
  // keep their places.
  EXPECT_TRUE(loader->InLookAhead(30));
  for (int32_t i = 101; i <= 173; ++i) EXPECT_TRUE(loader->InLookAhead(i)) << i;
  EXPECT_FALSE(loader->InLookAhead(174));
}

}  // namespace
}  // namespace varnexa
