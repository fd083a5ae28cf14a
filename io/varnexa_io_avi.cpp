// TVarnexaIO's AVI methods over the pack's own RIFF reader and writer
// (io/avi_riff.h): single frames of the first video stream read,
// uncompressed or MJPEG frames written. The frames go to a work file first
// (io/document_work_file.h; with sound a named temporary file); closing
// writes the requested file from it, with the WAV file's samples, and only
// then puts it in the place of the file of that name.

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/file_routines.h"
#include "foundation/number_texts.h"
#include "foundation/pack_startup.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/avi_riff.h"
#include "io/document_work_file.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/row_length.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

struct AviState {
  // Reading.
  std::unique_ptr<TStream> file;
  std::unique_ptr<detail::AviReader> reader;
  // Writing: the frames go to the work file (with sound a named temporary
  // file, else a nameless one beside the file asked for) until the close
  // writes the file asked for from it.
  std::unique_ptr<TStream> work;
  std::unique_ptr<detail::AviWriter> writer;
  // The size of the finished video in the work file; -1 before.
  int64_t videoSize = -1;
  int32_t width = 0;
  int32_t height = 0;
  bool gray = false;
  uint32_t idx = 0;
  // The file asked for; with sound the name of the work file and the WAV
  // file.
  std::string saveFilename;
  std::string tempFilename;
  std::string wavFilename;
};

namespace {

void samplesOfBitCount(TIOParams& P, int32_t BitCount) {
  switch (BitCount) {
    case 1:
    case 4:
    case 8:
      P.BitsPerSample = BitCount;
      P.SamplesPerPixel = 1;
      break;
    case 15:
      P.BitsPerSample = 5;
      P.SamplesPerPixel = 3;
      break;
    default:
      P.BitsPerSample = 8;
      P.SamplesPerPixel = 3;
  }
}

uint32_t codecCode(const std::string& Codec) {
  char c[4] = {0, 0, 0, 0};
  std::memcpy(c, Codec.data(), std::min<size_t>(4, Codec.size()));
  return static_cast<uint32_t>(static_cast<uint8_t>(c[0])) | (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c[3])) << 24);
}

// The writer's stream while the work file stays with the state, which reads
// it back on the close.
class BorrowedAviStream final : public TStream {
public:
  explicit BorrowedAviStream(TStream& Target) : fTarget(Target) {}
  int64_t Read(void* Buffer, int64_t Count) override { return fTarget.Read(Buffer, Count); }
  int64_t Write(const void* Buffer, int64_t Count) override { return fTarget.Write(Buffer, Count); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return fTarget.Seek(Offset, Origin); }
  int64_t Size() override { return fTarget.Size(); }
  void SetSize(int64_t NewSize) override { fTarget.SetSize(NewSize); }

private:
  TStream& fTarget;
};

// The system's error code of a write that failed: read at once, before
// anything else can change it.
int failedWriteCode() noexcept { return errno != 0 ? errno : EIO; }

[[noreturn]] void raiseOutputError(const std::exception& Error, int Code) {
  VXLogWrite(std::string("AVI output: ") + Error.what());
  throw EVXException("Unable to write output file: " + std::to_string(Code));
}

void removeTempFile(AviState& State) {
  if (State.tempFilename.empty()) return;
  std::error_code ec;
  std::filesystem::remove(State.tempFilename, ec);
  State.tempFilename.clear();
}

// The requested file from the temporary one and the WAV file's sound.
void saveWithSound(const AviState& State) {
  std::unique_ptr<TStream> wav;
  try {
    wav = std::make_unique<TVXWideFileStream>(State.wavFilename, fmOpenRead | fmShareDenyWrite);
  } catch (const EStreamError& e) {
    VXLogWrite(std::string("AVI sound: ") + e.what());
    throw EVXException("Unable to open WAV file");
  }
  detail::WavSound sound;
  std::string why;
  switch (detail::readWavSound(*wav, sound, why)) {
    case detail::WavProblem::None:
      break;
    case detail::WavProblem::NotWav:
      VXLogWrite("AVI sound: " + State.wavFilename + ": " + why);
      throw EVXException("Unable to open WAV file");
    case detail::WavProblem::NoSound:
      VXLogWrite("AVI sound: " + State.wavFilename + ": " + why);
      throw EVXException("Unable to get audio stream");
  }
  State.work->SetPosition(0);
  BorrowedAviStream video(*State.work);
  try {
    TSaveFileStream output(State.saveFilename);
    detail::addSoundToAvi(video, *wav, sound, std::make_unique<BorrowedAviStream>(output));
    output.Commit();
  } catch (const EStreamError& e) {
    raiseOutputError(e, failedWriteCode());
  }
}

}  // namespace

