#pragma once
// What the tests of the small colour controls share: a form holding the
// control, real mouse messages sent to its window procedure, and grabs of
// what it shows.

#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/colour_spaces.h"
#include "platform/gui/window.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/forms.h"

namespace varnexa::testing {

// A control of type C on a shown form, driven by window messages.
template <class C>
struct ControlOnForm {
  ControlOnForm() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(0, 0, 420, 360);
    control = new C(form.get());
    control->SetParent(form.get());
    form->Show();
  }
  ~ControlOnForm() { form.reset(); }

  static LPARAM lp(int32_t X, int32_t Y) { return MAKELPARAM(uint32_t(uint16_t(X)), uint32_t(uint16_t(Y))); }
  void press(int32_t X, int32_t Y, bool Right = false) {
    control->Perform(Right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, Right ? MK_RBUTTON : MK_LBUTTON, lp(X, Y));
  }
  void move(int32_t X, int32_t Y, WPARAM Keys = MK_LBUTTON) { control->Perform(WM_MOUSEMOVE, Keys, lp(X, Y)); }
  void release(int32_t X, int32_t Y, bool Right = false) {
    control->Perform(Right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, lp(X, Y));
  }

  // What the control shows now, at its own size.
  QImage grab() {
    auto* widget = static_cast<QWidget*>(detail::controlWidget(control));
    return widget->grab().toImage().scaled(control->Width(), control->Height());
  }
  void save(const std::string& Name) { grab().save(QString::fromStdString("/tmp/ctl-" + Name + ".png")); }

  std::unique_ptr<TForm> form;
  C* control = nullptr;  // owned by the form
};

inline QColor qColour(TColor Color) {
  const TRGB c = VXColorToRGB(Color);
  return QColor(c.r, c.g, c.b);
}

// Every channel within Tolerance.
inline ::testing::AssertionResult near(const QColor& Got, const QColor& Want, int Tolerance) {
  if (std::abs(Got.red() - Want.red()) <= Tolerance && std::abs(Got.green() - Want.green()) <= Tolerance &&
      std::abs(Got.blue() - Want.blue()) <= Tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << Got.name().toStdString() << ", wanted "
                                       << Want.name().toStdString();
}

inline int lightness(const QImage& Image, int X, int Y) { return qGray(Image.pixel(X, Y)); }

// The darkest grey level in the inclusive box: anti-aliased lines on whole
// coordinates share their ink between two neighbouring pixels.
inline int darkest(const QImage& Image, int X1, int Y1, int X2, int Y2) {
  int least = 255;
  for (int y = Y1; y <= Y2; ++y)
    for (int x = X1; x <= X2; ++x) least = std::min(least, lightness(Image, x, y));
  return least;
}

}  // namespace varnexa::testing
