#pragma once
// Threads, calls handed to the main thread, synchronisation objects, tick
// counts and atomic counters.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

inline constexpr uint32_t INFINITE = 0xFFFFFFFF;

// The kernel's number for a thread, unique among the live threads.
using TThreadID = uint32_t;
using TThreadMethod = std::function<void()>;

enum TWaitResult : uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// The thread that ran this module's static initialisers: the program's main
// thread unless the library was loaded later from another one.
VARNEXA_API TThreadID MainThreadID() noexcept;
VARNEXA_API bool IsMainThread() noexcept;

// A thread running Execute. A thread created suspended runs after Start.
// One created not suspended runs once its construction is complete, which in
// C++ only the creator knows: create it with TThread::Create<T>(...) or call
// AfterConstruction() after the constructor (never Start from a base-class
// constructor: Execute would race the derived constructors).
//
// The destructor terminates and waits for a running thread, but runs after
// the derived destructors: a descendant whose Execute uses its own members
// terminates and waits in its own destructor. A thread never started is not
// run by its destructor.
class VARNEXA_API TThread : public TObject {
public:
  explicit TThread(bool CreateSuspended);
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  template <typename T, typename... Args>
  static T* Create(Args&&... args) {
    static_assert(std::is_base_of_v<TThread, T>, "Create makes threads");
    T* thread = new T(std::forward<Args>(args)...);
    thread->AfterConstruction();
    return thread;
  }
  // A suspended thread running AProc that frees itself when done.
  static TThread* CreateAnonymousThread(std::function<void()> AProc);

  // Starts a thread created not suspended; nothing otherwise.
  void AfterConstruction();
  // EThread "Cannot call Start on a running or suspended thread" when the
  // thread was started before.
  void Start();
  // Sets Terminated, which Execute is expected to poll.
  void Terminate();
  bool Terminated() const noexcept { return fTerminated.load(); }
  // Waits for Execute and OnTerminate to finish and returns ReturnValue. On
  // the main thread the calls other threads hand over meanwhile are run.
  // EThread for a thread never started, for the calling thread itself and
  // for a thread that frees itself.
  uint32_t WaitFor();

  bool Started() const noexcept { return fStarted.load(); }
  bool Finished() const noexcept { return fFinished.load(); }
  // A thread that frees itself must not be deleted or waited for by others.
  bool FreeOnTerminate() const noexcept { return fFreeOnTerminate.load(); }
  void SetFreeOnTerminate(bool Value) noexcept { fFreeOnTerminate.store(Value); }
  // 0 until the thread started.
  TThreadID ThreadID() const noexcept { return fThreadID.load(); }
  // What escaped Execute (or OnTerminate), or null; valid once Finished.
  std::exception_ptr FatalException() const noexcept { return fFatalException; }

  // Runs on the main thread after Execute, through Synchronize.
  TNotifyEvent OnTerminate;

  static TThreadID CurrentThreadId() noexcept;
  static uint32_t ProcessorCount() noexcept;

  // Runs AMethod on the main thread and waits for it; an exception it raises
  // is raised again here. On the main thread AMethod runs at once. The main
  // thread runs the calls in CheckSynchronize (which its message loop calls
  // when WakeMainThread tells it to) and while it waits in WaitFor.
  static void Synchronize(TThread* AThread, const TThreadMethod& AMethod);
  // As Synchronize without waiting.
  static void Queue(TThread* AThread, TThreadMethod AMethod);
  // Drops the calls AThread queued and the main thread has not run yet.
  static void RemoveQueuedEvents(TThread* AThread);

protected:
  virtual void Execute() = 0;
  // Calls OnTerminate on the main thread.
  virtual void DoTerminate();
  // Told in the terminating thread when Terminate is first called.
  virtual void TerminatedSet() {}

  void Synchronize(const TThreadMethod& AMethod) { Synchronize(this, AMethod); }
  void Queue(TThreadMethod AMethod) { Queue(this, std::move(AMethod)); }
  int32_t ReturnValue() const noexcept { return fReturnValue.load(); }
  void SetReturnValue(int32_t Value) noexcept { fReturnValue.store(Value); }

private:
  void run();
  void waitUntilFinished();

