#pragma once
// The starter thread and the background job of the grid's loader.

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "io/varnexa_io.h"
#include "multiview/mview_loader.h"
#include "platform/rtl/threads.h"

namespace varnexa {

// Dispatches the loader's requests to its pool. The event (automatic reset,
// not signalled at first) is signalled whenever a request is added, a job
// ends or the loader shuts down.
class TVXStarter : public TThread {
public:
  explicit TVXStarter(MViewLoader& Loader) : TThread(false), fLoader(Loader) {}
  ~TVXStarter() override {
    Terminate();
    fEvent.SetEvent();
    if (Started() && !Finished()) WaitFor();
  }
  void Signal() { fEvent.SetEvent(); }

protected:
  void Execute() override;

private:
  MViewLoader& fLoader;
  TEvent fEvent{false, false};
};

// One background load: its front end, the bitmap it loads into, and the
// entry it is for. State changes only under the loader lock.
struct MViewLoader::Job {
  enum State : uint8_t { Running, Finished, Cancelled };
  std::unique_ptr<TVXBitmap> Target;
  std::unique_ptr<TVarnexaIO> IO;
  int32_t Index = -1;
  uint64_t Serial = 0;
  State Status = Running;
};

}  // namespace varnexa
