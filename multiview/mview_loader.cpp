// The loader's lists, the starter thread, the painter's walk, cancelling and
// the host's list changes.

#include "multiview/mview_loader.h"

#include <algorithm>

#include "bitmap/bitmap.h"
#include "io/varnexa_io.h"
#include "multiview/mview_loader_p.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// How long the starter sleeps between passes while jobs run and the pool is
// full; every end of a job wakes it earlier.
constexpr uint32_t kLdrStarterPause = 20;

bool ldrIsFrameReference(const std::string& FileName) { return FileName.find("::") != std::string::npos; }

bool ldrIsFolderKind(uint8_t Kind) { return Kind == 2 || Kind == 3; }

}  // namespace

void TVXStarter::Execute() {
  fEvent.WaitFor();
  std::vector<std::unique_ptr<MViewLoader::Job>> disposed;
  while (!Terminated()) {
    const bool idle = fLoader.dispatchPass(Terminated(), disposed);
    // Each front end waits for its own thread when freed; that thread has
    // left the loader lock for good once its job is marked finished.
    disposed.clear();
    if (Terminated()) break;
    // The event is automatic-reset: a signal given since the pass is kept.
    fEvent.WaitFor(idle ? INFINITE : kLdrStarterPause);
  }
}

MViewLoader::MViewLoader(IMViewLoaderHost& Host) : fHost(Host), fSyncIO(std::make_unique<TVarnexaIO>(nullptr)) {
  fStarter = TThread::Create<TVXStarter>(*this);
}

MViewLoader::~MViewLoader() { Shutdown(); }

void MViewLoader::Shutdown() {
  if (fShutDown) return;
  fShutDown = true;
  fDestroying = true;
  // The starter first, so that nothing new starts. The jobs' completions
  // signal it under the lock, so it is taken away under the lock.
  TVXStarter* starter = nullptr;
  {
    TCriticalSectionLock guard(fLock);
    starter = fStarter;
    fStarter = nullptr;
  }
  delete starter;
  std::vector<std::unique_ptr<Job>> jobs;
  {
    TCriticalSectionLock guard(fLock);
    fRequests.clear();
    fLookAhead.clear();
    for (auto& job : fPool) cancelJob(*job);
    jobs.swap(fPool);
  }
  // Every job ends through its completion, which with the destroying flag
  // set only marks the job; wait for each thread without the lock before
  // the front end and its bitmap go.
  for (auto& job : jobs) job->IO->WaitThreads(true);
  for (auto& job : jobs) {
    job->IO.reset();
    job->Target.reset();
  }
  for (auto& [name, io] : fMediaFrames) io->SetAttachedVXBitmap(nullptr);
  fMediaFrames.clear();
  fSyncIO.reset();
}

// ---- lists ------------------------------------------------------------------------------------------

bool MViewLoader::InLookAhead(int32_t idx) {
  TCriticalSectionLock lock(fLock);
  return std::binary_search(fLookAhead.begin(), fLookAhead.end(), idx);
}

// The look-ahead list is kept in ascending order, so that the prune and the
// sweep, which ask this for every request and job, stay fast when the
// look-ahead spans thousands of entries.
bool MViewLoader::isVisibleOrAhead(int32_t idx) const {
  if (idx >= fFirstVisible && idx <= fLastVisible) return true;
  if (fWalking && idx >= fWalkFirst && idx <= fWalkLast) return true;
  return std::binary_search(fLookAhead.begin(), fLookAhead.end(), idx);
}

void MViewLoader::pruneRequests(const MViewLoaderSettings& Settings) {
  if (Settings.MaintainInvisibleImages == -1) return;
  std::erase_if(fRequests, [this](const Request& R) { return !isVisibleOrAhead(R.Index); });
}

void MViewLoader::cancelJob(Job& J) {
  if (J.Status != Job::Running) return;
  J.Status = Job::Cancelled;
  J.IO->SetAborting(true);
}

void MViewLoader::sweepPool(std::vector<std::unique_ptr<Job>>& Disposed) {
  for (auto it = fPool.begin(); it != fPool.end();) {
    Job& job = **it;
    if (job.Status == Job::Finished) {
      job.IO->SetAttachedVXBitmap(nullptr);
      Disposed.push_back(std::move(*it));
      it = fPool.erase(it);
      continue;
    }
    if (job.Status == Job::Running && !isVisibleOrAhead(job.Index)) cancelJob(job);
    ++it;
  }
}

void MViewLoader::cancelBackground(int32_t idx) {
  std::erase_if(fRequests, [idx](const Request& R) { return R.Index == idx; });
  std::erase(fLookAhead, idx);
  for (auto& job : fPool)
    if (job->Index == idx) cancelJob(*job);
}

bool MViewLoader::dispatchPass(bool Terminating, std::vector<std::unique_ptr<Job>>& Disposed) {
  TCriticalSectionLock guard(fLock);
  const MViewLoaderSettings settings = fHost.LoaderSettings();
  sweepPool(Disposed);
  pruneRequests(settings);
  while (!Terminating && !fDestroying && !fRequests.empty() &&
         static_cast<int32_t>(fPool.size()) < settings.ThreadPoolSize) {
    const Request next = fRequests.front();
    startJob(next, settings);
  }
  return fRequests.empty() && fPool.empty();
}

