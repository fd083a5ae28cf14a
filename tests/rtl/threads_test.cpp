/*
 * Runs the thread class, its calls to the main thread, events, the critical section, interlocked
 * functions and tick counts with real threads. Most bodies are lambdas handed to TWorker, which
 * capture the test's locals by reference, so those locals must outlive the worker. The test's own
 * thread is the main thread: synchronized and queued calls run there, while it is inside WaitFor
 * or CheckSynchronize. Results are read only after WaitFor or an event has shown that the worker
 * got that far.
 */
#include "platform/rtl/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace varnexa {
namespace {

// Runs a function as its Execute.
class TWorker : public TThread {
public:
  // The base is built before fBody, so Execute must not begin until this constructor has finished.
  // Passing true and calling Start later ensures that; with false, the object is made through
  // TThread::Create.
  TWorker(bool suspended, std::function<void(TWorker&)> body) : TThread(suspended), fBody(std::move(body)) {}
  ~TWorker() override {
    // Execute uses fBody: stop before it goes.
    if (Started() && !FreeOnTerminate()) {
      // Terminate only sets a request, so a body that loops must poll Terminated or WaitFor will
      // not return. A worker that was never started is left out because WaitFor throws for it.
      Terminate();
      WaitFor();
    }
  }

  using TThread::Queue;
  using TThread::SetReturnValue;
  using TThread::Synchronize;

protected:
  void Execute() override {
    if (fBody) fBody(*this);
  }

private:
  std::function<void(TWorker&)> fBody;
};

// Signals an event from its destructor, so a test can see it freed itself.
class TSelfFreeing : public TThread {
public:
  // Created suspended so that FreeOnTerminate is set before the thread can end.
  explicit TSelfFreeing(TEvent* freed) : TThread(true), fFreed(freed) { SetFreeOnTerminate(true); }
  ~TSelfFreeing() override { fFreed->SetEvent(); }

protected:
  void Execute() override {}

private:
  // Not owned; the event must outlive this object, whose destructor signals it.
  TEvent* fFreed;
};

TEST(Threads, SuspendedThreadRunsAfterStartAndReturnsItsValue) {
  std::atomic<bool> ran{false};
  TWorker worker(true, [&](TWorker& self) {
    ran = true;
    self.SetReturnValue(-7);
  });
  // Gives a thread that wrongly started by itself time to show up in ran.
  Sleep(5);
  EXPECT_FALSE(ran.load());
  EXPECT_THROW(worker.WaitFor(), EThread);  // never started
  worker.Start();
  EXPECT_NE(worker.ThreadID(), 0u);
  EXPECT_NE(worker.ThreadID(), TThread::CurrentThreadId());
  // The return value is read as unsigned: -7 comes back as 4294967289.
  EXPECT_EQ(worker.WaitFor(), static_cast<uint32_t>(-7));
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(worker.Finished());
  EXPECT_EQ(worker.WaitFor(), static_cast<uint32_t>(-7));  // again, still answered
  EXPECT_THROW(worker.Start(), EThread);
}

TEST(Threads, NotSuspendedThreadStartsOnceConstructed) {
  std::atomic<int> runs{0};
  std::unique_ptr<TWorker> worker(TThread::Create<TWorker>(false, [&](TWorker&) { ++runs; }));
  worker->WaitFor();
  EXPECT_EQ(runs.load(), 1);
  worker->AfterConstruction();  // already started: nothing
  EXPECT_EQ(runs.load(), 1);
}

TEST(Threads, ExceptionFromExecuteIsKept) {
  TWorker worker(true, [](TWorker&) { throw EConvertError("bad value"); });
  worker.Start();
  worker.WaitFor();
  ASSERT_TRUE(worker.FatalException());
  try {
    // An exception of another type is not caught here and fails the test.
    std::rethrow_exception(worker.FatalException());
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "bad value");
  }
}

TEST(Threads, DestructorTerminatesAndWaits) {
  std::atomic<bool> sawTerminated{false};
  // Declared outside the inner scope because the worker uses it until its destructor has waited
  // for it.
  TEvent running;
  {
    TWorker worker(true, [&](TWorker& self) {
      running.SetEvent();
      while (!self.Terminated()) Sleep(1);
      // Reached only once the destructor at the end of the scope has called Terminate; its WaitFor
      // then makes sure this store is done before the check.
      sawTerminated = true;
    });
    worker.Start();
    // Terminated before Execute begins, the thread would skip it.
    ASSERT_EQ(running.WaitFor(5000), wrSignaled);
  }
  EXPECT_TRUE(sawTerminated.load());
}

