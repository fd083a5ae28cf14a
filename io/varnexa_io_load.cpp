// TVarnexaIO: the general loads. They find the file type (given, from the
// extension, or from the content), then call the per-format method of the
// type, or, for formats that the registry supplies with a read routine, run
// the generic reader path. Also the loads from buffers, resources and text,
// and Seek through the images of a multi-image file.

#include <algorithm>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/base64.h"
#include "foundation/file_routines.h"
#include "foundation/mem_stream.h"
#include "foundation/resource_extractor.h"
#include "foundation/string_routines.h"
#include "foundation/wide_file_stream.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

constexpr uint16_t kLoadFileMode = fmOpenRead | fmShareDenyWrite;
constexpr const char* kMediaExtensions = "*.MPE;*.MPG;*.MPEG;*.WMV";
// Plug-in ids of SVG readers that stand in for the write-only SVG type.
constexpr int32_t kMagickSVG = 8214;
constexpr int32_t kPluginSVG = 4118;

// A registry routine that reads for real: the built-in formats carry a
// placeholder that reads nothing, which must not pass for a load.
bool hasRealReader(const TVXFileFormatInfo& Info) {
  return Info.ReadFunction != nullptr && Info.ReadFunction != &VXPlaceholderRead;
}

}  // namespace

// ---- files ------------------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromFile(const std::string& FileName, int32_t FileFormat) {
  if (fVXBitmap == nullptr) return false;
  if (FileName.empty()) {
    SetAborting(true);
    DoFinishWork();
    return false;
  }
  if (VXIsURL(FileName) != 0) notAvailable("Loading from URLs");
  if (FileFormat == ioNone) {
    FileFormat = VXDetectFileFormat(FileName, 0);
    if (FileFormat == ioNone) {
      SetAborting(true);
      DoFinishWork();
      return false;
    }
  }
  if (FileFormat != ioVXN) CheckHasBitmap();
  if (FileFormat == ioAVI) notAvailable("AVI file loading");
  if (fWicFastLoading &&
      (FileFormat == ioPNG || (FileFormat == ioJPEG && Params()->JPEG_Scale == ioJPEG_FULLSIZE)))
    return LoadFromFileWIC(FileName, FileFormat);
  if (FileFormat == ioSVG) {
    if (VXFormatInfoOfType(kMagickSVG) != nullptr)
      FileFormat = kMagickSVG;
    else if (VXFormatInfoOfType(kPluginSVG) != nullptr)
      FileFormat = kPluginSVG;
  }
  const std::string ext = VXExtractFileExtLower(FileName, true);
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileFormat);
  if (info == nullptr && VXExtensionInList(ext, kMediaExtensions)) notAvailable("Media file loading");
  if (info == nullptr) {
    SetAborting(true);
    DoFinishWork();
    return false;
  }
  if (info->InternalFormat) {
    bool handled = false;
    const bool result = loadFileByFormat(FileName, FileFormat, handled);
    if (handled) return result;
  }
  return loadFileThroughRegistry(FileName, FileFormat);
}

bool TVarnexaIO::loadFileByFormat(const std::string& FileName, int32_t FileFormat, bool& Handled) {
  Handled = true;
  switch (FileFormat) {
    case ioTIFF:
      (void)LoadFromFileTIFF(FileName);
      return !fAborting;
    case ioGIF:
      (void)LoadFromFileGIF(FileName);
      return !fAborting;
    case ioJPEG:
      return LoadFromFileJpeg(FileName);
    case ioPCX:
      return LoadFromFilePCX(FileName);
    case ioBMP:
      return LoadFromFileBMP(FileName);
    case ioICO:
      return LoadFromFileICO(FileName);
    case ioCUR:
      return LoadFromFileCUR(FileName);
    case ioPNG:
      return LoadFromFilePNG(FileName);
    case ioWMF:
    case ioEMF:
      notAvailable("Metafile import");
    case ioTGA:
      return LoadFromFileTGA(FileName);
    case ioPXM:
      return LoadFromFilePXM(FileName);
    case ioJP2:
      return LoadFromFileJP2(FileName);
    case ioJ2K:
      return LoadFromFileJ2K(FileName);
    case ioWBMP:
      return LoadFromFileWBMP(FileName);
    case ioDCX:
      return LoadFromFileDCX(FileName);
    case ioRAW:
      return LoadFromFileRAW(FileName);
    case ioBMPRAW:
      return LoadFromFileBMPRAW(FileName);
    case ioPSD:
      return LoadFromFilePSD(FileName);
    case ioVXV:
    case ioALL:
      return loadFromFileVect(FileName, FileFormat);
    case ioVXN:
      return LoadFromFileVXN(FileName, false);
    case ioDICOM:
      return LoadFromFileDICOM(FileName);
    case ioHDP:
      return LoadFromFileHDP(FileName);
    case ioDDS:
    case ioHEIF:
    case ioWEBP:
    case ioOtherWIC:
      return LoadFromFileWIC(FileName, FileFormat);
    default:
      Handled = false;
      return false;
  }
}

