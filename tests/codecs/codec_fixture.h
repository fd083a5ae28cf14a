#pragma once
// What the codec tests share: a scratch folder per test, ImageMagick's
// converter as the independent reference, and pixel comparisons.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {

// A fresh scratch folder per test, removed afterwards; the io module's
// services installed.
class CodecTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // A path in the scratch folder.
  std::string path(const std::string& Name) const;

  std::string fFolder;
};

// Runs ImageMagick's converter with Args (no shell); true when it exited 0.
bool runImageMagick(const std::vector<std::string>& Args);

// Runs the program Argv[0] (a full path or a name looked up on the PATH)
// with the rest of Argv as its arguments, no shell; true when it exited 0.
// With Output, its standard output (and error) is collected there.
bool runProgram(const std::vector<std::string>& Argv, std::string* Output = nullptr);

// An image as ImageMagick decodes it: 8-bit RGBA, rows top-down.
struct ReferenceImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Rgba;
  // Pixel (x, y) as r, g, b, a.
  const uint8_t* at(int32_t x, int32_t y) const { return &Rgba[(static_cast<size_t>(y) * Width + x) * 4]; }
};

// Decodes File with ImageMagick (its first image). Fails the test and
// returns an empty image when ImageMagick cannot.
ReferenceImage decodeWithImageMagick(const std::string& File);

// Every pixel of Image (read as 8-bit RGB through GetPixels) equals the
// reference's red, green and blue; the first differences are reported.
::testing::AssertionResult samePixels(TVXBitmap& Image, const ReferenceImage& Reference);

// Image as a page shows it over white paper: each pixel (read through
// GetPixels) blended over white by the alpha channel, except for one-bit
// images, which show their pixels as they are. Every channel of Reference
// is within Tolerance of that; the largest difference is reported.
::testing::AssertionResult samePixelsOverWhite(TVXBitmap& Image, const ReferenceImage& Reference, int32_t Tolerance);

// A stream that takes only the first Limit bytes written to it (a full disk).
class ShortStream : public TMemoryStream {
public:
  explicit ShortStream(int64_t Limit) : fLimit(Limit) {}
  int64_t Write(const void* Buffer, int64_t Count) override {
    return TMemoryStream::Write(Buffer, std::clamp<int64_t>(fLimit - Position(), 0, Count));
  }

private:
  int64_t fLimit;
};

// Writes Bytes to File.
void writeFile(const std::string& File, const std::vector<uint8_t>& Bytes);
std::vector<uint8_t> readFile(const std::string& File);

}  // namespace varnexa::testing
