// TVarnexaMIO: the frames of AVI and other media files, and images
// downloaded from addresses.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/small_conversions.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/avi_riff.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/url_download.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Each step that fails sets fAborting and leaves file or reader null, so the steps after it are
// skipped and control still reaches Update and the unlock. An exception not caught at its step
// unlocks, finishes the work and goes on to the caller.
bool TVarnexaMIO::LoadFromFileAVI(const std::string& FileName) {
  lockUpdate();
  fAborting = false;
  // Set when the pack's own reader cannot read the video: the media-file
  // reader gets the file instead.
  bool fallBack = false;
  bool complete = false;
  try {
    TVXCustomMultiBitmap* target = VXMBitmap();
    std::unique_ptr<TStream> file;
    std::unique_ptr<detail::AviReader> reader;
    if (!hasTarget() || target == nullptr) {
      fAborting = true;
    } else {
      try {
        file = std::make_unique<TVXWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
      } catch (const std::exception&) {
        // A file that cannot be opened does not set fallBack, so the media-file reader is not
        // tried on it.
        fAborting = true;
      }
    }
    if (file != nullptr) {
      try {
        reader = std::make_unique<detail::AviReader>(*file);
      } catch (const EVXException&) {
        fAborting = true;
        fallBack = true;
      }
    }
    if (reader != nullptr) {
      const detail::AviVideoFormat& format = reader->format();
      // Uncompressed frames have compression 0. A JPEG stream is accepted when either the format
      // or the stream handler names the codec, as one of the two is enough.
      if (format.compression != 0 && !detail::isAviJpegCodec(format.compression) &&
          !detail::isAviJpegCodec(format.handler)) {
        fAborting = true;
        fallBack = true;
      }
    }
    if (!fAborting) {
      const detail::AviVideoFormat& format = reader->format();
      const int32_t n = reader->frameCount();
      // The delay is cut to a whole number, so 33.37 is stored as 33, and all frames share it.
      const auto delay = static_cast<int32_t>(std::trunc(detail::aviFrameDelay(format)));
      const int32_t bitCount = detail::aviFrameBitCount(format);
      int32_t idx = insertPosition();
      TVXBitmap work;
      int32_t i = 0;
      for (; i < n; ++i) {
        bool decoded = false;
        try {
          decoded = detail::decodeAviFrame(format, reader->frameData(i), work);
        } catch (const EVXException&) {
          decoded = false;
        }
        // Decoding comes before insertImageAt, so a bad frame leaves no empty page behind; the
        // frames already inserted stay in the list.
        if (!decoded) {
          fAborting = true;
          break;
        }
        insertImageAt(idx);
        TIOParams* prm = target->GetParams(idx);
        setImageAt(idx, &work);
        // The size is known only once the first frame is decoded; n - 1 is the number of frames
        // still to come.
        if (i == 0) target->PrepareSpaceFor(work.Width(), work.Height(), bitCount, n - 1);
        target->SetImageDelayTime(idx, delay);
        prm->GIF_DelayTime = delay;
        VXBitCountToBitsAndSamples(bitCount, false, prm->BitsPerSample, prm->SamplesPerPixel);
        prm->SetImageIndex(idx);
        prm->SetDpiX(VXGetGlobalSettings()->DefaultDPIX);
        prm->SetDpiY(VXGetGlobalSettings()->DefaultDPIY);
        prm->Width = work.Width();
        prm->Height = work.Height();
        prm->FileName = FileName;
        prm->FileType = ioAVI;
        prm->FreeColorMap();
        reportPage(i, n);
        doImageLoaded(idx);
        ++idx;
        // fAborting was false when this frame began, so a stop set since then ends the loop here
        // and keeps the frame.
        if (fAborting) break;
      }
      // A file cut short keeps the frames it holds, but the load did not
      // read what the stream announces.
      if (!fAborting && format.length > static_cast<uint32_t>(n)) {
        noteFailure("AVI: the stream announces " + std::to_string(format.length) + " frames where the file holds " +
                    std::to_string(n));
        fAborting = true;
      }
      // A break leaves i below n, and a short file sets fAborting. A stream with no frames that
      // announces none counts as complete.
      complete = i >= n && !fAborting;
    }
    Update();
    if (target != nullptr) target->SetModified(false);
  } catch (...) {
    unlockUpdate();
    DoFinishWork();
    throw;
  }
  // The lock is released before the fallback, because LoadFromMediaFile takes its own and also
  // calls DoFinishWork; that is why only the other branch calls it here.
  unlockUpdate();
  if (fallBack)
    (void)LoadFromMediaFile(FileName);
  else
    DoFinishWork();
  return complete && !fallBack;
}