bool MViewLoader::RequestLoad(int32_t idx, int32_t Position) {
  if (fDestroying) return false;
  // Declared before the lock: finished jobs swept here are freed after it.
  std::vector<std::unique_ptr<Job>> disposed;
  TCriticalSectionLock guard(fLock);
  struct Signal {
    MViewLoader& L;
    ~Signal() {
      if (L.fStarter != nullptr) L.fStarter->Signal();
    }
  } signal{*this};
  MViewLoaderEntry entry;
  if (!fHost.GetEntry(idx, entry)) return false;
  if (ldrIsFrameReference(entry.FileName) || ldrIsFolderKind(entry.Kind)) return false;
  if (entry.HasImage) return true;
  const MViewLoaderSettings settings = fHost.LoaderSettings();
  pruneRequests(settings);
  if (Position != -1) Position = std::clamp(Position, 0, std::max(0, static_cast<int32_t>(fRequests.size()) - 1));
  auto found = std::find_if(fRequests.begin(), fRequests.end(), [idx](const Request& R) { return R.Index == idx; });
  if (found != fRequests.end()) {
    if (Position != -1) {
      const Request r = *found;
      fRequests.erase(found);
      fRequests.insert(fRequests.begin() + std::min<size_t>(Position, fRequests.size()), r);
    }
    return true;
  }
  for (auto& job : fPool)
    if (job->Index == idx && job->Status == Job::Running) return true;
  sweepPool(disposed);
  if (entry.ID != -1 && fHost.HasIDLoader()) return false;
  if (entry.FileName.empty() || fHost.IsDevicePath(entry.FileName)) return false;
  const Request r{idx, entry.Serial};
  if (Position == -1)
    fRequests.push_back(r);
  else
    fRequests.insert(fRequests.begin() + std::min<size_t>(Position, fRequests.size()), r);
  return true;
}

void MViewLoader::CancelLoading() {
  {
    TCriticalSectionLock guard(fLock);
    fLookAhead.clear();
    fRequests.clear();
    for (auto& job : fPool) cancelJob(*job);
    if (fStarter != nullptr) fStarter->Signal();
  }
  for (int i = 0; i < 10; ++i) {
    {
      TCriticalSectionLock guard(fLock);
      if (fPool.empty()) return;
    }
    Sleep(100);
  }
}

void MViewLoader::CancelEntry(int32_t idx) {
  TCriticalSectionLock guard(fLock);
  cancelBackground(idx);
}

int32_t MViewLoader::JobsRunning() {
  TCriticalSectionLock guard(fLock);
  return static_cast<int32_t>(fPool.size());
}

int32_t MViewLoader::JobsWaiting() {
  TCriticalSectionLock guard(fLock);
  return static_cast<int32_t>(fRequests.size());
}

// ---- the painter's walk ------------------------------------------------------------------------------

void MViewLoader::SetVisibleRange(int32_t First, int32_t Last) {
  TCriticalSectionLock guard(fLock);
  fFirstVisible = First;
  fLastVisible = Last;
}

void MViewLoader::BeginPaintWalk() {
  TCriticalSectionLock guard(fLock);
  fWalking = true;
  fWalkFirst = 0;
  fWalkLast = -1;
  fQueuePosition = 0;
  fAllDisplayedBefore = fAllDisplayed;
  fAllDisplayed = true;
}

MViewPaintAnswer MViewLoader::PaintRequest(int32_t idx, bool IsSelected) {
  TCriticalSectionLock guard(fLock);
  if (fWalkLast < fWalkFirst) {
    fWalkFirst = idx;
    fWalkLast = idx;
  } else {
    fWalkFirst = std::min(fWalkFirst, idx);
    fWalkLast = std::max(fWalkLast, idx);
  }
  MViewLoaderEntry entry;
  if (!fHost.GetEntry(idx, entry)) return MViewPaintAnswer::Ready;
  if (entry.HasImage || entry.HasCacheImage) return MViewPaintAnswer::Ready;
  fAllDisplayedBefore = false;
  const MViewLoaderSettings settings = fHost.LoaderSettings();
  MViewPaintAnswer answer = MViewPaintAnswer::Waiting;
  const bool background =
      settings.ThreadPoolSize != 0 && (!IsSelected || settings.StoreType == MViewLoaderStore::FastThumb);
  // The queue position counts the images of this walk that wait in the
  // request list, so they stand at its head in drawing order. Counting the
  // images already shown or already loading as well would push the later
  // visible ones behind older requests (the look-ahead) once the first
  // ones are loaded.
  const bool accepted = background && RequestLoad(idx, fQueuePosition);
  if (accepted && std::any_of(fRequests.begin(), fRequests.end(), [idx](const Request& R) { return R.Index == idx; }))
    ++fQueuePosition;
  if (!accepted) {
    if (ObtainImageNow(idx, false)) {
      answer = MViewPaintAnswer::LoadedNow;
    } else {
      MViewLoaderEntry after;
      const bool kindZero = fHost.GetEntry(idx, after) && after.Kind == 0;
      answer = settings.RemoveCorrupted && kindZero ? MViewPaintAnswer::RemoveEntry : MViewPaintAnswer::Failed;
    }
  }
  MViewLoaderEntry now;
  if (!fHost.GetEntry(idx, now) || (!now.HasImage && !now.HasCacheImage)) fAllDisplayed = false;
  return answer;
}

