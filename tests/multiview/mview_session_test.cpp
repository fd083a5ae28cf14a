// The grid driven as a user drives it: a folder of a few hundred mixed and
// damaged pictures filled in, scrolled, sorted, filtered, restyled, zoomed
// with the wheel, played, saved to and loaded from a snapshot, and
// destroyed while it loads; and handlers that free the grid in the middle
// of its own work.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/threads.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::MViewOnForm;
using testing::TempFolder;

class MViewSession : public testing::MViewFormatsTest {};

// Pictures in five formats, some with alpha, and damaged files: cut short,
// empty, garbage under a picture's name, a header that claims an absurd
// size.
struct MssFolder {
  TempFolder folder{"mvsession"};
  int32_t pictures = 0;
  explicit MssFolder(int32_t Count) {
    const int32_t formats[] = {ioPNG, ioJPEG, ioBMP, ioGIF, ioTIFF};
    const char* exts[] = {".png", ".jpg", ".bmp", ".gif", ".tif"};
    for (int32_t n = 0; n < Count; ++n) {
      const int32_t w = 6 + n * 7 % 90, h = 5 + n * 11 % 70;
      auto image = testing::patternImage(w, h, vx24RGB, n % 5 == 0, uint32_t(n));
      testing::saveWithPack(*image, folder.path("p" + std::to_string(n) + exts[n % 5]), formats[n % 5]);
      ++pictures;
    }
    const std::string good = testing::readText(folder.path("p0.png"));
    folder.write("cut.png", good.substr(0, good.size() / 2));
    folder.write("empty.bmp", "");
    folder.write("noise.jpg", std::string(300, '\x5A'));
    // A bitmap header claiming 100000 x 100000 pixels of 24 bits.
    std::string bmp = "BM";
    bmp += std::string(12, '\0');
    const auto put32 = [&bmp](uint32_t v) {
      for (int i = 0; i < 4; ++i) bmp += char(v >> (8 * i) & 0xFF);
    };
    bmp[10] = 54;
    put32(40);
    put32(100000);
    put32(100000);
    bmp += char(1);
    bmp += char(0);
    bmp += char(24);
    bmp += char(0);
    bmp += std::string(24, '\0');
    folder.write("huge.bmp", bmp);
  }
};

void mssShow(MViewOnForm& F) {
  F.view->Invalidate();
  (void)testing::widgetOf(F.view)->grab();
  testing::processPending();
}

