// TVXIOThread and the front end's side of its background threads: the
// thread list, the turns, suspension, and waiting for the threads.

#include "io/io_thread.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>

#include "foundation/failure.h"
#include "io/io_thread_p.h"
#include "io/load_protocol_p.h"
#include "io/url_download_p.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// The background thread running on the calling thread, if any.
thread_local const TVXIOThread* tCurrentIOThread = nullptr;

// The shapes without a result are the saves and insertions: they write to
// a target. Every other shape puts a new image into the current one.
bool writesTarget(TVXIOMethodTypes Type) {
  return Type == vxLoadSaveFile || Type == vxLoadSaveFileFT || Type == vxLoadSaveStream || Type == vxLoadSaveStreamFT;
}

const char* methodName(TVXIOMethodTypes Type) {
  if (writesTarget(Type)) return "Background save";
  switch (Type) {
    case vxCaptureFromScreen:
      return "Background screen capture";
    case vxImportMetaFileRetBool:
      return "Background metafile import";
    case vxLoadFromURLRetBool:
      return "Background download";
    case vxAcquire:
      return "Background acquisition";
    default:
      return "Background load";
  }
}

// How long a waiter sleeps before it looks at the thread count again: the
// finish event releases one waiter per signal, so a second one must not
// rely on it alone.
constexpr uint32_t kWaitSliceMs = 20;
// How long the main thread waits for a handed call between two looks.
constexpr uint32_t kMainThreadSliceMs = 5;

constexpr const char* kCancelledBeforeStart = "cancelled before it started";
constexpr const char* kAfterFailedLoad =
    "the load before it failed or was cancelled, so the image it left is not saved";

}  // namespace

// ---- the thread ---------------------------------------------------------------------------------

TVXIOThread::TVXIOThread(TVarnexaIO* owner, TVXIOMethodTypes MethodType)
    : TThread(false), fMethodType(MethodType), fOwner(owner) {}

void TVXIOThread::launch(TVXIOThread* Thread) {
  Thread->AddToThreadList();
  try {
    Thread->AfterConstruction();
  } catch (...) {
    Thread->RemoveFromThreadList();
    delete Thread;
    throw;
  }
}

void TVXIOThread::AddToThreadList() {
  fThreadList = &fOwner->fImpl->work.threads;
  TCriticalSectionLock lock(*fOwner->fImpl->work.threadsCS);
  fThreadList->push_back(this);
  fOwner->fImpl->work.finishEvent->ResetEvent();
  // Taken under the list's lock: the turns follow the list's order.
  detail::IOThreadTurns& turns = *fOwner->fImpl->work.turns;
  std::lock_guard<std::mutex> guard(turns.mutex);
  turns.queue.push_back(this);
  turns.registered.fetch_add(1, std::memory_order_acq_rel);
}

void TVXIOThread::RemoveFromThreadList() {
  detail::IOThreadTurns& turns = *fOwner->fImpl->work.turns;
  TCriticalSectionLock lock(*fOwner->fImpl->work.threadsCS);
  {
    std::lock_guard<std::mutex> guard(turns.mutex);
    std::erase(turns.queue, this);
    turns.suspended.erase(this);
    if (turns.active == this) {
      turns.active = nullptr;
      turns.held = false;
    }
    if (fThreadList->size() == 1 && fThreadList->front() == this) {
      turns.abortRequested = false;
      turns.lastLoadFailed = false;
    }
    // After everything this thread did to the owner's flag: a reader that
    // sees no thread registered reads the work's side of it.
    turns.registered.fetch_sub(1, std::memory_order_acq_rel);
  }
  turns.changed.notify_all();
  std::erase(*fThreadList, this);
  // Signalled under the lock: a waiter that wakes re-reads the count under
  // it, so it cannot go on (and free the component) before this thread has
  // let go of the lock.
  if (fThreadList->empty()) fOwner->fImpl->work.finishEvent->SetEvent();
}