bool MViewLoader::EndPaintWalk() {
  TCriticalSectionLock guard(fLock);
  fWalking = false;
  fFirstVisible = fWalkFirst;
  fLastVisible = fWalkLast;
  const MViewLoaderSettings settings = fHost.LoaderSettings();
  const int32_t count = fHost.EntryCount();
  if (settings.LookAhead > 0 && settings.ThreadPoolSize > 0 && fLastVisible >= fFirstVisible &&
      fLastVisible < count - 1) {
    // The LookAhead positions after the last visible image, without those
    // that are ready already.
    fLookAhead.clear();
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(count - 1, int64_t{fLastVisible} + settings.LookAhead));
    for (int32_t i = fLastVisible + 1; i <= end; ++i) {
      MViewLoaderEntry entry;
      if (!fHost.GetEntry(i, entry) || !entry.HasGridPosition || entry.HasImage || entry.HasCacheImage) continue;
      fLookAhead.push_back(i);
    }
    for (int32_t i : fLookAhead) (void)RequestLoad(i, -1);
  }
  if (settings.MaintainInvisibleImages != -1 && fLastVisible >= fFirstVisible) {
    const int64_t keep = std::max(settings.LookAhead, settings.MaintainInvisibleImages);
    for (int32_t i = 0; i < count; ++i) {
      if (i >= fFirstVisible - keep && i <= fLastVisible + keep) continue;
      MViewLoaderEntry entry;
      if (!fHost.GetEntry(i, entry) || !entry.HasImage) continue;
      if (CanBeLoaded(i)) fHost.DropImage(i, false);
    }
  }
  return fAllDisplayed && !fAllDisplayedBefore;
}

// ---- the host's list changes ---------------------------------------------------------------------------

namespace {

constexpr int32_t kLdrGone = -1;

int32_t ldrMapInserted(int32_t idx, int32_t At, int32_t Count) { return idx >= At ? idx + Count : idx; }

int32_t ldrMapDeleted(int32_t idx, int32_t At, int32_t Count) {
  if (idx < At) return idx;
  if (idx < At + Count) return kLdrGone;
  return idx - Count;
}

int32_t ldrMapMoved(int32_t idx, int32_t From, int32_t To) {
  if (idx == From) return To;
  if (From < To && idx > From && idx <= To) return idx - 1;
  if (To < From && idx >= To && idx < From) return idx + 1;
  return idx;
}

}  // namespace

void MViewLoader::shiftIndexes(int32_t (*Map)(int32_t, int32_t, int32_t), int32_t A, int32_t B) {
  TCriticalSectionLock guard(fLock);
  for (auto& r : fRequests) r.Index = Map(r.Index, A, B);
  std::erase_if(fRequests, [](const Request& R) { return R.Index == kLdrGone; });
  for (auto& i : fLookAhead) i = Map(i, A, B);
  std::erase(fLookAhead, kLdrGone);
  std::sort(fLookAhead.begin(), fLookAhead.end());  // a move can break the order
  for (auto& job : fPool) {
    if (job->Status == Job::Finished) continue;
    job->Index = Map(job->Index, A, B);
    if (job->Index == kLdrGone) cancelJob(*job);
  }
  // The visible range follows its ends (an end that went takes its
  // neighbour); the next walk sets it anew anyway.
  if (fLastVisible >= fFirstVisible) {
    const int32_t first = Map(fFirstVisible, A, B);
    const int32_t last = Map(fLastVisible, A, B);
    fFirstVisible = first == kLdrGone ? A : first;
    fLastVisible = last == kLdrGone ? A - 1 : last;
  }
}

void MViewLoader::EntriesInserted(int32_t idx, int32_t Count) {
  if (Count > 0) shiftIndexes(ldrMapInserted, idx, Count);
}

void MViewLoader::EntriesDeleted(int32_t idx, int32_t Count) {
  if (Count > 0) shiftIndexes(ldrMapDeleted, idx, Count);
}

void MViewLoader::EntryMoved(int32_t From, int32_t To) {
  if (From != To) shiftIndexes(ldrMapMoved, From, To);
}

void MViewLoader::EntriesRearranged() {
  TCriticalSectionLock guard(fLock);
  fRequests.clear();
  fLookAhead.clear();
  for (auto& job : fPool) cancelJob(*job);
  fFirstVisible = 0;
  fLastVisible = -1;
}

}  // namespace varnexa
