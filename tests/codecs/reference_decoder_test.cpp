// Checks the reference decoder the codec tests rely on.

#include "codec_fixture.h"

namespace varnexa::testing {
namespace {

class ReferenceDecoder : public CodecTest {};

TEST_F(ReferenceDecoder, ReadsWhatImageMagickWrites) {
  const std::string file = path("gradient.png");
  ASSERT_TRUE(runImageMagick({"-size", "7x3", "gradient:red-blue", file}));
  const ReferenceImage image = decodeWithImageMagick(file);
  ASSERT_EQ(image.Width, 7);
  ASSERT_EQ(image.Height, 3);
  EXPECT_EQ(image.at(0, 0)[0], 255);
  EXPECT_EQ(image.at(0, 2)[2], 255);
  EXPECT_EQ(image.at(6, 0)[3], 255);
}

}  // namespace
}  // namespace varnexa::testing
