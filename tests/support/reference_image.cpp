/*
 * Turns the output of outside decoders into 8-bit RGBA images. One path runs ImageMagick and
 * parses the PAM file it writes, the other parses P5 or P6 bytes already in memory. Both check the
 * header and the amount of pixel data first and then share one expansion step, which relies on
 * those checks.
 */
#include "tests/support/reference_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa::testing {

namespace {

// Spreads Count pixels of Channels bytes each at Pixels over Image's RGBA.
void spread(ReferenceImage& Image, const uint8_t* Pixels, int32_t Channels) {
  // Pixels must hold Width * Height * Channels bytes; nothing here checks that. Two-channel bytes
  // 90, 200 become 90, 90, 90, 200.
  const size_t count = static_cast<size_t>(Image.Width) * Image.Height;
  Image.Channels = Channels;
  Image.Rgba.resize(count * 4);
  const bool grey = Channels <= 2;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = Pixels + i * static_cast<size_t>(Channels);
    uint8_t* q = &Image.Rgba[i * 4];
    q[0] = p[0];
    q[1] = grey ? p[0] : p[1];
    q[2] = grey ? p[0] : p[2];
    q[3] = Channels == 2 ? p[1] : Channels == 4 ? p[3] : 255;
  }
}

// The header of a PAM file and the offset of its pixels.
bool parsePam(const Bytes& File, int32_t& Width, int32_t& Height, int32_t& Depth, size_t& Offset) {
  // Only the first 512 bytes are searched, so a header that ends later is refused.
  const std::string text(File.begin(), File.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(File.size(), 512)));
  const size_t end = text.find("ENDHDR\n");
  if (text.rfind("P7\n", 0) != 0 || end == std::string::npos) return false;
  std::istringstream header(text.substr(3, end - 3));
  std::string key;
  int32_t maxval = 0;
  // Fields may come in any order; for a key not used here the rest of its line is skipped.
  while (header >> key) {
    if (key == "WIDTH") header >> Width;
    else if (key == "HEIGHT") header >> Height;
    else if (key == "DEPTH") header >> Depth;
    else if (key == "MAXVAL") header >> maxval;
    else header.ignore(1 << 10, '\n');
  }
  // 7 is the length of "ENDHDR" and its newline; the pixels follow directly.
  Offset = end + 7;
  // These limits let spread read without bounds checks; bytes after the pixels are tolerated.
  return maxval == 255 && Width > 0 && Height > 0 && Depth >= 1 && Depth <= 4 &&
         File.size() >= Offset + static_cast<size_t>(Width) * Height * Depth;
}

}  // namespace

ReferenceImage decodeWithImageMagick(const std::string& File) {
  // The decoded copy is written beside File, so that folder must be writable.
  const std::string out = File + ".reference.pam";
  ReferenceImage image;
  if (!runImageMagick({File + "[0]", "-depth", "8", "pam:" + out})) {
    ADD_FAILURE() << "ImageMagick could not decode " << File;
    return image;
  }
  const Bytes bytes = readFile(out);
  int32_t depth = 0;
  size_t offset = 0;
  if (!parsePam(bytes, image.Width, image.Height, depth, offset)) {
    ADD_FAILURE() << "unexpected PAM from ImageMagick for " << File;
    // A fresh image, because parsePam may already have set the size of the other one.
    return ReferenceImage{};
  }
  spread(image, &bytes[offset], depth);
  return image;
}

ReferenceImage readPnm(const Bytes& File) {
  if (File.size() < 2 || File[0] != 'P' || (File[1] != '5' && File[1] != '6')) return {};
  const int32_t channels = File[1] == '6' ? 3 : 1;
  size_t pos = 2;
  int64_t numbers[3] = {};
  // Reads width, height and maximum value. Accumulation stops once a number reaches 2^31, so a
  // long run of digits cannot overflow; the limits below then refuse it.
  for (int64_t& n : numbers) {
    while (pos < File.size() && std::isspace(File[pos])) ++pos;
    while (pos < File.size() && std::isdigit(File[pos]) && n < (int64_t{1} << 31)) n = n * 10 + (File[pos++] - '0');
  }
  ++pos;  // the one white-space character before the pixels
  // pos may now lie one past the end, so it is tested before the unsigned subtraction, which would
  // wrap. Sides of at most 2^20 keep the product within 64 bits. For "P5 2 2 255", a newline and 4
  // bytes, pos is 11 of 15 and exactly 4 remain.
  if (numbers[0] <= 0 || numbers[1] <= 0 || numbers[2] != 255 || numbers[0] > (1 << 20) || numbers[1] > (1 << 20) ||
      pos > File.size() || File.size() - pos < static_cast<size_t>(numbers[0] * numbers[1] * channels))
    return {};
  ReferenceImage image;
  image.Width = static_cast<int32_t>(numbers[0]);
  image.Height = static_cast<int32_t>(numbers[1]);
  spread(image, &File[pos], channels);
  return image;
}

}  // namespace varnexa::testing
