// TVarnexaIO: the general loads. They find the file type (given, from the
// extension, or from the content), then run the codec registered for it, or,
// for a plug-in format that the registry supplies with a read routine, the
// generic reader path. Also the loads from buffers, resources and text,
// and Seek through the images of a multi-image file.

#include <algorithm>
#include <memory>
#include <optional>

#include "bitmap/bitmap.h"
#include "foundation/base64.h"
#include "foundation/failure.h"
#include "foundation/file_routines.h"
#include "foundation/mem_stream.h"
#include "foundation/resource_extractor.h"
#include "foundation/string_routines.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/codec_registry.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/load_protocol_p.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Plug-in ids of SVG readers that stand in for the write-only SVG type.
constexpr int32_t kMagickSVG = 8214;
constexpr int32_t kPluginSVG = 4118;

// A registry routine that reads for real: the built-in formats carry a
// placeholder that reads nothing, which must not pass for a load.
bool hasRealReader(const TVXFileFormatInfo& Info) {
  return Info.ReadFunction != nullptr && Info.ReadFunction != &VXPlaceholderRead;
}

// WicFastLoading hands full-size PNG and JPEG loads to the system imaging
// component, where this build has one; without it the pack's own codecs
// read them.
bool fastLoadsThroughSystem(bool Enabled, int32_t FileFormat, const TIOParams& Params) {
  if (!Enabled || detail::findCodec(ioOtherWIC) == nullptr) return false;
  return FileFormat == ioPNG || (FileFormat == ioJPEG && Params.JPEG_Scale == ioJPEG_FULLSIZE);
}

// Metafiles are drawn, not decoded: the import makes their image. Without a
// background in the settings, what they do not paint stays transparent.
bool isMetafileType(int32_t FileFormat) { return FileFormat == ioWMF || FileFormat == ioEMF; }

// The vector viewer's files: loaded into an attached vector viewer, or drawn
// into the current image.
bool loadsIntoVectorViewer(int32_t FileFormat) { return FileFormat == ioVXV || FileFormat == ioALL; }

}  // namespace

// ---- files ------------------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromFile(const std::string& FileName, int32_t FileFormat) {
  // A load handed to a background thread keeps its reason there.
  const bool handedOver = fImpl->wantsAsync() || detail::viewLoadsInBackground(*this);
  FailureScope failure;
  bool result = false;
  try {
    result = fImpl->loadFileAs(FileName, FileFormat);
  } catch (const std::exception& Error) {
    // A load that raises leaves its own reason, not an earlier one.
    if (!handedOver) fImpl->work.keepFailure(true, Error.what());
    throw;
  }
  if (!handedOver) fImpl->work.keepFailure(!result, failure.reason());
  return result;
}

bool TVarnexaIO::Impl::loadFileAs(const std::string& FileName, int32_t FileFormat) {
  if (image.vxBitmap == nullptr) return false;
  if (FileName.empty()) {
    failWithoutWork();
    owner->DoFinishWork();
    return false;
  }
  if (VXIsURL(FileName) != 0) return owner->LoadFromURL(FileName);
  if (FileFormat == ioNone) {
    FileFormat = VXDetectFileFormat(FileName, 0);
    if (FileFormat == ioNone) {
      noteFailure("the content is of no image format the pack reads");
      failWithoutWork();
      owner->DoFinishWork();
      return false;
    }
  }
  if (FileFormat == ioVXN) return owner->LoadFromFileVXN(FileName, false);
  owner->CheckHasBitmap();
  if (FileFormat == ioAVI) {
    const int32_t frame = owner->Params()->ImageIndex();
    if (owner->OpenAVIFile(FileName) == 0) {
      owner->DoFinishWork();
      return false;
    }
    const bool loaded = owner->LoadFromAVI(frame);
    owner->CloseAVIFile();
    return loaded;
  }
  if (fastLoadsThroughSystem(options.wicFastLoading, FileFormat, *owner->Params()))
    return owner->LoadFromFileWIC(FileName, FileFormat);
  if (FileFormat == ioSVG) {
    if (VXFormatInfoOfType(kMagickSVG) != nullptr)
      FileFormat = kMagickSVG;
    else if (VXFormatInfoOfType(kPluginSVG) != nullptr)
      FileFormat = kPluginSVG;
  }
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileFormat);
  // MPEG and WMV files have no frame reader in this pack: they fail as an
  // unknown format does.
  if (info == nullptr) {
    noteFailure("the pack has no reader for the file's format");
    failWithoutWork();
    owner->DoFinishWork();
    return false;
  }
  // A view that loads in the background has this load run in a thread: the
  // loads still running for it are stopped and waited for first. The
  // background mode is forced for this call on this thread only.
  std::optional<detail::AsyncForcedScope> forced;
  if (detail::viewLoadsInBackground(*owner)) {
    owner->WaitThreads(true);
    forced.emplace(owner);
  }
  if (info->InternalFormat) return loadFileOfType(FileName, FileFormat, *info);
  return loadFileThroughRegistry(FileName, FileFormat);
}

