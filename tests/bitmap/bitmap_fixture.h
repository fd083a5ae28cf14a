#pragma once
// What the bitmap tests share: a private temporary folder that the settings
// point at (so the image stores a test makes can be counted), the settings it
// changes put back afterwards, and an allocation seam that refuses memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/bitmap_p.h"
#include "tests/support/files.h"
#include "tests/support/restorer.h"

namespace varnexa::testing {

// The image stores in Folder: the nameless files this process holds open
// there, and any "IMG-XXXXXXXX.tmp" file it holds by name.
std::vector<std::string> imageStoresIn(const std::string& Folder);

// While it lives, every contiguous pixel block (VXAllocPixelMem and the
// run-time allocator) of Limit bytes or more is refused, and so is every
// fragment of FragmentLimit bytes or more. Smaller blocks, such as the
// mapped rows of file-backed images, are served as usual.
class RefuseMemory {
public:
  explicit RefuseMemory(int64_t Limit, int64_t FragmentLimit = INT64_MAX);
  ~RefuseMemory();
  RefuseMemory(const RefuseMemory&) = delete;
  RefuseMemory& operator=(const RefuseMemory&) = delete;

private:
  detail::BitmapAllocators fSaved;
};

// A fresh temporary folder as the settings' DefTempPath, and the storage
// settings put back after each test.
class BitmapTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  TempFolder fScratch{"vxbitmap"};
  const std::string fFolder = fScratch.path();

private:
  Restorer fKept;
};

}  // namespace varnexa::testing
