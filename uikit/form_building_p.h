#pragma once
// What the pack's forms share to build and place their controls and read
// the numbers the user types.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/language_table.h"
#include "foundation/vxsettings.h"
#include "platform/widgets/controls.h"

namespace varnexa::detail {

// The reading direction of the interface language: a form built while it is
// written right to left (Arabic, Farsi) lays itself out from the right.
inline TBiDiMode languageBiDiMode() {
  return VXLanguageIsRightToLeft(VXGetGlobalSettings()->CurrentMsgLanguage()) ? bdRightToLeft : bdLeftToRight;
}

// The left edge of a control Width wide that a left-to-right design puts at
// Left, in a container ContainerWidth wide: mirrored when the container
// lays out right to left.
constexpr int32_t mirroredLeft(bool RightToLeft, int32_t ContainerWidth, int32_t Left, int32_t Width) noexcept {
  return RightToLeft ? ContainerWidth - Left - Width : Left;
}

// Control at the bounds a left-to-right design gives it, mirrored within its
// parent's client area when the parent lays out right to left.
inline void placeControl(TControl* Control, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  const TWinControl* parent = Control->Parent();
  const bool mirrored = parent != nullptr && parent->UseRightToLeftAlignment();
  Control->SetBounds(mirroredLeft(mirrored, mirrored ? parent->ClientWidth() : 0, Left, Width), Top, Width, Height);
}

// Control and every control inside it read in Mode.
inline void setBiDiModeWithin(TControl* Control, TBiDiMode Mode) {
  Control->SetBiDiMode(Mode);
  if (auto* container = dynamic_cast<TWinControl*>(Control))
    for (int32_t i = 0; i < container->ControlCount(); ++i) setBiDiModeWithin(container->Controls(i), Mode);
}

// A control named Name on Parent (owned by it), with Caption when given. It
// reads in its parent's direction, as a control placed on a form does.
template <class T>
T* makeControl(TWinControl* Parent, const std::string& Name, const std::string& Caption = std::string()) {
  auto* control = new T(Parent);
  control->SetName(Name);
  control->SetParent(Parent);
  control->SetBiDiMode(Parent->BiDiMode());
  if (!Caption.empty()) control->SetCaption(Caption);
  return control;
}

// The design bounds of controls a form places once, when it builds them.
// Right to left they are mirrored, so they have to be placed again whenever
// their parent's width changes.
class DesignPlacements {
public:
  void place(TControl* Control, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    fPlaced.push_back(Placed{Control, Left, Top, Width, Height});
    placeControl(Control, Left, Top, Width, Height);
  }
  // The mirrored ones again, for their parents' widths now.
  void placeMirroredAgain() const {
    for (const Placed& p : fPlaced)
      if (p.control->Parent() != nullptr && p.control->Parent()->UseRightToLeftAlignment())
        placeControl(p.control, p.left, p.top, p.width, p.height);
  }

private:
  struct Placed {
    TControl* control;
    int32_t left, top, width, height;
  };
  std::vector<Placed> fPlaced;
};

// A number typed by the user ('.' or ',' as the decimal separator); false
// for anything else.
inline bool parseTypedNumber(std::string Text, double& Value) {
  std::replace(Text.begin(), Text.end(), ',', '.');
  const char* begin = Text.c_str();
  while (*begin == ' ') ++begin;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) return false;
  while (*end == ' ') ++end;
  if (*end != '\0' || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// Up to two decimals, no trailing zeros.
inline std::string typedNumberText(double Value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", Value);
  std::string s = text;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace varnexa::detail
