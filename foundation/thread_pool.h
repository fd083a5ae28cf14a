#pragma once
// A minimal fork and join. A long row loop is cut into bands; each band is a
// TVXExecutor, run on a thread of its own or, without one, at once in the
// calling thread. The pool starts the executors as they are added and
// joins and frees them together. No queue, no thread reuse, no limit: the
// caller decides how many executors to make (VXGetThreadCount, see
// system_info.h).
//
// A failure in a band is not lost: the first exception a worker raised (in
// order of addition) is raised again by WaitFor or Join once every worker has
// ended, the other bands having run to their end.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/threads.h"

namespace varnexa {

using TVXExecutorFunc = std::function<void()>;

// A thread that runs one function; created suspended, never freeing itself.
class VARNEXA_API TVXExecutorThread : public TThread {
public:
  explicit TVXExecutorThread(TVXExecutorFunc ExecFunc);
  // Waits for a running thread: Execute uses fExecFunc.
  ~TVXExecutorThread() override;

protected:
  void Execute() override;

private:
  TVXExecutorFunc fExecFunc;
};

// A unit of work; descendants put it in Execute.
class VARNEXA_API TVXExecutor : public TObject {
public:
  // With execInThread the executor gets a suspended thread bound to its
  // Execute; without, it runs in the thread that adds it to a pool.
  explicit TVXExecutor(bool execInThread);
  // Frees the thread, waiting for it if it still runs. A descendant whose
  // Execute uses its own members must not be destroyed while its thread
  // runs: the pool frees executors only after waiting for them.
  ~TVXExecutor() override;
  TVXExecutor(const TVXExecutor&) = delete;
  TVXExecutor& operator=(const TVXExecutor&) = delete;

  virtual void Execute() = 0;
  // The thread, or nullptr.
  TThread* GetThread() const noexcept { return fThread.get(); }

private:
  std::unique_ptr<TVXExecutorThread> fThread;
};

// A unit of work given as a function: a band of rows, say.
class VARNEXA_API FunctionExecutor final : public TVXExecutor {
public:
  FunctionExecutor(bool execInThread, std::function<void()> Work)
      : TVXExecutor(execInThread), fWork(std::move(Work)) {}
  void Execute() override { fWork(); }

private:
  std::function<void()> fWork;
};

// Used by the one thread that creates it, adds executors and joins.
class VARNEXA_API TVXThreadPool : public TObject {
public:
  TVXThreadPool() = default;
  // Joins. A destructor cannot raise, so a failure nobody asked for through
  // WaitFor or Join is dropped here: callers join before freeing the pool.
  ~TVXThreadPool() override;
  TVXThreadPool(const TVXThreadPool&) = delete;
  TVXThreadPool& operator=(const TVXThreadPool&) = delete;

  // Appends Thread, which the pool then owns, and starts it. An executor
  // without a thread runs here and now; what its Execute raises leaves Add,
  // the executor staying in the pool until Join. A null executor is
  // ignored.
  void Add(std::unique_ptr<TVXExecutor> Thread);
  // Waits for every executor's thread, frees nothing, then raises the first
  // failure of a worker not reported before.
  void WaitFor();
  // Waits for every executor, frees them all and empties the pool, then
  // raises the first failure of a worker not reported before. The pool can
  // be filled again.
  void Join();
  // In order of addition; EListError "List index out of bounds (%d)"
  // outside 0..ThreadsCount-1.
  TVXExecutor* GetThreads(int32_t idx) const;
  TVXExecutor* Threads(int32_t idx) const { return GetThreads(idx); }
  int32_t ThreadsCount() const noexcept { return static_cast<int32_t>(fThreads.size()); }

private:
  struct Entry {
    std::unique_ptr<TVXExecutor> executor;
    bool failureTaken = false;
  };
  // Waits for the threads and keeps the first failure not yet taken.
  std::exception_ptr waitAll();

  std::vector<Entry> fThreads;
};

// A band of rows: First, and Count rows from there.
struct VARNEXA_API RowBand {
  int32_t First = 0;
  int32_t Count = 0;
  friend bool operator==(const RowBand&, const RowBand&) = default;
};

// Rows cut into Bands bands of Rows div Bands rows each, the last band taking
// every remaining row: how the processing operations fill a pool. Bands
// below 1 count as 1; negative Rows as 0.
VARNEXA_API std::vector<RowBand> splitRowsIntoBands(int32_t Rows, int32_t Bands);

}  // namespace varnexa
