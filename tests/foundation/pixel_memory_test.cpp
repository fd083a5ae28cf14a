/*
 * Pins down which heap a pixel block comes from, that blocks are aligned with usable slack behind
 * them, and that impossible requests give null. Sizes from 1048576 bytes up, and forced requests
 * of smaller size, report origin 1; the others report 0. Freeing takes the pointer variable
 * itself, which is expected to be null afterwards for origin 1.
 */
#include "foundation/pixel_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace varnexa {
namespace {

TEST(PixelMemory, HeapChoiceFollowsSizeAndForce) {
  struct Case { bool force; int64_t size; uint8_t origin; };
  for (const Case c : {Case{false, 1048575, 0}, {false, 1048576, 1}, {true, 10, 1}, {false, 0, 0}}) {
    void* p = VXAllocPixelMem(c.force, c.size);
    ASSERT_NE(p, nullptr) << c.size;
    EXPECT_EQ(detail::pixelBlockOrigin(p), c.origin) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "rows of wide pixels stay aligned";
    // The requested size and three bytes of slack are usable.
    std::memset(p, 0xAB, static_cast<size_t>(c.size) + 3);
    VXFreePixelMem(p);
    if (c.origin == 1) {
      EXPECT_EQ(p, nullptr);
    }
  }
}

TEST(PixelMemory, SystemBlocksAreZeroFilled) {
  void* p = VXAllocPixelMem(true, 4096);
  ASSERT_NE(p, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(p);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(bytes[i], 0) << i;
  VXFreePixelMem(p);
}

TEST(PixelMemory, ImpossibleRequestsFailWithNull) {
  EXPECT_EQ(VXAllocPixelMem(false, -1), nullptr);
  EXPECT_EQ(VXAllocPixelMem(false, INT64_MAX), nullptr);
  // Three bytes of slack would carry this size one past INT64_MAX.
  EXPECT_EQ(VXSystemAlloc(INT64_MAX - 2), nullptr);
  // Starting from a non-null value shows that the failed call itself clears the pointer.
  void* p = reinterpret_cast<void*>(1);
  VXTryGetMem(p, -1);
  EXPECT_EQ(p, nullptr);
  VXTryGetMem(p, 64);
  ASSERT_NE(p, nullptr);
  freeMem(p);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
}  // namespace varnexa