TEST(Threads, TerminatedBeforeStartSkipsExecute) {
  std::atomic<bool> ran{false};
  TWorker worker(true, [&](TWorker&) { ran = true; });
  worker.Terminate();
  worker.Start();
  // The thread was started, so WaitFor returns normally although Execute was skipped.
  worker.WaitFor();
  EXPECT_FALSE(ran.load());
}

TEST(Threads, FreeOnTerminateDeletesTheThread) {
  TEvent freed;
  auto* thread = new TSelfFreeing(&freed);
  // The pointer must not be used after Start: the object may delete itself at any moment.
  thread->Start();
  // The limit of 5000 ms turns a thread that is never freed into a failure instead of a hang.
  EXPECT_EQ(freed.WaitFor(5000), wrSignaled);

  TEvent done;
  TThread* anonymous = TThread::CreateAnonymousThread([&] { done.SetEvent(); });
  EXPECT_TRUE(anonymous->FreeOnTerminate());
  anonymous->Start();
  EXPECT_EQ(done.WaitFor(5000), wrSignaled);
}

TEST(Threads, MainThreadIsTheOneThatLoadedTheModule) {
  EXPECT_TRUE(IsMainThread());
  EXPECT_EQ(MainThreadID(), TThread::CurrentThreadId());
  // Starts as true so that a body that never ran fails the test as well.
  std::atomic<bool> workerIsMain{true};
  TWorker worker(true, [&](TWorker&) { workerIsMain = IsMainThread(); });
  worker.Start();
  worker.WaitFor();
  EXPECT_FALSE(workerIsMain.load());
}

TEST(Threads, OnTerminateAndSynchronizedCallsRunOnTheMainThread) {
  std::vector<std::string> events;  // touched by the main thread only
  TWorker worker(true, [&](TWorker& self) {
    // Synchronize holds the worker until the main thread has run the call, which happens inside
    // the WaitFor below. Blocking the main thread in some other way here would leave both waiting
    // for each other.
    self.Synchronize([&] { events.push_back(IsMainThread() ? "sync on main" : "sync elsewhere"); });
    // An exception of a synchronized call comes back to the calling thread.
    try {
      self.Synchronize([] { throw EAbort("stop"); });
    } catch (const EAbort&) {
      self.Synchronize([&] { events.push_back("abort came back"); });
    }
  });
  // Set before Start, so the worker cannot end before the handler is in place.
  worker.OnTerminate = [&](TObject* sender) {
    events.push_back(std::string(sender == &worker ? "terminate" : "wrong sender") +
                     (IsMainThread() ? " on main" : " elsewhere"));
  };
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(events, (std::vector<std::string>{"sync on main", "abort came back", "terminate on main"}));
}

TEST(Threads, QueuedCallsWaitForCheckSynchronize) {
  std::vector<int> order;
  TEvent queued;
  TWorker worker(true, [&](TWorker& self) {
    // Queue returns without waiting for the call to run, so the worker can go on and signal the
    // event while order is still empty.
    self.Queue([&] { order.push_back(1); });
    self.Queue([&] { order.push_back(2); });
    try {
      // Only the main thread may run the queue; elsewhere this throws, and the 3 in the final
      // order proves that it did.
      CheckSynchronize();
    } catch (const EThread&) {
      self.Queue([&] { order.push_back(3); });
    }
    queued.SetEvent();
  });
  worker.Start();
  ASSERT_EQ(queued.WaitFor(5000), wrSignaled);
  // The event shows that all three calls are queued, and they push on this thread only, so order
  // can be read without a lock.
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // The queue is empty by now, so no call is run and the result is false.
  EXPECT_FALSE(CheckSynchronize(10));
  worker.WaitFor();
}

TEST(Threads, RemovedQueuedCallsNeverRun) {
  bool ran = false;
  TEvent queued;
  TWorker worker(true, [&](TWorker& self) {
    self.Queue([&] { ran = true; });
    queued.SetEvent();
  });
  worker.Start();
  ASSERT_EQ(queued.WaitFor(5000), wrSignaled);
  // Must come after the event, or the call might be queued after the removal and still run.
  TThread::RemoveQueuedEvents(&worker);
  CheckSynchronize();
  EXPECT_FALSE(ran);
  worker.WaitFor();
}

