#pragma once
// The Aborting flag of an input/output front end, as two threads see it.
//
// The work in progress and the codecs it calls test and set a plain flag:
// the progress records point to it (codecs take a bool*), and only the
// thread doing the component's work touches it (the thread holding the
// background turn, or the caller when no background thread is registered).
// Every other thread sees the flag, and sets it, through an atomic copy
// that the work publishes at each progress report and when it ends. The
// component decides which side a caller is on (TVarnexaIO::Aborting,
// SetAborting).

#include <atomic>

namespace varnexa::detail {

class AbortingFlag {
public:
  // The working thread's side: reads the work's flag, writes both.
  operator bool() const noexcept { return fWork; }
  AbortingFlag& operator=(bool Value) noexcept {
    fWork = Value;
    fShared.store(Value, std::memory_order_release);
    return *this;
  }
  // What a progress record points to.
  bool* work() noexcept { return &fWork; }
  // Makes what the codecs wrote visible to the other threads.
  void publish() noexcept { fShared.store(fWork, std::memory_order_release); }

  // The other threads' side.
  bool shared() const noexcept { return fShared.load(std::memory_order_acquire); }
  void setShared(bool Value) noexcept { fShared.store(Value, std::memory_order_release); }

private:
  bool fWork = false;
  std::atomic<bool> fShared{false};
};

}  // namespace varnexa::detail
