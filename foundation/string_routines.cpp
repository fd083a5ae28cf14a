/*
 * Thin wrappers pass trimming, case and number conversion to the run-time library, while
 * searching, slicing, joining, copying and the URL test are done here. Paired forms end in the
 * same code: the position functions share one template, and one formatter and one URL test forward
 * to their twins. Nothing is cached, and the two routes into number formatting read the
 * process-wide settings anew on each call.
 */
#include "foundation/string_routines.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/sysutils.h"

namespace varnexa {

namespace {

template <typename Char>
int32_t firstPosition(std::basic_string_view<Char> sub, std::basic_string_view<Char> s) noexcept {
  // find() reports an empty pattern at offset 0, which would come out as position 1 instead of
  // "absent".
  if (sub.empty()) return 0;
  const auto at = s.find(sub);
  // Texts beyond 2 GiB cannot report their position in the result type.
  if (at == std::basic_string_view<Char>::npos || at >= static_cast<std::size_t>(INT32_MAX)) return 0;
  // Offset 1 for "b" in "abc" becomes 2; the bound above keeps this addition within 32 bits.
  return static_cast<int32_t>(at) + 1;
}

TFormatSettings invariantSettings() {
  // Works on a copy, so the process-wide settings stay untouched; fields other than the two
  // separators keep their current values.
  TFormatSettings settings = FormatSettings;
  settings.DecimalSeparator = '.';
  settings.ThousandSeparator = ',';
  return settings;
}

template <typename Char>
std::unique_ptr<Char[]> newCopy(const Char* s) {
  if (s == nullptr) return nullptr;
  const std::size_t length = std::char_traits<Char>::length(s);
  auto copy = std::make_unique<Char[]>(length + 1);
  // The extra element carries the terminator across.
  std::char_traits<Char>::copy(copy.get(), s, length + 1);
  return copy;
}

}  // namespace

std::string VXTrimAnsi(std::string_view S) { return Trim(S); }

std::string VXLowerCaseAnsi(std::string_view S) { return AnsiLowerCase(S); }

std::string VXUpperCaseAnsi(std::string_view S) { return AnsiUpperCase(S); }

std::string VXIntToStrAnsi(int64_t Value) { return IntToStr(Value); }

std::string VXIntToHexAnsi(int32_t Value, int32_t Digits) { return IntToHex(Value, Digits); }

int32_t VXStrToIntDefAnsi(std::string_view S, int32_t Default) { return StrToIntDef(S, Default); }

std::string VXCopyAnsi(std::string_view S, int32_t Index, int32_t Count) {
  // Must come before the cast to size_t below, where a negative Count would turn into a huge one.
  if (Count <= 0) return {};
  const int64_t start = std::max<int64_t>(Index, 1) - 1;
  // substr raises when the start lies beyond the end, but clips the count itself: "abcde" with
  // Index 4 and Count 9 gives "de".
  if (start >= static_cast<int64_t>(S.size())) return {};
  return std::string(S.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(Count)));
}

int32_t VXPosAnsi(std::string_view SubStr, std::string_view S) { return firstPosition(SubStr, S); }

int32_t VXPos(std::string_view SubStr, std::string_view S) { return firstPosition(SubStr, S); }

int32_t VXPos(std::u16string_view SubStr, std::u16string_view S) { return firstPosition(SubStr, S); }

std::string VXJoinWithSeparator(std::string_view A, std::string_view B, std::string_view Separator) {
  std::string result(A);
  if (!A.empty() && !B.empty()) result += Separator;
  result += B;
  return result;
}

std::string VXIntsToListText(const TRGB& Color) {
  return IntToStr(Color.r) + ", " + IntToStr(Color.g) + ", " + IntToStr(Color.b);
}

std::string VXFormatInvariant(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()), invariantSettings());
}

std::string VXFormatInvariantAnsi(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  return VXFormatInvariant(Fmt, Args);
}

std::string VXFloatToStrF(long double Value, TFloatFormat Format, int32_t Precision, int32_t Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

std::unique_ptr<char[]> VXStrNewA(const char* S) { return newCopy(S); }

std::unique_ptr<char16_t[]> VXStrNewW(const char16_t* S) { return newCopy(S); }

int32_t VXIsURL(std::string_view Text) { return VXIsURLAnsi(Text); }

int32_t VXIsURLAnsi(std::string_view Text) {
  // Only the scheme is compared, so only its (ASCII) letters need folding.
  const std::string head = LowerCase(Text.substr(0, 8));
  if (head.starts_with("http://")) return 1;
  if (head.starts_with("https://")) return 2;
  if (head.starts_with("ftp://")) return 3;
  return 0;
}

}  // namespace varnexa