// Paints until every visible cell holds an image (a picture or the icon
// of a file that could not be read); false after 30 seconds (a time, not a
// count of rounds: the loads may lag far behind on a loaded machine).
bool mssPaintUntilShown(MViewOnForm& F) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    mssShow(F);
    bool ready = true;
    for (int32_t i = 0; i < F.view->ImageCount() && ready; ++i)
      if (F.view->IsVisible(i) && F.view->ImageWidth(i) == 0) ready = false;
    if (ready) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(MViewSession, AUserBrowsesAFolderOfMixedAndDamagedPictures) {
  MssFolder files(150);
  MViewOnForm f(480, 360);
  f.view->SetScrollBars(ssVertical);
  f.view->SetStoreType(vxtThumb);
  f.view->SetThumbWidth(64);
  f.view->SetThumbHeight(64);
  f.view->SetThreadPoolSize(4);
  f.view->SetLookAhead(8);
  f.form->Show();
  f.view->FillFromDirectory(files.folder.path(), vxfAllImages, "", true, vxdtFilename, vxdtNone, vxdtNone, false,
                            false);
  ASSERT_EQ(f.view->ImageCount(), files.pictures + 4);
  ASSERT_TRUE(mssPaintUntilShown(f));

  // Scrolled page by page, each page shown in full.
  const int32_t page = std::max(1, f.view->ClientHeight());
  for (int32_t y = 0; y <= f.view->MaximumViewY(); y += page) {
    f.view->SetViewY(y);
    ASSERT_TRUE(mssPaintUntilShown(f)) << y;
  }
  // The damaged files show an icon; none of them brought the grid down.
  for (const char* name : {"cut.png", "empty.bmp", "noise.jpg", "huge.bmp"}) {
    const int32_t idx = f.view->FilenameToIndex(files.folder.path(name));
    ASSERT_GE(idx, 0) << name;
    f.view->SetViewY(0);
    f.view->DisplayImageAt(idx, 0, 0);
    ASSERT_TRUE(mssPaintUntilShown(f)) << name;
    EXPECT_GT(f.view->ImageWidth(idx), 0) << name;
  }

  // Sorted while images load: descending natural order of names.
  f.view->SetViewY(f.view->MaximumViewY() / 3);
  mssShow(f);
  f.view->Sort(vxsbFilenameWithoutPath, TVXMSortOptions{vxsDescending, vxsNaturalSorting});
  EXPECT_EQ(f.view->ImageCount(), files.pictures + 4);
  ASSERT_TRUE(mssPaintUntilShown(f));

  // Filtered to one format and back.
  f.view->SetFilenameFilter("*.png");
  EXPECT_EQ(f.view->UnfilteredCount(), files.pictures / 5 + 1);
  ASSERT_TRUE(mssPaintUntilShown(f));
  f.view->SetFilenameFilter("");
  EXPECT_EQ(f.view->UnfilteredCount(), f.view->ImageCount());

  // Every style, and the thumbnail size stepped with the wheel both ways.
  for (TVXMStyle style : {vxmsACD, vxmsFlatAndWide, vxmsColumns, vxmsFilenames, vxmsFlat}) {
    f.view->SetStyle(style);
    ASSERT_TRUE(mssPaintUntilShown(f)) << int(style);
  }
  f.view->MouseWheelParams()->SetAction(vxmwZoomView);
  for (int32_t direction : {-1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 1}) {
    f.view->DoMouseWheelScroll(direction, 10, 10);
    mssShow(f);
  }
  ASSERT_TRUE(mssPaintUntilShown(f));
  if (const char* out = std::getenv("VX_MVIEW_SESSION_GRAB"))
    (void)testing::widgetOf(f.view)->grab().toImage().save(QString::fromUtf8(out));

  // Played for a while, then stopped: back to the grid.
  f.view->SetPlaySpeed(20);
  f.view->SetPlaying(true);
  EXPECT_EQ(f.view->DisplayMode(), mdSingle);
  const int32_t first = f.view->VisibleFrame();
  EXPECT_TRUE(testing::processEventsUntil([&] { return f.view->VisibleFrame() >= first + 3; }, 5000));
  f.view->SetPlaying(false);
  EXPECT_EQ(f.view->DisplayMode(), mdGrid);

  // Snapshot out and back in: the same entries in the same order.
  std::vector<std::string> names;
  for (int32_t i = 0; i < f.view->ImageCount(); ++i) names.push_back(f.view->ImageFileName(i));
  const std::string snapshot = files.folder.path("grid.snapshot");
  f.view->SaveSnapshot(snapshot, true, true, true);
  f.view->Clear();
  EXPECT_EQ(f.view->ImageCount(), 0);
  ASSERT_TRUE(f.view->LoadSnapshot(snapshot));
  ASSERT_EQ(f.view->ImageCount(), int32_t(names.size()));
  for (int32_t i = 0; i < f.view->ImageCount(); ++i) EXPECT_EQ(f.view->ImageFileName(i), names[i]) << i;
  ASSERT_TRUE(mssPaintUntilShown(f));

  // Cleared and refilled, then destroyed in the middle of loading.
  f.view->Clear();
  f.view->SetViewY(0);
  f.view->FillFromDirectory(files.folder.path(), vxfAllImages, "", true, vxdtNone, vxdtNone, vxdtNone, false,
                            false);
  f.view->SetViewY(f.view->MaximumViewY() / 2);
  f.view->Invalidate();
  (void)testing::widgetOf(f.view)->grab();
  f.form.reset();
}

