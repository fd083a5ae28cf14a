#pragma once
// The turns of a front end's background threads, private to io/: which
// thread does its work, suspension, and a pending abort.

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
  // WaitThreads(True), or Aborting set from another thread, asked the work
  // to stop: the thread holding the turn sets Aborting at its next
  // checkpoint, on its own thread, and the threads after it end without
  // starting their call. Cleared when the last thread has left the list.
  bool abortRequested = false;
  // The last load, capture or acquisition of the queue failed or was cut
  // short: the image may hold part of an image, and a save queued behind
  // it refuses to write it. Cleared by one that succeeds, and when the last
  // thread has left the list (a save asked for after that is the caller's
  // choice, made knowing the outcome).
  bool lastLoadFailed = false;
  // The number of threads in the owner's list, kept with it under its lock;
  // read without the lock to tell whether any thread may be at work.
  std::atomic<int32_t> registered{0};
};

}  // namespace detail

}  // namespace varnexa
