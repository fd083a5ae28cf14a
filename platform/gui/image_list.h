#pragma once
// Image lists: numbered images of one size, each kept as its own platform
// bitmap (with an optional mask), as toolbars and menus draw them.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;
class TCanvas;

// The colour depth an image list keeps its images in. Images are stored as
// they are added; the depth tells the list's users (toolbars, menus) whether
// the fourth byte of 32-bit images is alpha.
enum TColorDepth : uint8_t { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };

class VARNEXA_API TCustomImageList : public TComponent {
public:
  explicit TCustomImageList(TComponent* AOwner = nullptr);
  ~TCustomImageList() override;

  int32_t Width() const noexcept { return fWidth; }
  int32_t Height() const noexcept { return fHeight; }
  // Changing the size empties the list, as every image must have it.
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  int32_t Count() const noexcept { return static_cast<int32_t>(fImages.size()); }
  TColorDepth ColorDepth() const noexcept { return fColorDepth; }
  // Changing the depth empties the list, as every image must have it.
  void SetColorDepth(TColorDepth Value);

  // Appends a copy of Image (and Mask, when given); the new index, or -1 when
  // Image is missing or empty. An image of another size is stretched to the
  // list's; an empty list of size 0 takes the first image's size.
  int32_t Add(const TBitmap* Image, const TBitmap* Mask);
  // Copies image Index into Image (its size and format follow); false when
  // Index is outside the list.
  bool GetBitmap(int32_t Index, TBitmap* Image) const;
  // Draws image Index with its top-left corner at (X, Y) of Canvas: a 32-bit
  // image of a cd32Bit list blended by its alpha over what the canvas shows,
  // any other copied. A disabled image is drawn grey and half transparent.
  // Nothing for an index outside the list.
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, bool Enabled = true) const;
  void Delete(int32_t Index);
  void Clear();

private:
  struct Entry;
  int32_t fWidth = 16;
  int32_t fHeight = 16;
  TColorDepth fColorDepth = cdDeviceDependent;
  std::vector<std::unique_ptr<Entry>> fImages;
};

class VARNEXA_API TImageList : public TCustomImageList {
public:
  using TCustomImageList::TCustomImageList;
};

}  // namespace varnexa
