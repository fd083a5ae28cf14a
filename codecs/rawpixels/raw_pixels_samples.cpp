// One row of raw samples between memory and a stream, as binary bytes or as
// decimal or hexadecimal text.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "codecs/rawpixels/raw_pixels_codec.h"
#include "foundation/definitions.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Longest text a value is read from; longer runs of characters split.
constexpr int32_t kMaxTokenLength = 34;

enum class TokenKind : uint8_t { Decimal, Float, Hex };

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool startsToken(uint8_t c, TokenKind Kind) {
  switch (Kind) {
    case TokenKind::Decimal: return isDigit(c);
    // A sign or point may begin a float: "-0.5", ".25".
    case TokenKind::Float: return isDigit(c) || c == '-' || c == '+' || c == '.';
    case TokenKind::Hex: return isDigit(c) || (c >= 'A' && c <= 'F');
  }
  return false;
}

bool continuesToken(uint8_t c, TokenKind Kind) {
  if (Kind == TokenKind::Float) return startsToken(c, Kind) || c == 'e' || c == 'E';
  return startsToken(c, Kind);
}

struct Token {
  char Text[kMaxTokenLength];
  int32_t Length = 0;
  std::string_view view() const { return {Text, static_cast<size_t>(Length)}; }
};

// Skips to the next value and reads its characters; the byte after them is
// consumed. False when the stream ends before a value begins; a value may
// end with the stream.
bool readToken(TStream* Stream, TokenKind Kind, Token& Out) {
  uint8_t c = 0;
  do {
    if (Stream->Read(&c, 1) != 1) return false;
  } while (!startsToken(c, Kind));
  Out.Length = 0;
  Out.Text[Out.Length++] = static_cast<char>(c);
  while (Out.Length < kMaxTokenLength) {
    if (Stream->Read(&c, 1) != 1 || !continuesToken(c, Kind)) return true;
    Out.Text[Out.Length++] = static_cast<char>(c);
  }
  (void)Stream->Read(&c, 1);
  return true;
}

// The value of a run of decimal digits as a 32-bit integer; 0 beyond it.
uint32_t decimalValue(std::string_view Digits) {
  uint64_t value = 0;
  for (const char c : Digits) {
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return 0;
  }
  return static_cast<uint32_t>(value);
}

// Hexadecimal digits; higher digits than 64 bits hold fall away, which
// leaves the low bits every sample width keeps.
uint64_t hexValue(std::string_view Digits) {
  uint64_t value = 0;
  for (const char c : Digits) value = (value << 4) | static_cast<uint64_t>(isDigit(c) ? c - '0' : c - 'A' + 10);
  return value;
}

float floatValue(std::string_view Text) {
  return static_cast<float>(VXStrToFloatDef(std::string(Text), 0));
}

void storeSample(uint8_t* Row, int64_t Index, RawSampleKind Kind, uint64_t Value, float FloatValue) {
  switch (Kind) {
    case RawSampleKind::Byte: Row[Index] = static_cast<uint8_t>(Value); break;
    case RawSampleKind::Word: {
      const auto word = static_cast<uint16_t>(Value);
      std::memcpy(Row + 2 * Index, &word, 2);
      break;
    }
    case RawSampleKind::Float: std::memcpy(Row + 4 * Index, &FloatValue, 4); break;
    case RawSampleKind::Bit: {
      const auto mask = static_cast<uint8_t>(0x80 >> (Index & 7));
      if (Value != 0)
        Row[Index >> 3] |= mask;
      else
        Row[Index >> 3] &= static_cast<uint8_t>(~mask);
      break;
    }
  }
}

void appendInteger(std::string& Out, uint32_t Value, bool Hex) {
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof(digits), Value, Hex ? 16 : 10);
  const auto length = static_cast<size_t>(end.ptr - digits);
  if (Hex) {
    if (length < 4) Out.append(4 - length, '0');
    for (size_t i = 0; i < length; ++i)
      Out.push_back(digits[i] >= 'a' ? static_cast<char>(digits[i] - 'a' + 'A') : digits[i]);
  } else {
    Out.append(digits, length);
  }
}

