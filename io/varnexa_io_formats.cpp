// TVarnexaIO: the one load and save protocol every codec runs in, and the
// per-format methods, which only name their file type. The codec itself is
// the descriptor its folder registered (io/codec_registry.h).
//
// Load: the image checked, the file opened (or the caller's stream taken),
// then the synchronous body: Aborting off, metadata reset, alpha removed,
// the codec, its alpha mask into the image, default resolution, FileName and
// FileType, Update; whatever happened, DoImageLoaded and DoFinishWork.
// Save: the image checked, the file created (or the stream taken), then the
// body: Aborting off, the pixel format prepared as the descriptor asks, the
// codec; whatever happened, DoFinishWork.
// A failed load or save writes its reason to the pack's debug log.

#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/failure.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/load_protocol_p.h"
#include "io/aspect_from_dpi.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// Read only: the insertion's result goes to a new file. Others may neither
// read nor write the old one meanwhile, as while it was edited in place.
constexpr uint16_t kInsertFileMode = fmOpenRead | fmShareExclusive;

// The debug log must never turn a finished load into an exception.
void logFailure(const char* Verb, const std::string& Target, const char* Codec, const FailureScope& Scope) {
  try {
    const std::string what = Target.empty() ? std::string("a stream") : Target;
    VXLogWrite(std::string(Verb) + " " + what + " (" + Codec + ") failed: " +
               (Scope.failed() ? Scope.reason() : std::string("no reason given")));
  } catch (...) {
  }
}

}  // namespace

// ---- protocol ------------------------------------------------------------------------------------

std::string TVarnexaIO::LastFailure() const {
  const std::lock_guard<std::mutex> lock(fImpl->work.lastFailureLock);
  return fImpl->work.lastFailure;
}

void TVarnexaIO::Impl::Work::keepFailure(bool Failed, const std::string& Reason) {
  const std::lock_guard<std::mutex> lock(lastFailureLock);
  try {
    if (Failed) lastFailure = Reason;
    else lastFailure.clear();
  } catch (...) {
    // Without memory for the text the failure itself still stands.
    lastFailure.clear();
  }
}

void TVarnexaIO::Impl::notAvailable(const std::string& What) {
  failWithoutWork();
  owner->DoFinishWork();
  throw EVXException(What + " is not available yet");
}

namespace detail {

namespace {
thread_local const TVarnexaIO* tAsyncForcedFor = nullptr;
thread_local uint64_t tFinishWorkCalls = 0;
}  // namespace

AsyncForcedScope::AsyncForcedScope(const TVarnexaIO* IO) noexcept : fPrevious(tAsyncForcedFor) {
  tAsyncForcedFor = IO;
}
AsyncForcedScope::~AsyncForcedScope() { tAsyncForcedFor = fPrevious; }
bool AsyncForcedScope::isForced(const TVarnexaIO* IO) noexcept { return IO != nullptr && tAsyncForcedFor == IO; }

uint64_t finishWorkCallsOnThisThread() noexcept { return tFinishWorkCalls; }
void countFinishWorkCall() noexcept { ++tFinishWorkCalls; }

}  // namespace detail

bool TVarnexaIO::AsyncMode() const noexcept {
  return fImpl->work.asyncMode || detail::AsyncForcedScope::isForced(this);
}

bool TVarnexaIO::Impl::wantsAsync() const {
  // Asked first: inside a thread nothing else is read that the caller's
  // thread may be changing.
  if (owner->IsInsideAsyncThreads()) return false;
  return !image.ownsImage() && owner->AsyncMode();
}

bool detail::viewLoadsInBackground(const TVarnexaIO& IO) {
  IVXIOViewer* view = IO.AttachedVarnexa();
  return view != nullptr && view->IsVarnexaView() && view->AsyncLoading() && view->LayersCurrent() == 0 &&
         !IO.IsInsideAsyncThreads();
}

void detail::adjustDPIAfterLoad(TVarnexaIO& IO) {
  // The load has just made the image; it may run in one of this component's
  // threads, so nothing is waited for here and the caller updates the view.
  if (TVXBitmap* image = IO.VXBitmap(); image != nullptr)
    VXAdjustAspectToDPI(image, IO.Params(), IO.FilteredAdjustDPI());
}

namespace {

// The codec's name, else the registry's, for messages.
std::string varnexaIoFormatsFormatName(int32_t FileType) {
  if (const detail::CodecDescriptor* codec = detail::findCodec(FileType)) return codec->name;
  // Without a codec the format's first extension names it ("TIFF", "PSD").
  if (const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType); info != nullptr && !info->Extensions.empty())
    return UpperCase(info->SuitableExtension());
  return "File type " + std::to_string(FileType);
}

}  // namespace

