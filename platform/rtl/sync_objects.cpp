/*
 * Provides a critical section, a waitable event, sleeping, millisecond ticks and interlocked
 * arithmetic on top of the standard thread library and the system's monotonic clock. The critical
 * section records owner and depth beside its mutex so that Release can check its caller. The event
 * is a flag guarded by a mutex, with a condition variable to wake the threads waiting for it.
 */
#include <time.h>

#include <chrono>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"

namespace varnexa {

void TCriticalSection::Acquire() {
  fMutex.lock();
  // Owner and depth are written only while the mutex is held. Release reads the owner before it
  // knows that it holds the mutex, hence the atomic access.
  fOwner.store(TThread::CurrentThreadId());
  ++fDepth;
}

void TCriticalSection::Release() {
  // Unlocking a mutex this thread does not hold is undefined; refuse it.
  if (fOwner.load() != TThread::CurrentThreadId())
    throw EThread("Critical section left by a thread that does not own it");
  // The owner is cleared only by the outermost Release and before unlocking; afterwards it could
  // wipe out the id of the next holder.
  if (--fDepth == 0) fOwner.store(0);
  fMutex.unlock();
}

bool TCriticalSection::TryEnter() {
  if (!fMutex.try_lock()) return false;
  fOwner.store(TThread::CurrentThreadId());
  ++fDepth;
  return true;
}

// ---------------------------------------------------------------------------

void TEvent::SetEvent() {
  // Notified under the lock: a waiter may destroy the event as soon as it
  // sees the signal, which it cannot before the lock is released.
  std::lock_guard lock(fMutex);
  // The flag outlasts the notification, so a signal set before anyone waits is not lost.
  fSignaled = true;
  if (fManualReset)
    fCondition.notify_all();
  else
    fCondition.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(fMutex);
  fSignaled = false;
}

TWaitResult TEvent::WaitFor(uint32_t Timeout) {
  std::unique_lock lock(fMutex);
  const auto signaled = [&] { return fSignaled; };
  if (Timeout == INFINITE) {
    fCondition.wait(lock, signaled);
  } else if (!fCondition.wait_for(lock, std::chrono::milliseconds(Timeout), signaled)) {
    return wrTimeout;
  }
  // An automatic event is reset under the same lock that saw the signal, so one signal releases
  // one waiter. A manual one stays set until ResetEvent.
  if (!fManualReset) fSignaled = false;
  return wrSignaled;
}

// ---------------------------------------------------------------------------

void Sleep(uint32_t Milliseconds) {
  if (Milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

uint64_t GetTickCount64() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // 2 s and 345678901 ns give 2345; the fraction is cut off.
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// Wraps to zero after 2^32 ms, about 49.7 days, so intervals should be taken by unsigned
// subtraction.
uint32_t GetTickCount() noexcept { return static_cast<uint32_t>(GetTickCount64()); }

// ---------------------------------------------------------------------------

namespace {

// Wrapping arithmetic on the bit pattern, as the processor's locked add does.
int32_t wrapAdd(int32_t a, int32_t b) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

int32_t InterlockedIncrement(int32_t& Addend) noexcept {
  // fetch_add returns the old value, so 1 is added again to return the new one. wrapAdd keeps that
  // step defined at the limit, where 2147483647 becomes -2147483648.
  return wrapAdd(std::atomic_ref<int32_t>(Addend).fetch_add(1), 1);
}

int32_t InterlockedDecrement(int32_t& Addend) noexcept {
  return wrapAdd(std::atomic_ref<int32_t>(Addend).fetch_sub(1), -1);
}

int32_t InterlockedExchange(int32_t& Target, int32_t Value) noexcept {
  return std::atomic_ref<int32_t>(Target).exchange(Value);
}

int32_t InterlockedExchangeAdd(int32_t& Addend, int32_t Value) noexcept {
  return std::atomic_ref<int32_t>(Addend).fetch_add(Value);
}

int32_t InterlockedCompareExchange(int32_t& Target, int32_t Exchange, int32_t Comparand) noexcept {
  // On failure the call stores the actual value in Comparand, and on success the two were equal,
  // so the old value is returned either way. With Target 5 and Comparand 3, Target stays 5 and 5
  // is returned.
  std::atomic_ref<int32_t>(Target).compare_exchange_strong(Comparand, Exchange);
  return Comparand;
}

}  // namespace varnexa
