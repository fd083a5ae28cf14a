/*
 * Adds bitmaps to an image list and checks that they are stretched to its size, that null or empty
 * bitmaps and bad indexes are refused, and that a new width drops the images held.
 */
#include "platform/gui/image_list.h"

#include <gtest/gtest.h>

#include "platform/gui/bitmap.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {
namespace {

TEST(GuiImageList, ImagesTakeTheListSizeAndASizeChangeEmptiesIt) {
  TImageList list;
  list.SetWidth(8);
  list.SetHeight(8);
  TBitmap big(16, 4);
  EXPECT_EQ(list.Add(&big, nullptr), 0);
  EXPECT_EQ(list.Add(nullptr, nullptr), -1);
  TBitmap empty;
  EXPECT_EQ(list.Add(&empty, nullptr), -1);

  TBitmap out;
  ASSERT_TRUE(list.GetBitmap(0, &out));
  EXPECT_EQ(out.Width(), 8) << "stretched to the list's size";
  EXPECT_EQ(out.Height(), 8);
  EXPECT_FALSE(list.GetBitmap(1, &out));
  EXPECT_THROW(list.Delete(3), EListError);

  list.SetWidth(10);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace varnexa
