// Metafiles from outside bytes: loading either raises EInvalidGraphic or
// gives a metafile with a size, whose bytes save and load again unchanged;
// playing it, straight and mirrored, into a small bitmap and through the
// GDI+ layer never faults, whatever its records claim.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdiplus.h"
#include "platform/gui/metafile.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

// Fontconfig keeps its caches for the life of the process (the same rule as
// tests/support/lsan.supp); a leak anywhere else still fails.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Text records need fonts, which need the GUI application: run it
  // without a display.
  static const bool started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gdiplus::ULONG_PTR token = 0;
    gdiplus::GdiplusStartupInput input;
    return gdiplus::GdiplusStartup(&token, &input, nullptr) == gdiplus::Ok;
  }();
  if (!started) __builtin_trap();

  TBytesStream stream(std::vector<uint8_t>(data, data + size));
  TMetafile metafile;
  try {
    metafile.LoadFromStream(&stream);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  if (metafile.Empty() || metafile.Width() <= 0 || metafile.Height() <= 0) __builtin_trap();

  TBytesStream saved;
  metafile.SaveToStream(&saved);
  if (saved.Size() != stream.Position()) __builtin_trap();
  saved.SetPosition(0);
  TMetafile again;
  again.LoadFromStream(&saved);  // raising here is a fault: the fuzzer reports it
  if (again.Width() != metafile.Width() || again.Height() != metafile.Height()) __builtin_trap();

  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(24, 24);
  metafile.Draw(bitmap.Canvas()->Handle(), TRect{0, 0, 24, 24});
  metafile.Draw(bitmap.Canvas()->Handle(), TRect{20, 20, 2, 2});

  saved.SetPosition(0);
  gdiplus::GpImage* image = nullptr;
  if (gdiplus::GdipCreateMetafileFromStream(&saved, &image) != gdiplus::Ok) __builtin_trap();
  gdiplus::GpGraphics* graphics = nullptr;
  if (gdiplus::GdipCreateFromHDC(bitmap.Canvas()->Handle(), &graphics) == gdiplus::Ok) {
    gdiplus::GdipSetSmoothingMode(graphics, gdiplus::SmoothingModeAntiAlias);
    gdiplus::GdipDrawImageRect(graphics, image, 2, 2, 18, 10);
    gdiplus::GdipDeleteGraphics(graphics);
  }
  gdiplus::GdipDisposeImage(image);
  return 0;
}
