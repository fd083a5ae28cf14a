#pragma once
// What the print and contact-sheet forms share to build their controls and
// read the numbers the user types.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/widgets/controls.h"

namespace varnexa::detail {

// A control named Name on Parent (owned by it), with Caption when given.
template <class T>
T* makeControl(TWinControl* Parent, const std::string& Name, const std::string& Caption = std::string()) {
  auto* control = new T(Parent);
  control->SetName(Name);
  control->SetParent(Parent);
  if (!Caption.empty()) control->SetCaption(Caption);
  return control;
}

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
