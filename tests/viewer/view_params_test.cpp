#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "viewer/view_params.h"

namespace varnexa {
namespace {

TEST(MouseWheelParams, StartsWithTheDefaultAction) {
  TVXMouseWheelParams params(vxmwZoom);
  EXPECT_EQ(params.Action(), vxmwZoom);
  EXPECT_EQ(params.DefaultAction(), vxmwZoom);
  EXPECT_FALSE(params.ActionStored());
  EXPECT_FALSE(params.InvertDirection());
  EXPECT_EQ(params.Variation(), vxmwPercentage);
  EXPECT_EQ(params.Value(), 8);
  EXPECT_EQ(params.ZoomPosition(), vxmwCenter);
}

}  // namespace
}  // namespace varnexa
