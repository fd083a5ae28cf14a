#pragma once
// The single-image view on a form, as the tests use it: a real window on
// the offscreen platform, an image of known pixels, and ways to read what
// reached the back buffer and the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/pixel_records.h"
#include "platform/gui/gdi.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/support/event_loop.h"
#include "viewer/varnexa_view.h"

namespace varnexa::testing {

// The bitmap column shown at zoomed offset s (nearest neighbour, smallest
// partner), computed without the view: floor(s * 100 / Z) when magnified,
// the first b with floor(b * Z / 100) = s otherwise.
inline int32_t expectedColumn(int64_t s, double Zoom, int32_t ImageSize) {
  int64_t b = 0;
  if (Zoom > 100) {
    b = int64_t(std::floor(double(s) * 100 / Zoom));
  } else {
    b = int64_t(std::ceil(double(s) * 100 / Zoom - 1e-9));
    while (b > 0 && std::floor(double(b - 1) * Zoom / 100) >= double(s)) --b;
    while (std::floor(double(b) * Zoom / 100) < double(s)) ++b;
  }
  return int32_t(std::min<int64_t>(b, ImageSize - 1));
}

// A pattern whose every pixel tells its position: red = x, green = y,
// blue = (x * 7 + y * 13) mod 256.
// The pixels a selection mask holds (any value but 0).
inline int32_t selectedPixelCount(TVXMask& Mask) {
  int32_t n = 0;
  for (int32_t y = 0; y < Mask.Height(); ++y)
    for (int32_t x = 0; x < Mask.Width(); ++x) n += Mask.GetPixel(x, y) != 0 ? 1 : 0;
  return n;
}

inline TRGB patternPixel(int32_t x, int32_t y) {
  return TRGB{uint8_t((x * 7 + y * 13) & 0xFF), uint8_t(y & 0xFF), uint8_t(x & 0xFF)};
}

inline void fillPattern(TVXBitmap* Bitmap, int32_t Width, int32_t Height) {
  ASSERT_TRUE(Bitmap->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) Bitmap->SetPixels_vx24RGB(x, y, patternPixel(x, y));
}

// A client point packed as the mouse messages carry it (x in the low
// word, y in the high word, each as 16 bits).
inline LPARAM clientPointParam(int32_t x, int32_t y) {
  return LPARAM(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
}

// A form holding a view of ClientWidth x ClientHeight at its top-left corner.
class ViewOnForm {
public:
  ViewOnForm(int32_t Width, int32_t Height) : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, Width + 60, Height + 60);
    view = new TVarnexaView(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, Width, Height);
    view->HandleNeeded();
  }
  ~ViewOnForm() { form.reset(); }

  // Shows the form and waits until the view painted once.
  void show() {
    int paints = 0;
    view->OnPaint = [&paints](TObject*) { ++paints; };
    form->Show();
    if (view->Width() > 0 && view->Height() > 0) processEventsUntil([&] { return paints > 0; });
    view->OnPaint = nullptr;
    processPending();
  }

  // Loads a pattern image of Width x Height into the view.
  void setPattern(int32_t Width, int32_t Height) {
    fillPattern(view->OwnBitmap(), Width, Height);
    view->Update();
    view->ImageChange(0);
  }

  // Repaints the whole view now and answers the window's pixel at (x, y).
  TRGB windowPixel(int32_t x, int32_t y) {
    HDC dc = GetDC(view->Handle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(view->Handle(), dc);
    return TRGB{uint8_t((c >> 16) & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t(c & 0xFF)};
  }

  void repaintNow() {
    view->Invalidate();
    UpdateWindow(view->Handle());
    processPending();
  }

  std::unique_ptr<TForm> form;
  TVarnexaView* view = nullptr;  // owned by the form
};

}  // namespace varnexa::testing