bool TVarnexaIO::Impl::loadFileOfType(const std::string& FileName, int32_t FileFormat, const TVXFileFormatInfo& Info) {
  if (loadsIntoVectorViewer(FileFormat)) return owner->LoadFromFileVect(FileName, FileFormat);
  if (isMetafileType(FileFormat)) {
    const TColor fill = VXGetGlobalSettings()->DefEMFBackgroundColor;
    return owner->ImportMetafile(FileName, -1, -1, fill == clNone, fill);
  }
  // A format the pack only writes (PostScript, PDF, SVG) fails as an
  // unknown one does; a readable one without a codec raises.
  if (Info.ReadFunction == nullptr) return loadFileThroughRegistry(FileName, FileFormat);
  // GIF frames are composed as the screen shows them, or come from the
  // frames cached for a playing view (LoadFromFileGIF).
  if (FileFormat == ioGIF) return owner->LoadFromFileGIF(FileName) >= 0 && !work.aborting;
  return loadFile(FileName, FileFormat);
}

bool TVarnexaIO::Impl::loadFileThroughRegistry(const std::string& FileName, int32_t FileFormat) {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileFormat);
  const bool readable = info != nullptr && hasRealReader(*info);
  // Queued before the parameters are touched: the threads queued before
  // this one may be using them, and the replay resets them itself.
  if (readable && wantsAsync()) {
    TVXIOThread::CreateLoadSaveFileFTRetBool(
        owner, [this](const std::string& Name, int32_t Type) { return owner->LoadFromFile(Name, Type); }, FileName,
        FileFormat);
    return false;
  }
  failWithoutWork();
  TIOParams* params = owner->Params();
  params->ResetInfo();
  params->FileName.clear();
  params->FileType = ioNone;
  if (!readable) {
    owner->DoFinishWork();
    return false;
  }
  TProgressRec progress = owner->MakeProgress();
  if (!owner->MakeConsistentBitmap({})) return false;
  failWithoutWork();
  TVXWideFileStream file(FileName, detail::kLoadFileMode);
  owner->SetAborting(false);
  return detail::finishLoad(*owner, [&] {
    params = owner->Params();
    params->FileName = FileName;
    params->FileType = info->FileType;
    info->ReadFunction(file, *image.vxBitmap, *params, progress, false);
    if (options.autoAdjustDPI) detail::adjustDPIAfterLoad(*owner);
    owner->Update();
    owner->ClearModified(false);
    return !work.aborting;
  });
}

