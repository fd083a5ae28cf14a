#pragma once
// What the container tests share: the input/output module with the
// built-in formats installed, a scratch folder, and small helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "mio/multi_bitmap.h"
#include "tests/support/files.h"

namespace varnexa::testing {

class MultiBitmapTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& Name) const { return fFolder->path(Name); }
  // A PNG of Width x Height written by ImageMagick: a colour ramp.
  std::string imageMagickPng(const std::string& Name, int32_t Width, int32_t Height);

private:
  std::unique_ptr<TempFolder> fFolder;
};

// A vx24RGB image of ramps that differ by Seed.
std::unique_ptr<TVXBitmap> colourPage(int32_t Width, int32_t Height, int32_t Seed);

// A vx24RGB image of one colour.
std::unique_ptr<TVXBitmap> plainImage(int32_t Width, int32_t Height, TRGB Colour);

// The width of every image of Container in order: the tests tell images
// apart by their width.
inline std::vector<int32_t> widths(TVXCustomMultiBitmap& Container) {
  std::vector<int32_t> result;
  for (int32_t i = 0; i < Container.Count(); ++i) result.push_back(Container.GetImageWidth(i));
  return result;
}

// Records what a container tells: every OnChanged index in order.
struct ChangeLog {
  std::vector<int32_t> indexes;
  void attach(TVXCustomMultiBitmap& Container) {
    Container.OnChanged = [this](TObject*, int32_t idx) { indexes.push_back(idx); };
  }
};

}  // namespace varnexa::testing
