// TVarnexaIO: images that do not come from an image file of their own: the
// screen and its windows, the desktop's cached thumbnail of any file, and the
// JPEG preview inside a Canon CRW raw file.

#include <cstring>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/shell_thumbnails.h"
#include "foundation/failure.h"
#include "foundation/file_routines.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/crw_preview.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/load_protocol_p.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_p.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/screen_capture.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {



// Where the pixels of a capture come from and what is cut off afterwards.
struct CaptureArea {
  TRect rect;  // on the virtual desktop
  // Stays null for the monitor sources, which are copied from the desktop by rectangle alone.
  HWND window = nullptr;
  // The window paints itself (true) instead of the desktop being copied.
  bool paintWindow = false;
  // Handed to the PaintWindow hook; it has no effect unless paintWindow is set.
  bool clientOnly = false;
  // Frame widths removed from each side of a maximised window's capture.
  int32_t cutX = 0;
  int32_t cutY = 0;
};

// For these sources the caller's window handle is ignored and the foreground window is asked for
// instead.
bool isForeground(TVXCSSource Source) {
  return Source == vxcsForegroundWindow || Source == vxcsForegroundWindowClient || Source == vxcsForegroundWindow2;
}

// The area of Source, or false with Reason.
bool findCaptureArea(TVXCSSource Source, uintptr_t Window, CaptureArea& Area, std::string& Reason) {
  // The monitor sources return from inside the switch with paintWindow still false, so captureBody
  // copies their rectangle from the desktop. The window sources fall through to the code below.
  switch (Source) {
    case vxcsScreen:
      Area.rect = virtualScreenRect();
      return true;
    case vxcsPrimary:
      // The primary monitor's pixels, wherever it lies on the desktop (the
      // origin is not always at its corner here).
      Area.rect = primaryMonitorRect();
      return true;
    case vxcsSpecifiedMonitor:
      // Window carries a monitor index here, not a handle. The range test has to come before the
      // cast: with 64-bit handles a value of 4294967297 would otherwise narrow to monitor 1.
      if (Window > uintptr_t(INT32_MAX) || !monitorRect(static_cast<int32_t>(Window), Area.rect)) {
        Reason = "there is no monitor " + std::to_string(Window);
        return false;
      }
      return true;
    default:
      break;
  }
  const WindowCaptureHooks& hooks = windowCaptureHooks();
  // Without a ForegroundWindow hook this gives null, which is then reported like a desktop that
  // has no foreground window.
  Area.window = isForeground(Source) ? (hooks.ForegroundWindow != nullptr ? hooks.ForegroundWindow() : nullptr)
                                     : reinterpret_cast<HWND>(Window);
  if (Area.window == nullptr) {
    Reason = isForeground(Source) ? "there is no foreground window" : "no window was given";
    return false;
  }
  const bool client = Source == vxcsForegroundWindowClient || Source == vxcsSpecifiedWindowClient;
  const auto rectOf = client ? hooks.ClientRect : hooks.WindowRect;
  if (rectOf == nullptr || !rectOf(Area.window, Area.rect)) {
    Reason = "the window's rectangle is not available";
    return false;
  }
  const bool maximized = hooks.IsMaximized != nullptr && hooks.IsMaximized(Area.window);
  int32_t borderWidth = 0, borderHeight = 0;
  // Frame widths matter for a maximised window and for the two sources that trim the frame. A
  // missing or failing FrameSize hook leaves both widths at 0, so the capture goes on untrimmed
  // instead of failing.
  if ((maximized || Source == vxcsForegroundWindow2 || Source == vxcsSpecifiedWindow2) && hooks.FrameSize != nullptr &&
      !hooks.FrameSize(Area.window, borderWidth, borderHeight)) {
    borderWidth = 0;
    borderHeight = 0;
  }
  if (Source == vxcsForegroundWindow2 || Source == vxcsSpecifiedWindow2) {
    // The rectangle without the side frames, taken from the desktop.
    const TRect r = Area.rect;
    // With 8-pixel frames, a normal window at (100, 50) of 800 x 600 gives left 108, top 50 and
    // 784 x 592: the sides and the bottom go, the top edge stays. A maximised one at (-8, -8) of
    // 1936 x 1056 loses the frame at the top too and gives (0, 0) with 1920 x 1040.
    const int32_t top = r.Top + (maximized ? borderHeight : 0);
    const int32_t height = r.Height() - (maximized ? 2 * borderHeight : borderHeight);
    Area.rect = Bounds(r.Left + borderWidth, top, r.Width() - 2 * borderWidth, height);
    return true;
  }
  Area.paintWindow = true;
  Area.clientOnly = client;
  // The window is painted at its full size, frame included, so the frame cannot be left out by
  // shrinking the rectangle; captureBody crops it from the finished image. A client area has no
  // frame to cut.
  if (maximized && !client) {
    Area.cutX = borderWidth;
    Area.cutY = borderHeight;
  }
  return true;
}

}  // namespace