void TVXIOThread::Execute() {
  fThreadID = CurrentThreadId();
  tCurrentIOThread = this;
  detail::IOThreadTurns& turns = *fOwner->fImpl->work.turns;
  {
    std::unique_lock<std::mutex> lock(turns.mutex);
    turns.changed.wait(lock, [&] { return !turns.queue.empty() && turns.queue.front() == this; });
    turns.active = this;
  }
  // Held here when the threads were suspended before this one's turn came.
  fOwner->fImpl->asyncCheckpoint();
  const char* refusal = nullptr;
  {
    std::lock_guard<std::mutex> guard(turns.mutex);
    if (turns.abortRequested)
      refusal = kCancelledBeforeStart;
    else if (writesTarget(fMethodType) && turns.lastLoadFailed)
      refusal = kAfterFailedLoad;
  }
  const uint64_t finishesBefore = detail::finishWorkCallsOnThisThread();
  std::string failure;
  try {
    if (refusal != nullptr)
      refuse(refusal);
    else
      replay();
  } catch (const std::exception& e) {
    failure = e.what();
    if (failure.empty()) failure = "an exception without a message";
  } catch (...) {
    failure = "an unknown exception";
  }
  if (!failure.empty()) {
    try {
      fOwner->fImpl->setWorkAborting(true);
      detail::logReason(describe(), failure);
      if (detail::finishWorkCallsOnThisThread() == finishesBefore) fOwner->DoFinishWork();
    } catch (...) {
      // A user's handler that raises while the failure is told: the thread
      // still ends and leaves the list.
      fOwner->fImpl->work.aborting = true;
    }
  }
  {
    std::lock_guard<std::mutex> guard(turns.mutex);
    // A cancel that came while this call ran leaves Aborting set, also when
    // the call got past its last progress report before it.
    if (turns.abortRequested) fOwner->fImpl->work.aborting = true;
    if (!writesTarget(fMethodType)) turns.lastLoadFailed = fOwner->fImpl->work.aborting;
  }
  fOwner->fImpl->work.aborting.publish();
  tCurrentIOThread = nullptr;
  SetFreeOnTerminate(true);
  // Nothing of the owner is touched after this: the owner's destructor may
  // run as soon as the list is empty.
  RemoveFromThreadList();
}

void TVXIOThread::refuse(const char* Reason) {
  FailureScope failure;
  TProgressRec progress = fOwner->MakeProgress();
  abortWith(progress, Reason);
  detail::logReason(describe(), failure.reason());
  fOwner->DoFinishWork();
}

std::string TVXIOThread::describe() const {
  std::string what = methodName(fMethodType);
  // A URL load keeps its address in the file name.
  const std::string& name = p_nf.empty() ? p_URL : p_nf;
  if (!name.empty()) what += " of " + detail::addressForLog(name);
  return what;
}

void TVXIOThread::replay() {
  switch (fMethodType) {
    case vxLoadSaveFile:
      fMethod_LoadSaveFile(p_nf);
      break;
    case vxLoadSaveFileFT:
      fMethod_LoadSaveFileFT(p_nf, p_fileformat);
      break;
    case vxLoadSaveStream:
      fMethod_LoadSaveStream(p_stream);
      break;
    case vxLoadSaveFileRetInt:
      (void)fMethod_LoadSaveFileRetInt(p_nf);
      break;
    case vxLoadSaveFileRetBool:
      (void)fMethod_LoadSaveFileRetBool(p_nf);
      break;
    case vxLoadSaveFileFTRetBool:
      (void)fMethod_LoadSaveFileFTRetBool(p_nf, p_fileformat);
      break;
    case vxLoadSaveStreamRetInt:
      (void)fMethod_LoadSaveStreamRetInt(p_stream);
      break;
    case vxLoadSaveStreamRetBool:
      (void)fMethod_LoadSaveStreamRetBool(p_stream);
      break;
    case vxLoadSaveStreamFT:
      fMethod_LoadSaveStreamFT(p_stream, p_fileformat);
      break;
    case vxLoadSaveStreamFTRetBool:
      (void)fMethod_LoadSaveStreamFTRetBool(p_stream, p_fileformat);
      break;
    case vxCaptureFromScreen:
      (void)fMethod_CaptureFromScreen(p_source, p_MouseCursor, p_Handle);
      break;
    case vxLoadSaveIndexRetBool:
      (void)fMethod_LoadSaveIndexRetBool(p_index);
      break;
    case vxImportMetaFileRetBool:
      (void)fMethod_ImportMetaFileRetBool(p_nf, p_width, p_height, p_withalpha, p_BackgroundFill);
      break;
    case vxLoadFromURLRetBool:
      (void)fMethod_LoadFromURLRetBool(p_URL);
      break;
    case vxAcquire:
      (void)fMethod_Acquire(p_ResetParams);
      break;
  }
}

// ---- the constructors ---------------------------------------------------------------------------

