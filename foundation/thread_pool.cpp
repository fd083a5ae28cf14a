#include "foundation/thread_pool.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"

namespace varnexa {

TVXExecutorThread::TVXExecutorThread(TVXExecutorFunc ExecFunc) : TThread(true), fExecFunc(std::move(ExecFunc)) {}

TVXExecutorThread::~TVXExecutorThread() {
  if (Started() && !Finished()) {
    try {
      TThread::WaitFor();
    } catch (...) {
      // Only a call it handed to the main thread can raise here; the base
      // destructor still waits for the end.
    }
  }
}

void TVXExecutorThread::Execute() {
  if (fExecFunc) fExecFunc();
}

// ---------------------------------------------------------------------------

TVXExecutor::TVXExecutor(bool execInThread) {
  // Execute is looked up when the thread runs, after the descendant's
  // constructor has completed.
  if (execInThread) fThread = std::make_unique<TVXExecutorThread>([this] { Execute(); });
}

TVXExecutor::~TVXExecutor() = default;

// ---------------------------------------------------------------------------

TVXThreadPool::~TVXThreadPool() {
  try {
    Join();
  } catch (...) {
  }
}

void TVXThreadPool::Add(std::unique_ptr<TVXExecutor> Thread) {
  if (!Thread) return;
  TVXExecutor* executor = Thread.get();
  fThreads.push_back(Entry{std::move(Thread), false});
  if (TThread* thread = executor->GetThread())
    thread->Start();
  else
    executor->Execute();
}

std::exception_ptr TVXThreadPool::waitAll() {
  std::exception_ptr first;
  for (Entry& entry : fThreads) {
    TThread* thread = entry.executor->GetThread();
    // A thread whose start failed never ran; Add reported that failure.
    if (thread == nullptr || !thread->Started()) continue;
    thread->WaitFor();
    if (!entry.failureTaken && thread->FatalException()) {
      entry.failureTaken = true;
      if (!first) first = thread->FatalException();
    }
  }
  return first;
}

void TVXThreadPool::WaitFor() {
  if (std::exception_ptr failure = waitAll()) std::rethrow_exception(failure);
}

void TVXThreadPool::Join() {
  std::exception_ptr failure = waitAll();
  // Freed in order of addition, each after its thread has ended.
  std::vector<Entry> done;
  done.swap(fThreads);
  for (Entry& entry : done) entry.executor.reset();
  if (failure) std::rethrow_exception(failure);
}

TVXExecutor* TVXThreadPool::GetThreads(int32_t idx) const {
  if (idx < 0 || idx >= ThreadsCount()) throw EListError("List index out of bounds (" + IntToStr(idx) + ")");
  return fThreads[static_cast<std::size_t>(idx)].executor.get();
}

// ---------------------------------------------------------------------------

std::vector<RowBand> splitRowsIntoBands(int32_t Rows, int32_t Bands) {
  Rows = std::max(Rows, 0);
  Bands = std::max(Bands, 1);
  const int32_t height = Rows / Bands;
  std::vector<RowBand> bands(static_cast<std::size_t>(Bands));
  int32_t first = 0;
  for (int32_t i = 0; i < Bands; ++i) {
    const int32_t count = i == Bands - 1 ? Rows - first : height;
    bands[static_cast<std::size_t>(i)] = RowBand{first, count};
    first += count;
  }
  return bands;
}

}  // namespace varnexa
