// The front end's background threads: loads and saves on an image the
// component does not own run in threads of their own, one after the other
// in the order they were asked for; the caller, WaitThreads and the
// destructor wait for them; failures are told by Aborting, the debug log and
// the end-of-work notification; a viewer hears of the work by messages that
// arrive on the GUI thread.

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "foundation/pack_startup.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/io_unit.h"
#include "io/io_viewer.h"
#include "io/varnexa_io.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/threads.h"
#include "platform/widgets/application.h"
#include "tests/support/files.h"
#include "tests/support/metafile_writer.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

using testing::Bytes;
using testing::ReferenceImage;
using testing::TempFolder;

// A viewer whose messages go through the Qt event queue and are recorded
// when the GUI thread delivers them, with the thread they arrived on. The
// calls the front end makes directly from its threads are counted only.
class QueueingViewer : public IVXIOViewer {
public:
  struct Message {
    uint32_t Msg;
    intptr_t WParam;
    bool OnMainThread;
  };

  explicit QueueingViewer(TVXBitmap* Image) : fImage(Image) {}

  std::vector<Message> delivered() {
    std::lock_guard<std::mutex> guard(fMutex);
    return fDelivered;
  }
  size_t posted() const { return fPosted.load(); }

  std::atomic<bool> ParentWindow{true};
  std::atomic<bool> Async{false};
  std::atomic<bool> Handle{false};
  std::atomic<int> HandlesMadeOnMain{0};
  std::atomic<int> HandlesMadeElsewhere{0};

  TComponent* ViewerComponent() override { return nullptr; }
  bool IsVarnexaView() override { return true; }
  bool IsVectorView() override { return false; }
  bool IsMultiView() override { return false; }
  TVXBitmap* GetVXBitmap() override { return fImage; }
  TBitmap* GetBitmap() override { return nullptr; }
  intptr_t RegisterBitmapChangeEvent(TVXBitmapChangeEvent) override { return 1; }
  void RemoveBitmapChangeEvent(intptr_t) override {}
  TColor Background() override { return 0; }
  void SetBackground(TColor) override {}
  bool AsyncLoading() override { return Async.load(); }
  void WaitForImageReady() override {}
  bool VXBitmapValid() override { return true; }
  int32_t LayersCount() override { return 1; }
  int32_t LayersCurrent() override { return 0; }
  void SetLayersCurrent(int32_t) override {}
  void SetModified(bool) override {}
  void UpdateFromIO() override {}
  void ImageChange(int32_t) override {}
  void ImageLoaded(TObject*) override {}
  void UpdateDpi() override {}
  bool HasParentWindow() override { return ParentWindow.load(); }
  bool HandleAllocated() override { return Handle.load(); }
  void HandleNeeded() override {
    (IsMainThread() ? HandlesMadeOnMain : HandlesMadeElsewhere).fetch_add(1);
    Handle = true;
  }
  void PostIOMessage(uint32_t Msg, intptr_t WParam) override {
    fPosted.fetch_add(1);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, Msg, WParam] {
          std::lock_guard<std::mutex> guard(fMutex);
          fDelivered.push_back({Msg, WParam, IsMainThread()});
        },
        Qt::QueuedConnection);
  }

private:
  TVXBitmap* fImage;
  std::mutex fMutex;
  std::vector<Message> fDelivered;
  std::atomic<size_t> fPosted{0};
};

class IOThreadTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application()->Initialize(); }

  void SetUp() override {
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
    fIO->SetAttachedVXBitmap(&fImage);
    fIO->SetAsyncMode(true);
  }
  void TearDown() override {
    fIO.reset();
    unregisterBuiltinFormats();
  }

  // A PNG drawn by ImageMagick, and its pixels as ImageMagick decodes them.
  std::string makePng(const std::string& Name, const std::string& Gradient, int32_t Width, int32_t Height,
                      ReferenceImage* Reference = nullptr) {
    const std::string file = fScratch.path(Name);
    EXPECT_TRUE(testing::runImageMagick(
        {"-size", std::to_string(Width) + "x" + std::to_string(Height), "gradient:" + Gradient, "PNG24:" + file}));
    if (Reference != nullptr) *Reference = testing::decodeWithImageMagick(file);
    return file;
  }

  TempFolder fScratch{"vxiothr"};
  TVXBitmap fImage;
  std::unique_ptr<TVarnexaIO> fIO = std::make_unique<TVarnexaIO>(nullptr);
};

