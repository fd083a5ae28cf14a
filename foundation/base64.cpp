/*
 * Converts stream contents to Base64 text and back in bounded memory. Encoding reads blocks of
 * whole three-byte groups, turns each group into four characters and carries the line count from
 * block to block. Decoding passes every byte to a decoder that gathers four characters into a
 * 24-bit group, collects the resulting bytes and writes them in blocks. Its Finish must follow the
 * last byte, as it checks for a cut-off group and writes what is still held.
 */
#include "foundation/base64.h"

#include <array>
#include <string>
#include <vector>

#include "foundation/text_conversions.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace varnexa {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of 3, so a full block of 49152 bytes becomes exactly 65536 characters without
// padding.
constexpr int64_t kBlockSize = 3 * 16384;
constexpr int8_t kNotInAlphabet = -1;

constexpr std::array<int8_t, 256> decodingTable() {
  std::array<int8_t, 256> table{};
  // Zero is the value of "A", so the entries must be marked invalid before the 64 real ones are
  // filled in.
  for (auto& entry : table) entry = kNotInAlphabet;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr std::array<int8_t, 256> kDecoding = decodingTable();

// Reads until Count bytes or the end of the stream; the count read.
int64_t readFully(TStream* source, uint8_t* buffer, int64_t count) {
  // A stream may return fewer bytes than asked before its end; taking that for a block would put
  // padding in the middle of the text.
  int64_t total = 0;
  while (total < count) {
    const int64_t n = source->Read(buffer + total, count - total);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

[[noreturn]] void malformed(const char* fault, int64_t offset) {
  throw EConvertError(std::string("Invalid Base64 text: ") + fault + " at offset " + IntToStr(offset));
}

class Base64Decoder {
public:
  explicit Base64Decoder(TStream* destination) : fDestination(destination) { fOutput.reserve(kBlockSize); }

  void Feed(uint8_t c, int64_t offset) {
    // Tested before the padding check, so line breaks after the final "=" are accepted.
    if (VXIsSpaceChar(static_cast<char>(c))) return;
    if (fPadded) malformed("data after the padding", offset);
    if (c == '=') {
      // "=" may only stand third or fourth in a group, and after a "=" third
      // the fourth must be one too.
      if (fCount < 2) malformed("misplaced padding", offset);
      fPads++;
    } else {
      const int8_t value = kDecoding[c];
      if (value == kNotInAlphabet) malformed("character outside the alphabet", offset);
      if (fPads > 0) malformed("misplaced padding", offset);
      fGroup = (fGroup << 6) | static_cast<uint32_t>(value);
    }
    // Padding counts towards the four characters too, so "TQ==" completes a group just as "TWFu"
    // does.
    if (++fCount == 4) emitGroup();
  }

  // Without this call, decoded bytes below one block would never reach the destination.
  void Finish(int64_t offset) {
    if (fCount != 0) malformed("incomplete last group", offset);
    flush();
  }

private:
  void emitGroup() {
    // Moves a padded group to where four characters would have put it: "TQ==" gathers 19 * 64 + 16
    // = 1232, and shifted by 12 bits its top byte is 77, "M".
    const uint32_t n = fGroup << (6 * fPads);
    fOutput.push_back(static_cast<char>(n >> 16));
    if (fPads < 2) fOutput.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (fPads < 1) fOutput.push_back(static_cast<char>(n & 0xFF));
    // Remembered beyond the group, since padding ends the data and Feed refuses any further
    // character.
    fPadded = fPads > 0;
    fGroup = 0;
    fCount = 0;
    fPads = 0;
    if (static_cast<int64_t>(fOutput.size()) >= kBlockSize) flush();
  }

  void flush() {
    fDestination->WriteBuffer(fOutput.data(), static_cast<int64_t>(fOutput.size()));
    fOutput.clear();
  }

  TStream* fDestination;
  std::string fOutput;
  uint32_t fGroup = 0;
  int fCount = 0;
  int fPads = 0;
  bool fPadded = false;
};

}  // namespace

void VXBase64EncodeStream(TStream* Source, TStream* Destination, int32_t LineLength) {
  // Kept as a fraction: 77 gives 19.25, so the line ends after group 20, where integer division
  // would end it after 19.
  const double groupsPerLine = LineLength / 4.0;
  std::vector<uint8_t> input(static_cast<std::size_t>(kBlockSize));
  std::string text;
  int32_t groupsOnLine = 0;

  for (;;) {
    // Blocks are whole groups, so only the last block can end in a short one.
    const int64_t have = readFully(Source, input.data(), kBlockSize);
    for (int64_t i = 0; i < have; i += 3) {
      // Bytes in this group, below 3 only at the end of the source; a lone "M" gives "TQ==".
      const int64_t k = std::min<int64_t>(3, have - i);
      const uint32_t n = (static_cast<uint32_t>(input[i]) << 16) |
                         (k > 1 ? static_cast<uint32_t>(input[i + 1]) << 8 : 0) |
                         (k > 2 ? static_cast<uint32_t>(input[i + 2]) : 0);
      text += kAlphabet[(n >> 18) & 63];
      text += kAlphabet[(n >> 12) & 63];
      text += k > 1 ? kAlphabet[(n >> 6) & 63] : '=';
      text += k > 2 ? kAlphabet[n & 63] : '=';
      if (++groupsOnLine >= groupsPerLine) {
        text += "\r\n";
        groupsOnLine = 0;
      }
    }
    // A source that ends exactly on a block boundary takes one more pass, which reads nothing and
    // stops here.
    if (have < kBlockSize) break;
    Destination->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    text.clear();
  }
  // The last line ends like the others.
  if (groupsOnLine > 0) text += "\r\n";
  Destination->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void VXBase64DecodeStream(TStream* Source, TStream* Destination) {
  constexpr int64_t kReadSize = 8192;
  std::vector<uint8_t> input(static_cast<std::size_t>(kReadSize));
  Base64Decoder decoder(Destination);
  int64_t offset = 0;
  for (;;) {
    // Short reads do no harm here, because the decoder keeps an unfinished group between calls.
    const int64_t have = Source->Read(input.data(), kReadSize);
    if (have <= 0) break;
    for (int64_t i = 0; i < have; ++i) decoder.Feed(input[static_cast<std::size_t>(i)], offset + i);
    offset += have;
  }
  decoder.Finish(offset);
}

}  // namespace varnexa