int32_t TVarnexaIO::OpenAVIFile(const std::string& FileName) {
  SetAborting(false);
  CloseAVIFile();
  TIOParams* params = Params();
  params->SetImageCount(0);
  params->FileName = FileName;
  params->FileType = ioNone;
  auto state = std::make_shared<AviState>();
  try {
    state->file = std::make_unique<TVXWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    state->reader = std::make_unique<detail::AviReader>(*state->file);
  } catch (const std::exception& e) {
    VXLogWrite(std::string("AVI open failed: ") + e.what());
    fImpl->failWithoutWork();
    return 0;
  }
  fImpl->documents.avi = state;
  params->SetImageCount(state->reader->frameCount());
  params->AVI_FrameDelayTime = detail::aviFrameDelay(state->reader->format());
  return state->reader->frameCount();
}

bool TVarnexaIO::IsOpenAVI() const noexcept {
  return fImpl->documents.avi != nullptr && fImpl->documents.avi->reader != nullptr;
}

bool TVarnexaIO::LoadFromAVI(int32_t FrameIndex) {
  CheckHasBitmap();
  if (fImpl->wantsAsync()) {
    TVXIOThread::CreateLoadSaveFileRetBool(
        this, [this, FrameIndex](const std::string&) { return LoadFromAVI(FrameIndex); }, std::string());
    return false;
  }
  bool result = false;
  SetAborting(false);
  try {
    if (MakeConsistentBitmap({}) && IsOpenAVI() &&
        static_cast<uint32_t>(FrameIndex) < static_cast<uint32_t>(fImpl->documents.avi->reader->frameCount())) {
      std::shared_ptr<AviState> state = fImpl->documents.avi;
      const detail::AviVideoFormat& f = state->reader->format();
      const std::vector<uint8_t> data = state->reader->frameData(FrameIndex);
      bool decoded = false;
      if (f.compression == 0) {
        decoded = detail::decodeAviUncompressed(f, data, *fImpl->image.vxBitmap);
      } else if (detail::isAviJpegCodec(f.compression) || detail::isAviJpegCodec(f.handler)) {
        TMemoryStream jpeg;
        if (!data.empty()) jpeg.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        jpeg.SetPosition(0);
        decoded = !data.empty() && LoadFromStream(&jpeg, ioJPEG);
        SetAborting(false);
      }
      TIOParams* params = Params();
      params->SetImageCount(state->reader->frameCount());
      params->AVI_FrameDelayTime = detail::aviFrameDelay(f);
      if (decoded) {
        samplesOfBitCount(*params, f.compression == 0 ? f.bitCount : 24);
        params->SetDpiX(VXGetGlobalSettings()->DefaultDPIX);
        params->SetDpiY(VXGetGlobalSettings()->DefaultDPIY);
        params->Width = params->OriginalWidth = fImpl->image.vxBitmap->Width();
        params->Height = params->OriginalHeight = fImpl->image.vxBitmap->Height();
        params->FreeColorMap();
        Update();
        result = !fImpl->work.aborting;
        ClearModified(false);
      } else {
        fImpl->failWithoutWork();
      }
    }
  } catch (const std::exception& e) {
    VXLogWrite(std::string("AVI frame load failed: ") + e.what());
    fImpl->failWithoutWork();
    result = false;
  }
  DoImageLoaded();
  DoFinishWork();
  return result;
}

TVXCreateAVIFileResult TVarnexaIO::CreateAVIFile(const std::string& FileName, double Rate, const std::string& Codec,
                                                 const std::string& WavFilename) {
  SetAborting(false);
  if (!WavFilename.empty() && LowerCase(VXExtractFileExtLower(WavFilename, true)) != ".wav")
    throw EVXException("Only WAV supported for AVI audio");
  TIOParams* params = Params();
  const uint32_t handler = codecCode(Codec);
  TVXCreateAVIFileResult result = vxaviOK;
  if (handler != 0 && handler != detail::fourCC("DIB ") && !detail::isAviJpegCodec(handler))
    result = vxaviNOCOMPRESSOR;
  else if (params->Width <= 0 || params->Height <= 0 || !std::isfinite(Rate) || Rate <= 0)
    result = vxaviUNSUPPORTED;
  if (result != vxaviOK) {
    fImpl->failWithoutWork();
    return result;
  }
  int32_t rate = 0, scale = 1;
  VXFloatToRational(rate, scale, Rate, 5e-9);
  if (rate <= 0 || scale <= 0) {
    fImpl->failWithoutWork();
    return vxaviUNSUPPORTED;
  }
  // Nothing has touched the file of that name so far, and nothing does
  // until the close puts the whole video in its place.
  auto state = std::make_shared<AviState>();
  try {
    if (WavFilename.empty()) {
      state->saveFilename = detail::checkFileReplaceable(FileName);
      state->work = detail::createWorkFile(state->saveFilename);
    } else {
      // Whether the file asked for can be written is known only at the
      // close, which reports it as the sound's failures. The name is fixed
      // now, so that a change of the working folder does not move the save.
      std::error_code ignored;
      const std::filesystem::path absolute = std::filesystem::absolute(FileName, ignored);
      state->saveFilename = absolute.empty() ? FileName : absolute.string();
      // Created in one step under a fresh name, so no other file is taken.
      state->work = createTempFile("~avitemp", "", ".avi", state->tempFilename);
      state->wavFilename = WavFilename;
    }
    state->writer = std::make_unique<detail::AviWriter>(std::make_unique<BorrowedAviStream>(*state->work),
                                                        static_cast<uint32_t>(rate), static_cast<uint32_t>(scale),
                                                        params->Width, params->Height,
                                                        handler == detail::fourCC("DIB ") ? 0 : handler);
  } catch (const std::bad_alloc&) {
    state->writer.reset();
    removeTempFile(*state);
    fImpl->failWithoutWork();
    return vxaviMEMORY;
  } catch (const std::exception& e) {
    VXLogWrite(std::string("AVI creation failed: ") + e.what());
    state->writer.reset();
    removeTempFile(*state);
    fImpl->failWithoutWork();
    return vxaviUNKNOWNERROR;
  }
  state->width = params->Width;
  state->height = params->Height;
  state->gray = params->BitsPerSample == 8 && params->SamplesPerPixel == 1;
  fImpl->documents.avi = state;
  return vxaviOK;
}