// Non-finite values have no text the value scanner reads back as a number;
// they are written as the nearest finite one (0 for NaN) so that the values
// after them keep their places.
void appendFloat(std::string& Out, float Value) {
  if (std::isnan(Value)) Value = 0;
  if (std::isinf(Value)) Value = std::copysign(std::numeric_limits<float>::max(), Value);
  Out += VXFloatToStrInvariant(Value);
}

uint64_t loadSample(const uint8_t* Row, int64_t Index, RawSampleKind Kind) {
  switch (Kind) {
    case RawSampleKind::Byte: return Row[Index];
    case RawSampleKind::Word: {
      uint16_t word = 0;
      std::memcpy(&word, Row + 2 * Index, 2);
      return word;
    }
    case RawSampleKind::Bit: return (Row[Index >> 3] >> (7 - (Index & 7))) & 1;
    case RawSampleKind::Float: return 0;
  }
  return 0;
}

}  // namespace

bool VXBMPRAWReadSamples(TStream* Stream, TIOBMPRAWDataFormat DataFormat, void* Row, int32_t Count,
                         int64_t BinaryBytes, int32_t SamplesPerPixel, RawSampleKind Kind) {
  if (Stream == nullptr || Row == nullptr) return false;
  if (DataFormat == dfBinary) return BinaryBytes <= 0 || Stream->Read(Row, BinaryBytes) == BinaryBytes;
  if (Kind == RawSampleKind::Float && DataFormat == dfTextHex) throw EVXException("Format unsupported");

  const TokenKind tokenKind = DataFormat == dfTextHex          ? TokenKind::Hex
                              : Kind == RawSampleKind::Float ? TokenKind::Float
                                                             : TokenKind::Decimal;
  auto* row = static_cast<uint8_t*>(Row);
  const int64_t values = static_cast<int64_t>(std::max(Count, 0)) * std::max(SamplesPerPixel, 0);
  Token token;
  for (int64_t i = 0; i < values; ++i) {
    if (!readToken(Stream, tokenKind, token)) return false;
    switch (tokenKind) {
      case TokenKind::Decimal: storeSample(row, i, Kind, decimalValue(token.view()), 0); break;
      case TokenKind::Hex: storeSample(row, i, Kind, hexValue(token.view()), 0); break;
      case TokenKind::Float: storeSample(row, i, Kind, 0, floatValue(token.view())); break;
    }
  }
  return true;
}

bool VXBMPRAWWriteSamples(TStream* Stream, TIOBMPRAWDataFormat DataFormat, const void* Row, int32_t Count,
                          int64_t BinaryBytes, int32_t SamplesPerPixel, RawSampleKind Kind) {
  if (Stream == nullptr || Row == nullptr) return false;
  if (DataFormat == dfBinary) return BinaryBytes <= 0 || Stream->Write(Row, BinaryBytes) == BinaryBytes;

  const auto* row = static_cast<const uint8_t*>(Row);
  const int64_t values = static_cast<int64_t>(std::max(Count, 0)) * std::max(SamplesPerPixel, 0);
  std::string text;
  text.reserve(static_cast<size_t>(values) * (DataFormat == dfTextHex ? 5 : 4));
  for (int64_t i = 0; i < values; ++i) {
    if (Kind == RawSampleKind::Float) {
      float value = 0;
      std::memcpy(&value, row + 4 * i, 4);
      appendFloat(text, value);
    } else {
      appendInteger(text, static_cast<uint32_t>(loadSample(row, i, Kind)), DataFormat == dfTextHex);
    }
    text.push_back('\n');
  }
  const auto length = static_cast<int64_t>(text.size());
  return length == 0 || Stream->Write(text.data(), length) == length;
}

}  // namespace varnexa
