// The loads themselves: starting a background job and its completion, the
// synchronous loader with its routes, video frames, load parameters and the
// icon of an entry that could not be loaded.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>

#include "bitmap/bitmap.h"
#include "bitmap/shell_thumbnails.h"
#include "foundation/shell_routines.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "multiview/mview_loader.h"
#include "multiview/mview_loader_p.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// A dot inside a folder name does not count: "a.b/file" gives an empty string, "x/Photo.JPG" gives
// "jpg". The lambda takes unsigned char because tolower is undefined for negative char values.
std::string ldrLowerExtension(const std::string& FileName) {
  const size_t slash = FileName.find_last_of("/\\");
  const size_t dot = FileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = FileName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

bool ldrIsMetafileName(const std::string& FileName) {
  const std::string ext = ldrLowerExtension(FileName);
  return ext == "emf" || ext == "wmf";
}

bool ldrIsJpegName(const std::string& FileName) {
  const std::string ext = ldrLowerExtension(FileName);
  return ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jif" || ext == "jfif";
}

bool ldrIsThumbStore(MViewLoaderStore Store) { return Store != MViewLoaderStore::Normal; }

bool ldrIsFolderOrDrive(uint8_t Kind) { return Kind == 2 || Kind == 3; }

// "video.avi::12" into the video's name and the frame number; false when
// the part after the last "::" is not a number.
bool ldrSplitFrameReference(const std::string& Reference, std::string& Video, int32_t& Frame) {
  const size_t at = Reference.rfind("::");
  if (at == std::string::npos) return false;
  Video = Reference.substr(0, at);
  const char* first = Reference.data() + at + 2;
  const char* last = Reference.data() + Reference.size();
  // The whole tail must be a number: "clip.avi::12" gives frame 12, while "clip.avi::12x" and
  // "clip.avi::-1" return false. Video and Frame may already have been written by then, so callers
  // use them only on True.
  const auto [end, error] = std::from_chars(first, last, Frame);
  return error == std::errc() && end == last && first != last && Frame >= 0;
}

// A pipe, socket or device under a picture's name: opening or reading it
// may never return, so it is not loaded (it shows its icon).
bool ldrIsSpecialFile(const std::string& FileName) {
  struct stat info {};
  // A name that stat cannot find is not special; it goes on to the normal load, which reports the
  // failure itself. stat follows symbolic links, so a link to a pipe is caught too.
  if (FileName.empty() || ::stat(FileName.c_str(), &info) != 0) return false;
  return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// The video file types read through the media-file interface.
bool ldrIsMediaType(int32_t FileType) { return FileType == 0 || FileType == 15 || FileType == 22 || FileType == 23; }

bool ldrWicFastLoading(const MViewLoaderSettings& S, const std::string& FileName, bool FullResolution) {
  if (!S.WicFastLoading || S.EnableLoadEXIFThumbnails || S.EnableLoadExplorerThumbnails) return false;
  // With a thumbnail store "a.png" may load this way but "a.jpg" may not; at full resolution both
  // may.
  return FullResolution || S.StoreType == MViewLoaderStore::Normal || !ldrIsJpegName(FileName);
}

// The parameters kept with a thumbnail do not carry the Photoshop resources,
// which can be as large as the image itself.
void ldrAdjustLoadedParams(TIOParams& Params, const MViewLoaderSettings& S) {
  if (!ldrIsThumbStore(S.StoreType)) return;
  Params.TIFF_PhotoshopImageResources.clear();
  Params.TIFF_PhotoshopImageSourceData.clear();
}

// Each side falls back on its own to the size of Loaded when the parameters hold no positive
// value. A 4000x3000 picture decoded at 400x300 is thus recorded as 4000x3000, which
// PrepareForPixels later compares with the stored size.
void ldrOriginalSize(const TIOParams* Params, TVXBitmap& Loaded, int32_t& Width, int32_t& Height) {
  Width = Params != nullptr && Params->OriginalWidth > 0 ? Params->OriginalWidth : Loaded.Width();
  Height = Params != nullptr && Params->OriginalHeight > 0 ? Params->OriginalHeight : Loaded.Height();
}

// What a front end's load hands to the entry: its parameters (trimmed for
// thumbnails), background, kind and the original size of Loaded.
MViewLoadedImage ldrLoadedInfo(TVarnexaIO& IO, const MViewLoaderSettings& S, uint8_t EntryKind, bool HasKind,
                               uint8_t Kind, TVXBitmap& Loaded) {
  TIOParams& params = *IO.Params();
  ldrAdjustLoadedParams(params, S);
  MViewLoadedImage info;
  // Points into the front end's own parameters, so the info must be used up before that front end
  // loads again or is freed.
  info.Params = &params;
  info.Background = IO.Background();
  info.HasBackground = true;
  info.HasKind = HasKind && !ldrIsFolderOrDrive(EntryKind);
  info.Kind = Kind;
  ldrOriginalSize(&params, Loaded, info.OriginalWidth, info.OriginalHeight);
  return info;
}

}  // namespace

// ---- parameters and icons ----------------------------------------------------------------------------

void MViewLoader::prepareParams(TIOParams& Params, int32_t idx, bool FullResolution, const MViewLoaderSettings& S) {
  // Thumbnail loads ask the decoder for a reduced size; full-resolution loads and the normal store
  // pass a 0 x 0 box and take the metadata unconditionally.
  if (!FullResolution && ldrIsThumbStore(S.StoreType)) {
    // The box grows by the clipping percentage: width 100 with clipping 20 gives 120, and
    // FastThumb doubles that to 240.
    int32_t w = MulDiv(S.ThumbBoxWidth, S.ThumbnailClipping + 100, 100);
    int32_t h = MulDiv(S.ThumbBoxHeight, S.ThumbnailClipping + 100, 100);
    if (S.StoreType == MViewLoaderStore::FastThumb) {
      w *= 2;
      h *= 2;
    }
    Params.OptimizeLoadingParams(w, h, S.EnableLoadEXIFThumbnails);
    Params.SetGetThumbnail(S.EnableLoadEXIFThumbnails);
    Params.GetMetaData = S.WantParams || S.EnableLoadEXIFThumbnails || S.EnableAdjustOrientation ||
                         S.StoreType == MViewLoaderStore::Thumb;
  } else {
    Params.OptimizeLoadingParams(0, 0, true);
    Params.SetGetThumbnail(false);
    Params.GetMetaData = true;
  }
  Params.SetEnableAdjustOrientation(S.EnableAdjustOrientation);
  // Called after the settings above are in place, so the host's handler sees them and has the last
  // word on them.
  fHost.CreateParams(idx, Params);
}

void MViewLoader::buildItemIcon(TVXBitmap& Bitmap, int32_t idx, const MViewLoaderSettings& S, bool& HasKind,
                                uint8_t& Kind) {
  MViewLoaderEntry entry;
  if (!fHost.GetEntry(idx, entry)) return;
  // The order of the conditions matters: WrongImage needs Bitmap already allocated at the size of
  // the thumbnail box. With OnlyShowIcons no image has failed, so the event is not asked.
  if (!ldrIsFolderOrDrive(entry.Kind) && !S.OnlyShowIcons &&
      Bitmap.Allocate(std::max(1, S.ThumbBoxWidth), std::max(1, S.ThumbBoxHeight), vx24RGB) &&
      fHost.WrongImage(Bitmap, idx)) {
    HasKind = true;
    Kind = 4;
    return;
  }
  // Only a plain image entry turns into kind 1; folders, drives and special entries get their icon
  // but keep their kind.
  if (entry.Kind == 0) {
    HasKind = true;
    Kind = 1;
  }
  fHost.BuildEntryIcon(Bitmap, idx);
}

// ---- background jobs ------------------------------------------------------------------------------------

void MViewLoader::startJob(const Request& R, const MViewLoaderSettings& S) {
  // Drops every request for this index, not just this one. R must not refer to an element of
  // fRequests, because it is still read after the erase.
  std::erase_if(fRequests, [&R](const Request& Q) { return Q.Index == R.Index; });
  MViewLoaderEntry entry;
  // The request may be stale: the entry can be gone, replaced by one with another serial, or
  // filled by a synchronous load in the meantime.
  if (!fHost.GetEntry(R.Index, entry) || entry.Serial != R.Serial || entry.HasImage) return;

  auto owned = std::make_unique<Job>();
  Job& job = *owned;
  job.Target = std::make_unique<TVXBitmap>();
  job.IO = std::make_unique<TVarnexaIO>(nullptr);
  job.Index = R.Index;
  job.Serial = R.Serial;
  job.IO->SetTag(R.Index);
  // The pool owns the job before any load starts. Moving the pointer leaves the Job itself in
  // place, so the references to it here and in OnFinishWork stay valid until the job is freed.
  fPool.push_back(std::move(owned));
  TVarnexaIO& io = *job.IO;
  io.SetAttachedVXBitmap(job.Target.get());
  io.SetBackground(entry.Background);
  prepareParams(*io.Params(), R.Index, false, S);
  // The completion may run in the job's thread or, when the job ends below without a threaded
  // load, in this one. The latter takes the loader lock again, which works only because the lock
  // is re-entrant.
  io.OnFinishWork = [this, &job](TObject*) { jobFinished(job); };
  io.SetAsyncMode(true);

  std::string fileName = entry.FileName;
  fHost.GetLoadFilename(R.Index, fileName);
  const bool thumb = ldrIsThumbStore(S.StoreType);
  try {
    // The parameters alone are read at once (a probe is not handed to a
    // thread and does not always tell its end), then the job ends.
    auto finishHere = [&] {
      if (S.WantParams) {
        // The handler is taken out during the parameter read so that the read cannot complete the
        // job a first time before the call below does. The abort flag is put back as well, so the
        // outcome of the read does not decide whether the entry shows an icon.
        TNotifyEvent keep = std::move(io.OnFinishWork);
        io.OnFinishWork = nullptr;
        const bool aborting = io.Aborting();
        (void)io.ParamsFromFile(fileName, true);
        io.SetAborting(aborting);
        io.OnFinishWork = std::move(keep);
      }
      jobFinished(job);
    };
    if (ldrIsSpecialFile(fileName)) {
      // The abort flag is what makes jobFinished build an icon instead of storing a picture.
      io.SetAborting(true);
      jobFinished(job);
      return;
    }
    // Here the shell's thumbnail is only a first try: when it gives nothing, the routes below
    // still load the file. In the later branch, for files that can use a shell thumbnail with the
    // option off, a failure aborts the job instead.
    if (S.EnableLoadExplorerThumbnails && thumb && !S.OnlyShowIcons &&
        VXGetExplorerThumbnail(fileName, *job.Target, S.ThumbBoxWidth, S.ThumbBoxHeight, true)) {
      finishHere();
      return;
    }
    // The target is still empty here; jobFinished draws the icon into it.
    if (S.OnlyShowIcons) {
      finishHere();
      return;
    }
    if (!S.EnableLoadExplorerThumbnails && thumb && VXCanUseExplorerThumbnail(fileName)) {
      if (!VXGetExplorerThumbnail(fileName, *job.Target, S.ThumbBoxWidth, S.ThumbBoxHeight, true))
        io.SetAborting(true);
      jobFinished(job);
      return;
    }
    if (thumb && ldrIsMetafileName(fileName)) {
      (void)io.ImportMetafile(fileName, S.ThumbBoxWidth, -1, S.MetafileBackground == clNone,
                             S.MetafileBackground);
      return;
    }
    io.SetWicFastLoading(ldrWicFastLoading(S, fileName, false));
    // The results are ignored because the outcome of an asynchronous load arrives through
    // OnFinishWork.
    if (S.LoadOnlyByFileExt)
      (void)io.LoadFromFile(fileName, false);
    else
      (void)io.LoadFromFileAuto(fileName);
  } catch (...) {
    // The load could not even be handed to a thread: end the job here.
    io.SetAborting(true);
    // The completion may already have run before the exception came; a second run is avoided by
    // looking at the status.
    if (job.Status != Job::Finished) jobFinished(job);
  }
}

// Works in two locked steps with the slow reduction between them: first the settings and, after a
// failure, the icon; then the store. Whatever was learned in the first step can be outdated in the
// second, so status, entry and serial are tested again there.
void MViewLoader::jobFinished(Job& J) {
  TVarnexaIO& io = *J.IO;
  // During shutdown, or once the bitmap is detached, the job is only marked finished and the
  // starter woken; no host call is made.
  if (fDestroying || io.VXBitmap() == nullptr) {
    TCriticalSectionLock guard(fLock);
    J.Status = Job::Finished;
    if (fStarter != nullptr) fStarter->Signal();
    return;
  }
  TVXBitmap& target = *J.Target;
  // A load that ended without pixels counts as failed even if no error was flagged.
  if (target.Width() == 0) io.SetAborting(true);
  bool hasKind = false;
  uint8_t kind = 0;
  MViewLoaderSettings settings;
  bool running = false;
  {
    TCriticalSectionLock guard(fLock);
    settings = fHost.LoaderSettings();
    // A job no longer running gets neither icon nor reduction, and its result is dropped below.
    running = J.Status == Job::Running;
    if ((settings.OnlyShowIcons || io.Aborting()) && running) buildItemIcon(target, J.Index, settings, hasKind, kind);
  }
  // The reduction runs in the job's thread, outside the lock.
  std::unique_ptr<TVXBitmap> reduced;
  if (running && !target.IsEmpty()) {
    try {
      reduced = fHost.MakeThumbnail(target);
    } catch (const std::exception&) {
      // If the reduction fails, the image is stored at the size it was loaded.
      reduced.reset();
    }
  }
  TRect cell{};
  bool invalidate = false;
  {
    TCriticalSectionLock guard(fLock);
    MViewLoaderEntry entry;
    // J.Index is read afresh, since list changes may have moved it during the reduction: a job
    // begun for entry 5 stores into 6 after an insert in front of it.
    if (J.Status == Job::Running && !target.IsEmpty() && fHost.GetEntry(J.Index, entry) &&
        entry.Serial == J.Serial) {
      const MViewLoadedImage info = ldrLoadedInfo(io, settings, entry.Kind, hasKind, kind, target);
      fHost.StoreLoadedImage(J.Index, reduced ? *reduced : target, info);
      fHost.ImageLoaded(J.Index);
      // The rectangle is fetched under the lock, but the invalidation waits until the lock is
      // released, because the host may have to hand it to the user-interface thread.
      cell = fHost.CellClientRect(J.Index);
      invalidate = true;
    }
    // Set last, after the store has finished reading the target and the parameters, because a
    // finished job may be freed as soon as the lock is released.
    J.Status = Job::Finished;
    if (fStarter != nullptr) fStarter->Signal();
  }
  // J may be freed from here on.
  if (invalidate) fHost.InvalidateCellRect(cell);
}

// ---- synchronous loads --------------------------------------------------------------------------------

TVarnexaIO& MViewLoader::mediaFrameIO(const std::string& VideoFile) {
  // Each video name keeps its own front end, so its media file can stay open from one frame to the
  // next. The map holds pointers, so a returned reference survives later insertions.
  auto found = fMediaFrames.find(VideoFile);
  if (found != fMediaFrames.end()) return *found->second;
  auto io = std::make_unique<TVarnexaIO>(nullptr);
  TVarnexaIO& result = *io;
  fMediaFrames.emplace(VideoFile, std::move(io));
  return result;
}

bool MViewLoader::ObtainImageNow(int32_t idx, bool FullResolution) {
  if (fDestroying) return false;
  TCriticalSectionLock guard(fLock);
  // Without this, a background job for the same entry could finish later and replace the image
  // loaded here.
  cancelBackground(idx);
  return loadNow(idx, FullResolution);
}

// Tries the sources in a fixed order, and the first route that applies decides. Failures on the
// file routes meet in the front end's abort flag, which leads to one icon step at the end. True
// also covers an entry that does not exist or names no source, where nothing is stored.
bool MViewLoader::loadNow(int32_t idx, bool FullResolution) {
  MViewLoaderEntry entry;
  if (!fHost.GetEntry(idx, entry)) return true;
  const MViewLoaderSettings S = fHost.LoaderSettings();
  const bool thumb = !FullResolution && ldrIsThumbStore(S.StoreType);

  // An identifier takes precedence over the file name; without an identifier loader the entry
  // falls through to its name.
  if (entry.ID != -1 && fHost.HasIDLoader()) {
    TIOParams params(nullptr);
    prepareParams(params, idx, FullResolution, S);
    TVXBitmap loaded;
    bool ok = false;
    try {
      ok = fHost.LoadByID(idx, entry.ID, params, loaded) && !loaded.IsEmpty();
    } catch (const std::exception&) {
      ok = false;
    }
    // A failed identifier load stores no icon and does not try the file name; the entry stays as
    // it was.
    if (!ok) return false;
    ldrAdjustLoadedParams(params, S);
    MViewLoadedImage info;
    info.Params = &params;
    ldrOriginalSize(&params, loaded, info.OriginalWidth, info.OriginalHeight);
    std::unique_ptr<TVXBitmap> reduced = thumb ? fHost.MakeThumbnail(loaded) : nullptr;
    fHost.StoreLoadedImage(idx, reduced ? *reduced : loaded, info);
    fHost.ImageLoaded(idx);
    return true;
  }
  if (entry.FileName.empty()) return true;

  std::string video;
  int32_t frame = 0;
  const bool frameReference = ldrSplitFrameReference(entry.FileName, video, frame);
  TVarnexaIO& io = frameReference ? mediaFrameIO(video) : *fSyncIO;
  TVXBitmap target;
  io.SetAttachedVXBitmap(&target);
  io.SetBackground(entry.Background);
  io.OnProgress = fHost.IOProgress();
  prepareParams(*io.Params(), idx, FullResolution, S);
  if (S.HasMIO) io.SetAutoAdjustDPI(S.MIOAutoAdjustDPI);
  std::string fileName = entry.FileName;
  fHost.GetLoadFilename(idx, fileName);
  // If the host's replacement name has no "::" part, the video and frame from the entry's own name
  // stay in force.
  if (frameReference && fileName != entry.FileName) (void)ldrSplitFrameReference(fileName, video, frame);

  bool hasKind = false;
  uint8_t kind = 0;
  bool hasDelay = false;
  double delay = 0;
  // The front end is reused between loads, so an abort left from an earlier entry would otherwise
  // turn this one into an icon.
  io.SetAborting(false);
  try {
    if (ldrIsSpecialFile(frameReference ? video : fileName)) {
      io.SetAborting(true);
    } else if (S.EnableLoadExplorerThumbnails && thumb && !S.OnlyShowIcons && !ldrIsFolderOrDrive(entry.Kind) &&
        VXGetExplorerThumbnail(fileName, target, S.ThumbBoxWidth, S.ThumbBoxHeight, true)) {
      if (S.WantParams) (void)io.ParamsFromFile(fileName, true);
      // The thumbnail is already in the target, so a failed parameter read must not replace it
      // with an icon.
      io.SetAborting(false);
    } else if (S.OnlyShowIcons) {
      buildItemIcon(target, idx, S, hasKind, kind);
      if (S.WantParams) (void)io.ParamsFromFile(fileName, true);
      io.SetAborting(false);
    } else if (frameReference || entry.FileName.find("::") != std::string::npos) {
      // A name such as "clip.avi::x" contains the separator but no valid frame number, so it ends
      // as an icon.
      if (!frameReference || S.MIOAborting) {
        io.SetAborting(true);
      } else {
        int32_t fileType = VXFileTypeFromExtension(video, false, true);
        // The type is narrowed in steps: the registered extension, then a few video extensions by
        // hand, then the file's content. A type still 0 after that goes through the media-file
        // interface.
        if (fileType == 0) {
          const std::string ext = ldrLowerExtension(video);
          if (ext == "mpe" || ext == "mpg" || ext == "mpeg") fileType = 23;
          if (ext == "wmv") fileType = 22;
        }
        if (fileType == 0) fileType = VXDetectFileFormat(video, 0);
        if (ldrIsMediaType(fileType)) {
          // The file is opened only for the first frame asked of it; later frames reuse the open
          // one.
          if (!io.IsOpenMediaFile() && io.OpenMediaFile(video) <= 0) io.SetAborting(true);
          if (!io.Aborting() && !io.LoadFromMediaFile(frame)) io.SetAborting(true);
          delay = io.Params()->MEDIAFILE_FrameDelayTime * 10.0;
        } else {
          // For other multi-image files the frame number selects the image, so it has to be set
          // before the load: "anim.gif::3" loads image index 3.
          io.Params()->SetImageIndex(frame);
          if (!io.LoadFromFileAuto(video)) io.SetAborting(true);
          // GIF delays count hundredths of a second, so 5 becomes 50 milliseconds; other image
          // formats get 0.
          delay = fileType == ioGIF ? io.Params()->GIF_DelayTime * 10.0 : 0.0;
        }
        hasDelay = true;
      }
    } else if (!S.EnableLoadExplorerThumbnails && thumb && VXCanUseExplorerThumbnail(fileName)) {
      if (!VXGetExplorerThumbnail(fileName, target, S.ThumbBoxWidth, S.ThumbBoxHeight, true)) io.SetAborting(true);
    } else if (thumb && ldrIsMetafileName(fileName)) {
      if (!io.ImportMetafile(fileName, S.ThumbBoxWidth, -1, S.MetafileBackground == clNone, S.MetafileBackground))
        io.SetAborting(true);
    } else if (fHost.IsDevicePath(fileName)) {
      TMemoryStream stream;
      if (entry.Kind == 0 && fHost.ReadDeviceObject(idx, entry.ID, thumb, stream)) {
        // Copying the object leaves the stream's position wherever writing ended, so it is set to
        // the start before decoding.
        stream.SetPosition(0);
        if (!io.LoadFromStream(&stream, 0)) io.SetAborting(true);
      } else {
        io.SetAborting(true);
      }
    } else if (ldrIsFolderOrDrive(entry.Kind)) {
      io.SetAborting(true);
    } else {
      io.SetWicFastLoading(ldrWicFastLoading(S, fileName, FullResolution));
      const bool ok = S.LoadOnlyByFileExt ? io.LoadFromFile(fileName, false) : io.LoadFromFileAuto(fileName);
      // A result under two pixels in both directions counts as a failure: 1x1 is rejected, 1x50 is
      // kept.
      if (!ok || (target.Width() < 2 && target.Height() < 2)) io.SetAborting(true);
    }
  } catch (const std::exception&) {
    io.SetAborting(true);
  }

  bool result = true;
  if (io.Aborting()) {
    // The icon goes into the same target, so from here on it is stored like a loaded picture, with
    // the new kind if one was set.
    buildItemIcon(target, idx, S, hasKind, kind);
    result = false;
  }
  MViewLoadedImage info = ldrLoadedInfo(io, S, entry.Kind, hasKind, kind, target);
  info.HasDelayTime = hasDelay;
  info.DelayTime = delay;
  // When even the icon step produced nothing, the entry is left without a store or an ImageLoaded
  // call.
  if (!target.IsEmpty()) {
    std::unique_ptr<TVXBitmap> reduced;
    if (thumb) {
      try {
        reduced = fHost.MakeThumbnail(target);
      } catch (const std::exception&) {
        reduced.reset();
      }
    }
    fHost.StoreLoadedImage(idx, reduced ? *reduced : target, info);
    fHost.ImageLoaded(idx);
  }
  // The target is a local variable while the front end lives on, so it must be detached before
  // returning or the front end would keep a dangling pointer.
  io.SetAttachedVXBitmap(nullptr);
  return result;
}

void MViewLoader::EnsureImageLoaded(int32_t idx) {
  TCriticalSectionLock guard(fLock);
  MViewLoaderEntry entry;
  // Check and load happen under one hold of the lock, so no job can store an image in between;
  // ObtainImageNow takes the lock again.
  if (fHost.GetEntry(idx, entry) && !entry.HasImage) (void)ObtainImageNow(idx, false);
}

void MViewLoader::PrepareForPixels(int32_t idx, bool FullResolution) {
  TCriticalSectionLock guard(fLock);
  MViewLoaderEntry entry;
  if (!fHost.GetEntry(idx, entry)) return;
  const MViewLoaderSettings S = fHost.LoaderSettings();
  // A stored 100x75 image of a 4000x3000 original is smaller and is loaded again at full
  // resolution. An original size of 0, when none was recorded, never counts as larger.
  const bool smaller = entry.ImageWidth < entry.OriginalWidth || entry.ImageHeight < entry.OriginalHeight;
  if (!entry.HasImage || (FullResolution && ldrIsThumbStore(S.StoreType) && smaller))
    (void)ObtainImageNow(idx, FullResolution);
}

bool MViewLoader::CanBeLoaded(int32_t idx) {
  TCriticalSectionLock guard(fLock);
  MViewLoaderEntry entry;
  if (!fHost.GetEntry(idx, entry)) return false;
  // A name with a path separator is accepted without looking at the disk; a bare name must exist
  // as a file, and otherwise an identifier with a loader is needed.
  if (entry.FileName.find_first_of("/\\") != std::string::npos) return true;
  if (!entry.FileName.empty() && FileExists(entry.FileName)) return true;
  return entry.ID != -1 && fHost.HasIDLoader();
}

bool MViewLoader::ReloadImage(int32_t idx) {
  TCriticalSectionLock guard(fLock);
  MViewLoaderEntry entry;
  // An image without a loadable source is kept, because once dropped it could not be brought back.
  // Nothing is loaded here; the entry is merely left empty for a later request.
  if (!CanBeLoaded(idx) || !fHost.GetEntry(idx, entry) || !entry.HasImage) return false;
  fHost.DropImage(idx, true);
  return true;
}

}  // namespace varnexa