// A temporary TVarnexaIO bound to work decodes one frame at a time, and setImageAt hands each to
// the list. False means no target, no frames, a failed frame or a stop; frames loaded before a
// failure stay.
bool TVarnexaMIO::LoadFromMediaFile(const std::string& FileName) {
  TVXCustomMultiBitmap* target = VXMBitmap();
  if (!hasTarget() || target == nullptr) return false;
  fAborting = false;
  TVXBitmap work;
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&work);
  lockUpdate();
  // Runs on every exit from here on, exceptions included. As done is declared after work and io,
  // it is destroyed first, while both still exist.
  struct Done {
    TVarnexaMIO& m;
    const std::string& name;
    ~Done() {
      m.fLastFilename = name;
      m.unlockUpdate();
      m.DoFinishWork();
    }
  } done{*this, FileName};
  const int32_t n = io->OpenMediaFile(FileName);
  if (n <= 0) {
    fAborting = true;
    return false;
  }
  int32_t idx = insertPosition();
  for (int32_t i = 0; i < n; ++i) {
    insertImageAt(idx);
    TIOParams* prm = target->GetParams(idx);
    prm->SetImageIndex(idx);
    prm->FileType = ioNone;
    prm->FileName = FileName;
    prm->NativePixelFormat = fNativePixelFormat;
    if (!io->LoadFromMediaFile(i)) {
      // The page was inserted before its frame was read, so a failed read has to take it out
      // again.
      deleteImageAt(idx);
      fAborting = true;
      break;
    }
    setImageAt(idx, &work);
    // Read after frame i is loaded, and cut to a whole number like the AVI delay.
    target->SetImageDelayTime(idx, std::trunc(io->Params()->MEDIAFILE_FrameDelayTime));
    doImageLoaded(idx);
    if (i == 0)
      target->PrepareSpaceFor(work.Width(), work.Height(), work.GetBitCount(), n - 1);
    reportPage(i, n);
    if (fAborting) break;
    ++idx;
  }
  io->CloseMediaFile();
  Update();
  target->SetModified(false);
  return !fAborting;
}

bool TVarnexaMIO::LoadFromURL(const std::string& URL) {
  fAborting = false;
  auto stream = std::make_unique<TMemoryStream>();
  std::string extension;
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The download is given the address of fAborting, so it shares the stop flag of this object.
  const bool downloaded = VXDownloadURL(URL, stream.get(), settings->ProxyAddress, settings->ProxyUser,
                                        settings->ProxyPassword, OnProgress, this, &fAborting, extension);
  if (!downloaded) {
    fAborting = true;
    DoFinishWork();
    return false;
  }
  // The pages are named by the address, and the last file loaded stays what
  // it was: a temporary copy is no file of the caller's.
  const std::string lastFilename = fLastFilename;
  struct Done {
    TVarnexaMIO& m;
    const std::string& last;
    ~Done() {
      m.fLoadingFileName.clear();
      m.fLastFilename = last;
    }
  } done{*this, lastFilename};
  fLoadingFileName = URL;
  stream->SetPosition(0);
  fAborting = false;
  // The content decides the type, and the name in the address is asked only when the content is
  // not recognised. The stream is rewound afterwards so that the loader starts at the first byte.
  int32_t type = VXDetectStreamFormat(stream.get());
  stream->SetPosition(0);
  if (type == ioNone) type = VXFileNameToFileType(URL);
  switch (type) {
    case ioGIF:
      return LoadFromStreamGIF(stream.get());
    case ioTIFF:
      return LoadFromStreamTIFF(stream.get());
    case ioICO:
      return LoadFromStreamICO(stream.get());
    case ioCUR:
      return LoadFromStreamCUR(stream.get());
    case ioDCX:
      return LoadFromStreamDCX(stream.get());
    case ioDICOM:
      return LoadFromStreamDICOM(stream.get());
    default:
      break;
  }
  // Any other content is loaded from a file, as its loaders need one, named
  // with the extension the content type gave.
  std::string temporary;
  // Holds a reference, as the name is still empty here and createTempFile fills it in. The
  // error_code form of remove keeps the destructor from throwing.
  struct Remove {
    const std::string& name;
    ~Remove() {
      std::error_code ec;
      if (!name.empty()) std::filesystem::remove(name, ec);
    }
  } remove{temporary};
  {
    // The inner block closes the file before LoadFromFile opens it by name.
    std::unique_ptr<TFileStream> file = createTempFile("~vxurl", {}, extension, temporary);
    file->WriteBuffer(stream->Memory(), stream->Size());
  }
  // The download is on disk now, so its memory is freed before the images are loaded.
  stream.reset();
  const bool loaded = LoadFromFile(temporary, true);
  // The pages read from the temporary copy are named by the address too.
  if (TVXCustomMultiBitmap* target = VXMBitmap())
    for (int32_t i = 0; i < target->Count(); ++i)
      if (TIOParams* prm = target->GetParams(i); prm != nullptr && prm->FileName == temporary) prm->FileName = URL;
  return loaded;
}

}  // namespace varnexa