// ---- many at once ---------------------------------------------------------------------------------

TEST_F(IOThreadTest, ManyLoadsAndSavesOnOneComponentKeepTheirOrder) {
  struct Job {
    std::string Gradient;
    std::string Source;
    std::string Saved;
    ReferenceImage Reference;
  };
  std::vector<Job> jobs;
  for (const char* gradient : {"red-blue", "yellow-green", "white-black", "cyan-magenta", "orange-navy", "gray-pink"})
    jobs.push_back(Job{gradient, {}, {}, {}});
  for (size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].Source = makePng("in" + std::to_string(i) + ".png", jobs[i].Gradient, 24 + int32_t(i), 17,
                             &jobs[i].Reference);
    jobs[i].Saved = fScratch.path("out" + std::to_string(i) + ".bmp");
  }
  std::atomic<int> finished{0};
  fIO->OnFinishWork = [&](TObject*) { finished.fetch_add(1); };

  // Every call returns at once; the work of each load is saved by the call
  // after it, so any overtaking shows in the saved files.
  for (const Job& job : jobs) {
    EXPECT_TRUE(fIO->LoadFromFile(job.Source, ioPNG));
    fIO->SaveToFile(job.Saved, ioBMP);
  }
  // A stream load and save go the same way; the streams outlive the work.
  TMemoryStream source;
  TMemoryStream saved;
  {
    const Bytes png = testing::readFile(jobs[0].Source);
    source.WriteBuffer(png.data(), static_cast<int64_t>(png.size()));
    source.SetPosition(0);
  }
  EXPECT_TRUE(fIO->LoadFromStream(&source, ioPNG));
  fIO->SaveToStream(&saved, ioBMP);

  fIO->WaitThreads(false);
  EXPECT_EQ(fIO->ThreadsCount(), 0);
  EXPECT_FALSE(fIO->Aborting());
  EXPECT_EQ(finished.load(), static_cast<int>(2 * jobs.size() + 2));
  // The saved files as ImageMagick reads them.
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.Gradient);
    const ReferenceImage written = testing::decodeWithImageMagick(job.Saved);
    ASSERT_EQ(written.Width, job.Reference.Width);
    ASSERT_EQ(written.Height, job.Reference.Height);
    EXPECT_EQ(written.Rgba, job.Reference.Rgba);
  }
  TVarnexaIO reader(nullptr);
  saved.SetPosition(0);
  ASSERT_TRUE(reader.LoadFromStream(&saved, ioBMP));
  EXPECT_TRUE(testing::samePixels(*reader.VXBitmap(), jobs[0].Reference));
  EXPECT_TRUE(testing::samePixels(fImage, jobs[0].Reference));
}

TEST_F(IOThreadTest, DestructorWaitsForTheWork) {
  ReferenceImage last;
  const std::string first = makePng("a.png", "red-blue", 30, 20);
  const std::string second = makePng("b.png", "green-white", 31, 21, &last);
  std::atomic<int> finished{0};
  fIO->OnFinishWork = [&](TObject*) { finished.fetch_add(1); };
  EXPECT_TRUE(fIO->LoadFromFile(first, ioPNG));
  fIO->SaveToFile(fScratch.path("a.bmp"), ioBMP);
  EXPECT_TRUE(fIO->LoadFromFile(second, ioPNG));
  fIO.reset();
  EXPECT_EQ(finished.load(), 3);
  EXPECT_TRUE(testing::samePixels(fImage, last));
}

// ---- the background rule ----------------------------------------------------------------------------

TEST_F(IOThreadTest, OwnImageRunsOnTheCallersThread) {
  ReferenceImage reference;
  const std::string file = makePng("own.png", "red-blue", 12, 9, &reference);
  TVarnexaIO own(nullptr);
  own.SetAsyncMode(true);
  std::vector<bool> onCaller;
  const TThreadID caller = TThread::CurrentThreadId();
  own.OnFinishWork = [&](TObject*) { onCaller.push_back(TThread::CurrentThreadId() == caller); };
  EXPECT_TRUE(own.LoadFromFile(file, ioPNG));
  EXPECT_EQ(own.ThreadsCount(), 0);
  EXPECT_TRUE(testing::samePixels(*own.VXBitmap(), reference));
  own.SaveToFile(fScratch.path("own.bmp"), ioBMP);
  EXPECT_EQ(onCaller, (std::vector<bool>{true, true}));
}