// A handler that closes the grid while the grid paints itself off-screen:
// OnAllDisplayed fires from within the paint, and nothing of the grid is
// touched after.
TEST_F(MViewSession, AllDisplayedHandlerMayFreeTheGrid) {
  TempFolder folder("mvsession_free");
  for (int32_t n = 0; n < 3; ++n) {
    auto image = testing::patternImage(20, 20, vx24RGB, false, uint32_t(n));
    testing::saveWithPack(*image, folder.path("q" + std::to_string(n) + ".png"), ioPNG);
  }
  for (int32_t pool : {0, 4}) {
    auto f = std::make_unique<MViewOnForm>(300, 200);
    f->view->SetThreadPoolSize(pool);  // 0: every load at once, inside the paint
    f->view->FillFromDirectory(folder.path(), vxfAllImages, "", true, vxdtNone, vxdtNone, vxdtNone, false, false);
    ASSERT_EQ(f->view->ImageCount(), 3);
    bool fired = false;
    TVarnexaMView* view = f->view;
    view->OnAllDisplayed = [&](TObject*) {
      fired = true;
      delete f->view;
      f->view = nullptr;
    };
    TBitmap target;
    target.SetSize(300, 200);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fired && std::chrono::steady_clock::now() < end) {
      view->PaintToCanvas(target.Canvas(), TRect{0, 0, 300, 200});
      if (!fired) {
        testing::processPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    EXPECT_TRUE(fired) << pool;
    EXPECT_EQ(f->view, nullptr);
  }
}

// A bitmap-change callback that frees the grid during a refresh ends it:
// nothing of the grid is touched after.
TEST_F(MViewSession, BitmapChangeCallbackMayFreeTheGrid) {
  auto f = std::make_unique<MViewOnForm>(300, 200);
  auto image = testing::patternImage(20, 20, vx24RGB, false, 3);
  f->view->AppendImageEx(image.get());
  bool fired = false, deleting = false;
  (void)f->view->RegisterBitmapChangeEvent([&](TObject*, TVXChangeType) {
    if (fired) return;
    fired = true;
    deleting = true;  // the grid tells of its emptied list as it goes
    delete f->view;
    deleting = false;
    f->view = nullptr;
  });
  (void)f->view->RegisterBitmapChangeEvent([&](TObject*, TVXChangeType) {
    if (fired && !deleting) ADD_FAILURE() << "called after the grid was freed";
  });
  f->view->UpdateEx(true, true);
  EXPECT_TRUE(fired);
  EXPECT_EQ(f->view, nullptr);
}

// The starter and the jobs read an entry's file name under the loader
// lock: renaming an entry waits for a thread that holds it.
class MssLockGrid : public TVarnexaMView {
public:
  using TVarnexaMView::TVarnexaMView;
  TCriticalSection& lock() { return loaderLock(); }
};

TEST_F(MViewSession, RenamingAnEntryWaitsForTheLoaderLock) {
  TForm form(nullptr);
  auto* view = new MssLockGrid(&form);
  view->InsertImageEx(0, 0);
  std::atomic<bool> held{false}, released{false};
  std::thread loader([&] {
    TCriticalSectionLock guard(view->lock());
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    released = true;
  });
  while (!held) std::this_thread::yield();
  view->SetImageFileName(0, "/pictures/renamed.png");
  EXPECT_TRUE(released);
  loader.join();
  EXPECT_EQ(view->ImageFileName(0), "/pictures/renamed.png");
}

// The loading threads call the events of the published grid: they have
// ended before those events go with the grid.
TEST_F(MViewSession, FreedWhileAJobIsInsideItsEventWaitsForIt) {
  TempFolder folder("mvsession_wrong");
  folder.write("bad.png", "not a picture at all");
  auto f = std::make_unique<MViewOnForm>(300, 200);
  f->view->SetThreadPoolSize(2);
  f->view->InsertImage(0, folder.path("bad.png"), true, vxdtNone, vxdtNone, vxdtNone, false);
  f->view->SetSelectedImage(-1);  // the selected image would load at once
  std::atomic<bool> entered{false};
  std::atomic<int32_t> seen{0};
  std::array<char, 512> large{};  // a closure too large to be kept inside the event
  large.fill(7);
  f->view->OnWrongImage = [&entered, &seen, large](TObject*, TVXBitmap*, int32_t, bool& Handled) {
    entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    seen = large[511];
    Handled = false;
  };
  f->form->Show();
  f->view->Invalidate();
  (void)testing::widgetOf(f->view)->grab();
  ASSERT_TRUE(testing::processEventsUntil([&] { return entered.load(); }, 5000));
  f.reset();
  EXPECT_EQ(seen, 7);
}

// A pipe under a picture's name never blocks the grid: in the background
// or at once it shows an icon, and the grid closes.
TEST_F(MViewSession, APipeNamedLikeAPictureShowsAnIcon) {
  TempFolder folder("mvsession_pipe");
  ASSERT_EQ(::mkfifo(folder.path("pipe.png").c_str(), 0600), 0);
  auto image = testing::patternImage(20, 20, vx24RGB, false, 1);
  testing::saveWithPack(*image, folder.path("real.png"), ioPNG);
  for (int32_t pool : {2, 0}) {
    MViewOnForm f(300, 200);
    f.view->SetThreadPoolSize(pool);
    f.view->SetIOOptionsEx(TVXMIOOptionsEx{vxixWantParams});
    f.view->FillFromDirectory(folder.path(), vxfAllImages, "", true, vxdtNone, vxdtNone, vxdtNone, false, false);
    const int32_t pipe = f.view->FilenameToIndex(folder.path("pipe.png"));
    f.view->SetSelectedImage(-1);
    f.form->Show();
    if (pipe < 0) continue;  // not even listed
    ASSERT_TRUE(mssPaintUntilShown(f)) << pool;
    EXPECT_GT(f.view->ImageWidth(pipe), 0) << pool;
  }
}

}  // namespace
}  // namespace varnexa