  const bool fCreateSuspended;
  std::thread fThread;
  std::mutex fJoinMutex;
  std::atomic<bool> fStarted{false};
  std::atomic<bool> fFinished{false};
  std::atomic<bool> fTerminated{false};
  std::atomic<bool> fFreeOnTerminate{false};
  std::atomic<TThreadID> fThreadID{0};
  std::atomic<int32_t> fReturnValue{0};
  std::exception_ptr fFatalException;
};

// Runs the calls handed to the main thread; waits up to Timeout ms for one
// when there is none. True when any ran. An exception from a queued call is
// raised after the others ran. EThread on another thread than the main one.
VARNEXA_API bool CheckSynchronize(uint32_t Timeout = 0);
// Called (from the handing thread) whenever a call is handed to the main
// thread, so that a message loop can wake up and run CheckSynchronize.
VARNEXA_API void SetWakeMainThread(std::function<void()> Hook);

// ---------------------------------------------------------------------------

class VARNEXA_API TSynchroObject : public TObject {
public:
  virtual void Acquire() {}
  virtual void Release() {}
};

// A recursive lock. Leaving without owning it raises EThread.
class VARNEXA_API TCriticalSection : public TSynchroObject {
public:
  void Acquire() override;
  void Release() override;
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  [[nodiscard]] bool TryEnter();

private:
  std::recursive_mutex fMutex;
  std::atomic<TThreadID> fOwner{0};
  int32_t fDepth = 0;
};

// Holds a critical section for the lifetime of the scope.
class VARNEXA_API TCriticalSectionLock {
public:
  explicit TCriticalSectionLock(TCriticalSection& Section) : fSection(Section) { fSection.Enter(); }
  ~TCriticalSectionLock() { fSection.Leave(); }
  TCriticalSectionLock(const TCriticalSectionLock&) = delete;
  TCriticalSectionLock& operator=(const TCriticalSectionLock&) = delete;

private:
  TCriticalSection& fSection;
};

// A manual-reset event stays signalled until ResetEvent; an auto-reset one
// lets one successful WaitFor through and resets.
class VARNEXA_API TEvent : public TSynchroObject {
public:
  explicit TEvent(bool ManualReset = true, bool InitialState = false)
      : fManualReset(ManualReset), fSignaled(InitialState) {}

  void SetEvent();
  void ResetEvent();
  // Timeout in ms, INFINITE for none.
  TWaitResult WaitFor(uint32_t Timeout = INFINITE);

private:
  std::mutex fMutex;
  std::condition_variable fCondition;
  const bool fManualReset;
  bool fSignaled;
};

// Manual reset, initially not signalled.
class VARNEXA_API TSimpleEvent : public TEvent {
public:
  TSimpleEvent() : TEvent(true, false) {}
};

// ---------------------------------------------------------------------------

VARNEXA_API void Sleep(uint32_t Milliseconds);
// Milliseconds of a monotonic clock; the 32-bit count wraps after 49.7 days.
VARNEXA_API uint32_t GetTickCount() noexcept;
VARNEXA_API uint64_t GetTickCount64() noexcept;

// Atomic on a plain 32-bit variable; Increment and Decrement return the new
// value (wrapping), Exchange and ExchangeAdd the old one.
VARNEXA_API int32_t InterlockedIncrement(int32_t& Addend) noexcept;
VARNEXA_API int32_t InterlockedDecrement(int32_t& Addend) noexcept;
VARNEXA_API int32_t InterlockedExchange(int32_t& Target, int32_t Value) noexcept;
VARNEXA_API int32_t InterlockedExchangeAdd(int32_t& Addend, int32_t Value) noexcept;
// Stores Exchange when Target equals Comparand; returns Target's old value.
VARNEXA_API int32_t InterlockedCompareExchange(int32_t& Target, int32_t Exchange, int32_t Comparand) noexcept;

}  // namespace varnexa
