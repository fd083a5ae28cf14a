/*
 * Converts floats, booleans, colours, coordinates and GUIDs to text and back, and copies and
 * searches zero-terminated strings. The twin names forward to one implementation, so a change
 * there reaches each of them. The float routines read the process-wide FormatSettings at every
 * call, so VXSetDecimalSeparator changes what VXTryTextToFloat accepts, while the invariant
 * writers still give a point. The buffer routines take no destination size, so the caller must
 * provide the room.
 */
#include "foundation/text_conversions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace varnexa {

namespace {

// The single implementations behind the 8-bit and UTF-16 twins.

bool strToBool(const std::string& text) {
  const std::string upper = UpperCase(text);
  return upper == "1" || upper == "TRUE" || upper == "T";
}

// The blank after each comma does no harm on the way back, since strToRGB trims every part.
std::string rgbToStr(const TRGB& c) {
  return IntToStr(c.r) + ", " + IntToStr(c.g) + ", " + IntToStr(c.b);
}

void strToRGB(std::string_view text, TRGB& color) {
  // Every comma and the end of the text close a part, so even an empty text
  // has one (empty) part, which reads as 0.
  uint8_t* const channels[3] = {&color.r, &color.g, &color.b};
  std::size_t start = 0;
  for (int part = 0; part < 3; ++part) {
    const std::size_t comma = text.find(',', start);
    const std::string_view field =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    *channels[part] = static_cast<uint8_t>(StrToIntDef(Trim(field), 0) & 0xFF);
    // A part with no comma after it is the last one: "10,20" sets red to 10 and green to 20, then
    // stops here with blue unchanged. A value of 300 is stored as 300 & 0xFF = 44, and a fourth
    // part is never looked at.
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

// Control characters are single bytes in UTF-8, never part of a longer
// sequence, so they can be dropped byte by byte.
std::string removeControlChars(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) > 31 && c != 127) out += c;
  return out;
}

int textConversionsHexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// count hexadecimal digits from text[pos] (0-based); false on a non-digit.
bool readHex(const std::string& text, std::size_t pos, int count, uint64_t& value) noexcept {
  // Lengths are not checked here: the caller must ensure that pos + count stays within text, as
  // VXStrToGUID does by its size test. On failure value holds the digits read so far.
  value = 0;
  for (int i = 0; i < count; ++i) {
    const int digit = textConversionsHexValue(text[pos + static_cast<std::size_t>(i)]);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up four bits: "1F" gives 1, then 16 + 15 = 31. Sixteen
    // digits fill the result.
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  return true;
}

}  // namespace

std::string VXFloatToStrInvariant(long double Value) { return VXFloatToAnsiStrInvariant(Value); }

std::string VXFloatToWideStrInvariant(long double Value) { return VXFloatToStrInvariant(Value); }

std::string VXFloatToAnsiStrInvariant(long double Value) {
  std::string text = FloatToStr(Value, FormatSettings);
  // The separator is replaced along with the comma, so a setting that is neither "," nor "." still
  // ends up as a point.
  const char separator = FormatSettings.DecimalSeparator;
  for (char& c : text)
    if (c == ',' || c == separator) c = '.';
  return text;
}

char VXGetDecimalSeparator() { return FormatSettings.DecimalSeparator; }

void VXSetDecimalSeparator(char Separator) { FormatSettings.DecimalSeparator = Separator; }

long double VXStrToFloatDef(const std::string& Text, long double Default) {
  long double value;
  // The text as given is tried first; only when that fails is one separator exchanged for the
  // other and the reading repeated. With "." set, "1,5" fails, becomes "1.5" and is read. Only the
  // first comma is exchanged, so "1,234.5" becomes "1.234.5", fails again and gives Default.
  if (TryStrToFloat(Text, value, FormatSettings)) return value;
  std::string other = Text;
  if (const std::size_t comma = other.find(','); comma != std::string::npos)
    other[comma] = '.';
  else if (const std::size_t point = other.find('.'); point != std::string::npos)
    other[point] = ',';
  else
    return Default;
  return TryStrToFloat(other, value, FormatSettings) ? value : Default;
}

long double VXAnsiStrToFloatDef(const std::string& Text, long double Default) {
  return VXStrToFloatDef(Text, Default);
}

long double VXOtherStrToFloatDef(const std::string& Text, long double Default) {
  return VXStrToFloatDef(Text, Default);
}

bool VXTryTextToFloat(const char* Text, long double& Value) {
  return Text != nullptr && TryStrToFloat(Text, Value, FormatSettings);
}

std::string VXBoolToStr(bool Value) { return Value ? "1" : "0"; }
std::string VXBoolToWideStr(bool Value) { return VXBoolToStr(Value); }
bool VXStrToBool(const std::string& Text) { return strToBool(Text); }
bool VXWideStrToBool(const std::string& Text) { return strToBool(Text); }

std::string VXBoolToAnsiText(bool Value) {
  static const char* const kTexts[2] = {"false", "true"};
  return kTexts[Value ? 1 : 0];
}

std::string VXRGBToStr(const TRGB& Color) { return rgbToStr(Color); }
std::string VXRGBToWideStr(const TRGB& Color) { return rgbToStr(Color); }
void VXStrToRGB(const std::string& Text, TRGB& Color) { strToRGB(Text, Color); }
void VXWideStrToRGB(const std::string& Text, TRGB& Color) { strToRGB(Text, Color); }

TColor VXStringToColorDef(const std::string& Text, TColor Default) {
  try {
    // Only EConvertError turns into Default; any other exception passes on to the caller.
    return StringToColor(Text);
  } catch (const EConvertError&) {
    return Default;
  }
}

bool VXIsColorWithinTolerance(int32_t Tolerance, uint32_t Color1, uint32_t Color2) {
  // Shifts 0, 8 and 16 visit the three low bytes, so a difference in the top byte is ignored.
  // Channels are compared singly, not summed: with Tolerance 10, differences of 10, 10 and 10
  // pass, but 11, 0 and 0 do not. A negative Tolerance matches nothing, not even equal colours.
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t a = static_cast<int32_t>((Color1 >> shift) & 0xFF);
    const int32_t b = static_cast<int32_t>((Color2 >> shift) & 0xFF);
    if (std::abs(a - b) > Tolerance) return false;
  }
  return true;
}