bool TVarnexaIO::loadFileThroughRegistry(const std::string& FileName, int32_t FileFormat) {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileFormat);
  SetAborting(true);
  TIOParams* params = Params();
  params->ResetInfo();
  params->FileName.clear();
  params->FileType = ioNone;
  if (info == nullptr || !hasRealReader(*info)) {
    DoFinishWork();
    return false;
  }
  if (wantsAsync() && startAsyncReplay([this, FileName, FileFormat] { (void)LoadFromFile(FileName, FileFormat); }))
    return false;
  TProgressRec progress = MakeProgress();
  if (!MakeConsistentBitmap({})) return false;
  SetAborting(true);
  TVXWideFileStream file(FileName, kLoadFileMode);
  SetAborting(false);
  bool result = false;
  try {
    params = Params();
    params->FileName = FileName;
    params->FileType = info->FileType;
    info->ReadFunction(file, *fVXBitmap, *params, progress, false);
    if (fAutoAdjustDPI) adjustDPIAfterLoad();
    Update();
    ClearModified(false);
    result = !fAborting;
  } catch (...) {
    DoImageLoaded();
    DoFinishWork();
    throw;
  }
  DoImageLoaded();
  DoFinishWork();
  return result;
}

bool TVarnexaIO::LoadFromFile(const std::string& FileName, bool bCheckUnknown) {
  SetAborting(true);
  if (VXIsURL(FileName) != 0) notAvailable("Loading from URLs");
  const int32_t type = VXIsExtension(FileName, ".avi") ? ioAVI : VXFileNameToFileType(FileName);
  bool result = false;
  if (type != ioNone) result = LoadFromFile(FileName, type);
  int32_t detected = ioNone;
  if (!result && bCheckUnknown) {
    detected = VXDetectFileFormat(FileName, 0);
    if (detected != type) result = LoadFromFile(FileName, detected);
  }
  if (type == ioNone && (!bCheckUnknown || detected == ioNone)) DoFinishWork();
  return result;
}

bool TVarnexaIO::LoadFromFileAuto(const std::string& FileName) {
  return LoadFromFile(FileName, VXDetectFileFormat(FileName, 2));
}

bool TVarnexaIO::LoadFromFileFormat(const std::string& FileName, int32_t FileFormat) {
  SetAborting(true);
  if (FileFormat == ioNone) return false;
  return LoadFromFile(FileName, FileFormat);
}

bool TVarnexaIO::loadFromFileVect(const std::string& FileName, int32_t FileType) {
  if (FileType != ioVXV && FileType != ioALL) return false;
  (void)FileName;
  notAvailable("Vector object file loading");
}

// ---- streams ------------------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromStream(TStream* Stream, int32_t FileFormat) {
  if (Stream == nullptr) {
    SetAborting(true);
    DoFinishWork();
    return false;
  }
  if (FileFormat == ioNone) FileFormat = VXDetectStreamFormat(Stream);
  if (FileFormat != ioVXN) CheckHasBitmap();
  if (fWicFastLoading &&
      (FileFormat == ioPNG || (FileFormat == ioJPEG && Params()->JPEG_Scale == ioJPEG_FULLSIZE)))
    return LoadFromStreamWIC(Stream, FileFormat);
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileFormat);
  if (info == nullptr) {
    SetAborting(true);
    return false;
  }
  if (info->InternalFormat) {
    bool handled = false;
    const bool result = loadStreamByFormat(Stream, FileFormat, handled);
    return handled && result;
  }
  return loadStreamThroughRegistry(Stream, FileFormat);
}

