#include "uikit/button_images.h"

#include <memory>
#include <mutex>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "platform/gui/image_list.h"
#include "platform/rtl/exceptions.h"
#include "processing/colour_adjust.h"
#include "uikit/button_images_p.h"
#include "uikit/uikit_module.h"

namespace varnexa {

namespace {

// Hue codes with a meaning of their own.
constexpr int32_t bimgGreyLighter = -990;
constexpr int32_t bimgRainbow = -997;
constexpr int32_t bimgGreyDarker = -998;
constexpr int32_t bimgGreySlightlyDarker = -999;
// The rainbow's first rotation and its step from image to image.
constexpr int32_t bimgRainbowStart = -160;
constexpr int32_t bimgRainbowStep = 27;
// Lists are built at toolbar sizes; far larger ones would only spend memory.
constexpr int32_t bimgMaxSize = 1024;

void bimgEnsureResources() {
  static std::once_flag once;
  std::call_once(once, registerButtonImageResources);
}

// Loads the image Id drawn at Side pixels into Bitmap.
void bimgLoad(TVXBitmap& Bitmap, int32_t Id, bool Large) {
  if (Large)
    Bitmap.LoadFromResource(nullptr, Id, ModuleResourceId(buttonImageLargeResourceType), ioPNG);
  else
    Bitmap.LoadFromResource(nullptr, Id, ModuleResourceId(buttonImageResourceType), ioPNG);
  const int32_t side = Large ? buttonImageLargeSide : buttonImageSmallSide;
  if (Bitmap.Width() != side || Bitmap.Height() != side)
    throw EVXException("Button image " + std::to_string(Id) + " cannot be read");
}

// The HSL change of a hue code: hue in degrees, saturation and luminance in
// percent. False for code 0, which leaves the image alone.
bool bimgTint(int32_t H, int32_t& oHue, int32_t& oSat, int32_t& oLum) {
  oHue = 0;
  oSat = 0;
  oLum = 0;
  switch (H) {
    case 0:
      return false;
    case bimgGreySlightlyDarker:
      oSat = -100;
      oLum = -5;
      return true;
    case bimgGreyDarker:
      oSat = -100;
      oLum = -20;
      return true;
    case bimgGreyLighter:
      oSat = -100;
      oLum = 10;
      return true;
    default:
      oHue = H;
      return true;
  }
}

// A fully transparent image of Size x Size, added where the handlers left no
// image so that the following images keep their indexes.
void bimgAddBlank(TCustomImageList& List, int32_t Size) {
  TVXBitmap blank;
  if (!blank.Allocate(Size, Size, vx24RGB)) throw EOutOfMemory("Not enough memory for a button image");
  blank.Fill(0.0);
  blank.AlphaChannel()->Fill(0.0);
  blank.AddToImageList(&List);
}

}  // namespace

void VXFillButtonImageList(TCustomImageList* ImageList, int32_t Size, int32_t Hue,
                           const TVXAddButtonImageEvent& OnAddButtonImage, bool Resample) {
  if (ImageList == nullptr) return;
  if (Size < 1 || Size > bimgMaxSize) throw EVXException("Invalid button image size " + std::to_string(Size));
  bimgEnsureResources();

  ImageList->Clear();
  ImageList->SetWidth(Size);
  ImageList->SetHeight(Size);
  ImageList->SetColorDepth(cd32Bit);

  int32_t H = Hue == bimgRainbow ? bimgRainbowStart : Hue;
  // Above 24 pixels a resampled list starts from the 48-pixel drawing, so a
  // high-DPI toolbar gets sharp images rather than enlarged ones.
  const bool large = Resample && Size > buttonImageSmallSide;
  const int32_t side = large ? buttonImageLargeSide : buttonImageSmallSide;
  TObject* sender = ImageList->Owner();

  // The handlers may swap the bitmap; the one they leave is loaded next and
  // freed at the end (or when an image fails).
  TVXBitmap* bitmap = new TVXBitmap();
  struct BimgOwned {
    TVXBitmap*& Bitmap;
    ~BimgOwned() { delete Bitmap; }
  } owned{bitmap};

  for (int32_t id = firstButtonImageID; id <= lastButtonImageID; ++id) {
    if (bitmap == nullptr) bitmap = new TVXBitmap();
    bimgLoad(*bitmap, id, large);
    if (Size != side) {
      if (Resample)
        bitmap->Resample(Size, Size, rfFastLinear, false, false);
      else {
        // The margins a larger canvas adds are transparent: an image of the
        // set never gets an opaque frame.
        (void)bitmap->AlphaChannel();
        bitmap->Resize(Size, Size, 0.0, 0, vxhCenter, vxvCenter);
      }
    }
    int32_t oHue = 0, oSat = 0, oLum = 0;
    if (bimgTint(H, oHue, oSat, oLum))
      VXHSLVar(bitmap, oHue, oSat, oLum, 0, 0, bitmap->Width(), bitmap->Height(), nullptr, nullptr);

    if (OnAddButtonImage) OnAddButtonImage(sender, id, bitmap);
    if (const auto& global = VXGetGlobalSettings()->OnAddToolbarButtonImage) global(sender, id, bitmap);

    if (bitmap == nullptr || bitmap->IsEmpty())
      bimgAddBlank(*ImageList, Size);
    else
      bitmap->AddToImageList(ImageList);

    if (Hue == bimgRainbow) {
      H += bimgRainbowStep;
      if (H > 180) H -= 360;
    }
  }
}

namespace {

void bimgFreeList(TImageList* List) { delete List; }

}  // namespace

void installButtonImageListBuilder() noexcept {
  SetButtonImageListBuilder([](int32_t Size, int32_t Hue) {
    ImageListHolder list(new TImageList(nullptr), bimgFreeList);
    VXFillButtonImageList(list.get(), Size, Hue, nullptr, false);
    // The hue the list was built with, as its users may read it back.
    list->SetTag(Hue);
    return list;
  });
}

void uninstallButtonImageListBuilder() noexcept { SetButtonImageListBuilder(nullptr); }

}  // namespace varnexa