const detail::CodecDescriptor& TVarnexaIO::Impl::loaderOf(int32_t FileType) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  if (codec == nullptr || codec->load == nullptr) notAvailable(varnexaIoFormatsFormatName(FileType) + " codec");
  return *codec;
}

const detail::CodecDescriptor& TVarnexaIO::Impl::saverOf(int32_t FileType) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  if (codec == nullptr || codec->save == nullptr) notAvailable(varnexaIoFormatsFormatName(FileType) + " codec");
  return *codec;
}

bool TVarnexaIO::Impl::loadFile(const std::string& FileName, int32_t FileType, CodecReader Reader) {
  owner->CheckHasBitmap();
  detail::CodecDescriptor codec = loaderOf(FileType);
  if (Reader != nullptr) codec.load = Reader;
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveFileRetBool(
        owner, [this, FileType, Reader](const std::string& Name) { return loadFile(Name, FileType, Reader); },
        FileName);
    return true;
  }
  failWithoutWork();
  TVXWideFileStream file(FileName, detail::kLoadFileMode);
  return syncLoad(file, FileName, codec, true);
}

bool TVarnexaIO::Impl::loadStream(TStream* Stream, int32_t FileType, CodecReader Reader) {
  owner->CheckHasBitmap();
  detail::CodecDescriptor codec = loaderOf(FileType);
  if (Reader != nullptr) codec.load = Reader;
  if (Stream == nullptr) {
    failWithoutWork();
    owner->DoFinishWork();
    return false;
  }
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveStreamRetBool(
        owner, [this, FileType, Reader](TStream* Source) { return loadStream(Source, FileType, Reader); }, Stream);
    return true;
  }
  return syncLoad(*Stream, std::string(), codec, false);
}

bool TVarnexaIO::Impl::syncLoad(TStream& Stream, const std::string& FileName, const detail::CodecDescriptor& Codec,
                                bool FromFile) {
  owner->SetAborting(false);
  TProgressRec progress = owner->MakeProgress();
  FailureScope failure;
  return detail::finishLoad(*owner, [&] {
    if (detail::prepareDecode(*owner, progress)) {
      detail::CodecLoad load{Stream, *image.vxBitmap, *owner->Params(), progress, owner, FromFile};
      Codec.load(load);
      if (load.alpha != nullptr) image.vxBitmap->AlphaChannel()->CopyFromTVXMask(load.alpha.get());
      owner->ApplyDefaultDPI();
      if (options.autoAdjustDPI) detail::adjustDPIAfterLoad(*owner);
      TIOParams* params = owner->Params();
      params->FileName = FileName;
      params->FileType = Codec.fileType;
      owner->Update();
      owner->ClearModified(false);
    }
    const bool result = !work.aborting;
    if (!result) logFailure("Loading", FileName, Codec.name, failure);
    work.keepFailure(!result, failure.reason());
    return result;
  });
}

void TVarnexaIO::Impl::saveFile(const std::string& FileName, int32_t FileType, bool Insert) {
  owner->CheckHasBitmap();
  const detail::CodecDescriptor& codec = saverOf(FileType);
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveFile(
        owner, [this, FileType, Insert](const std::string& Name) { saveFile(Name, FileType, Insert); }, FileName);
    return;
  }
  failWithoutWork();
  if (codec.nameFile != nullptr) codec.nameFile(*owner->Params(), FileName);
  // The codec writes a new file that takes the old one's place only once it
  // has finished, so a failed or interrupted save leaves the old file as it
  // was. An insertion works on a copy of the old file in the new one; the
  // old file stays open, locked against other writers, until the new one
  // has replaced it.
  std::unique_ptr<TVXWideFileStream> original;
  std::unique_ptr<TSaveFileStream> saved;
  try {
    if (Insert) original = std::make_unique<TVXWideFileStream>(FileName, kInsertFileMode);
    saved = std::make_unique<TSaveFileStream>(FileName);
    if (Insert) {
      if (original->Size() > 0) saved->CopyFrom(original.get(), 0);
      saved->SetPosition(0);
    }
  } catch (...) {
    owner->DoFinishWork();
    throw;
  }
  syncSave(*saved, FileName, codec, true, Insert);
  if (!work.aborting) commitSave(*saved);
  // An insertion leaves FileName and FileType of Params as they are.
  if (Insert) return;
  TIOParams* params = owner->Params();
  params->FileName = FileName;
  params->FileType = FileType;
}

