// TVarnexaIO: the progress, abort and end-of-work protocol, the notifications
// of an attached viewer, and the routines every load and save calls before
// and after the codec.

#include <algorithm>
#include <array>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io/load_protocol_p.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// Raised by CheckHasBitmap when there is no image to work on.
constexpr const char* kNoLayerBitmap = "Active layer does not contain bitmap";

// File types whose savers take at most 8 bits in at most 3 samples.
constexpr int32_t kFileTypeGIF = 2;
constexpr int32_t kFileTypePCX = 4;

// The sample layout and colour spaces a save takes from a pixel format.
struct AutoBitDepth {
  // The key of the row; ApplyAutoBitDepth takes the first row that matches.
  TVXPixelFormat PixelFormat;
  int32_t BitsPerSample;
  int32_t SamplesPerPixel;
  TIOJPEGColorspace JPEGColorSpace;
  TIOJ2000ColorSpace J2000ColorSpace;
  TIOTIFFPhotometInterpret TIFFPhotometInterpret;
};

// Bits per sample times samples give the pixel's size, as 16 times 3 for vx48RGB. Keep the array's
// length equal to the number of rows, since spare ones would be zero-filled and could match a
// format by accident.
constexpr std::array<AutoBitDepth, 10> kAutoBitDepths{{
    {vx1g, 1, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
    {vx8p, 8, 1, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGBPALETTE},
    {vx8g, 8, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
    {vx16g, 16, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
    {vx24RGB, 8, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
    {vx32f, 32, 1, ioJPEG_GRAYLEV, ioJ2000_GRAYLEV, ioTIFF_BLACKISZERO},
    {vxCMYK, 8, 4, ioJPEG_CMYK, ioJ2000_RGB, ioTIFF_CMYK},
    {vx48RGB, 16, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
    {vxCIELab, 8, 3, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_CIELAB},
    {vx32RGB, 8, 4, ioJPEG_YCbCr, ioJ2000_RGB, ioTIFF_RGB},
}};

}  // namespace

// ---- background threads -------------------------------------------------------------------------

int32_t TVarnexaIO::AsyncRunning() const {
  // The count is a snapshot: threads may start or end as soon as the lock is released.
  TCriticalSectionLock lock(*fImpl->work.threadsCS);
  return static_cast<int32_t>(fImpl->work.threads.size());
}

// Tells whether the caller runs on one of this component's own threads, by comparing ids under the
// lock. Empty entries in the list are skipped.
bool TVarnexaIO::IsInsideAsyncThreads() const {
  Impl::Work& work = fImpl->work;
  const TThreadID self = TThread::CurrentThreadId();
  TCriticalSectionLock lock(*work.threadsCS);
  return std::any_of(work.threads.begin(), work.threads.end(),
                     [self](const TThread* Thread) { return Thread != nullptr && Thread->ThreadID() == self; });
}

// Stores work that needs the viewer; it runs when runViewerHandOvers is called, on that caller's
// thread.
void TVarnexaIO::queueViewerHandOver(std::function<void(IVXIOViewer& Viewer)> HandOver) {
  TCriticalSectionLock lock(*fImpl->work.threadsCS);
  fImpl->work.viewerHandOvers.push_back(std::move(HandOver));
}

bool TVarnexaIO::hasViewerHandOvers() const {
  TCriticalSectionLock lock(*fImpl->work.threadsCS);
  return !fImpl->work.viewerHandOvers.empty();
}

void TVarnexaIO::runViewerHandOvers() {
  std::vector<std::function<void(IVXIOViewer& Viewer)>> work;
  {
    TCriticalSectionLock lock(*fImpl->work.threadsCS);
    // The swap takes the whole list in one step, and the lock is gone before anything runs. A
    // hand-over may thus queue another, which waits for the next call.
    work.swap(fImpl->work.viewerHandOvers);
  }
  // Taken out first: a hand-over may wait for the image again, which comes
  // back here and finds nothing left to do.
  if (fImpl->image.view == nullptr) return;
  // Run in the order they were queued. Without a viewer the list has already been emptied and its
  // entries are dropped.
  for (const auto& handOver : work) handOver(*fImpl->image.view);
}

// ---- viewer notifications ---------------------------------------------------------------------------

void TVarnexaIO::SyncGetHandle() {
  if (fImpl->image.view != nullptr) fImpl->image.view->HandleNeeded();
}

namespace {

// A viewer with a parent window, reached from a background thread: its
// window made sure of first.
bool postsToViewer(TVarnexaIO& IO) {
  // True tells the caller to post a message; false tells it to call directly, as it must on other
  // threads or without a parent window.
  IVXIOViewer* view = IO.AttachedVarnexa();
  if (view == nullptr || !view->HasParentWindow() || !IO.IsInsideAsyncThreads()) return false;
  // Creating the window is left to the main thread, and this thread waits for it, so a handle
  // exists before anything is posted.
  if (!view->HandleAllocated()) TThread::Synchronize(nullptr, [&IO] { IO.SyncGetHandle(); });
  return true;
}

}  // namespace

void TVarnexaIO::DoProgress(TObject* Sender, int32_t per) {
  // Without a handler nothing is posted either.
  if (!OnProgress) return;
  if (postsToViewer(*this)) {
    // Only the percentage travels with the message; Sender is not passed on.
    fImpl->image.view->PostIOMessage(kIOMsgProgress, per);
    return;
  }
  OnProgress(Sender, per);
}

void TVarnexaIO::DoFinishWork() {
  detail::countFinishWorkCall();
  // The internal listener gets its 100 on the calling thread, whether or not OnFinishWork is set.
  if (fImpl->work.onIntProgress) fImpl->work.onIntProgress(this, 100);
  if (!OnFinishWork) return;
  if (postsToViewer(*this)) {
    fImpl->image.view->PostIOMessage(kIOMsgFinishWork, 0);
    return;
  }
  OnFinishWork(this);
}

void TVarnexaIO::DoImageLoaded() {
  Impl::Attachment& image = fImpl->image;
  // Only a viewer with a parent window is told; other attachments get no notice from here.
  if (image.view == nullptr || !image.view->HasParentWindow()) return;
  if (postsToViewer(*this)) {
    image.view->PostIOMessage(kIOMsgImageLoaded, 0);
    return;
  }
  image.view->ImageLoaded(this);
}

void TVarnexaIO::Update() {
  // A platform bitmap has no alpha channel to take the image's.
  if (fImpl->image.bitmap != nullptr && fImpl->image.vxBitmap != nullptr)
    fImpl->image.vxBitmap->RemoveAlphaChannel(false, clWhite);
  // A viewer takes precedence: the platform bitmap is marked as modified only when no viewer is
  // attached.
  if (fImpl->image.view != nullptr) {
    if (postsToViewer(*this))
      fImpl->image.view->PostIOMessage(kIOMsgUpdate, 0);
    else
      fImpl->image.view->UpdateFromIO();
    fImpl->image.view->ImageChange(0);
  } else if (fImpl->image.bitmap != nullptr) {
    fImpl->image.bitmap->SetModified(true);
  }
}

TProgressRec TVarnexaIO::MakeProgress() {
  TProgressRec rec;
  // The record is given the component's own abort flag, so an abort set on the component reaches
  // the running codec.
  VXInitProgressRec(this, fImpl->work.aborting.work(), rec, fImpl->work.onIntProgress);
  return rec;
}

// ---- before and after the codec -------------------------------------------------------------------

void TVarnexaIO::CheckHasBitmap() {
  bool ok = fImpl->image.vxBitmap != nullptr;
  if (fImpl->image.view != nullptr && fImpl->image.view->IsVarnexaView()) {
    // A background thread must not wait here, as it may be the very one loading the image and
    // would wait for itself.
    if (fImpl->image.view->AsyncLoading() && !IsInsideAsyncThreads()) fImpl->image.view->WaitForImageReady();
    if (!fImpl->image.view->VXBitmapValid()) {
      // When the current layer has no valid image, layer 0 is made current and tried instead; the
      // exception follows only if that fails too.
      fImpl->image.view->SetLayersCurrent(0);
      // The work is to reach layer 0's image, told of or not.
      fImpl->rereadViewerImage();
    }
    // The viewer's word alone would let the caller work on no image at all.
    ok = fImpl->image.view->VXBitmapValid() && fImpl->image.vxBitmap != nullptr;
  }
  if (!ok) throw EVXException(kNoLayerBitmap);
}

bool TVarnexaIO::MakeConsistentBitmap(const TVXPixelFormatSet& AllowedFormats) {
  Impl::Attachment& image = fImpl->image;
  // Comes first because the lines below use vxBitmap without testing it.
  CheckHasBitmap();
  if (image.bitmap != nullptr) (void)image.vxBitmap->EncapsulateTBitmap(image.bitmap, false);
  return image.vxBitmap->CheckFormat(AllowedFormats, true);
}

void TVarnexaIO::ClearModified(bool All) {
  Impl::Attachment& image = fImpl->image;
  if (image.vxBitmap != nullptr) image.vxBitmap->SetModified(false);
  // The viewer's mark covers all its layers, so it is cleared only on request or when there is
  // just one layer.
  if (image.view != nullptr && image.view->IsVarnexaView() && (All || image.view->LayersCount() == 1))
    image.view->SetModified(false);
}

void TVarnexaIO::ApplyDefaultDPI() {
  TIOParams* params = Params();
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // Values below 2 count as not set. Each axis is judged alone, so 72 by 1 keeps the 72 and takes
  // only the vertical default.
  if (params->DpiX() < 2) params->SetDpiX(settings->DefaultDPIX);
  if (params->DpiY() < 2) params->SetDpiY(settings->DefaultDPIY);
}

void TVarnexaIO::ApplyAutoBitDepth(int32_t FileType) {
  TIOParams* params = Params();
  // Without an image the format is vxnull, which has no row, so the depth and colour settings stay
  // as they were.
  const TVXPixelFormat format = fImpl->image.vxBitmap != nullptr ? fImpl->image.vxBitmap->PixelFormat() : vxnull;
  const auto row = std::find_if(kAutoBitDepths.begin(), kAutoBitDepths.end(),
                                [format](const AutoBitDepth& r) { return r.PixelFormat == format; });
  if (row != kAutoBitDepths.end()) {
    params->BitsPerSample = row->BitsPerSample;
    params->SamplesPerPixel = row->SamplesPerPixel;
    params->JPEG_ColorSpace = row->JPEGColorSpace;
    params->J2000_ColorSpace = row->J2000ColorSpace;
    params->TIFF_PhotometInterpret = row->TIFFPhotometInterpret;
    // Only ever switched on here; other formats leave the setting alone.
    if (format == vx32RGB) params->BMP_HandleTransparency = true;
  }
  // Copied even when no row matched, which keeps JPEG data inside a TIFF in the same colour space
  // as plain JPEG.
  params->TIFF_JPEGColorSpace = params->JPEG_ColorSpace;
  if (FileType == kFileTypeGIF || FileType == kFileTypePCX) {
    // Comes after the table so that it limits the values just taken: vx48RGB goes from 16 bits to
    // 8, and vxCMYK from 4 samples to 3.
    params->BitsPerSample = std::min(params->BitsPerSample, 8);
    params->SamplesPerPixel = std::min(params->SamplesPerPixel, 3);
  }
}

}  // namespace varnexa
