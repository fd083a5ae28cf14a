// TVarnexaIO: the per-format loads and saves of the formats whose codecs this
// build has (BMP, raw pixel data, PCX and DCX, Targa, portable pixmaps,
// WBMP), and the load and save patterns they share.
//
// Load pattern: check the image, open the file (or take the stream), then
// the synchronous body: Aborting off, metadata reset, alpha removed, codec,
// alpha mask back into the image, default resolution, FileName and
// FileType, Update; whatever happened, DoImageLoaded and DoFinishWork.
// Save pattern: check the image, create the file (or take the stream), then
// the body: Aborting off, pixel format prepared, codec; whatever happened,
// DoFinishWork.

#include <cstring>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/builtin_codecs.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"

namespace varnexa {

struct detail::IOSaveStep {
  IOSaveStep(int32_t AFileType, const char* ACodecName, bool AAutoBitDepth = true, TVXPixelFormatSet AKeep = {},
             bool AInline = false)
      : FileType(AFileType), CodecName(ACodecName), AutoBitDepth(AAutoBitDepth), Keep(AKeep), Inline(AInline) {}

  // The member's id: ApplyAutoBitDepth's argument and FileType after a file
  // save.
  int32_t FileType;
  const char* CodecName;
  // ApplyAutoBitDepth when the global AutoSetBitDepth is on.
  bool AutoBitDepth;
  // Formats written as they are; any other becomes vx24RGB first. Empty:
  // no conversion.
  TVXPixelFormatSet Keep;
  // The body stands in the method itself: DoFinishWork also runs when the
  // file cannot be created.
  bool Inline;
};

namespace {

constexpr uint16_t kLoadFileMode = fmOpenRead | fmShareDenyWrite;
constexpr uint16_t kInsertFileMode = fmOpenReadWrite | fmShareExclusive;

// The stream header that frames an image when StreamHeaders is set: a 5-byte
// tag, 3 reserved bytes and the little-endian size of the data after it.
constexpr int64_t kStreamHeaderSize = 12;

const TVXPixelFormatSet& keep24Or1() {
  static const TVXPixelFormatSet set{vx24RGB, vx1g};
  return set;
}

void setAborting(TProgressRec& Progress) {
  if (Progress.Aborting != nullptr) *Progress.Aborting = true;
}

bool writeAll(TStream& Stream, const void* Data, int64_t Count, TProgressRec& Progress) {
  if (Stream.Write(Data, Count) == Count) return true;
  setAborting(Progress);
  return false;
}

// Writes the image through Body framed by a stream header with Tag.
void writeFramed(TStream& Stream, const char* Tag, TProgressRec& Progress,
                 const std::function<void(TStream&, TProgressRec&)>& Body) {
  const int64_t start = Stream.Position();
  const uint8_t placeholder[kStreamHeaderSize] = {};
  if (!writeAll(Stream, placeholder, kStreamHeaderSize, Progress)) return;
  Body(Stream, Progress);
  const int64_t end = Stream.Position();
  const int64_t dataSize = end - start - kStreamHeaderSize;
  uint8_t header[kStreamHeaderSize] = {};
  std::memcpy(header, Tag, std::strlen(Tag));
  const auto size = static_cast<uint32_t>(static_cast<int32_t>(dataSize));
  for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<uint8_t>(size >> (8 * i));
  Stream.SetPosition(start);
  (void)writeAll(Stream, header, kStreamHeaderSize, Progress);
  Stream.SetPosition(end);
}

int64_t remainingBytes(TStream& Stream) {
  const int64_t left = Stream.Size() - Stream.Position();
  return left > 0 ? left : 0;
}

// The image's alpha channel as a mask for a writer, or nullptr.
std::unique_ptr<TVXMask> alphaAsMask(TVXBitmap& Bitmap) {
  if (!Bitmap.HasAlphaChannel()) return nullptr;
  auto mask = std::make_unique<TVXMask>();
  Bitmap.AlphaChannel()->CopyToTVXMask(mask.get());
  return mask;
}

}  // namespace

// ---- protocol ------------------------------------------------------------------------------------

void TVarnexaIO::notAvailable(const std::string& What) {
  SetAborting(true);
  DoFinishWork();
  throw EVXException(What + " is not available yet");
}

bool TVarnexaIO::wantsAsync() const { return !vxBitmapCreated() && fAsyncMode && !IsInsideAsyncThreads(); }

bool TVarnexaIO::startAsyncReplay(const std::function<void()>& Replay) {
  // Background replays come with the component's worker threads; until then
  // every load and save runs on the caller's thread.
  (void)Replay;
  return false;
}

void TVarnexaIO::adjustDPIAfterLoad() {
  // Making the pixels square from DpiX and DpiY (AdjustDPI) comes with the
  // printing operations; until then an image whose resolutions differ keeps
  // its pixels.
}

bool TVarnexaIO::loadFile(const std::string& FileName, int32_t FileType, const char* CodecName,
                          const LoadBody& Body) {
  CheckHasBitmap();
  if (!Body) notAvailable(std::string(CodecName) + " codec");
  if (wantsAsync() && startAsyncReplay([this, FileName, FileType, CodecName, Body] {
        (void)loadFile(FileName, FileType, CodecName, Body);
      }))
    return true;
  SetAborting(true);
  TVXWideFileStream file(FileName, kLoadFileMode);
  return syncLoad(file, FileName, FileType, Body);
}

bool TVarnexaIO::loadStream(TStream* Stream, int32_t FileType, const char* CodecName, const LoadBody& Body) {
  CheckHasBitmap();
  if (!Body) notAvailable(std::string(CodecName) + " codec");
  if (Stream == nullptr) {
    SetAborting(true);
    DoFinishWork();
    return false;
  }
  if (wantsAsync() && startAsyncReplay([this, Stream, FileType, CodecName, Body] {
        (void)loadStream(Stream, FileType, CodecName, Body);
      }))
    return true;
  return syncLoad(*Stream, std::string(), FileType, Body);
}

bool TVarnexaIO::syncLoad(TStream& Stream, const std::string& FileName, int32_t FileType, const LoadBody& Body) {
  SetAborting(false);
  TProgressRec progress = MakeProgress();
  TVXMask* alpha = nullptr;
  try {
    if (MakeConsistentBitmap({})) {
      TIOParams* params = Params();
      params->ResetInfo();
      fVXBitmap->RemoveAlphaChannel(false, clWhite);
      Body(Stream, progress, alpha);
      std::unique_ptr<TVXMask> mask(alpha);
      alpha = nullptr;
      if (mask != nullptr) fVXBitmap->AlphaChannel()->CopyFromTVXMask(mask.get());
      ApplyDefaultDPI();
      if (fAutoAdjustDPI) adjustDPIAfterLoad();
      params = Params();
      params->FileName = FileName;
      params->FileType = FileType;
      Update();
      ClearModified(false);
    } else {
      // A refused pixel format is no image read.
      SetAborting(true);
    }
  } catch (...) {
    delete alpha;
    DoImageLoaded();
    DoFinishWork();
    throw;
  }
  const bool result = !fAborting;
  DoImageLoaded();
  DoFinishWork();
  return result;
}

void TVarnexaIO::saveFile(const std::string& FileName, const SaveStep& Step, const SaveBody& Body) {
  CheckHasBitmap();
  if (!Body) notAvailable(std::string(Step.CodecName) + " codec");
  if (wantsAsync() && startAsyncReplay([this, FileName, Step, Body] { saveFile(FileName, Step, Body); })) return;
  SetAborting(true);
  std::unique_ptr<TVXWideFileStream> file;
  try {
    file = std::make_unique<TVXWideFileStream>(FileName, fmCreate);
  } catch (...) {
    if (Step.Inline) DoFinishWork();
    throw;
  }
  SetAborting(false);
  syncSave(*file, Step, Body);
  TIOParams* params = Params();
  params->FileName = FileName;
  params->FileType = Step.FileType;
}

void TVarnexaIO::saveFileWithBody(const std::string& FileName, int32_t FileType,
                                  const std::function<void(TStream& Stream)>& Body) {
  if (wantsAsync() && startAsyncReplay([this, FileName, FileType, Body] { saveFileWithBody(FileName, FileType, Body); }))
    return;
  SetAborting(true);
  std::unique_ptr<TVXWideFileStream> file;
  try {
    file = std::make_unique<TVXWideFileStream>(FileName, fmCreate);
  } catch (...) {
    DoFinishWork();
    throw;
  }
  Body(*file);
  TIOParams* params = Params();
  params->FileName = FileName;
  params->FileType = FileType;
}

void TVarnexaIO::saveStreamWithBody(TStream* Stream, const std::function<void(TStream& Stream)>& Body) {
  if (Stream == nullptr) {
    SetAborting(true);
    DoFinishWork();
    return;
  }
  if (wantsAsync() && startAsyncReplay([this, Stream, Body] { saveStreamWithBody(Stream, Body); })) return;
  Body(*Stream);
}

void TVarnexaIO::saveStream(TStream* Stream, const SaveStep& Step, const SaveBody& Body) {
  CheckHasBitmap();
  if (!Body) notAvailable(std::string(Step.CodecName) + " codec");
  if (Stream == nullptr) {
    SetAborting(true);
    DoFinishWork();
    return;
  }
  if (wantsAsync() && startAsyncReplay([this, Stream, Step, Body] { saveStream(Stream, Step, Body); })) return;
  syncSave(*Stream, Step, Body);
}

void TVarnexaIO::syncSave(TStream& Stream, const SaveStep& Step, const SaveBody& Body) {
  RunSaveBody(Step.FileType, Step.AutoBitDepth, Step.Keep, [&](TProgressRec& Progress) { Body(Stream, Progress); });
}

void TVarnexaIO::RunSaveBody(int32_t FileType, bool AutoBitDepth, const TVXPixelFormatSet& Keep,
                             const std::function<void(TProgressRec& Progress)>& Write) {
  SetAborting(false);
  TProgressRec progress = MakeProgress();
  try {
    if (!MakeConsistentBitmap({})) {
      SetAborting(true);
    } else {
      if (AutoBitDepth && VXGetGlobalSettings()->AutoSetBitDepth) ApplyAutoBitDepth(FileType);
      if (!Keep.Empty() && !Keep.Contains(fVXBitmap->PixelFormat()) && !fVXBitmap->SetPixelFormat(vx24RGB))
        SetAborting(true);
      else
        Write(progress);
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

// ---- BMP -----------------------------------------------------------------------------------------

namespace {

detail::IOLoadBody bmpLoad(TVarnexaIO& IO) {
  auto read = VXGetBuiltinCodecs().VXReadBMPStream;
  if (read == nullptr) return {};
  return [&IO, read](TStream& Stream, TProgressRec& Progress, TVXMask*& Alpha) {
    TIOParams* params = IO.Params();
    std::unique_ptr<TVXMask> alpha;
    // Size 0: the file header tells the length.
    read(&Stream, IO.VXBitmap(), 0, params, Progress, false, false, alpha, !params->BMP_HandleTransparency);
    Alpha = alpha.release();
  };
}

detail::IOSaveBody bmpSave(TVarnexaIO& IO) {
  auto write = VXGetBuiltinCodecs().VXWriteBMPStream;
  if (write == nullptr) return {};
  return [&IO, write](TStream& Stream, TProgressRec& Progress) {
    TIOParams* params = IO.Params();
    write(&Stream, IO.VXBitmap(), params, Progress, params->BMP_HandleTransparency);
  };
}

}  // namespace

bool TVarnexaIO::LoadFromFileBMP(const std::string& FileName) { return loadFile(FileName, ioBMP, "BMP", bmpLoad(*this)); }

bool TVarnexaIO::LoadFromStreamBMP(TStream* Stream) { return loadStream(Stream, ioBMP, "BMP", bmpLoad(*this)); }

void TVarnexaIO::SaveToFileBMP(const std::string& FileName) {
  saveFile(FileName, SaveStep(ioBMP, "BMP"), bmpSave(*this));
}

void TVarnexaIO::SaveToStreamBMP(TStream* Stream) { saveStream(Stream, SaveStep(ioBMP, "BMP"), bmpSave(*this)); }

// ---- raw pixel data ---------------------------------------------------------------------------------

namespace {

detail::IOLoadBody bmpRawLoad(TVarnexaIO& IO) {
  auto read = VXGetBuiltinCodecs().VXReadBMPRAWStream;
  if (read == nullptr) return {};
  return [&IO, read](TStream& Stream, TProgressRec& Progress, TVXMask*& /*Alpha*/) {
    read(&Stream, IO.VXBitmap(), *IO.Params(), Progress);
  };
}

detail::IOSaveBody bmpRawSave(TVarnexaIO& IO) {
  auto write = VXGetBuiltinCodecs().VXWriteBMPRAWStream;
  if (write == nullptr) return {};
  return [&IO, write](TStream& Stream, TProgressRec& Progress) {
    write(&Stream, IO.VXBitmap(), *IO.Params(), Progress);
  };
}

}  // namespace

bool TVarnexaIO::LoadFromFileBMPRAW(const std::string& FileName) {
  return loadFile(FileName, ioBMPRAW, "Raw pixel data", bmpRawLoad(*this));
}

bool TVarnexaIO::LoadFromStreamBMPRAW(TStream* Stream) {
  return loadStream(Stream, ioBMPRAW, "Raw pixel data", bmpRawLoad(*this));
}

void TVarnexaIO::SaveToFileBMPRAW(const std::string& FileName) {
  if (FileName.empty()) return;
  saveFile(FileName, SaveStep(ioBMPRAW, "Raw pixel data", false), bmpRawSave(*this));
}

void TVarnexaIO::SaveToStreamBMPRAW(TStream* Stream) {
  saveStream(Stream, SaveStep(ioBMPRAW, "Raw pixel data", false), bmpRawSave(*this));
}

// ---- PCX ------------------------------------------------------------------------------------------

namespace {

using PCXRead = decltype(TVXBuiltinCodecs::VXReadPCXStream);

detail::IOLoadBody pcxLoad(TVarnexaIO& IO, bool WithHeader) {
  PCXRead read = VXGetBuiltinCodecs().VXReadPCXStream;
  if (read == nullptr) return {};
  return [&IO, read, WithHeader](TStream& Stream, TProgressRec& Progress, TVXMask*& /*Alpha*/) {
    if (!WithHeader) {
      read(&Stream, IO.VXBitmap(), *IO.Params(), remainingBytes(Stream), Progress, false);
      return;
    }
    const int64_t headerStart = Stream.Position();
    uint8_t header[kStreamHeaderSize] = {};
    if (Stream.Read(header, kStreamHeaderSize) != kStreamHeaderSize || std::memcmp(header, "PCX", 3) != 0) {
      setAborting(Progress);
      return;
    }
    if (header[3] == '2') {
      int32_t size = 0;
      for (int i = 3; i >= 0; --i) size = static_cast<int32_t>((static_cast<uint32_t>(size) << 8) | header[8 + i]);
      if (size < 0) {
        setAborting(Progress);
        return;
      }
      const int64_t available = remainingBytes(Stream);
      read(&Stream, IO.VXBitmap(), *IO.Params(), size < available ? size : available, Progress, false);
      Stream.SetPosition(headerStart + kStreamHeaderSize + size);
      return;
    }
    // The older header is 4 bytes long and tells no size.
    Stream.SetPosition(headerStart + 4);
    read(&Stream, IO.VXBitmap(), *IO.Params(), remainingBytes(Stream), Progress, false);
  };
}

detail::IOSaveBody pcxSave(TVarnexaIO& IO, bool WithHeader) {
  auto write = VXGetBuiltinCodecs().VXWritePCXStream;
  if (write == nullptr) return {};
  return [&IO, write, WithHeader](TStream& Stream, TProgressRec& Progress) {
    auto body = [&IO, write](TStream& S, TProgressRec& P) { write(&S, IO.VXBitmap(), *IO.Params(), P); };
    if (WithHeader)
      writeFramed(Stream, "PCX2", Progress, body);
    else
      body(Stream, Progress);
  };
}

detail::IOSaveStep pcxStep() { return {ioPCX, "PCX", true, keep24Or1(), true}; }

}  // namespace

bool TVarnexaIO::LoadFromFilePCX(const std::string& FileName) {
  return loadFile(FileName, ioPCX, "PCX", pcxLoad(*this, false));
}

bool TVarnexaIO::LoadFromStreamPCX(TStream* Stream) {
  return loadStream(Stream, ioPCX, "PCX", pcxLoad(*this, fStreamHeaders));
}

void TVarnexaIO::SaveToFilePCX(const std::string& FileName) { saveFile(FileName, pcxStep(), pcxSave(*this, false)); }

void TVarnexaIO::SaveToStreamPCX(TStream* Stream) { saveStream(Stream, pcxStep(), pcxSave(*this, fStreamHeaders)); }

// ---- DCX ------------------------------------------------------------------------------------------

namespace {

detail::IOLoadBody dcxLoad(TVarnexaIO& IO) {
  auto read = VXGetBuiltinCodecs().VXReadDCXStream;
  if (read == nullptr) return {};
  return [&IO, read](TStream& Stream, TProgressRec& Progress, TVXMask*& /*Alpha*/) {
    read(&Stream, IO.VXBitmap(), *IO.Params(), false, Progress);
  };
}

// Emptying: a save replaces whatever the stream held by one single-page
// DCX, so its page is page 0 whatever DCX_ImageIndex says (an index past
// the end of the new container would add no page at all); an insertion adds
// the page at DCX_ImageIndex to the DCX the stream holds.
detail::IOSaveBody dcxSave(TVarnexaIO& IO, bool Empty) {
  auto write = VXGetBuiltinCodecs().VXWriteDCXStream;
  if (write == nullptr) return {};
  return [&IO, write, Empty](TStream& Stream, TProgressRec& Progress) {
    TIOParams& params = *IO.Params();
    if (!Empty) {
      write(&Stream, IO.VXBitmap(), params, Progress);
      return;
    }
    Stream.SetSize(0);
    Stream.SetPosition(0);
    const int32_t index = params.DCX_ImageIndex();
    params.SetDCX_ImageIndex(0);
    try {
      write(&Stream, IO.VXBitmap(), params, Progress);
    } catch (...) {
      params.SetDCX_ImageIndex(index);
      throw;
    }
    params.SetDCX_ImageIndex(index);
  };
}

}  // namespace

bool TVarnexaIO::LoadFromFileDCX(const std::string& FileName) {
  return loadFile(FileName, ioDCX, "DCX", dcxLoad(*this));
}

bool TVarnexaIO::LoadFromStreamDCX(TStream* Stream) { return loadStream(Stream, ioDCX, "DCX", dcxLoad(*this)); }

void TVarnexaIO::SaveToFileDCX(const std::string& FileName) {
  saveFile(FileName, SaveStep(ioDCX, "DCX"), dcxSave(*this, true));
}

void TVarnexaIO::SaveToStreamDCX(TStream* Stream) { saveStream(Stream, SaveStep(ioDCX, "DCX"), dcxSave(*this, true)); }

void TVarnexaIO::InsertToFileDCX(const std::string& FileName) {
  const SaveBody body = dcxSave(*this, false);
  if (!body) notAvailable("DCX codec");
  if (wantsAsync() && startAsyncReplay([this, FileName] { InsertToFileDCX(FileName); })) return;
  SetAborting(true);
  TVXWideFileStream file(FileName, kInsertFileMode);
  // FileName and FileType of Params stay as they are.
  syncSave(file, SaveStep(ioDCX, "DCX"), body);
}

// ---- Targa ----------------------------------------------------------------------------------------

namespace {

detail::IOLoadBody tgaLoad(TVarnexaIO& IO) {
  auto read = VXGetBuiltinCodecs().VXReadTGAStream;
  if (read == nullptr) return {};
  return [&IO, read](TStream& Stream, TProgressRec& Progress, TVXMask*& Alpha) {
    read(Stream, *IO.VXBitmap(), *IO.Params(), Progress, false, Alpha, false);
  };
}

detail::IOSaveBody tgaSave(TVarnexaIO& IO) {
  auto write = VXGetBuiltinCodecs().VXWriteTGAStream;
  if (write == nullptr) return {};
  return [&IO, write](TStream& Stream, TProgressRec& Progress) {
    TVXBitmap& bitmap = *IO.VXBitmap();
    const std::unique_ptr<TVXMask> alpha = alphaAsMask(bitmap);
    write(Stream, bitmap, *IO.Params(), alpha.get(), Progress);
  };
}

detail::IOSaveStep tgaStep() { return {ioTGA, "Targa", true, keep24Or1(), true}; }

}  // namespace

bool TVarnexaIO::LoadFromFileTGA(const std::string& FileName) {
  return loadFile(FileName, ioTGA, "Targa", tgaLoad(*this));
}

bool TVarnexaIO::LoadFromStreamTGA(TStream* Stream) { return loadStream(Stream, ioTGA, "Targa", tgaLoad(*this)); }

void TVarnexaIO::SaveToFileTGA(const std::string& FileName) { saveFile(FileName, tgaStep(), tgaSave(*this)); }

void TVarnexaIO::SaveToStreamTGA(TStream* Stream) { saveStream(Stream, tgaStep(), tgaSave(*this)); }

// ---- portable pixmaps -------------------------------------------------------------------------------

namespace {

detail::IOLoadBody pxmLoad(TVarnexaIO& IO) {
  auto read = VXGetBuiltinCodecs().VXReadPXMStream;
  if (read == nullptr) return {};
  return [&IO, read](TStream& Stream, TProgressRec& Progress, TVXMask*& /*Alpha*/) {
    read(&Stream, IO.VXBitmap(), *IO.Params(), Progress, false);
  };
}

detail::IOSaveBody pxmSave(TVarnexaIO& IO) {
  auto write = VXGetBuiltinCodecs().VXWritePXMStream;
  if (write == nullptr) return {};
  return [&IO, write](TStream& Stream, TProgressRec& Progress) {
    write(&Stream, IO.VXBitmap(), *IO.Params(), Progress);
  };
}

// The file form keeps 48-bit images; the stream form does not.
detail::IOSaveStep pxmStep(bool File) {
  return {ioPXM, "Portable pixmap", true, File ? TVXPixelFormatSet{vx24RGB, vx1g, vx48RGB} : keep24Or1(), true};
}

}  // namespace

bool TVarnexaIO::LoadFromFilePXM(const std::string& FileName) {
  return loadFile(FileName, ioPXM, "Portable pixmap", pxmLoad(*this));
}

bool TVarnexaIO::LoadFromStreamPXM(TStream* Stream) {
  return loadStream(Stream, ioPXM, "Portable pixmap", pxmLoad(*this));
}

void TVarnexaIO::SaveToFilePXM(const std::string& FileName) { saveFile(FileName, pxmStep(true), pxmSave(*this)); }

void TVarnexaIO::SaveToStreamPXM(TStream* Stream) { saveStream(Stream, pxmStep(false), pxmSave(*this)); }

// ---- WBMP -----------------------------------------------------------------------------------------

namespace {

detail::IOLoadBody wbmpLoad(TVarnexaIO& IO) {
  auto read = VXGetBuiltinCodecs().VXReadWBMPStream;
  if (read == nullptr) return {};
  return [&IO, read](TStream& Stream, TProgressRec& Progress, TVXMask*& /*Alpha*/) {
    read(&Stream, IO.VXBitmap(), *IO.Params(), Progress, false);
  };
}

detail::IOSaveBody wbmpSave(TVarnexaIO& IO) {
  auto write = VXGetBuiltinCodecs().VXWriteWBMPStream;
  if (write == nullptr) return {};
  return [&IO, write](TStream& Stream, TProgressRec& Progress) { write(&Stream, IO.VXBitmap(), Progress); };
}

detail::IOSaveStep wbmpStep() { return {ioWBMP, "WBMP", true, keep24Or1(), true}; }

}  // namespace

bool TVarnexaIO::LoadFromFileWBMP(const std::string& FileName) {
  return loadFile(FileName, ioWBMP, "WBMP", wbmpLoad(*this));
}

bool TVarnexaIO::LoadFromStreamWBMP(TStream* Stream) { return loadStream(Stream, ioWBMP, "WBMP", wbmpLoad(*this)); }

void TVarnexaIO::SaveToFileWBMP(const std::string& FileName) { saveFile(FileName, wbmpStep(), wbmpSave(*this)); }

void TVarnexaIO::SaveToStreamWBMP(TStream* Stream) { saveStream(Stream, wbmpStep(), wbmpSave(*this)); }

}  // namespace varnexa
