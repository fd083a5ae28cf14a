#pragma once
// Format: the run-time library's printf, with argument indexes and its own
// checking of argument types.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/rtl/export.h"
#include "platform/rtl/format_settings.h"

namespace varnexa {

// One argument of Format. Text arguments are held by reference: a TVarRec is
// meant to live only for the call it is built for.
class VARNEXA_API TVarRec {
public:
  enum TKind : uint8_t { vkInteger, vkUnsigned, vkFloat, vkString, vkChar, vkPointer, vkBoolean };

  template <std::integral T>
  TVarRec(T value) noexcept {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_same_v<T, bool>) {
      fKind = vkBoolean;
      fUnsigned = value ? 1 : 0;
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
                         std::is_same_v<T, char32_t> || std::is_same_v<T, wchar_t>) {
      setChar(static_cast<char32_t>(static_cast<std::make_unsigned_t<T>>(value)));
    } else if constexpr (std::is_signed_v<T>) {
      fKind = vkInteger;
      fSigned = value;
      fWide = sizeof(T) > 4;
    } else {
      fKind = vkUnsigned;
      fUnsigned = value;
      fWide = sizeof(T) > 4;
    }
  }
  template <std::floating_point T>
  TVarRec(T value) noexcept : fKind(vkFloat), fFloat(value) {}  // NOLINT(google-explicit-constructor)
  TVarRec(const char* text) noexcept  // NOLINT(google-explicit-constructor)
      : fKind(vkString), fText(text ? std::string_view(text) : std::string_view()) {}
  TVarRec(std::string_view text) noexcept : fKind(vkString), fText(text) {}  // NOLINT(google-explicit-constructor)
  TVarRec(const std::string& text) noexcept : fKind(vkString), fText(text) {}  // NOLINT(google-explicit-constructor)
  TVarRec(const void* pointer) noexcept : fKind(vkPointer), fPointer(pointer) {}  // NOLINT(google-explicit-constructor)
  TVarRec(std::nullptr_t) noexcept : fKind(vkPointer) {}  // NOLINT(google-explicit-constructor)

  TKind Kind() const noexcept { return fKind; }
  int64_t AsSigned() const noexcept { return fSigned; }
  uint64_t AsUnsigned() const noexcept { return fUnsigned; }
  // True for 64-bit integers; narrower ones show 32-bit two's complement in %u and %x.
  bool IsWide() const noexcept { return fWide; }
  long double AsFloat() const noexcept { return fFloat; }
  // The text of a string or character argument.
  std::string_view AsText() const noexcept {
    return fKind == vkChar ? std::string_view(fChar, fCharLength) : fText;
  }
  const void* AsPointer() const noexcept { return fPointer; }

private:
  void setChar(char32_t cp) noexcept;

  TKind fKind = vkInteger;
  bool fWide = false;
  uint8_t fCharLength = 0;
  char fChar[4] = {};
  union {
    int64_t fSigned = 0;
    uint64_t fUnsigned;
    long double fFloat;
    const void* fPointer;
  };
  std::string_view fText;
};

// Copies fmt, replacing each format specifier
//   "%" [index ":"] ["-"] [width] ["." precision] type
// by the text of an argument; index, width and precision may be "*", taken
// from the next argument. Types: d (decimal, precision = minimum digits),
// u (unsigned), x and X (upper-case hexadecimal), e, f, g, n, m (floats:
// exponent, fixed, general, with thousand separators, money), p (pointer),
// s (text or character; precision = maximum characters). Width pads with
// spaces, on the left unless "-" is given; widths count characters. "%%" is a
// percent sign. A specifier that does not match its argument's type, a
// malformed specifier or a missing argument raises EConvertError; arguments are
// never read past the list.
VARNEXA_API std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args);
VARNEXA_API std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args, const TFormatSettings& settings);
VARNEXA_API std::string Format(std::string_view fmt, std::span<const TVarRec> args, const TFormatSettings& settings);

}  // namespace varnexa
