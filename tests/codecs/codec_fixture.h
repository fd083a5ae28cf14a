#pragma once
// What the codec tests share: a scratch folder per test with the io
// module's services installed, and the shared helpers they use (ImageMagick
// and the other tools as the independent reference, pixel comparisons, odd
// streams, the null progress record, truncation walks).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "io/io_params.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/progress.h"
#include "tests/support/reference_image.h"
#include "tests/support/streams.h"
#include "tests/support/tools.h"
#include "tests/support/truncation.h"

namespace varnexa::testing {

// A fresh scratch folder per test, removed afterwards; the io module's
// services installed.
class CodecTest : public ::testing::Test {
protected:
  void SetUp() override;
  // A path in the scratch folder.
  std::string path(const std::string& Name) const { return fScratch.path(Name); }

  TempFolder fScratch{"vxcodec"};
  const std::string fFolder = fScratch.path();
};

// The same with every built-in format registered and the processing
// module's services installed: what the front end's dispatch needs.
class AllFormatsTest : public CodecTest {
protected:
  void SetUp() override;
  void TearDown() override;
};

// The JPEG codec on the pack's own libjpeg engine, the processing module's
// services installed; the engine setting goes back to automatic afterwards.
class NativeJpegTest : public CodecTest {
protected:
  void SetUp() override;
  void TearDown() override;
};

// What a reader left: the image, its parameters, the separate alpha mask of
// the readers that hand one back, the rows of the readers that count them,
// and whether it aborted.
struct Decoded {
  std::unique_ptr<TVXBitmap> Bitmap = std::make_unique<TVXBitmap>();
  std::unique_ptr<TIOParams> Params = std::make_unique<TIOParams>(nullptr);
  std::unique_ptr<TVXMask> Alpha;
  bool Aborting = false;
  int32_t Rows = 0;

  // The alpha of (x, y): the returned mask's, 255 without one.
  int32_t alphaAt(int32_t x, int32_t y) const { return Alpha ? Alpha->GetPixel(x, y) : 255; }
};

// What a writer left: the bytes and whether it aborted.
struct Encoded {
  std::vector<uint8_t> Bytes;
  bool Aborting = false;
};

}  // namespace varnexa::testing
