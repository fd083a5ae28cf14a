#include "foundation/byte_encoders.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

// Both worst cases stay below 1.5 x Length + a few bytes; half the 64-bit
// range leaves room for that.
constexpr int64_t kMaxEncodable = std::numeric_limits<int64_t>::max() / 2;

void checkEncodable(int64_t length) {
  if (length > kMaxEncodable)
    throw EArgumentOutOfRangeException("Cannot encode " + std::to_string(length) + " bytes at once");
}

constexpr int32_t kAscii85LineLength = 75;

}  // namespace

int64_t VXASCII85Encode(const uint8_t*& Source, int64_t Length, uint8_t*& Dest, int32_t& Count) {
  int64_t written = 0;
  // Wider than Count so that a caller's large Count cannot overflow; it is
  // below the line length again whenever a group has been written.
  int64_t line = Count;
  for (int64_t i = 0; i < Length; i += 4) {
    const int k = static_cast<int>(std::min<int64_t>(4, Length - i));
    uint32_t value = 0;
    for (int j = 0; j < 4; ++j) value = (value << 8) | (j < k ? Source[i + j] : 0u);
    int chars = 0;
    if (k == 4 && value == 0) {
      *Dest++ = 'z';
      chars = 1;
    } else {
      uint8_t digits[5];
      for (int j = 4; j >= 0; --j) {
        digits[j] = static_cast<uint8_t>(value % 85 + 33);
        value /= 85;
      }
      chars = k == 4 ? 5 : k + 1;
      std::memcpy(Dest, digits, static_cast<std::size_t>(chars));
      Dest += chars;
    }
    written += chars;
    line += chars;
    if (line >= kAscii85LineLength) {
      *Dest++ = '\r';
      *Dest++ = '\n';
      written += 2;
      line = 0;
    }
  }
  if (Length > 0) {
    Source += Length;
    Count = static_cast<int32_t>(line);
  }
  static constexpr uint8_t kEnd[4] = {'~', '>', '\r', '\n'};
  std::memcpy(Dest, kEnd, sizeof kEnd);
  Dest += sizeof kEnd;
  return written + static_cast<int64_t>(sizeof kEnd);
}

int64_t ascii85EncodeMaxSize(int64_t Length) {
  checkEncodable(Length);
  if (Length <= 0) return 4;
  const int64_t rest = Length % 4;
  const int64_t chars = Length / 4 * 5 + (rest != 0 ? rest + 1 : 0);
  // The first break may come after a single character (a caller's Count at
  // 74 or more); every later one needs a full line of 75 first.
  const int64_t breaks = 1 + (chars - 1) / kAscii85LineLength;
  return chars + 2 * breaks + 4;
}

int64_t VXRunLengthEncode(const uint8_t* Source, int64_t Length, uint8_t* Dest) {
  constexpr int64_t kMaxBlock = 128;
  int64_t out = 0;
  for (int64_t i = 0; i < Length;) {
    int64_t run = 1;
    while (run < kMaxBlock && i + run < Length && Source[i + run] == Source[i]) ++run;
    if (run >= 2) {
      Dest[out++] = static_cast<uint8_t>(257 - run);
      Dest[out++] = Source[i];
      i += run;
      continue;
    }
    int64_t literal = 1;
    while (literal < kMaxBlock && i + literal < Length && Source[i + literal] != Source[i + literal - 1]) ++literal;
    Dest[out++] = static_cast<uint8_t>(literal - 1);
    std::memcpy(Dest + out, Source + i, static_cast<std::size_t>(literal));
    out += literal;
    i += literal;
  }
  Dest[out++] = 0x80;
  return out;
}

int64_t runLengthEncodeMaxSize(int64_t Length) {
  checkEncodable(Length);
  if (Length <= 0) return 1;
  // Runs never cost more than their length, and a literal block costs one
  // byte more than its length; every literal block but a last one of a single
  // byte holds at least two bytes.
  return Length + (Length + 1) / 2 + 1;
}

}  // namespace varnexa