int32_t VXNearestPaletteColor(std::span<const TRGB> Palette, int32_t Count, const TRGB& Color) {
  // A negative Count must be caught before the cast, which would turn it into a huge size.
  const std::size_t n = Count <= 0 ? 0 : std::min(Palette.size(), static_cast<std::size_t>(Count));
  int32_t best = 195076;  // 3 * 255^2 + 1: any entry beats it
  int32_t index = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t dr = Palette[i].r - Color.r;
    const int32_t dg = Palette[i].g - Color.g;
    const int32_t db = Palette[i].b - Color.b;
    const int32_t distance = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the earlier of two equal distances. For (10, 10, 10), entry (0,
    // 0, 0) is at 300 and (20, 10, 10) at 100, so the latter wins.
    if (distance < best) {
      best = distance;
      index = static_cast<int32_t>(i);
    }
  }
  return index;
}

double VXGPSToDegrees(const std::string& Ref, double Degrees, double Minutes, double Seconds) {
  const double value = Degrees + Minutes / 60 + Seconds / 3600;
  // The sign is applied to the whole sum, so minutes and seconds also count away from zero: 10,
  // 30, 0 with "S" gives -10.5, not -9.5.
  return Ref == "W" || Ref == "S" ? -value : value;
}

void VXDegreesToGPS(std::string_view RefPair, double Value, double& Degrees, double& Minutes, double& Seconds,
                    std::string& Ref) {
  // Zero takes the second letter. A RefPair too short for the chosen letter gives an empty Ref.
  const std::size_t which = Value < 0 ? 0 : 1;
  Ref = which < RefPair.size() ? std::string(1, RefPair[which]) : std::string();
  // The split works on the magnitude, as the sign is already held in Ref: -10.5078125 with "SN"
  // gives "S", 10, 30 and 28.125.
  const double v = std::fabs(Value);
  Degrees = std::trunc(v);
  const double m = (v - Degrees) * 60;
  Minutes = std::trunc(m);
  Seconds = (m - Minutes) * 60;
}

bool VXIsSameGUID(const TGUID& G1, const TGUID& G2) { return G1 == G2; }

std::string VXGUIDToStr(const TGUID& GUID, char Opening, std::string_view Separator, char Closing) {
  std::string text;
  if (Opening != 0) text += Opening;
  text += IntToHex(GUID.D1, 8);
  text += Separator;
  text += IntToHex(GUID.D2, 4);
  text += Separator;
  text += IntToHex(GUID.D3, 4);
  text += Separator;
  for (int i = 0; i < 8; ++i) {
    // The extra separator after two bytes splits D4 into 4 and 12 digits, which completes the
    // 8-4-4-4-12 grouping.
    if (i == 2) text += Separator;
    text += IntToHex(GUID.D4[i], 2);
  }
  // Lower-casing covers Opening and Separator too; Closing is added afterwards and keeps its case.
  text = LowerCase(text);
  if (Closing != 0) text += Closing;
  return text;
}