TEST_F(IOThreadTest, WaitThreadsWithoutThreads) {
  fIO->SetAborting(false);
  fIO->WaitThreads(false);
  EXPECT_FALSE(fIO->Aborting());
  fIO->WaitThreads(true);
  EXPECT_TRUE(fIO->Aborting());
}

TEST_F(IOThreadTest, ThreadsCountHoldsEveryThreadUntilTheLastEnds) {
  const std::string file = makePng("c.png", "red-blue", 40, 30);
  // The first load is held in its first progress report, so both threads
  // are known to run.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> reachedPromise;
  std::future<void> reached = reachedPromise.get_future();
  std::atomic<bool> firstReport{true};
  fIO->OnProgress = [&](TObject*, int32_t) {
    if (firstReport.exchange(false)) {
      reachedPromise.set_value();
      released.wait();
    }
  };
  EXPECT_TRUE(fIO->LoadFromFile(file, ioPNG));
  EXPECT_TRUE(fIO->LoadFromFile(file, ioPNG));
  reached.wait();
  EXPECT_EQ(fIO->ThreadsCount(), 2);
  EXPECT_EQ(fIO->AsyncThreadsFinishEvent().WaitFor(0), wrTimeout);
  release.set_value();
  fIO->WaitThreads(false);
  EXPECT_EQ(fIO->ThreadsCount(), 0);
  EXPECT_FALSE(fIO->Aborting());
}

TEST_F(IOThreadTest, SuspendedWorkMakesNoProgressUntilResumed) {
  ReferenceImage reference;
  const std::string file = makePng("d.png", "red-blue", 64, 64, &reference);
  // Suspended from the caller's thread, and by the work itself; each time
  // the first load is caught in its first progress report, so the work is
  // known to be unfinished.
  for (const bool fromInside : {false, true}) {
    SCOPED_TRACE(fromInside ? "from inside" : "from the caller");
    std::atomic<int> reports{0};
    std::promise<void> reachedPromise;
    std::future<void> reached = reachedPromise.get_future();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    fIO->OnProgress = [&](TObject*, int32_t) {
      if (reports.fetch_add(1) != 0) return;
      if (fromInside) fIO->SuspendThreads();
      reachedPromise.set_value();
      if (!fromInside) released.wait();
    };
    EXPECT_TRUE(fIO->LoadFromFile(file, ioPNG));
    EXPECT_TRUE(fIO->LoadFromFile(file, ioPNG));
    reached.wait();
    if (!fromInside) {
      // Let go of the report once the suspension was asked for: the work is
      // then held at its next one, and SuspendThreads returns. The release is
      // handed to the main thread, which runs it only while SuspendThreads
      // waits, so it never comes before the suspension however slow the
      // machine.
      std::thread opener([&] { TThread::Queue(nullptr, [&] { release.set_value(); }); });
      fIO->SuspendThreads();
      opener.join();
    }
    Sleep(50);
    EXPECT_EQ(reports.load(), 1);
    EXPECT_EQ(fIO->ThreadsCount(), 2);
    fIO->ResumeThreads();
    fIO->WaitThreads(false);
    EXPECT_GT(reports.load(), 1);
    EXPECT_EQ(fIO->ThreadsCount(), 0);
    EXPECT_TRUE(testing::samePixels(fImage, reference));
  }
}

TEST_F(IOThreadTest, ALoadAskedForWhileAnotherRunsLeavesThatOneAlone) {
  ReferenceImage reference;
  const std::string file = makePng("g.png", "red-blue", 64, 64, &reference);
  // Every entry point that queues: none may abort the load already running.
  const std::vector<std::pair<const char*, std::function<void()>>> second{
      {"with the content check", [&] { fIO->LoadFromFile(file, true); }},
      {"by format", [&] { fIO->LoadFromFileFormat(file, ioPNG); }},
      {"by type", [&] { fIO->LoadFromFile(file, ioPNG); }},
  };
  for (const auto& [name, start] : second) {
    SCOPED_TRACE(name);
    std::atomic<int> reports{0};
    std::promise<void> reachedPromise;
    std::future<void> reached = reachedPromise.get_future();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<bool> abortedAtFinish;
    fIO->OnProgress = [&](TObject*, int32_t) {
      if (reports.fetch_add(1) != 0) return;
      reachedPromise.set_value();
      released.wait();
    };
    fIO->OnFinishWork = [&](TObject*) {
      std::lock_guard<std::mutex> guard(mutex);
      abortedAtFinish.push_back(fIO->Aborting());
    };
    fIO->LoadFromFile(file, ioPNG);
    reached.wait();
    start();
    release.set_value();
    fIO->WaitThreads(false);
    fIO->OnProgress = nullptr;
    fIO->OnFinishWork = nullptr;
    EXPECT_EQ(abortedAtFinish, (std::vector<bool>{false, false}));
    EXPECT_TRUE(testing::samePixels(fImage, reference));
  }
}

