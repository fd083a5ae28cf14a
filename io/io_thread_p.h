#pragma once
// The turns of a front end's background threads, private to io/: which
// thread does its work, suspension, and a pending abort.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace varnexa {

class TVXIOThread;

namespace detail {

// Kept apart from the thread list's critical section: a thread waits for
// its turn and is held while suspended on this one, which no caller of the
// list's routines (IsInsideAsyncThreads among them) ever waits for.
struct IOThreadTurns {
  std::mutex mutex;
  std::condition_variable changed;
  // Registration order; the first one holds the turn.
  std::deque<const TVXIOThread*> queue;
  // The thread doing its work, if any.
  const TVXIOThread* active = nullptr;
  // The threads SuspendThreads holds: those that were registered when it
  // was called. Threads registered later run.
  std::set<const TVXIOThread*> suspended;
  // The active thread is held at a checkpoint.
  bool held = false;
  // WaitThreads(True) asked the running work to stop: the thread holding
  // the turn sets Aborting at its next checkpoint, on its own thread. Cleared
  // when the last thread has left the list.
  bool abortRequested = false;
};

}  // namespace detail

}  // namespace varnexa
