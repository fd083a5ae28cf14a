/*
 * Tests how the pool runs, waits for and frees its executors, how worker failures reach the
 * caller, and how rows are split into bands. Add takes ownership of an executor and either starts
 * its thread or runs it at once; WaitFor waits but keeps the executors, while Join also frees
 * them. The last test joins both halves: it transforms a buffer with several worker counts and
 * expects the same bytes as from a single band.
 */
#include "foundation/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

// Runs a callback as its work and counts its own destruction, so tests can tell when the pool
// frees an executor.
class FunctionExecutor : public TVXExecutor {
public:
  FunctionExecutor(bool inThread, std::function<void()> work, std::atomic<int>* destroyed = nullptr)
      : TVXExecutor(inThread), fWork(std::move(work)), fDestroyed(destroyed) {}
  ~FunctionExecutor() override {
    if (fDestroyed != nullptr) ++*fDestroyed;
  }
  void Execute() override { fWork(); }

private:
  std::function<void()> fWork;
  // Not owned and may be null; otherwise it must outlive the executor.
  std::atomic<int>* fDestroyed;
};

TEST(ThreadPoolExecutor, AnExecutorWithoutThreadRunsInsideAdd) {
  // Declared before the pool, so it still exists when the pool's destructor frees executors.
  std::atomic<int> destroyed{0};
  TVXThreadPool pool;
  TThreadID ranOn = 0;
  auto executor = std::make_unique<FunctionExecutor>(
      false, [&] { ranOn = TThread::CurrentThreadId(); }, &destroyed);
  EXPECT_EQ(executor->GetThread(), nullptr);
  pool.Add(std::move(executor));
  EXPECT_EQ(ranOn, TThread::CurrentThreadId()) << "done before Add returned, on the caller's thread";
  // A finished executor stays in the pool until Join, even when it never had a thread.
  EXPECT_EQ(destroyed, 0);
  pool.Join();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(pool.ThreadsCount(), 0);
}

TEST(ThreadPoolJoin, JoinFreesOnceAndWaitForFreesNothing) {
  std::atomic<int> destroyed{0};
  std::atomic<int> ran{0};
  TVXThreadPool pool;
  pool.Join();  // empty: nothing happens
  for (int i = 0; i < 3; ++i) pool.Add(std::make_unique<FunctionExecutor>(true, [&] { ++ran; }, &destroyed));
  // This raw pointer stays usable after WaitFor, which frees nothing; the Join below ends its
  // life.
  TVXExecutor* first = pool.GetThreads(0);
  pool.WaitFor();
  EXPECT_EQ(ran, 3);
  EXPECT_EQ(pool.GetThreads(0), first);
  EXPECT_TRUE(pool.GetThreads(0)->GetThread()->Finished());
  EXPECT_EQ(destroyed, 0);
  pool.Join();
  EXPECT_EQ(destroyed, 3);
  pool.Join();
  EXPECT_EQ(destroyed, 3);
  EXPECT_THROW(pool.GetThreads(0), EListError);

  // The pool can be filled again, and its destructor joins what is left.
  {
    TVXThreadPool again;
    again.Add(std::make_unique<FunctionExecutor>(true, [&] { ++ran; }, &destroyed));
  }
  EXPECT_EQ(ran, 4);
  EXPECT_EQ(destroyed, 4);
}

TEST(ThreadPoolJoin, AWorkerFailureIsRaisedOnceAfterEveryBandEnded) {
  std::atomic<int> finished{0};
  TVXThreadPool pool;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop changes it while workers may still be
    // running.
    pool.Add(std::make_unique<FunctionExecutor>(true, [&, i] {
      if (i == 1 || i == 3) throw EVXException("band " + std::to_string(i) + " failed");
      ++finished;
    }));
  }
  // Bands 1 and 3 both fail, but only the one added first is reported. Bands 0 and 2 still
  // complete, giving the count of 2 below.
  ASSERT_TRUE(raises<EVXException>([&] { pool.Join(); }, "band 1 failed"))
      << "the failure of a band must reach the caller";
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(pool.ThreadsCount(), 0);
  EXPECT_NO_THROW(pool.Join());

  pool.Add(std::make_unique<FunctionExecutor>(true, [] { throw std::runtime_error("worker"); }));
  // WaitFor passes the failure on and keeps the executor, so the following Join has one to free
  // but nothing left to raise.
  EXPECT_THROW(pool.WaitFor(), std::runtime_error);
  EXPECT_EQ(pool.ThreadsCount(), 1);
  EXPECT_NO_THROW(pool.Join()) << "a failure is reported once";
}

TEST(ThreadPoolJoin, AFailureWithoutThreadLeavesAddAndTheExecutorStays) {
  std::atomic<int> destroyed{0};
  TVXThreadPool pool;
  // The work runs inside Add, so its exception comes out there. The pool already owns the executor
  // by then, which is why the count is 1 and Join still destroys it.
  EXPECT_THROW(pool.Add(std::make_unique<FunctionExecutor>(
                   false, [] { throw EVXException("inline"); }, &destroyed)),
               EVXException);
  EXPECT_EQ(pool.ThreadsCount(), 1);
  pool.Join();
  EXPECT_EQ(destroyed, 1);
}

