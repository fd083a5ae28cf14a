/*
 * Checks the starting values of TVXMouseWheelParams and TVXScrollBarParams, and how the wheel
 * parameters copy from one object to another.
 */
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

TEST(MouseWheelParams, AssignCopiesAllSixFields) {
  TVXMouseWheelParams source(vxmwVScroll);
  source.SetInvertDirection(true);
  source.SetAction(vxmwNavigate);
  source.SetVariation(vxmwAbsolute);
  source.SetValue(3);
  source.SetZoomPosition(vxmwMouse);
  TVXMouseWheelParams target(vxmwZoom);
  // The two objects start from different default actions, so DefaultAction shows that the default
  // is copied along with the action. ActionStored is true here, where the copied action differs
  // from the copied default.
  target.Assign(&source);
  EXPECT_TRUE(target.InvertDirection());
  EXPECT_EQ(target.Action(), vxmwNavigate);
  EXPECT_EQ(target.DefaultAction(), vxmwVScroll);
  EXPECT_TRUE(target.ActionStored());
  EXPECT_EQ(target.Variation(), vxmwAbsolute);
  EXPECT_EQ(target.Value(), 3);
  EXPECT_EQ(target.ZoomPosition(), vxmwMouse);
}

TEST(MouseWheelParams, AssignFromAnythingElseRaises) {
  TVXMouseWheelParams target(vxmwZoom);
  TPersistent other;
  // A null source raises the same EConvertError as a foreign class, and the failed calls leave the
  // target's action as it was.
  EXPECT_THROW(target.Assign(&other), EConvertError);
  EXPECT_THROW(target.Assign(nullptr), EConvertError);
  EXPECT_EQ(target.Action(), vxmwZoom);
}

TEST(ScrollBarParams, Defaults) {
  TVXScrollBarParams params;
  EXPECT_EQ(params.LineStep(), -1);
  EXPECT_EQ(params.PageStep(), -1);
  EXPECT_TRUE(params.Tracking());
}

}  // namespace
}  // namespace varnexa