bool TVarnexaIO::loadStreamByFormat(TStream* Stream, int32_t FileFormat, bool& Handled) {
  Handled = true;
  switch (FileFormat) {
    case ioTIFF:
      (void)LoadFromStreamTIFF(Stream);
      return !fAborting;
    case ioGIF:
      (void)LoadFromStreamGIF(Stream);
      return !fAborting;
    case ioJPEG:
      return LoadFromStreamJpeg(Stream);
    case ioPCX:
      return LoadFromStreamPCX(Stream);
    case ioBMP:
      return LoadFromStreamBMP(Stream);
    case ioICO:
      return LoadFromStreamICO(Stream);
    case ioCUR:
      return LoadFromStreamCUR(Stream);
    case ioPNG:
      return LoadFromStreamPNG(Stream);
    case ioWMF:
    case ioEMF:
      notAvailable("Metafile import");
    case ioTGA:
      return LoadFromStreamTGA(Stream);
    case ioPXM:
      return LoadFromStreamPXM(Stream);
    case ioJP2:
      return LoadFromStreamJP2(Stream);
    case ioJ2K:
      return LoadFromStreamJ2K(Stream);
    case ioWBMP:
      return LoadFromStreamWBMP(Stream);
    case ioDCX:
      return LoadFromStreamDCX(Stream);
    case ioRAW:
      return LoadFromStreamRAW(Stream);
    case ioBMPRAW:
      return LoadFromStreamBMPRAW(Stream);
    case ioPSD:
      return LoadFromStreamPSD(Stream);
    case ioVXV:
    case ioALL:
      return loadFromStreamVect(Stream, FileFormat);
    case ioVXN:
      return LoadFromStreamVXN(Stream, false);
    case ioDICOM:
      return LoadFromStreamDICOM(Stream);
    case ioHDP:
      return LoadFromStreamHDP(Stream);
    case ioDDS:
    case ioHEIF:
    case ioWEBP:
    case ioOtherWIC:
      return LoadFromStreamWIC(Stream, FileFormat);
    default:
      // PostScript, PDF and SVG are written only: nothing is read and
      // Aborting stays as it was.
      Handled = false;
      return false;
  }
}

bool TVarnexaIO::loadStreamThroughRegistry(TStream* Stream, int32_t FileFormat) {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileFormat);
  if (wantsAsync() && startAsyncReplay([this, Stream, FileFormat] { (void)LoadFromStream(Stream, FileFormat); }))
    return true;
  TIOParams* params = Params();
  params->ResetInfo();
  params->FileName.clear();
  params->FileType = ioNone;
  if (info == nullptr || !hasRealReader(*info)) {
    SetAborting(true);
    DoFinishWork();
    return false;
  }
  bool result = false;
  try {
    SetAborting(false);
    TProgressRec progress = MakeProgress();
    if (MakeConsistentBitmap({})) {
      params = Params();
      params->FileType = info->FileType;
      info->ReadFunction(*Stream, *fVXBitmap, *params, progress, false);
      if (fAutoAdjustDPI) adjustDPIAfterLoad();
      result = !fAborting;
      Update();
      ClearModified(false);
    }
  } catch (...) {
    DoImageLoaded();
    DoFinishWork();
    throw;
  }
  DoImageLoaded();
  DoFinishWork();
  return result;
}

bool TVarnexaIO::LoadFromStreamFormat(TStream* Stream, int32_t FileFormat) {
  return LoadFromStream(Stream, FileFormat);
}

bool TVarnexaIO::loadFromStreamVect(TStream* Stream, int32_t FileType) {
  if (FileType != ioVXV && FileType != ioALL) return false;
  CheckHasBitmap();
  (void)Stream;
  notAvailable("Vector object file loading");
}

// ---- buffers and resources ------------------------------------------------------------------------------

bool TVarnexaIO::LoadFromBuffer(const void* Buffer, int32_t BufferSize, int32_t Format) {
  if (Buffer == nullptr || BufferSize <= 0) {
    SetAborting(true);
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
        SetAborting(true);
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
  SetAborting(true);
  TVXWideFileStream file(FileName, kLoadFileMode);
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