TEST(ThreadPoolBands, LastBandTakesTheRemainder) {
  struct Case {
    int32_t rows, bands;
    std::vector<RowBand> expected;
  };
  // Each band gets rows / bands rounded down, and the last also takes what remains: 10 rows in 4
  // bands give 2, 2, 2 and 4. With more bands than rows all but the last are empty, and a band
  // count of 0 acts as 1.
  const Case cases[] = {
      {10, 4, {{0, 2}, {2, 2}, {4, 2}, {6, 4}}},
      {10, 1, {{0, 10}}},
      {3, 5, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 3}}},
      {0, 2, {{0, 0}, {0, 0}}},
      {7, 0, {{0, 7}}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitRowsIntoBands(c.rows, c.bands), c.expected) << c.rows << "/" << c.bands;
}

// A row transform of an image-sized buffer: each output byte depends on its
// row, its column and its horizontal neighbours in the source.
class RowTransform : public TVXExecutor {
public:
  // Both buffers are held by reference and must outlive Execute. No lock is needed, because bands
  // share the source only for reading and write separate rows of the target.
  RowTransform(bool inThread, const std::vector<uint8_t>& src, std::vector<uint8_t>& dst, int32_t stride, RowBand band)
      : TVXExecutor(inThread), fSrc(src), fDst(dst), fStride(stride), fBand(band) {}
  void Execute() override {
    for (int32_t y = fBand.First; y < fBand.First + fBand.Count; ++y) {
      const uint8_t* in = fSrc.data() + static_cast<std::size_t>(y) * fStride;
      uint8_t* out = fDst.data() + static_cast<std::size_t>(y) * fStride;
      for (int32_t x = 0; x < fStride; ++x) {
        // At either edge of a row the byte itself stands in for the missing neighbour, so no
        // access leaves the row.
        const int left = in[x > 0 ? x - 1 : x];
        const int right = in[x + 1 < fStride ? x + 1 : x];
        // The division binds tighter than the exclusive or. The cast keeps the low 8 bits: with
        // all inputs 255 in row 478, column 0, 1498 / 4 = 374 is stored as 118.
        out[x] = static_cast<uint8_t>((left + 2 * in[x] + right + y) / 4 ^ (x & 0x0F));
      }
    }
  }

private:
  const std::vector<uint8_t>& fSrc;
  std::vector<uint8_t>& fDst;
  int32_t fStride;
  RowBand fBand;
};

// A single worker runs without a thread, inside Add. Join has to come before the return, since the
// workers write into dst.
std::vector<uint8_t> runBands(const std::vector<uint8_t>& src, int32_t stride, int32_t rows, int32_t workers) {
  std::vector<uint8_t> dst(src.size(), 0xCD);
  TVXThreadPool pool;
  for (const RowBand& band : splitRowsIntoBands(rows, workers))
    pool.Add(std::make_unique<RowTransform>(workers > 1, src, dst, stride, band));
  pool.Join();
  return dst;
}

TEST(ThreadPoolBands, ResultDoesNotDependOnTheNumberOfWorkers) {
  const int32_t width = 641;
  const int32_t height = 479;
  const int32_t stride = width * 3;
  std::vector<uint8_t> src(static_cast<std::size_t>(stride) * height);
  // A fixed seed gives the same input in each run; the unsigned arithmetic wraps by definition,
  // and the top byte is taken because the low bits of such a generator repeat quickly.
  uint32_t state = 12345;
  for (uint8_t& b : src) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }

  // Sized as the processing operations size it.
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const int32_t savedMax = settings->ImageProcMaxThreads();
  const int64_t savedMinSize = settings->ImageProcThreadsMinSize;
  const int32_t savedCores = settings->DefaultCoresCount;
  settings->SetImageProcMaxThreads(6);
  settings->ImageProcThreadsMinSize = 65536;
  settings->DefaultCoresCount = 8;
  // The large image gets the configured limit of 6 although 8 cores are set; the small one stays
  // at one worker.
  const int32_t many = VXGetThreadCount(width, height);
  const int32_t one = VXGetThreadCount(100, 100);
  // The settings are global, so they are restored before the ASSERT lines, which would leave the
  // test early on failure.
  settings->SetImageProcMaxThreads(savedMax);
  settings->ImageProcThreadsMinSize = savedMinSize;
  settings->DefaultCoresCount = savedCores;
  ASSERT_EQ(many, 6);
  ASSERT_EQ(one, 1);

  const std::vector<uint8_t> reference = runBands(src, stride, height, one);
  // None of these counts divides 479 evenly, so the longer last band is always exercised: 16
  // workers get 29 rows each, except the last with 44.
  for (int32_t workers : {many, 2, 7, 16}) {
    const std::vector<uint8_t> result = runBands(src, stride, height, workers);
    // Equal sizes must be established first, as memcmp reads result.size() bytes from both
    // buffers.
    ASSERT_EQ(result.size(), reference.size());
    EXPECT_EQ(std::memcmp(result.data(), reference.data(), result.size()), 0) << workers << " workers";
  }
}

}  // namespace
}  // namespace varnexa