TEST_F(IOThreadTest, TheContentCheckRunsInTheSameBackgroundLoad) {
  // A PNG behind a BMP name: the load by extension fails and the second try
  // with the detected type must follow it in the thread, once.
  ReferenceImage reference;
  const std::string png = makePng("h.png", "green-yellow", 24, 16, &reference);
  const std::string misnamed = fScratch.write("h.bmp", testing::readFile(png));
  std::atomic<int> finished{0};
  fIO->OnFinishWork = [&](TObject*) { finished.fetch_add(1); };
  fIO->LoadFromFile(misnamed, true);
  fIO->WaitThreads(false);
  fIO->OnFinishWork = nullptr;
  EXPECT_FALSE(fIO->Aborting());
  EXPECT_GE(finished.load(), 1);
  EXPECT_TRUE(testing::samePixels(fImage, reference));
}

TEST_F(IOThreadTest, WaitingInsideItsOwnThreadDoesNotDeadlock) {
  const std::string file = makePng("e.png", "red-blue", 8, 8);
  std::atomic<int> finished{0};
  fIO->OnFinishWork = [&](TObject*) {
    fIO->WaitThreads(false);
    fIO->SuspendThreads();
    fIO->ResumeThreads();
    finished.fetch_add(1);
  };
  EXPECT_TRUE(fIO->LoadFromFile(file, ioPNG));
  EXPECT_TRUE(fIO->LoadFromFile(file, ioPNG));
  fIO->WaitThreads(false);
  EXPECT_EQ(finished.load(), 2);
}

TEST_F(IOThreadTest, AViewLoadingInTheBackgroundSendsTheLoadToAThread) {
  ReferenceImage reference;
  const std::string file = makePng("f.png", "red-blue", 20, 10, &reference);
  QueueingViewer viewer(&fImage);
  viewer.ParentWindow = false;
  viewer.Async = true;
  fIO->SetAttachedVarnexa(&viewer);
  fIO->SetAsyncMode(false);
  std::atomic<bool> onCaller{true};
  const TThreadID caller = TThread::CurrentThreadId();
  fIO->OnFinishWork = [&](TObject*) { onCaller = TThread::CurrentThreadId() == caller; };
  EXPECT_TRUE(fIO->LoadFromFile(file, ioPNG));
  EXPECT_FALSE(fIO->AsyncMode());
  fIO->WaitThreads(false);
  EXPECT_FALSE(onCaller.load());
  EXPECT_TRUE(testing::samePixels(fImage, reference));
  fIO->SetAttachedVarnexa(nullptr);
}