bool TVarnexaIO::LoadFromFile(const std::string& FileName, bool bCheckUnknown) {
  if (VXIsURL(FileName) != 0) return LoadFromURL(FileName);
  // In the background the whole call is one queued load, the second try
  // with the type found in the content included; nothing of the component
  // is touched here while earlier loads may still run.
  if (fImpl->image.vxBitmap != nullptr && (detail::viewLoadsInBackground(*this) || fImpl->wantsAsync())) {
    if (detail::viewLoadsInBackground(*this)) WaitThreads(true);
    TVXIOThread::CreateLoadSaveFileRetBool(
        this, [this, bCheckUnknown](const std::string& Name) { return LoadFromFile(Name, bCheckUnknown); }, FileName);
    return false;
  }
  fImpl->failWithoutWork();
  // The reason of the first try stands: when the extension named the
  // format, its reader's words say more than a content of no known format.
  FailureScope failure;
  const int32_t type = VXIsExtension(FileName, ".avi") ? ioAVI : VXFileNameToFileType(FileName);
  bool result = false;
  if (type != ioNone) result = LoadFromFile(FileName, type);
  int32_t detected = ioNone;
  if (!result && bCheckUnknown) {
    detected = VXDetectFileFormat(FileName, 0);
    if (detected != type) result = LoadFromFile(FileName, detected);
  }
  if (type == ioNone && (!bCheckUnknown || detected == ioNone)) {
    noteFailure(bCheckUnknown ? "the content is of no image format the pack reads"
                              : "the file name's extension names no image format");
    DoFinishWork();
  }
  fImpl->work.keepFailure(!result, failure.reason());
  return result;
}

bool TVarnexaIO::LoadFromFileAuto(const std::string& FileName) {
  return LoadFromFile(FileName, VXDetectFileFormat(FileName, 2));
}

bool TVarnexaIO::LoadFromFileFormat(const std::string& FileName, int32_t FileFormat) {
  // A load that goes to a thread must not abort the ones still running.
  if (!fImpl->wantsAsync() && !detail::viewLoadsInBackground(*this)) fImpl->failWithoutWork();
  if (FileFormat == ioNone) return false;
  return LoadFromFile(FileName, FileFormat);
}

// ---- streams ------------------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromStream(TStream* Stream, int32_t FileFormat) {
  if (Stream == nullptr) {
    fImpl->failWithoutWork();
    DoFinishWork();
    return false;
  }
  if (FileFormat == ioNone) FileFormat = VXDetectStreamFormat(Stream);
  if (FileFormat == ioVXN) return LoadFromStreamVXN(Stream, false);
  CheckHasBitmap();
  if (fastLoadsThroughSystem(fImpl->options.wicFastLoading, FileFormat, *Params()))
    return LoadFromStreamWIC(Stream, FileFormat);
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileFormat);
  if (info == nullptr) {
    fImpl->failWithoutWork();
    return false;
  }
  if (info->InternalFormat) return fImpl->loadStreamOfType(Stream, FileFormat, *info);
  return fImpl->loadStreamThroughRegistry(Stream, FileFormat);
}

bool TVarnexaIO::Impl::loadStreamOfType(TStream* Stream, int32_t FileFormat, const TVXFileFormatInfo& Info) {
  if (loadsIntoVectorViewer(FileFormat)) return owner->LoadFromStreamVect(Stream, FileFormat);
  if (isMetafileType(FileFormat)) {
    const TColor fill = VXGetGlobalSettings()->DefEMFBackgroundColor;
    return owner->ImportMetafile(Stream, -1, -1, fill == clNone, fill);
  }
  // PostScript, PDF and SVG are written only: nothing is read and Aborting
  // stays as it was.
  if (Info.ReadFunction == nullptr) return false;
  if (FileFormat == ioGIF) return gifLoad([&](CodecReader Reader) { return loadStream(Stream, ioGIF, Reader); });
  return loadStream(Stream, FileFormat);
}

bool TVarnexaIO::Impl::loadStreamThroughRegistry(TStream* Stream, int32_t FileFormat) {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileFormat);
  if (wantsAsync()) {
    TVXIOThread::CreateLoadSaveStreamFTRetBool(
        owner, [this](TStream* Source, int32_t Type) { return owner->LoadFromStream(Source, Type); }, Stream,
        FileFormat);
    return true;
  }
  TIOParams* params = owner->Params();
  params->ResetInfo();
  params->FileName.clear();
  params->FileType = ioNone;
  if (info == nullptr || !hasRealReader(*info)) {
    failWithoutWork();
    owner->DoFinishWork();
    return false;
  }
  return detail::finishLoad(*owner, [&] {
    owner->SetAborting(false);
    TProgressRec progress = owner->MakeProgress();
    if (!owner->MakeConsistentBitmap({})) return false;
    params = owner->Params();
    params->FileType = info->FileType;
    info->ReadFunction(*Stream, *image.vxBitmap, *params, progress, false);
    if (options.autoAdjustDPI) detail::adjustDPIAfterLoad(*owner);
    const bool result = !work.aborting;
    owner->Update();
    owner->ClearModified(false);
    return result;
  });
}