void TVarnexaIO::Impl::saveStream(TStream* Stream, int32_t FileType) {
  owner->CheckHasBitmap();
  const detail::CodecDescriptor& codec = saverOf(FileType);
  if (Stream == nullptr) {
    failWithoutWork();
    owner->DoFinishWork();
    return;
  }
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveStream(
        owner, [this, FileType](TStream* Target) { saveStream(Target, FileType); }, Stream);
    return;
  }
  syncSave(*Stream, std::string(), codec, false, false);
}

void TVarnexaIO::Impl::syncSave(TStream& Stream, const std::string& FileName, const detail::CodecDescriptor& Codec,
                                bool ToFile, bool Insert) {
  FailureScope failure;
  TVXPixelFormatSet keep = Codec.keep;
  if (ToFile) keep = keep + Codec.fileAlsoKeeps;
  owner->RunSaveBody(Codec.fileType, Codec.autoBitDepth, keep, [&](TProgressRec& Progress) {
    detail::CodecSave save{Stream, *image.vxBitmap, *owner->Params(), Progress, owner, ToFile, Insert};
    Codec.save(save);
  });
  if (work.aborting) logFailure("Saving", FileName, Codec.name, failure);
  work.keepFailure(work.aborting, failure.reason());
}

void TVarnexaIO::RunSaveBody(int32_t FileType, bool AutoBitDepth, const TVXPixelFormatSet& Keep,
                             const std::function<void(TProgressRec& Progress)>& Write) {
  SetAborting(false);
  TProgressRec progress = MakeProgress();
  try {
    if (!MakeConsistentBitmap({})) {
      abortWith(progress, "the image refused the pixel format of the save");
    } else {
      if (AutoBitDepth && VXGetGlobalSettings()->AutoSetBitDepth) ApplyAutoBitDepth(FileType);
      TVXBitmap* image = fImpl->image.vxBitmap;
      if (!Keep.Empty() && !Keep.Contains(image->PixelFormat()) && !image->SetPixelFormat(vx24RGB))
        abortWith(progress, "the image could not be made 24-bit for the save");
      else
        Write(progress);
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

// ---- the per-format methods ------------------------------------------------------------------------
// Each names its file type; the registered descriptor does the rest.

bool TVarnexaIO::LoadFromFileBMP(const std::string& FileName) { return fImpl->loadFile(FileName, ioBMP); }
bool TVarnexaIO::LoadFromStreamBMP(TStream* Stream) { return fImpl->loadStream(Stream, ioBMP); }
void TVarnexaIO::SaveToFileBMP(const std::string& FileName) { fImpl->saveFile(FileName, ioBMP); }
void TVarnexaIO::SaveToStreamBMP(TStream* Stream) { fImpl->saveStream(Stream, ioBMP); }

bool TVarnexaIO::LoadFromFileBMPRAW(const std::string& FileName) { return fImpl->loadFile(FileName, ioBMPRAW); }
bool TVarnexaIO::LoadFromStreamBMPRAW(TStream* Stream) { return fImpl->loadStream(Stream, ioBMPRAW); }
void TVarnexaIO::SaveToFileBMPRAW(const std::string& FileName) {
  if (!FileName.empty()) fImpl->saveFile(FileName, ioBMPRAW);
}
void TVarnexaIO::SaveToStreamBMPRAW(TStream* Stream) { fImpl->saveStream(Stream, ioBMPRAW); }

bool TVarnexaIO::LoadFromFilePCX(const std::string& FileName) { return fImpl->loadFile(FileName, ioPCX); }
bool TVarnexaIO::LoadFromStreamPCX(TStream* Stream) { return fImpl->loadStream(Stream, ioPCX); }
void TVarnexaIO::SaveToFilePCX(const std::string& FileName) { fImpl->saveFile(FileName, ioPCX); }
void TVarnexaIO::SaveToStreamPCX(TStream* Stream) { fImpl->saveStream(Stream, ioPCX); }

// TIFF loads answer the file's page count (-1 while queued or after a
// failure); an insertion answers the pages of the file after it (0 when it
// failed, -1 while queued).
int32_t TVarnexaIO::LoadFromFileTIFF(const std::string& FileName) {
  const bool queued = fImpl->wantsAsync();
  const bool loaded = fImpl->loadFile(FileName, ioTIFF);
  if (queued || !loaded || fImpl->work.aborting) return -1;
  return Params()->ImageCount();
}

int32_t TVarnexaIO::LoadFromStreamTIFF(TStream* Stream) {
  const bool queued = fImpl->wantsAsync();
  const bool loaded = fImpl->loadStream(Stream, ioTIFF);
  if (queued || !loaded || fImpl->work.aborting) return -1;
  return Params()->ImageCount();
}

void TVarnexaIO::SaveToFileTIFF(const std::string& FileName) { fImpl->saveFile(FileName, ioTIFF); }
void TVarnexaIO::SaveToStreamTIFF(TStream* Stream) { fImpl->saveStream(Stream, ioTIFF); }

int32_t TVarnexaIO::InsertToFileTIFF(const std::string& FileName) {
  if (fImpl->wantsAsync()) {
    fImpl->saveFile(FileName, ioTIFF, true);
    return -1;
  }
  fImpl->saveFile(FileName, ioTIFF, true);
  if (fImpl->work.aborting) return 0;
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return fImpl->saverOf(ioTIFF).imageCount(file);
}

int32_t TVarnexaIO::InsertToStreamTIFF(TStream* Stream) {
  CheckHasBitmap();
  const detail::CodecDescriptor& codec = fImpl->saverOf(ioTIFF);
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoFinishWork();
    return 0;
  }
  if (fImpl->wantsAsync()) {
    TVXIOThread::CreateLoadSaveStream(this, [this](TStream* Target) { (void)InsertToStreamTIFF(Target); }, Stream);
    return -1;
  }
  const int64_t start = Stream->Position();
  fImpl->syncSave(*Stream, std::string(), codec, false, true);
  if (fImpl->work.aborting) return 0;
  Stream->SetPosition(start);
  const int32_t pages = codec.imageCount(*Stream);
  Stream->Seek(0, soEnd);
  return pages;
}

bool TVarnexaIO::LoadFromFileDCX(const std::string& FileName) { return fImpl->loadFile(FileName, ioDCX); }
bool TVarnexaIO::LoadFromStreamDCX(TStream* Stream) { return fImpl->loadStream(Stream, ioDCX); }
void TVarnexaIO::SaveToFileDCX(const std::string& FileName) { fImpl->saveFile(FileName, ioDCX); }
void TVarnexaIO::SaveToStreamDCX(TStream* Stream) { fImpl->saveStream(Stream, ioDCX); }
void TVarnexaIO::InsertToFileDCX(const std::string& FileName) { fImpl->saveFile(FileName, ioDCX, true); }

bool TVarnexaIO::LoadFromFileTGA(const std::string& FileName) { return fImpl->loadFile(FileName, ioTGA); }
bool TVarnexaIO::LoadFromStreamTGA(TStream* Stream) { return fImpl->loadStream(Stream, ioTGA); }
void TVarnexaIO::SaveToFileTGA(const std::string& FileName) { fImpl->saveFile(FileName, ioTGA); }
void TVarnexaIO::SaveToStreamTGA(TStream* Stream) { fImpl->saveStream(Stream, ioTGA); }

bool TVarnexaIO::LoadFromFilePXM(const std::string& FileName) { return fImpl->loadFile(FileName, ioPXM); }
bool TVarnexaIO::LoadFromStreamPXM(TStream* Stream) { return fImpl->loadStream(Stream, ioPXM); }
void TVarnexaIO::SaveToFilePXM(const std::string& FileName) { fImpl->saveFile(FileName, ioPXM); }
void TVarnexaIO::SaveToStreamPXM(TStream* Stream) { fImpl->saveStream(Stream, ioPXM); }

bool TVarnexaIO::LoadFromFileWBMP(const std::string& FileName) { return fImpl->loadFile(FileName, ioWBMP); }
bool TVarnexaIO::LoadFromStreamWBMP(TStream* Stream) { return fImpl->loadStream(Stream, ioWBMP); }
void TVarnexaIO::SaveToFileWBMP(const std::string& FileName) { fImpl->saveFile(FileName, ioWBMP); }
void TVarnexaIO::SaveToStreamWBMP(TStream* Stream) { fImpl->saveStream(Stream, ioWBMP); }

bool TVarnexaIO::LoadFromFileJpeg(const std::string& FileName) { return fImpl->loadFile(FileName, ioJPEG); }
bool TVarnexaIO::LoadFromStreamJpeg(TStream* Stream) { return fImpl->loadStream(Stream, ioJPEG); }
void TVarnexaIO::SaveToFileJpeg(const std::string& FileName) { fImpl->saveFile(FileName, ioJPEG); }
void TVarnexaIO::SaveToStreamJpeg(TStream* Stream) { fImpl->saveStream(Stream, ioJPEG); }

bool TVarnexaIO::LoadFromFilePNG(const std::string& FileName) { return fImpl->loadFile(FileName, ioPNG); }
bool TVarnexaIO::LoadFromStreamPNG(TStream* Stream) { return fImpl->loadStream(Stream, ioPNG); }
void TVarnexaIO::SaveToFilePNG(const std::string& FileName) { fImpl->saveFile(FileName, ioPNG); }
void TVarnexaIO::SaveToStreamPNG(TStream* Stream) { fImpl->saveStream(Stream, ioPNG); }

bool TVarnexaIO::LoadFromFileICO(const std::string& FileName) { return fImpl->loadFile(FileName, ioICO); }
bool TVarnexaIO::LoadFromStreamICO(TStream* Stream) { return fImpl->loadStream(Stream, ioICO); }
void TVarnexaIO::SaveToFileICO(const std::string& FileName) { fImpl->saveFile(FileName, ioICO); }
void TVarnexaIO::SaveToStreamICO(TStream* Stream) { fImpl->saveStream(Stream, ioICO); }
bool TVarnexaIO::LoadFromFileCUR(const std::string& FileName) { return fImpl->loadFile(FileName, ioCUR); }
bool TVarnexaIO::LoadFromStreamCUR(TStream* Stream) { return fImpl->loadStream(Stream, ioCUR); }

bool TVarnexaIO::LoadFromFileDICOM(const std::string& FileName) { return fImpl->loadFile(FileName, ioDICOM); }
bool TVarnexaIO::LoadFromStreamDICOM(TStream* Stream) { return fImpl->loadStream(Stream, ioDICOM); }
void TVarnexaIO::SaveToFileDICOM(const std::string& FileName) { fImpl->saveFile(FileName, ioDICOM); }
void TVarnexaIO::SaveToStreamDICOM(TStream* Stream) { fImpl->saveStream(Stream, ioDICOM); }

bool TVarnexaIO::LoadFromFileJP2(const std::string& FileName) { return fImpl->loadFile(FileName, ioJP2); }
bool TVarnexaIO::LoadFromStreamJP2(TStream* Stream) { return fImpl->loadStream(Stream, ioJP2); }
void TVarnexaIO::SaveToFileJP2(const std::string& FileName) { fImpl->saveFile(FileName, ioJP2); }
void TVarnexaIO::SaveToStreamJP2(TStream* Stream) { fImpl->saveStream(Stream, ioJP2); }
bool TVarnexaIO::LoadFromFileJ2K(const std::string& FileName) { return fImpl->loadFile(FileName, ioJ2K); }
bool TVarnexaIO::LoadFromStreamJ2K(TStream* Stream) { return fImpl->loadStream(Stream, ioJ2K); }
void TVarnexaIO::SaveToFileJ2K(const std::string& FileName) { fImpl->saveFile(FileName, ioJ2K); }
void TVarnexaIO::SaveToStreamJ2K(TStream* Stream) { fImpl->saveStream(Stream, ioJ2K); }

bool TVarnexaIO::LoadFromFilePSD(const std::string& FileName) { return fImpl->loadFile(FileName, ioPSD); }
bool TVarnexaIO::LoadFromStreamPSD(TStream* Stream) { return fImpl->loadStream(Stream, ioPSD); }
void TVarnexaIO::SaveToFilePSD(const std::string& FileName) { fImpl->saveFile(FileName, ioPSD); }
void TVarnexaIO::SaveToStreamPSD(TStream* Stream) { fImpl->saveStream(Stream, ioPSD); }

bool TVarnexaIO::LoadFromFileRAW(const std::string& FileName) { return fImpl->loadFile(FileName, ioRAW); }
bool TVarnexaIO::LoadFromStreamRAW(TStream* Stream) { return fImpl->loadStream(Stream, ioRAW); }

bool TVarnexaIO::LoadFromFileHDP(const std::string& FileName) { return fImpl->loadFile(FileName, ioHDP); }
bool TVarnexaIO::LoadFromStreamHDP(TStream* Stream) { return fImpl->loadStream(Stream, ioHDP); }
void TVarnexaIO::SaveToFileHDP(const std::string& FileName) { fImpl->saveFile(FileName, ioHDP); }
void TVarnexaIO::SaveToStreamHDP(TStream* Stream) { fImpl->saveStream(Stream, ioHDP); }

}  // namespace varnexa