TEST_F(IOThreadTest, MetafileImportAndCaptureRunInTheBackground) {
  // A red rectangle in a 48 x 24 metafile.
  const Bytes wmf = testing::WmfWriter::placeable(0, 0, 48, 24)
                        .words(0x020B, {0, 0})
                        .words(0x020C, {24, 48})
                        .words(0x02FA, {5, 0, 0, 0, 0})
                        .words(0x012D, {0})
                        .words(0x02FC, {0, 0x00FF, 0, 0})
                        .words(0x012D, {1})
                        .words(0x041B, {18, 36, 6, 12})
                        .finish();
  const std::string file = fScratch.write("red.wmf", wmf);
  // The same work on an image of the component's own runs at once.
  TVarnexaIO reference(nullptr);
  reference.SetAsyncMode(true);
  ASSERT_TRUE(reference.ImportMetafile(file, -1, -1, false, clWhite));
  TVXBitmap drawn;
  drawn.AssignEx(reference.VXBitmap(), false);

  std::vector<bool> onCaller;
  std::mutex guard;
  const TThreadID caller = TThread::CurrentThreadId();
  fIO->OnFinishWork = [&](TObject*) {
    std::lock_guard<std::mutex> lock(guard);
    onCaller.push_back(TThread::CurrentThreadId() == caller);
  };
  EXPECT_TRUE(fIO->ImportMetafile(file, -1, -1, false, clWhite));
  fIO->WaitThreads(false);
  EXPECT_EQ(onCaller, std::vector<bool>{false});
  ASSERT_FALSE(fIO->Aborting());
  ASSERT_EQ(fImage.Width(), 48);
  EXPECT_TRUE(testing::samePixels(fImage, drawn));
  EXPECT_EQ(fImage.GetPixels_vx24RGB(20, 10), (TRGB{0, 0, 255}));

  const bool captured = reference.CaptureFromScreen(vxcsPrimary, -1, 0);
  // The capture needs the main thread (the screens live there); WaitThreads
  // lends it.
  EXPECT_TRUE(fIO->CaptureFromScreen(vxcsPrimary, -1, 0));
  fIO->WaitThreads(false);
  EXPECT_EQ(onCaller, (std::vector<bool>{false, false}));
  EXPECT_EQ(fIO->Aborting(), !captured);
  // The two captures are taken at different moments, and what the screen
  // shows may change in between (the capture tests check the pixels on a
  // display whose content is known): here the whole screen must arrive.
  if (captured) {
    EXPECT_EQ(fImage.Width(), reference.VXBitmap()->Width());
    EXPECT_EQ(fImage.Height(), reference.VXBitmap()->Height());
    EXPECT_EQ(fImage.PixelFormat(), reference.VXBitmap()->PixelFormat());
    EXPECT_GT(fImage.Width(), 0);
  }
}

// ---- failures ----------------------------------------------------------------------------------------