TEST(Threads, EventsSignalAndTimeOut) {
  // The first argument selects manual reset, the second the initial state.
  TEvent manual(true, false);
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);
  const uint64_t before = GetTickCount64();
  EXPECT_EQ(manual.WaitFor(30), wrTimeout);
  // One millisecond less than the wait, to allow for rounding of the tick count.
  EXPECT_GE(GetTickCount64() - before, 29u);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);  // stays set
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);

  TEvent automatic(false, true);
  EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
  EXPECT_EQ(automatic.WaitFor(0), wrTimeout);  // let one through and reset

  TSimpleEvent ready;
  TWorker setter(true, [&](TWorker&) {
    Sleep(10);
    ready.SetEvent();
  });
  setter.Start();
  EXPECT_EQ(ready.WaitFor(INFINITE), wrSignaled);
  setter.WaitFor();
}

TEST(Threads, CriticalSectionIsRecursiveAndExclusive) {
  TCriticalSection section;
  section.Enter();
  section.Enter();
  std::atomic<bool> otherGotIt{true};
  TWorker probe(true, [&](TWorker&) {
    // Has to be tried from another thread: the section is recursive, so its owner would get in
    // again. The two Enter calls above also need two Leave calls before it is free.
    otherGotIt = section.TryEnter();
    if (otherGotIt) section.Leave();
  });
  probe.Start();
  probe.WaitFor();
  EXPECT_FALSE(otherGotIt.load());
  section.Leave();
  section.Leave();
  EXPECT_THROW(section.Leave(), EThread);  // not held any more

  // A plain int, so only the section keeps increments from being lost: 4 threads times 2000 passes
  // give 8000.
  int counter = 0;
  std::vector<std::unique_ptr<TWorker>> workers;
  for (int t = 0; t < 4; ++t) {
    workers.push_back(std::make_unique<TWorker>(true, [&](TWorker&) {
      for (int i = 0; i < 2000; ++i) {
        section.Acquire();
        ++counter;
        section.Release();
      }
    }));
    workers.back()->Start();
  }
  for (auto& w : workers) w->WaitFor();
  EXPECT_EQ(counter, 8000);
}

TEST(Threads, InterlockedOperations) {
  int32_t value = 0;
  std::vector<std::unique_ptr<TWorker>> workers;
  for (int t = 0; t < 4; ++t) {
    workers.push_back(std::make_unique<TWorker>(true, [&](TWorker&) {
      for (int i = 0; i < 5000; ++i) {
        // Two steps up and one down leave 1 per pass, so 4 threads times 5000 passes give 20000.
        InterlockedIncrement(value);
        InterlockedIncrement(value);
        InterlockedDecrement(value);
      }
    }));
    workers.back()->Start();
  }
  for (auto& w : workers) w->WaitFor();
  EXPECT_EQ(value, 20000);

  // The value wraps at both ends. Increment and decrement return the new value, the exchange
  // functions the old one: adding 3 to 5 returns 5 and leaves 8.
  int32_t edge = INT32_MAX;
  EXPECT_EQ(InterlockedIncrement(edge), INT32_MIN);
  EXPECT_EQ(InterlockedDecrement(edge), INT32_MAX);
  EXPECT_EQ(InterlockedExchange(edge, 5), INT32_MAX);
  EXPECT_EQ(InterlockedExchangeAdd(edge, 3), 5);
  // The new value comes before the one compared with: 100 is stored only if edge holds 7.
  EXPECT_EQ(InterlockedCompareExchange(edge, 100, 7), 8);  // no match: unchanged
  EXPECT_EQ(edge, 8);
  EXPECT_EQ(InterlockedCompareExchange(edge, 100, 8), 8);
  EXPECT_EQ(edge, 100);
}

TEST(Threads, TickCountsFollowTheMonotonicClock) {
  const uint64_t before = GetTickCount64();
  const uint32_t before32 = GetTickCount();
  Sleep(15);
  EXPECT_GE(GetTickCount64() - before, 14u);
  // Subtracting in 32 bits stays right across a wrap: from 4294967290 to 9 is 15.
  EXPECT_GE(static_cast<uint32_t>(GetTickCount() - before32), 14u);  // wraps by design
}

}  // namespace
}  // namespace varnexa
