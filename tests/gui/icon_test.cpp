// Icon handles (their bitmaps, copies and life) and the icon graphic.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/icon.h"

namespace varnexa {
namespace {

// A 2 x 2 icon: colour red, green / blue, white (24 bits), the top-left
// pixel masked.
HICON makeIcon(HBITMAP* Color = nullptr, HBITMAP* Mask = nullptr) {
  // Rows run from the top, six bytes each, with blue first in each pixel: 0, 0, 255 is red.
  const uint8_t colorRows[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};  // blue, green, red
  // One bit a pixel, with each row padded to two bytes. The highest bit is the leftmost pixel, so
  // 0x80 masks only the top-left one.
  const uint8_t maskRows[] = {0x80, 0, 0x00, 0};
  HBITMAP color = CreateBitmap(2, 2, 1, 24, colorRows);
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
  ICONINFO info;
  info.hbmColor = color;
  info.hbmMask = mask;
  // False makes this a cursor, for which the hot spot has a meaning.
  info.fIcon = false;
  info.xHotspot = 1;
  HICON icon = CreateIconIndirect(&info);
  // A caller that passes a pointer receives the bitmap and must delete it; otherwise it is deleted
  // here. Both are possible because the icon keeps copies of its own.
  if (Color != nullptr)
    *Color = color;
  else
    DeleteObject(color);
  if (Mask != nullptr)
    *Mask = mask;
  else
    DeleteObject(mask);
  return icon;
}

TEST(IconGdi, IconsHoldCopiesAndHandOutCopies) {
  HBITMAP color = nullptr;
  HBITMAP mask = nullptr;
  HICON icon = makeIcon(&color, &mask);
  ASSERT_NE(icon, nullptr);
  // The caller's bitmaps stay the caller's.
  EXPECT_TRUE(DeleteObject(color));
  EXPECT_TRUE(DeleteObject(mask));

  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  BITMAP bm;
  ASSERT_NE(GetObject(info.hbmColor, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  ASSERT_NE(GetObject(info.hbmMask, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // GetIconInfo makes new bitmaps on each call, and the caller has to delete them both.
  EXPECT_TRUE(DeleteObject(info.hbmColor));
  EXPECT_TRUE(DeleteObject(info.hbmMask));

  HICON copy = CopyIcon(icon);
  ASSERT_NE(copy, nullptr);
  // An icon is not released like other drawing objects: DeleteObject refuses it and leaves it
  // usable, and DestroyIcon ends it.
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(icon)));
  EXPECT_TRUE(DestroyIcon(icon));
  // A destroyed handle is recognised: destroying it again or asking for its details fails, while
  // the copy lives on.
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(GetIconInfo(icon, &info));
  EXPECT_TRUE(GetIconInfo(copy, &info));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_TRUE(DestroyIcon(copy));
}

TEST(IconGdi, CreateIconIndirectRefusesBadBitmaps) {
  HBITMAP color = CreateBitmap(2, 2, 1, 24, nullptr);
  HBITMAP wide = CreateBitmap(3, 2, 1, 1, nullptr);
  HBITMAP odd = CreateBitmap(2, 3, 1, 1, nullptr);
  // One structure is changed step by step, so each call below fails for the reason noted beside it
  // and not for one left over from the step before.
  ICONINFO info;
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
  EXPECT_EQ(CreateIconIndirect(&info), nullptr);  // no mask
  info.hbmMask = color;  // not one bit deep
  EXPECT_EQ(CreateIconIndirect(&info), nullptr);
  info.hbmMask = wide;
  info.hbmColor = color;  // sizes disagree
  EXPECT_EQ(CreateIconIndirect(&info), nullptr);
  // Without a colour bitmap the mask holds two pictures, one above the other, so its height must
  // be even. Three rows cannot be halved.
  info.hbmMask = odd;
  info.hbmColor = nullptr;  // no even AND/XOR split
  EXPECT_EQ(CreateIconIndirect(&info), nullptr);
  for (HBITMAP b : {color, wide, odd}) DeleteObject(b);
}

TEST(IconGraphic, OwnsItsHandleAndDrawsThroughTheMask) {
  TIcon icon;
  EXPECT_TRUE(icon.Empty());
  // The icon object takes over the handle, so the test does not destroy it.
  icon.SetHandle(makeIcon());
  EXPECT_EQ(icon.Width(), 2);
  EXPECT_EQ(icon.Height(), 2);
  // The size comes from the handle and cannot be set.
  EXPECT_THROW(icon.SetWidth(5), EInvalidGraphicOperation);
  // The address of some other object is refused, since it is no known icon handle.
  EXPECT_THROW(icon.SetHandle(reinterpret_cast<HICON>(&icon)), EInvalidGraphic);

  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(2, 2);
  for (int32_t y = 0; y < 2; ++y) {
    auto* row = static_cast<uint8_t*>(target.ScanLine(y));
    // Six bytes are the two 24-bit pixels of a row, set to a grey that differs from each icon
    // colour.
    for (int i = 0; i < 6; ++i) row[i] = 0x40;
  }
  icon.Draw(target.Canvas(), TRect{0, 0, 2, 2});
  // The masked pixel keeps the background (then combined with its colour,
  // red); the others show their colours.
  const auto* top = static_cast<const uint8_t*>(target.ScanLine(0));
  EXPECT_EQ(top[0], 0x40);
  EXPECT_EQ(top[1], 0x40);
  // Where the mask bit is set the background stays and the colour is XORed in: 0x40 ^ 0xFF = 0xBF
  // in red, while blue and green are XORed with 0. Where it is clear the background is wiped
  // first, so the next pixel is plain green.
  EXPECT_EQ(top[2], 0x40 ^ 0xFF);
  EXPECT_EQ(top[3], 0);
  EXPECT_EQ(top[4], 255);
  EXPECT_EQ(top[5], 0);

  TIcon copy;
  copy.Assign(&icon);
  EXPECT_EQ(copy.Width(), 2);
  // Assign gives the copy a handle of its own, so the two objects do not depend on each other.
  EXPECT_NE(copy.Handle(), icon.Handle());
  // ReleaseHandle empties the object and passes the handle to the caller, who must now destroy it.
  HICON released = icon.ReleaseHandle();
  EXPECT_TRUE(icon.Empty());
  EXPECT_TRUE(DestroyIcon(released));
}

}  // namespace
}  // namespace varnexa