void TVXIOThread::CreateLoadSaveFile(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFile InMethod,
                                     const std::string& in_nf) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveFile);
  thread->fMethod_LoadSaveFile = std::move(InMethod);
  thread->p_nf = in_nf;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveFileFT(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFileFT InMethod,
                                       const std::string& in_nf, int32_t ImageFormat) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveFileFT);
  thread->fMethod_LoadSaveFileFT = std::move(InMethod);
  thread->p_nf = in_nf;
  thread->p_fileformat = ImageFormat;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveStream(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStream InMethod,
                                       TStream* in_Stream) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveStream);
  thread->fMethod_LoadSaveStream = std::move(InMethod);
  thread->p_stream = in_Stream;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveStreamRetInt(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStreamRetInt InMethod,
                                             TStream* in_Stream) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveStreamRetInt);
  thread->fMethod_LoadSaveStreamRetInt = std::move(InMethod);
  thread->p_stream = in_Stream;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveStreamRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStreamRetBool InMethod,
                                              TStream* in_Stream) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveStreamRetBool);
  thread->fMethod_LoadSaveStreamRetBool = std::move(InMethod);
  thread->p_stream = in_Stream;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveFileRetInt(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFileRetInt InMethod,
                                           const std::string& in_nf) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveFileRetInt);
  thread->fMethod_LoadSaveFileRetInt = std::move(InMethod);
  thread->p_nf = in_nf;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveFileRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFileRetBool InMethod,
                                            const std::string& in_nf) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveFileRetBool);
  thread->fMethod_LoadSaveFileRetBool = std::move(InMethod);
  thread->p_nf = in_nf;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveFileFTRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveFileFTRetBool InMethod,
                                              const std::string& in_nf, int32_t ImageFormat) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveFileFTRetBool);
  thread->fMethod_LoadSaveFileFTRetBool = std::move(InMethod);
  thread->p_nf = in_nf;
  thread->p_fileformat = ImageFormat;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveStreamFT(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStreamFT InMethod,
                                         TStream* in_Stream, int32_t in_fileformat) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveStreamFT);
  thread->fMethod_LoadSaveStreamFT = std::move(InMethod);
  thread->p_stream = in_Stream;
  thread->p_fileformat = in_fileformat;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveStreamFTRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveStreamFTRetBool InMethod,
                                                TStream* in_Stream, int32_t in_fileformat) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveStreamFTRetBool);
  thread->fMethod_LoadSaveStreamFTRetBool = std::move(InMethod);
  thread->p_stream = in_Stream;
  thread->p_fileformat = in_fileformat;
  launch(thread);
}

void TVXIOThread::CreateCaptureFromScreen(TVarnexaIO* owner, TVXIOMethodType_CaptureFromScreen InMethod,
                                          TVXCSSource in_Source, int16_t in_MouseCursor, uintptr_t in_Handle) {
  auto* thread = new TVXIOThread(owner, vxCaptureFromScreen);
  thread->fMethod_CaptureFromScreen = std::move(InMethod);
  thread->p_source = in_Source;
  thread->p_MouseCursor = in_MouseCursor;
  thread->p_Handle = in_Handle;
  launch(thread);
}

void TVXIOThread::CreateLoadSaveIndexRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadSaveIndexRetBool InMethod,
                                             int32_t in_index) {
  auto* thread = new TVXIOThread(owner, vxLoadSaveIndexRetBool);
  thread->fMethod_LoadSaveIndexRetBool = std::move(InMethod);
  thread->p_index = in_index;
  launch(thread);
}

void TVXIOThread::CreateImportMetaFileRetBool(TVarnexaIO* owner, TVXIOMethodType_ImportMetaFileRetBool InMethod,
                                              const std::string& in_nf, int32_t in_width, int32_t in_height,
                                              bool in_withalpha, TColor in_BackgroundFill) {
  auto* thread = new TVXIOThread(owner, vxImportMetaFileRetBool);
  thread->fMethod_ImportMetaFileRetBool = std::move(InMethod);
  thread->p_nf = in_nf;
  thread->p_width = in_width;
  thread->p_height = in_height;
  thread->p_withalpha = in_withalpha;
  thread->p_BackgroundFill = in_BackgroundFill;
  launch(thread);
}

void TVXIOThread::CreateLoadFromURLRetBool(TVarnexaIO* owner, TVXIOMethodType_LoadFromURLRetBool InMethod,
                                           const std::string& in_URL, double /*dummy*/) {
  auto* thread = new TVXIOThread(owner, vxLoadFromURLRetBool);
  thread->fMethod_LoadFromURLRetBool = std::move(InMethod);
  thread->p_URL = in_URL;
  launch(thread);
}

void TVXIOThread::CreateAcquire(TVarnexaIO* owner, TVXIOMethodType_Acquire InMethod, bool bResetParams) {
  auto* thread = new TVXIOThread(owner, vxAcquire);
  thread->fMethod_Acquire = std::move(InMethod);
  thread->p_ResetParams = bResetParams;
  launch(thread);
}

// ---- the front end's side ------------------------------------------------------------------------

bool TVarnexaIO::Impl::worksHere() const noexcept {
  const TVXIOThread* self = tCurrentIOThread;
  if (self != nullptr && self->Owner() == owner) return true;
  return work.turns->registered.load(std::memory_order_acquire) == 0;
}

