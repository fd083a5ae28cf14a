#include "platform/rtl/threads.h"

#include <unistd.h>

#include <deque>
#include <future>
#include <memory>
#include <system_error>

#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

TThreadID kernelThreadId() noexcept { return static_cast<TThreadID>(::gettid()); }

TThreadID& mainThreadSlot() noexcept {
  // Whichever static initialiser asks first runs on the loading thread.
  static TThreadID id = kernelThreadId();
  return id;
}

[[maybe_unused]] const TThreadID kMainThreadRecorded = mainThreadSlot();

// --- Calls handed to the main thread -----------------------------------------

struct SyncRequest {
  TThread* thread = nullptr;
  TThreadMethod method;
  bool synchronous = false;
  bool done = false;
  std::exception_ptr error;
};

struct SyncState {
  std::mutex mutex;
  // Signalled when a call is handed over, when a handed call is done and
  // when a thread finishes, so that a main thread waiting in WaitFor wakes
  // for all three.
  std::condition_variable changed;
  std::deque<std::shared_ptr<SyncRequest>> pending;
  std::function<void()> wakeMainThread;
};

SyncState& syncState() {
  // Never destroyed: threads may hand calls over during static destruction.
  static auto* state = new SyncState;
  return *state;
}

void handOver(const std::shared_ptr<SyncRequest>& request) {
  SyncState& state = syncState();
  std::function<void()> wake;
  {
    std::lock_guard lock(state.mutex);
    state.pending.push_back(request);
    wake = state.wakeMainThread;
  }
  state.changed.notify_all();
  if (wake) wake();
}

class TAnonymousThread : public TThread {
public:
  explicit TAnonymousThread(std::function<void()> proc) : TThread(true), fProc(std::move(proc)) {
    SetFreeOnTerminate(true);
  }

protected:
  void Execute() override {
    if (fProc) fProc();
  }

private:
  std::function<void()> fProc;
};

}  // namespace

TThreadID MainThreadID() noexcept { return mainThreadSlot(); }

bool IsMainThread() noexcept { return TThread::CurrentThreadId() == mainThreadSlot(); }

// ---------------------------------------------------------------------------

TThread::TThread(bool CreateSuspended) : fCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
  if (fStarted.load() && std::this_thread::get_id() != fThread.get_id()) {
    fFreeOnTerminate.store(false);
    if (!fFinished.load()) {
      Terminate();
      // A destructor cannot pass on an exception of a queued call it ran.
      for (bool done = false; !done;) {
        try {
          waitUntilFinished();
          done = true;
        } catch (...) {
        }
      }
    }
    std::lock_guard lock(fJoinMutex);
    if (fThread.joinable()) fThread.join();
  } else if (fThread.joinable()) {
    // Deleted by its own thread (FreeOnTerminate, or Execute deleting it).
    fThread.detach();
  }
  RemoveQueuedEvents(this);
}

TThread* TThread::CreateAnonymousThread(std::function<void()> AProc) { return new TAnonymousThread(std::move(AProc)); }

void TThread::AfterConstruction() {
  if (!fCreateSuspended && !fStarted.load()) Start();
}

void TThread::Start() {
  if (fStarted.exchange(true)) throw EThread("Cannot call Start on a running or suspended thread");
  // The new thread waits until fThread is assigned (it may detach and delete
  // itself), and Start returns once ThreadID is known, touching nothing of
  // this object after that.
  std::promise<void> gate;
  std::promise<void> idKnown;
  std::future<void> idKnownFuture = idKnown.get_future();
  try {
    fThread = std::thread([this, go = gate.get_future(), idKnown = std::move(idKnown)]() mutable {
      go.wait();
      fThreadID.store(CurrentThreadId());
      idKnown.set_value();
      run();
    });
  } catch (const std::system_error& e) {
    fStarted.store(false);
    throw EThread(std::string("Thread creation error: ") + e.what());
  }
  gate.set_value();
  idKnownFuture.wait();
}

void TThread::Terminate() {
  if (!fTerminated.exchange(true)) TerminatedSet();
}