TEST_F(IOThreadTest, FailuresAreToldByAbortingTheLogAndTheEndOfWork) {
  const std::string good = makePng("good.png", "red-blue", 32, 32);
  Bytes truncated = testing::readFile(good);
  truncated.resize(truncated.size() / 2);
  const std::string cut = fScratch.write("cut.png", truncated);
  const std::string log = fScratch.path("debug.log");
  SetDebugLogFile(log);
  struct Case {
    const char* Name;
    std::function<void(TVarnexaIO&)> Start;
    std::string Named;
  };
  const std::string missing = fScratch.path("missing.png");
  const std::string unwritable = fScratch.path("no-such-folder/out.bmp");
  const std::vector<Case> cases{
      {"missing file", [&](TVarnexaIO& IO) { EXPECT_TRUE(IO.LoadFromFile(missing, ioPNG)); }, missing},
      {"truncated file", [&](TVarnexaIO& IO) { EXPECT_TRUE(IO.LoadFromFilePNG(cut)); }, cut},
      {"file that cannot be created", [&](TVarnexaIO& IO) { IO.SaveToFile(unwritable, ioBMP); }, "out.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A good load first: the failure must not be hidden by it, nor hide it.
    ASSERT_TRUE(fIO->LoadFromFile(good, ioPNG));
    std::atomic<int> finished{0};
    fIO->WaitThreads(false);
    fIO->OnFinishWork = [&](TObject*) { finished.fetch_add(1); };
    EXPECT_NO_THROW(c.Start(*fIO));
    fIO->WaitThreads(false);
    fIO->OnFinishWork = nullptr;
    EXPECT_TRUE(fIO->Aborting());
    EXPECT_EQ(finished.load(), 1);
    EXPECT_NE(testing::readText(log).find(c.Named), std::string::npos) << testing::readText(log);
  }
  SetDebugLogFile("");
}

// ---- cancellation ------------------------------------------------------------------------------------

// The saves queued behind a load, and their targets as they were before.
// The load is held in its first progress report, so everything after it is
// known to be queued and not started.
class IOThreadCancelTest : public IOThreadTest {
protected:
  void SetUp() override {
    IOThreadTest::SetUp();
    fSource = makePng("src.png", "red-blue", 48, 64);
    // Files of the user's that a queued save would replace or add to: made
    // synchronously by a component working on its own image.
    TVarnexaIO maker(nullptr);
    ASSERT_TRUE(maker.LoadFromFile(makePng("old.png", "white-black", 20, 12), ioPNG));
    maker.SaveToFile(fScratch.path("old.bmp"), ioBMP);
    maker.SaveToFile(fScratch.path("old.tif"), ioTIFF);
    ASSERT_FALSE(maker.Aborting());
    fOldBmp = testing::readFile(fScratch.path("old.bmp"));
    fOldTif = testing::readFile(fScratch.path("old.tif"));
    ASSERT_FALSE(fOldBmp.empty());
    ASSERT_FALSE(fOldTif.empty());
  }

  // Every kind of queued write: a save over a file, a save to a new name, a
  // page added to a file in place, a save to a stream.
  void queueSaves() {
    fIO->SaveToFile(fScratch.path("old.bmp"), ioBMP);
    fIO->SaveToFile(fScratch.path("new.png"), ioPNG);
    (void)fIO->InsertToFileTIFF(fScratch.path("old.tif"));
    fIO->SaveToStream(&fStream, ioBMP);
  }
  static constexpr int kQueuedSaves = 4;

  void expectTargetsUntouched() {
    EXPECT_EQ(testing::readFile(fScratch.path("old.bmp")), fOldBmp);
    EXPECT_EQ(testing::readFile(fScratch.path("old.tif")), fOldTif);
    EXPECT_FALSE(std::filesystem::exists(fScratch.path("new.png")));
    EXPECT_EQ(fStream.Size(), 0);
    // No temporary left behind either.
    EXPECT_EQ(testing::folderEntries(fScratch.path()), fEntries);
  }

  // The debug log lives apart: the folder of the targets is compared whole.
  testing::TempFolder fLogs{"vxiothrlog"};
  std::string fSource;
  Bytes fOldBmp;
  Bytes fOldTif;
  TMemoryStream fStream;
  std::set<std::string> fEntries;
};

TEST_F(IOThreadCancelTest, QueuedSavesNeverTouchTheirTargetsAfterACancel) {
  // The cancel comes from the caller's thread while the load is held: the
  // load's report goes on only once the caller waits (the main thread runs
  // the report's synchronized call in WaitThreads), that is after the
  // cancel was asked for.
  const std::vector<std::pair<const char*, std::function<void()>>> cancels{
      {"WaitThreads(True)", [&] { fIO->WaitThreads(true); }},
      {"Aborting set by the caller",
       [&] {
         fIO->SetAborting(true);
         EXPECT_TRUE(fIO->Aborting());
         fIO->WaitThreads(false);
       }},
  };
  const std::string log = fLogs.path("cancel.log");
  for (const auto& [name, cancel] : cancels) {
    SCOPED_TRACE(name);
    SetDebugLogFile(log);
    fEntries = testing::folderEntries(fScratch.path());
    std::atomic<int> finished{0};
    std::atomic<bool> firstReport{true};
    fIO->OnProgress = [&](TObject*, int32_t) {
      if (firstReport.exchange(false)) TThread::Synchronize(nullptr, [] {});
    };
    fIO->OnFinishWork = [&](TObject*) { finished.fetch_add(1); };
    EXPECT_TRUE(fIO->LoadFromFile(fSource, ioPNG));
    queueSaves();
    cancel();
    fIO->OnProgress = nullptr;
    fIO->OnFinishWork = nullptr;
    SetDebugLogFile("");

    EXPECT_EQ(fIO->ThreadsCount(), 0);
    EXPECT_TRUE(fIO->Aborting());
    // Each queued call still tells the end of its work.
    EXPECT_EQ(finished.load(), 1 + kQueuedSaves);
    expectTargetsUntouched();
    const std::string text = testing::readText(log);
    EXPECT_NE(text.find("cancelled before it started"), std::string::npos) << text;
    EXPECT_NE(text.find("new.png"), std::string::npos) << text;

    // The cancel ended with the queue: the next save runs.
    fIO->SaveToFile(fScratch.path("after.bmp"), ioBMP);
    fIO->WaitThreads(false);
    EXPECT_FALSE(fIO->Aborting());
    EXPECT_TRUE(std::filesystem::exists(fScratch.path("after.bmp")));
    std::filesystem::remove(fScratch.path("after.bmp"));
    std::filesystem::remove(log);
  }
}

TEST_F(IOThreadCancelTest, ALoadCutShortNeverFeedsTheSaveQueuedBehindIt) {
  Bytes truncated = testing::readFile(fSource);
  truncated.resize(truncated.size() / 2);
  const std::string cut = fScratch.write("cut.png", truncated);
  ReferenceImage good;
  const std::string goodFile = makePng("good.png", "yellow-green", 30, 20, &good);
  struct Case {
    const char* Name;
    // The held load's progress handler stops it.
    bool HandlerAborts;
    // Loads queued between the held load and the saves.
    std::vector<std::string> ThenLoad;
    bool SavesRun;
  };
  const std::vector<Case> cases{
      {"cut short by its progress handler", true, {}, false},
      {"followed by a load that fails", false, {cut}, false},
      {"followed by a load that succeeds", true, {goodFile}, true},
  };
  const std::string log = fLogs.path("cut.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetDebugLogFile(log);
    fEntries = testing::folderEntries(fScratch.path());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstReport{true};
    fIO->OnProgress = [&](TObject*, int32_t) {
      if (!firstReport.exchange(false)) return;
      if (c.HandlerAborts) fIO->SetAborting(true);
      released.wait();
    };
    EXPECT_TRUE(fIO->LoadFromFile(fSource, ioPNG));
    for (const std::string& file : c.ThenLoad) EXPECT_TRUE(fIO->LoadFromFile(file, ioPNG));
    queueSaves();
    release.set_value();
    fIO->WaitThreads(false);
    fIO->OnProgress = nullptr;
    SetDebugLogFile("");

    EXPECT_EQ(fIO->Aborting(), !c.SavesRun);
    const std::string text = testing::readText(log);
    if (c.SavesRun) {
      EXPECT_EQ(testing::decodeWithImageMagick(fScratch.path("new.png")).Rgba, good.Rgba);
      EXPECT_NE(testing::readFile(fScratch.path("old.bmp")), fOldBmp);
      EXPECT_GT(fStream.Size(), 0);
    } else {
      expectTargetsUntouched();
      EXPECT_NE(text.find("is not saved"), std::string::npos) << text;
    }
    // The user's files as they were, for the next case.
    std::filesystem::remove(fScratch.path("new.png"));
    ASSERT_TRUE(testing::writeFile(fScratch.path("old.bmp"), fOldBmp));
    ASSERT_TRUE(testing::writeFile(fScratch.path("old.tif"), fOldTif));
    fStream.Clear();
    std::filesystem::remove(log);
  }
}

TEST_F(IOThreadCancelTest, ACallRefusedAtOnceLeavesTheQueueAlone) {
  // Calls that run on the caller's thread while a load is held, failing or
  // not: the queue's work still runs to its end.
  const std::string unknown = fScratch.write("unknown.dat", std::string("nothing an image starts with"));
  ReferenceImage reference;
  const std::string source = makePng("kept.png", "green-white", 24, 16, &reference);
  struct CallerCall {
    const char* Name;
    std::function<bool(TVarnexaIO&)> Call;  // true: the call did what it should
  };
  const CallerCall calls[] = {
      {"a load of no known format", [&](TVarnexaIO& IO) { return !IO.LoadFromFile(unknown, ioNone); }},
      {"a probe of a good file", [&](TVarnexaIO& IO) { return IO.ParamsFromFile(source, ioPNG); }},
      {"a video the front end refuses",
       [&](TVarnexaIO& IO) { return IO.CreateAVIFile(fScratch.path("v.avi"), 25, "XVID") != vxaviOK; }},
  };
  for (const CallerCall& call : calls) {
    SCOPED_TRACE(call.Name);
    std::filesystem::remove(fScratch.path("new.png"));
    std::promise<void> reachedPromise;
    std::future<void> reached = reachedPromise.get_future();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstReport{true};
    fIO->OnProgress = [&](TObject*, int32_t) {
      if (!firstReport.exchange(false)) return;
      reachedPromise.set_value();
      released.wait();
    };
    EXPECT_TRUE(fIO->LoadFromFile(source, ioPNG));
    fIO->SaveToFile(fScratch.path("new.png"), ioPNG);
    reached.wait();
    EXPECT_TRUE(call.Call(*fIO));
    release.set_value();
    fIO->WaitThreads(false);
    fIO->OnProgress = nullptr;
    EXPECT_FALSE(fIO->Aborting());
    EXPECT_TRUE(testing::samePixels(fImage, reference));
    ASSERT_TRUE(std::filesystem::exists(fScratch.path("new.png")));
    EXPECT_EQ(testing::decodeWithImageMagick(fScratch.path("new.png")).Rgba, reference.Rgba);
  }
}

TEST_F(IOThreadCancelTest, AbortingIsSharedSafelyWithTheWorkInProgress) {
  // A reader on a thread of its own looks at the flag all the time the
  // work runs; the caller sets it while the load is held.
  std::atomic<bool> stop{false};
  std::atomic<int> looks{0};
  std::thread reader([&] {
    while (!stop.load()) {
      (void)fIO->Aborting();
      looks.fetch_add(1);
    }
  });
  std::promise<void> reachedPromise;
  std::future<void> reached = reachedPromise.get_future();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<bool> seenByTheWork;
  fIO->OnProgress = [&](TObject*, int32_t) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      seenByTheWork.push_back(fIO->Aborting());
      if (seenByTheWork.size() != 1) return;
    }
    reachedPromise.set_value();
    released.wait();
  };
  EXPECT_TRUE(fIO->LoadFromFile(fSource, ioPNG));
  fEntries = testing::folderEntries(fScratch.path());
  queueSaves();
  reached.wait();
  EXPECT_FALSE(fIO->Aborting());
  fIO->SetAborting(true);
  // The caller sees its own word at once; the work takes it at its next
  // report.
  EXPECT_TRUE(fIO->Aborting());
  release.set_value();
  fIO->WaitThreads(false);
  stop = true;
  reader.join();
  fIO->OnProgress = nullptr;

  EXPECT_GT(looks.load(), 0);
  EXPECT_TRUE(fIO->Aborting());
  // Every report after the held one sees the cancel, and the load stopped
  // there: far fewer reports than its 64 rows (the refused saves report
  // their end too).
  ASSERT_GE(seenByTheWork.size(), 2u);
  EXPECT_FALSE(seenByTheWork[0]);
  EXPECT_EQ(std::count(seenByTheWork.begin() + 1, seenByTheWork.end(), false), 0);
  EXPECT_LT(seenByTheWork.size(), 16u);
  expectTargetsUntouched();
}