bool TVarnexaIO::LoadFromStreamFormat(TStream* Stream, int32_t FileFormat) {
  return LoadFromStream(Stream, FileFormat);
}

// ---- buffers and resources ------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromBuffer(const void* Buffer, int32_t BufferSize, int32_t Format) {
  if (Buffer == nullptr || BufferSize <= 0) {
    fImpl->failWithoutWork();
    return false;
  }
  TVXMemStream stream(Buffer, BufferSize);
  return LoadFromStream(&stream, Format);
}

bool TVarnexaIO::LoadFromResource(const std::string& ModulePath, const std::string& ResourceType,
                                  const std::string& ResourceName, int32_t Format) {
  TVXResourceExtractor extractor(ModulePath);
  int32_t length = 0;
  const uint8_t* buffer = extractor.GetBuffer(ResourceType, ResourceName, length);
  Params()->IsResource = true;
  bool result = false;
  try {
    result = LoadFromBuffer(buffer, length, Format);
  } catch (...) {
    Params()->IsResource = false;
    throw;
  }
  Params()->IsResource = false;
  return result;
}

// ---- text -----------------------------------------------------------------------------------------------

void TVarnexaIO::LoadFromText(TStream* Stream, TVXTextFormat TextFormat) {
  CheckHasBitmap();
  switch (TextFormat) {
    case vxtfPascal:
    case vxtfHex:
    case vxtfASCIIArt:
      throw EVXException("Unsupported text format");
    case vxtfBase64: {
      if (Stream == nullptr) {
        fImpl->failWithoutWork();
        return;
      }
      TMemoryStream decoded;
      VXBase64DecodeStream(Stream, &decoded);
      decoded.SetPosition(0);
      (void)LoadFromStream(&decoded, ioNone);
      break;
    }
  }
}

void TVarnexaIO::LoadFromText(const std::string& FileName, TVXTextFormat TextFormat) {
  CheckHasBitmap();
  fImpl->failWithoutWork();
  TVXWideFileStream file(FileName, detail::kLoadFileMode);
  LoadFromText(&file, TextFormat);
}

// ---- multi-image files ----------------------------------------------------------------------------------------

namespace {

int32_t seekIndex(TVXIOSeekDestination Destination, const TIOParams& Params) {
  switch (Destination) {
    case vxioSeekFirst:
      return 0;
    case vxioSeekPrior:
      return std::max(0, Params.ImageIndex() - 1);
    case vxioSeekNext:
      return std::max(0, std::min(Params.ImageIndex() + 1, Params.ImageCount() - 1));
    case vxioSeekLast:
      // A file that told no count has no last image but the first.
      return std::max(0, Params.ImageCount() - 1);
  }
  return 0;
}

}  // namespace

int32_t TVarnexaIO::Seek(TVXIOSeekDestination Destination, const std::string& FileName) {
  TIOParams* params = Params();
  const int32_t index = seekIndex(Destination, *params);
  const std::string name = FileName.empty() ? params->FileName : FileName;
  if (FileName.empty() && index == params->ImageIndex()) return index;
  params->SetImageIndex(index);
  if (!LoadFromFile(name, true)) return -1;
  return index;
}

int32_t TVarnexaIO::Seek(TVXIOSeekDestination Destination, TStream* Stream, int32_t FileFormat) {
  TIOParams* params = Params();
  const int32_t index = seekIndex(Destination, *params);
  params->SetImageIndex(index);
  if (!LoadFromStream(Stream, FileFormat)) return -1;
  return index;
}

}  // namespace varnexa
