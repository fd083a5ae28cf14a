#pragma once
// The shared steps of TVarnexaIO's loads, private to io/varnexa_io_*.cpp:
// the image made ready for a decode, and the events that close every load.

#include <string>
#include <type_traits>

#include "bitmap/bitmap.h"
#include "foundation/pack_startup.h"
#include "platform/rtl/streams.h"
#include "foundation/failure.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"

namespace varnexa::detail {

// How the loads open files: read, others may read but not write.
inline constexpr uint16_t kLoadFileMode = fmOpenRead | fmShareDenyWrite;

// Writes why an operation failed to the debug log; the log must never turn
// a finished operation into an exception.
inline void logReason(const std::string& What, const std::string& Reason) noexcept {
  try {
    VXLogWrite(What + " failed: " + (Reason.empty() ? std::string("no reason given") : Reason));
  } catch (...) {
  }
}

// Forces background work on for the calls of IO made on this thread while
// the scope lasts (a view that loads in the background asks for it for one
// load). Kept per thread and never in the component: a thread replaying the
// load does not see it, and AsyncMode is never written behind its owner.
class AsyncForcedScope {
public:
  explicit AsyncForcedScope(const TVarnexaIO* IO) noexcept;
  ~AsyncForcedScope();
  AsyncForcedScope(const AsyncForcedScope&) = delete;
  AsyncForcedScope& operator=(const AsyncForcedScope&) = delete;
  static bool isForced(const TVarnexaIO* IO) noexcept;

private:
  const TVarnexaIO* fPrevious;
};

// How many times DoFinishWork ran on the calling thread: a background
// thread tells from it whether the call it replayed finished its work,
// whatever other threads do meanwhile.
uint64_t finishWorkCallsOnThisThread() noexcept;
void countFinishWorkCall() noexcept;

// Makes IO's image ready for a decode: consistent (no format demanded), the
// image information of Params reset and the alpha channel dropped. False,
// with Progress aborted for that reason, when the image refuses the format.
[[nodiscard]] inline bool prepareDecode(TVarnexaIO& IO, TProgressRec& Progress) {
  if (!IO.MakeConsistentBitmap({})) {
    abortWith(Progress, "the image refused the pixel format of the load");
    return false;
  }
  IO.Params()->ResetInfo();
  IO.VXBitmap()->RemoveAlphaChannel(false, clWhite);
  return true;
}

// Runs a load's Body and returns its result; DoImageLoaded and DoFinishWork
// follow whether Body returned or raised, and Body's exception is raised
// again after them. Not a scope guard's destructor: both call event handlers
// of the user, which may raise, and must not do so while an exception
// unwinds. A handler that raises ends the load with its own exception.
template <typename Body>
bool finishLoad(TVarnexaIO& IO, Body&& LoadBody) {
  static_assert(std::is_same_v<std::invoke_result_t<Body&>, bool>, "a load's body tells its result");
  const auto finish = [&IO] {
    IO.DoImageLoaded();
    IO.DoFinishWork();
  };
  bool result = false;
  try {
    result = LoadBody();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

}  // namespace varnexa::detail