void TVarnexaIO::SaveToAVI() {
  Impl::Documents& documents = fImpl->documents;
  CheckHasBitmap();
  if (documents.avi == nullptr || documents.avi->writer == nullptr) return;
  if (!MakeConsistentBitmap({})) return;
  std::shared_ptr<AviState> state = documents.avi;
  // A video finished by a close that could not put it in place takes no
  // more frames.
  if (state->videoSize >= 0) {
    fImpl->failWithoutWork();
    return;
  }
  TVXBitmap& image = *fImpl->image.vxBitmap;
  if (image.Width() != state->width || image.Height() != state->height)
    throw EVXException("The image size differs from the AVI file's frame size");
  if (image.PixelFormat() != vx24RGB) (void)image.SetPixelFormat(vx24RGB);
  const int32_t w = image.Width();
  const int32_t h = image.Height();
  if (state->writer->handler() != 0) {
    TMemoryStream jpeg;
    SaveToStream(&jpeg, ioJPEG);
    const std::vector<uint8_t> format =
        detail::bitmapInfoHeader(w, h, 24, state->writer->handler(), static_cast<uint32_t>(jpeg.Size()), 0);
    state->writer->addFrame(format, static_cast<const uint8_t*>(jpeg.Memory()), static_cast<uint32_t>(jpeg.Size()));
    ++state->idx;
    return;
  }
  const bool alpha = !state->gray && image.HasAlphaChannel();
  const int32_t bpp = state->gray ? 8 : alpha ? 32 : 24;
  const int64_t stride = detail::dibRowLength(w, bpp);
  std::vector<uint8_t> pixels(static_cast<size_t>(stride * h), 0);
  TVXBitmap* mask = alpha ? image.AlphaChannel() : nullptr;
  for (int32_t y = 0; y < h; ++y) {
    const auto* src = static_cast<const uint8_t*>(image.ScanLine(y));
    const auto* a = mask != nullptr ? static_cast<const uint8_t*>(mask->ScanLine(y)) : nullptr;
    uint8_t* dst = pixels.data() + stride * (h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = src + x * 3;
      if (bpp == 8) {
        dst[x] = static_cast<uint8_t>((p[0] * 114 + p[1] * 587 + p[2] * 299 + 500) / 1000);
      } else {
        uint8_t* q = dst + x * (bpp / 8);
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        if (bpp == 32) q[3] = a[x];
      }
    }
  }
  std::vector<uint8_t> format =
      detail::bitmapInfoHeader(w, h, bpp, 0, static_cast<uint32_t>(pixels.size()), bpp == 8 ? 256 : 0);
  if (bpp == 8)
    for (int i = 0; i < 256; ++i) format.insert(format.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  state->writer->addFrame(format, pixels.data(), static_cast<uint32_t>(pixels.size()));
  ++state->idx;
}

void TVarnexaIO::CloseAVIFile() {
  std::shared_ptr<AviState> state = fImpl->documents.avi;
  if (state == nullptr) return;
  if (state->writer != nullptr) {
    // A video that cannot be written stays open with its frames and the
    // error is raised: the file of that name keeps what it had, and a later
    // close (with space made, or the WAV file there) can still write it.
    try {
      if (state->videoSize < 0) {
        state->writer->finish();
        state->videoSize = state->work->Position();
      }
      if (state->wavFilename.empty()) detail::replaceFileWith(state->saveFilename, *state->work, state->videoSize);
    } catch (const EStreamError& e) {
      const int code = failedWriteCode();
      fImpl->failWithoutWork();
      raiseOutputError(e, code);
    } catch (...) {
      fImpl->failWithoutWork();
      throw;
    }
    if (!state->wavFilename.empty()) {
      try {
        saveWithSound(*state);
      } catch (...) {
        fImpl->failWithoutWork();
        throw;
      }
    }
    state->writer.reset();
    state->work.reset();
  }
  fImpl->documents.avi.reset();
  removeTempFile(*state);
}

}  // namespace varnexa