bool VXStrToGUID(const std::string& Text, TGUID& GUID) {
  // Positions (0-based) of the registry form; the brace and hyphen positions
  // are not looked at.
  if (Text.size() != 38) return false;
  // Fields are gathered in a local copy, so a bad digit near the end still leaves the caller's
  // GUID untouched.
  TGUID result;
  uint64_t v;
  if (!readHex(Text, 1, 8, v)) return false;
  result.D1 = static_cast<uint32_t>(v);
  if (!readHex(Text, 10, 4, v)) return false;
  result.D2 = static_cast<uint16_t>(v);
  if (!readHex(Text, 15, 4, v)) return false;
  result.D3 = static_cast<uint16_t>(v);
  for (int i = 0; i < 8; ++i) {
    // The first two bytes of D4 stand at 20 and 22; the hyphen at 24 is stepped over, and the
    // other six run from 25 to 35, just before the closing brace at 37.
    const std::size_t pos = i < 2 ? 20 + 2 * i : 25 + 2 * (i - 2);
    if (!readHex(Text, pos, 2, v)) return false;
    result.D4[i] = static_cast<uint8_t>(v);
  }
  GUID = result;
  return true;
}

std::string VXRemoveControlChars(const std::string& Text) { return removeControlChars(Text); }
std::string VXRemoveControlCharsW(const std::string& Text) { return removeControlChars(Text); }

bool VXIsSpaceChar(char C) { return C == ' ' || C == 8 || C == 13 || C == 10; }

std::size_t VXStrLenA(const char* S) { return S ? std::strlen(S) : 0; }

std::size_t VXStrLenW(const char16_t* S) { return S ? std::char_traits<char16_t>::length(S) : 0; }

char* VXStrCopyA(char* Dest, const char* Source) {
  const std::size_t n = VXStrLenA(Source);
  // The length is taken before anything moves, and memmove allows overlap, so a string can be
  // shifted within its own buffer.
  if (n > 0) std::memmove(Dest, Source, n);
  Dest[n] = '\0';
  return Dest;
}

char16_t* VXStrCopyW(char16_t* Dest, const char16_t* Source) {
  const std::size_t n = VXStrLenW(Source);
  // n counts code units, while memmove wants bytes.
  if (n > 0) std::memmove(Dest, Source, n * sizeof(char16_t));
  Dest[n] = u'\0';
  return Dest;
}

char* VXStrPCopyA(char* Dest, std::string_view Source) {
  // Zero bytes inside Source are copied as well, so a reader of Dest may see a shorter string.
  // Dest needs Source.size() + 1 bytes.
  if (!Source.empty()) std::memmove(Dest, Source.data(), Source.size());
  Dest[Source.size()] = '\0';
  return Dest;
}

char16_t* VXStrPCopyW(char16_t* Dest, std::u16string_view Source) {
  if (!Source.empty()) std::memmove(Dest, Source.data(), Source.size() * sizeof(char16_t));
  Dest[Source.size()] = u'\0';
  return Dest;
}

char16_t* VXAnsiToWideBuf(char16_t* Dest, std::string_view Source) {
  // Going through unsigned char keeps byte 0xE9 as 0x00E9 where a signed char would give 0xFFE9.
  // Two bytes are written for each one read, so the buffers must not overlap.
  for (std::size_t i = 0; i < Source.size(); ++i) Dest[i] = static_cast<unsigned char>(Source[i]);
  Dest[Source.size()] = u'\0';
  return Dest;
}

char* VXStrMove(char* Dest, const char* Source, std::size_t Count) {
  // No terminator is added; it must be among the Count bytes if one is needed.
  if (Count > 0) std::memmove(Dest, Source, Count);
  return Dest;
}

const char* VXStrScan(const char* S, char C) {
  if (!S) return nullptr;
  for (;; ++S) {
    // Testing for C before the terminator is what lets C = 0 find the end of the string.
    if (*S == C) return S;
    if (*S == '\0') return nullptr;
  }
}

const char* VXStrRScan(const char* S, char C) {
  if (!S) return nullptr;
  const char* last = nullptr;
  for (;; ++S) {
    if (*S == C) last = S;
    if (*S == '\0') return last;
  }
}

const char* VXAnsiStrScan(const char* S, char C, uint32_t CodePage) {
  if (!S) return nullptr;
  for (;;) {
    // Only whole characters are compared: in code page 932 the bytes 0x83 0x5C form one character,
    // so a search for a backslash (0x5C) does not stop at its second byte.
    if (*S == C) return S;
    if (*S == '\0') return nullptr;
    // A lead byte takes its trail byte with it, unless the string ends there.
    if (IsDBCSLeadByteEx(CodePage, static_cast<uint8_t>(*S)) && S[1] != '\0')
      S += 2;
    else
      ++S;
  }
}

// The bytes are taken as they stand, inner zeros included, with no terminator added.
std::vector<uint8_t> VXStrToBytes(const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); }

}  // namespace varnexa