uint32_t TThread::WaitFor() {
  if (!fStarted.load()) throw EThread("Cannot wait for a thread that was never started");
  if (fThreadID.load() == CurrentThreadId()) throw EThread("A thread cannot wait for itself");
  if (fFreeOnTerminate.load()) throw EThread("Cannot wait for a thread that frees itself");
  waitUntilFinished();
  {
    std::lock_guard lock(fJoinMutex);
    if (fThread.joinable()) fThread.join();
  }
  return static_cast<uint32_t>(fReturnValue.load());
}

void TThread::waitUntilFinished() {
  SyncState& state = syncState();
  const bool onMain = IsMainThread();
  while (!fFinished.load()) {
    // The thread may be waiting for the main thread to run its OnTerminate
    // or another handed call: the main thread serves them while it waits.
    if (onMain) CheckSynchronize();
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return fFinished.load() || (onMain && !state.pending.empty()); });
  }
}

void TThread::run() {
  try {
    if (!fTerminated.load()) Execute();
  } catch (...) {
    fFatalException = std::current_exception();
  }
  const bool freeThread = fFreeOnTerminate.load();
  try {
    DoTerminate();
  } catch (...) {
    if (!fFatalException) fFatalException = std::current_exception();
  }
  SyncState& state = syncState();
  {
    std::lock_guard lock(state.mutex);
    fFinished.store(true);
  }
  state.changed.notify_all();
  if (freeThread) delete this;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize(this, [this] { OnTerminate(this); });
}

TThreadID TThread::CurrentThreadId() noexcept {
  thread_local const TThreadID id = kernelThreadId();
  return id;
}

uint32_t TThread::ProcessorCount() noexcept {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

void TThread::Synchronize(TThread* AThread, const TThreadMethod& AMethod) {
  if (!AMethod) return;
  if (IsMainThread()) {
    AMethod();
    return;
  }
  auto request = std::make_shared<SyncRequest>();
  request->thread = AThread;
  request->method = AMethod;
  request->synchronous = true;
  handOver(request);
  SyncState& state = syncState();
  {
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return request->done; });
  }
  if (request->error) std::rethrow_exception(request->error);
}

void TThread::Queue(TThread* AThread, TThreadMethod AMethod) {
  if (!AMethod) return;
  if (IsMainThread()) {
    AMethod();
    return;
  }
  auto request = std::make_shared<SyncRequest>();
  request->thread = AThread;
  request->method = std::move(AMethod);
  handOver(request);
}

void TThread::RemoveQueuedEvents(TThread* AThread) {
  if (AThread == nullptr) return;
  SyncState& state = syncState();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.pending, [&](const std::shared_ptr<SyncRequest>& r) {
    return !r->synchronous && r->thread == AThread;
  });
}

bool CheckSynchronize(uint32_t Timeout) {
  if (!IsMainThread()) throw EThread("CheckSynchronize called from a thread that is not the main thread");
  SyncState& state = syncState();
  std::deque<std::shared_ptr<SyncRequest>> batch;
  {
    std::unique_lock lock(state.mutex);
    if (state.pending.empty() && Timeout > 0) {
      const auto ready = [&] { return !state.pending.empty(); };
      if (Timeout == INFINITE)
        state.changed.wait(lock, ready);
      else
        state.changed.wait_for(lock, std::chrono::milliseconds(Timeout), ready);
    }
    batch.swap(state.pending);
  }
  if (batch.empty()) return false;
  // Every call of the batch runs and every waiting thread is released before
  // a queued call's exception goes on.
  std::exception_ptr queuedError;
  for (const auto& request : batch) {
    try {
      request->method();
    } catch (...) {
      if (request->synchronous)
        request->error = std::current_exception();
      else if (!queuedError)
        queuedError = std::current_exception();
    }
    if (request->synchronous) {
      std::lock_guard lock(state.mutex);
      request->done = true;
    }
  }
  state.changed.notify_all();
  if (queuedError) std::rethrow_exception(queuedError);
  return true;
}

void SetWakeMainThread(std::function<void()> Hook) {
  SyncState& state = syncState();
  std::lock_guard lock(state.mutex);
  state.wakeMainThread = std::move(Hook);
}

}  // namespace varnexa