// ---- screen capture -------------------------------------------------------------------------------

bool TVarnexaIO::CaptureFromScreen(TVXCSSource Source, int16_t MouseCursor, uintptr_t Window) {
  // In the asynchronous case true means that the capture was handed to a thread, not that it
  // succeeded; the thread's callback calls this method again with the same arguments.
  if (fImpl->wantsAsync()) {
    TVXIOThread::CreateCaptureFromScreen(
        this,
        [this](TVXCSSource From, int16_t Cursor, uintptr_t Handle) { return CaptureFromScreen(From, Cursor, Handle); },
        Source, MouseCursor, Window);
    return true;
  }
  bool result = false;
  // DoFinishWork has to run whether the body succeeds, returns false or throws, so the exception
  // is held just long enough to call it.
  try {
    result = fImpl->captureBody(Source, MouseCursor, Window);
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
  return result;
}

// Does the capture without the closing DoFinishWork, which is left to CaptureFromScreen. The
// picture is built in a separate bitmap first, so a capture that fails before Allocate does not
// overwrite the image's pixels.
bool TVarnexaIO::Impl::captureBody(TVXCSSource Source, int16_t MouseCursor, uintptr_t Window) {
  if (!owner->MakeConsistentBitmap({})) return false;
  // Read before the pixels are fetched, so that the arrow is drawn where the pointer was when the
  // capture began, even if painting the window takes a while.
  const TPoint pointer = cursorPos();
  const TPoint hotSpot = arrowCursorHotSpot();
  CaptureArea area;
  std::string reason;
  if (!findCaptureArea(Source, Window, area, reason)) {
    detail::logReason("Screen capture", reason);
    return false;
  }
  if (area.rect.IsEmpty()) {
    detail::logReason("Screen capture", "the area to capture is empty");
    return false;
  }
  TBitmap dib;
  if (area.paintWindow) {
    const WindowCaptureHooks& hooks = windowCaptureHooks();
    // The hook receives a bitmap that already has its format and size. Both are checked again
    // afterwards because the row copy below counts on three bytes per pixel and the cursor
    // position on the rectangle's size.
    dib.SetPixelFormat(pf24bit);
    dib.SetSize(area.rect.Width(), area.rect.Height());
    if (hooks.PaintWindow == nullptr || !hooks.PaintWindow(area.window, area.clientOnly, dib) ||
        dib.Width() != area.rect.Width() || dib.Height() != area.rect.Height() || dib.PixelFormat() != pf24bit) {
      detail::logReason("Screen capture", "the window could not paint itself");
      return false;
    }
  } else if (!grabDesktop(area.rect, dib, reason)) {
    detail::logReason("Screen capture", reason);
    return false;
  }
  // -1 leaves the pointer out; other values draw the same arrow. Desktop coordinates become bitmap
  // coordinates by subtracting the area's corner: a pointer at (500, 300) over an area starting at
  // (100, 50) puts the hot spot at (400, 250).
  if (MouseCursor != -1)
    drawArrowCursor(dib, pointer.X - area.rect.Left - hotSpot.X, pointer.Y - area.rect.Top - hotSpot.Y);

  if (!image.vxBitmap->Allocate(dib.Width(), dib.Height(), vx24RGB)) {
    detail::logReason("Screen capture", "the image cannot hold the captured area");
    return false;
  }
  // The pixel bytes of a row without its padding. Copying row by row keeps this right even if the
  // two bitmaps pad their rows differently.
  const int64_t rowBytes = int64_t(dib.Width()) * 3;
  for (int32_t y = 0; y < dib.Height(); ++y)
    std::memcpy(image.vxBitmap->GetScanLine(y), dib.ScanLine(y), static_cast<size_t>(rowBytes));
  // Negative borders crop: 1936 x 1056 with cuts of 8 becomes 1920 x 1040. The size test keeps at
  // least one pixel in each direction; a bitmap too small for the cuts is left whole.
  if ((area.cutX > 0 || area.cutY > 0) && dib.Width() > 2 * area.cutX && dib.Height() > 2 * area.cutY)
    image.vxBitmap->Resize(-area.cutX, -area.cutY, -area.cutX, -area.cutY, double(clWhite), 255);
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  TIOParams* params = owner->Params();
  params->SetDpiX(settings->SystemDPIX);
  params->SetDpiY(settings->SystemDPIY);
  owner->Update();
  return true;
}

// ---- shell thumbnails -----------------------------------------------------------------------------

bool TVarnexaIO::LoadThumbnailFromExplorer(const std::string& FileName, int32_t DesiredWidth, int32_t DesiredHeight) {
  // Without a bitmap the call ends here, before the abort flag is touched and without the steps of
  // finishLoad.
  if (fImpl->image.vxBitmap == nullptr) return false;
  CheckHasBitmap();
  SetAborting(false);
  return detail::finishLoad(*this, [&] {
    if (FileName.empty() ||
        !VXGetExplorerThumbnail(FileName, *fImpl->image.vxBitmap, DesiredWidth, DesiredHeight, true)) {
      fImpl->failWithoutWork();
      detail::logReason("Loading the thumbnail of " + (FileName.empty() ? std::string("no file") : FileName),
                "the desktop has no thumbnail of it");
    } else {
      // The reset comes first because it would otherwise wipe the name and type set after it.
      TIOParams* params = Params();
      params->ResetInfo();
      params->FileName = FileName;
      int32_t type = VXDetectFileFormat(FileName, 0);
      // The extension is consulted only when detection finds nothing. A file that matches neither
      // list keeps ioNone, and its thumbnail still counts as loaded.
      if (type == ioNone) {
        const std::string ext = VXExtractFileExtLower(FileName, true);
        if (VXExtensionInList(ext, "*.WMV"))
          type = ioWMV;
        else if (VXExtensionInList(ext, "*.MPE;*.MPG;*.MPEG"))
          type = ioMPEG;
      }
      params->FileType = type;
      Update();
      // Comes after Update, so that a freshly loaded thumbnail does not count as an edited image.
      ClearModified(false);
    }
    return !fImpl->work.aborting;
  });
}

// ---- CRW previews ---------------------------------------------------------------------------------

bool TVarnexaIO::LoadJpegFromFileCRW(const std::string& FileName) {
  if (FileName.empty()) return false;
  // The failed state is set before the file is opened and lifted by SetAborting(false) only once
  // it is open, so an exception from opening cannot leave the state of an earlier, successful
  // load.
  fImpl->failWithoutWork();
  // Declared outside the lambda because the lambda reads the collected reason after decoding.
  FailureScope failure;
  return detail::finishLoad(*this, [&] {
    {
      // The inner block closes the file before the result is worked out and finishLoad does its
      // closing steps.
      TVXWideFileStream file(FileName, detail::kLoadFileMode);
      SetAborting(false);
      TProgressRec progress = MakeProgress();
      if (detail::prepareDecode(*this, progress)) {
        VXExtractCRWJpeg(fImpl->image.vxBitmap, &file, *Params(), progress);
        TIOParams* params = Params();
        // Set after the extraction, which works on the same parameter set, so the name and ioRAW
        // are what remain, although the pixels come from a JPEG.
        params->FileName = FileName;
        params->FileType = ioRAW;
        Update();
      }
    }
    const bool result = !fImpl->work.aborting;
    if (!result) detail::logReason("Loading the CRW preview of " + FileName, failure.reason());
    return result;
  });
}

}  // namespace varnexa