// ---- notifications ---------------------------------------------------------------------------------

TEST_F(IOThreadTest, ViewerHearsOfTheWorkInOrderOnTheGuiThread) {
  const std::string first = makePng("g.png", "red-blue", 40, 40);
  const std::string second = makePng("h.png", "white-black", 40, 40);
  QueueingViewer viewer(&fImage);
  fIO->SetAttachedVarnexa(&viewer);
  fIO->SetAsyncMode(true);
  std::atomic<int> direct{0};
  fIO->OnProgress = [&](TObject*, int32_t) { direct.fetch_add(1); };
  fIO->OnFinishWork = [&](TObject*) { direct.fetch_add(1); };
  EXPECT_TRUE(fIO->LoadFromFile(first, ioPNG));
  fIO->SaveToFile(fScratch.path("g.bmp"), ioBMP);
  EXPECT_TRUE(fIO->LoadFromFile(second, ioPNG));
  // The threads need the main thread once, to make the viewer's window;
  // WaitThreads serves them.
  fIO->WaitThreads(false);
  for (int i = 0; i < 100 && viewer.delivered().size() < viewer.posted(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(direct.load(), 0);
  EXPECT_EQ(viewer.HandlesMadeOnMain.load(), 1);
  EXPECT_EQ(viewer.HandlesMadeElsewhere.load(), 0);

  const std::vector<QueueingViewer::Message> messages = viewer.delivered();
  ASSERT_EQ(messages.size(), viewer.posted());
  // Without the progress reports: load (update, loaded, finished), save
  // (finished), load.
  std::vector<uint32_t> steps;
  int32_t lastPercent = -1;
  for (const QueueingViewer::Message& m : messages) {
    EXPECT_TRUE(m.OnMainThread);
    if (m.Msg == kIOMsgProgress) {
      lastPercent = static_cast<int32_t>(m.WParam);
      continue;
    }
    // Every piece of work reports 100 percent just before it is finished.
    if (m.Msg == kIOMsgFinishWork) {
      EXPECT_EQ(lastPercent, 100);
    }
    steps.push_back(m.Msg);
  }
  const std::vector<uint32_t> expected{kIOMsgUpdate, kIOMsgImageLoaded, kIOMsgFinishWork, kIOMsgFinishWork,
                                       kIOMsgUpdate, kIOMsgImageLoaded, kIOMsgFinishWork};
  EXPECT_EQ(steps, expected);
  fIO->SetAttachedVarnexa(nullptr);
}

}  // namespace
}  // namespace varnexa