bool TVarnexaIO::Aborting() const noexcept {
  return fImpl->worksHere() ? bool(fImpl->work.aborting) : fImpl->work.aborting.shared();
}

void TVarnexaIO::SetAborting(bool Value) {
  if (fImpl->worksHere()) {
    fImpl->setWorkAborting(Value);
    return;
  }
  // The work belongs to a background thread: it takes the request over at
  // its next checkpoint, on its own thread.
  fImpl->work.aborting.setShared(Value);
  if (!Value) return;
  {
    std::lock_guard<std::mutex> guard(fImpl->work.turns->mutex);
    fImpl->work.turns->abortRequested = true;
  }
  fImpl->work.turns->changed.notify_all();
  // An acquisition reports to the user's handler directly, never through a
  // checkpoint: its own front ends hear of the cancel here.
  if (fImpl->acquisition.params != nullptr) fImpl->acquisition.params->SetAborting(true);
  if (fImpl->acquisition.dcim != nullptr) fImpl->acquisition.dcim->SetAborting(true);
}

void TVarnexaIO::Impl::setWorkAborting(bool Value) {
  work.aborting = Value;
  if (acquisition.params != nullptr) acquisition.params->SetAborting(Value);
  if (acquisition.dcim != nullptr) acquisition.dcim->SetAborting(Value);
}

void TVarnexaIO::Impl::failWithoutWork() {
  if (worksHere())
    setWorkAborting(true);
  else
    work.aborting.setShared(true);
}

void TVarnexaIO::Impl::asyncCheckpoint() {
  const TVXIOThread* self = tCurrentIOThread;
  if (self == nullptr || self->Owner() != owner) return;
  detail::IOThreadTurns& turns = *work.turns;
  bool abort = false;
  {
    std::unique_lock<std::mutex> lock(turns.mutex);
    if (turns.suspended.contains(self)) {
      turns.held = true;
      turns.changed.notify_all();
      turns.changed.wait(lock, [&] { return !turns.suspended.contains(self); });
      turns.held = false;
    }
    abort = turns.abortRequested;
  }
  if (abort)
    setWorkAborting(true);
  else
    work.aborting.publish();
}

void TVarnexaIO::SuspendThreads() {
  detail::IOThreadTurns& turns = *fImpl->work.turns;
  {
    std::lock_guard<std::mutex> guard(turns.mutex);
    turns.suspended.insert(turns.queue.begin(), turns.queue.end());
  }
  if (IsInsideAsyncThreads()) return;
  // Only the thread holding the turn does work; the others wait for it and,
  // when their turn comes, stop at once at their first checkpoint.
  const bool onMain = IsMainThread();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(turns.mutex);
      if (turns.active == nullptr || turns.held || !turns.suspended.contains(turns.active)) return;
      // The held thread may first need the main thread (Synchronize).
      if (!onMain) {
        turns.changed.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
        continue;
      }
    }
    (void)CheckSynchronize(kMainThreadSliceMs);
  }
}

void TVarnexaIO::ResumeThreads() {
  detail::IOThreadTurns& turns = *fImpl->work.turns;
  {
    std::lock_guard<std::mutex> guard(turns.mutex);
    turns.suspended.clear();
  }
  turns.changed.notify_all();
}

void TVarnexaIO::WaitThreads(bool AbortAll) {
  Impl::Work& work = fImpl->work;
  if (IsInsideAsyncThreads()) {
    if (AbortAll) {
      work.aborting = true;
      std::lock_guard<std::mutex> guard(work.turns->mutex);
      work.turns->abortRequested = true;
    }
    return;
  }
  ResumeThreads();
  for (;;) {
    size_t count = 0;
    {
      TCriticalSectionLock lock(*work.threadsCS);
      count = work.threads.size();
      if (AbortAll) {
        if (count == 0) {
          work.aborting = true;
        } else {
          std::lock_guard<std::mutex> guard(work.turns->mutex);
          work.turns->abortRequested = true;
        }
      }
    }
    if (count == 0) return;
    fImpl->waitForAsyncThreads();
  }
}

void TVarnexaIO::Impl::waitForAsyncThreads() {
  const bool onMain = IsMainThread();
  for (;;) {
    if (work.finishEvent->WaitFor(onMain ? 0 : kWaitSliceMs) == wrSignaled) return;
    if (owner->AsyncRunning() == 0) return;
    // A thread may wait for the main thread to run a call for it (making the
    // viewer's window before a notification is posted to it).
    if (onMain) (void)CheckSynchronize(kMainThreadSliceMs);
  }
}

}  // namespace varnexa
