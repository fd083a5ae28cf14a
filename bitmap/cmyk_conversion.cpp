#include "bitmap/cmyk_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/color_profile.h"
#include "foundation/colour_spaces.h"
#include "foundation/gray_level.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"

namespace varnexa {

namespace {

// The two process-wide holders: the CMYK side converts to the RGB side and
// the RGB side back. Made once, by the first caller (the static's own guard
// serialises callers that arrive together), freed at exit; afterwards only
// read.
struct CMYKTransforms {
  std::unique_ptr<TVXICC> cmykSide = std::make_unique<TVXICC>();
  std::unique_ptr<TVXICC> rgbSide;
  bool ready = false;

  CMYKTransforms() {
    cmykSide->Assign_CMYKProfile();
    if (!cmykSide->IsValid()) return;
    rgbSide = std::make_unique<TVXICC>();
    rgbSide->Assign_sRGBProfile();
    const bool toRGB = cmykSide->InitTransform(rgbSide.get(), vxcmsCMYK, vxcmsBGR, 0, 0);
    const bool toCMYK = rgbSide->InitTransform(cmykSide.get(), vxcmsBGR, vxcmsCMYK, 0, 0);
    ready = toRGB && toCMYK;
  }
};

CMYKTransforms& cmykTransforms() {
  static CMYKTransforms transforms;
  return transforms;
}

bool profilePath() { return VXGetGlobalSettings()->UseCMYKProfile && VXPrepareCMYKTransforms(); }

TRGB formulaToRGB(const TCMYK& c) noexcept {
  return TRGB{static_cast<uint8_t>(c.y * c.k / 255), static_cast<uint8_t>(c.m * c.k / 255),
              static_cast<uint8_t>(c.c * c.k / 255)};
}

TCMYK formulaToCMYK(const TRGB& c) noexcept {
  const int k = std::max({c.r, c.g, c.b});
  if (k == 0) return TCMYK{255, 255, 255, 0};
  return TCMYK{static_cast<uint8_t>(c.r * 255 / k), static_cast<uint8_t>(c.g * 255 / k),
               static_cast<uint8_t>(c.b * 255 / k), static_cast<uint8_t>(k)};
}

// d + ((v - d) x w) >> 18, arithmetic shift, kept to 8 bits.
uint8_t blend(uint8_t d, uint8_t v, int32_t w) noexcept {
  return static_cast<uint8_t>(d + (((int64_t{v} - d) * w) >> 18));
}

void store(TRGB& d, const TRGB& v, const int32_t* Weights, int32_t x) noexcept {
  if (!Weights) {
    d = v;
    return;
  }
  const int32_t w = Weights[x];
  d = TRGB{blend(d.b, v.b, w), blend(d.g, v.g, w), blend(d.r, v.r, w)};
}

void formulaRowToRGB(const TCMYK* Src, TRGB* Dst, int32_t Count, const int32_t* Weights) noexcept {
  for (int32_t x = 0; x < Count; ++x) store(Dst[x], formulaToRGB(Src[x]), Weights, x);
}

// The pixels of a row converted ahead for one thread's single-pixel reads.
// The transform is a function of the pixel value alone and is never changed
// once made, so an answer is right whenever the pixel still holds the value
// it was converted from; the row address only tells where the run was read
// and is never followed.
struct PixelRun {
  // The longest run: one transform call then serves enough pixels that the
  // call's fixed cost vanishes.
  static constexpr int32_t kLength = 256;
  uintptr_t row = 0;
  int32_t first = 0;
  int32_t count = 0;
  // The previous call, which tells a walk along a row from scattered reads,
  // and how many steps the current walk has taken. A run is at most as long
  // as the walk so far, so the pixel pairs of an interpolating reader convert
  // nothing they do not read, and a walk broken off early has converted at
  // most twice what it read.
  uintptr_t lastRow = 0;
  int32_t lastX = -1;
  int32_t walk = 0;
  TCMYK source[kLength];
  TRGB converted[kLength];
};

thread_local PixelRun tPixelRun;

}  // namespace

bool VXPrepareCMYKTransforms() { return cmykTransforms().ready; }

TRGB VXCMYKToRGB(const TCMYK& c) {
  TRGB out;
  VXCMYKRowToRGB(&c, &out, 1);
  return out;
}

TCMYK VXRGBToCMYK(const TRGB& c) {
  TCMYK out;
  VXRGBRowToCMYK(&c, &out, 1);
  return out;
}

void VXCMYKRowToRGB(const TCMYK* Src, TRGB* Dst, int32_t Count, const int32_t* Weights) {
  if (!Src || !Dst || Count <= 0) return;
  if (profilePath()) {
    VXCMYKRowToRGBByProfile(Src, Dst, Count, Weights, cmykTransforms().cmykSide.get());
    return;
  }
  formulaRowToRGB(Src, Dst, Count, Weights);
}

void VXCMYKRowToRGBByProfile(const TCMYK* Src, TRGB* Dst, int32_t Count, const int32_t* Weights,
                             const TVXICC* Profile) {
  if (!Src || !Dst || Count <= 0) return;
  if (Profile) {
    if (!Weights) {
      if (Profile->transformWithCurrent(vxcmsCMYK, vxcmsBGR, Src, Dst, Count)) return;
    } else {
      std::vector<TRGB> converted(static_cast<size_t>(Count));
      if (Profile->transformWithCurrent(vxcmsCMYK, vxcmsBGR, Src, converted.data(), Count)) {
        for (int32_t x = 0; x < Count; ++x) store(Dst[x], converted[static_cast<size_t>(x)], Weights, x);
        return;
      }
    }
  }
  formulaRowToRGB(Src, Dst, Count, Weights);
}

void VXRGBRowToCMYK(const TRGB* Src, TCMYK* Dst, int32_t Count) {
  if (!Src || !Dst || Count <= 0) return;
  if (profilePath() && cmykTransforms().rgbSide->transformWithCurrent(vxcmsBGR, vxcmsCMYK, Src, Dst, Count)) return;
  for (int32_t x = 0; x < Count; ++x) Dst[x] = formulaToCMYK(Src[x]);
}

namespace detail {

TRGB cmykPixelToRGB(const TCMYK* Row, int32_t Width, int32_t X) {
  if (!Row || X < 0 || X >= Width) return TRGB{};
  const TCMYK value = Row[X];
  if (!profilePath()) return formulaToRGB(value);
  const TVXICC* profile = cmykTransforms().cmykSide.get();
  PixelRun& run = tPixelRun;
  const auto row = reinterpret_cast<uintptr_t>(Row);
  const bool walking = row == run.lastRow && X == run.lastX + 1;
  run.lastRow = row;
  run.lastX = X;
  run.walk = walking ? std::min(run.walk + 1, PixelRun::kLength) : 0;
  if (row == run.row && X >= run.first && X - run.first < run.count && run.source[X - run.first] == value)
    return run.converted[X - run.first];
  if (!walking) {
    TRGB out;
    VXCMYKRowToRGBByProfile(&value, &out, 1, nullptr, profile);
    return out;
  }
  const int32_t count = std::min({run.walk, PixelRun::kLength, Width - X});
  run.source[0] = value;
  std::memcpy(run.source + 1, Row + X + 1, static_cast<size_t>(count - 1) * sizeof(TCMYK));
  VXCMYKRowToRGBByProfile(run.source, run.converted, count, nullptr, profile);
  run.row = row;
  run.first = X;
  run.count = count;
  return run.converted[0];
}

namespace {

uint16_t loadWord(const uint8_t* p) noexcept {
  uint16_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

void storeWord(uint8_t* p, uint16_t w) noexcept { std::memcpy(p, &w, sizeof w); }

bool convertByProfile(void* In, TVXCMSColorSpace InputColorSpace, void* Out, TVXCMSColorSpace OutputColorSpace,
                      int32_t Width, const ConvertColorProfiles& Profiles) {
  TVXICC* source = Profiles.Input && Profiles.Input->IsValid() ? Profiles.Input : Profiles.Default;
  if (!source || !source->IsValid() || source->IsApplied()) return false;
  if (!Profiles.Output || !Profiles.Output->IsValid() || !source->CheckTransform(InputColorSpace)) return false;
  return source->Transform(Profiles.Output, InputColorSpace, OutputColorSpace, 0, 0, In, Out, Width);
}

void convertToBGR(uint8_t* In, TVXCMSColorSpace InputColorSpace, TRGB* Out, int32_t Width) {
  switch (InputColorSpace) {
    case vxcmsGray8:
      for (int32_t x = 0; x < Width; ++x) Out[x] = TRGB{In[x], In[x], In[x]};
      break;
    case vxcmsGray16:
      for (int32_t x = 0; x < Width; ++x) {
        const auto v = static_cast<uint8_t>(loadWord(In + 2 * x) >> 8);
        Out[x] = TRGB{v, v, v};
      }
      break;
    case vxcmsRGB:
      for (int32_t x = 0; x < Width; ++x) Out[x] = TRGB{In[3 * x + 2], In[3 * x + 1], In[3 * x]};
      break;
    case vxcmsRGB48:
      for (int32_t x = 0; x < Width; ++x) {
        const uint8_t* p = In + 6 * x;
        Out[x] = TRGB{static_cast<uint8_t>(loadWord(p + 4) >> 8), static_cast<uint8_t>(loadWord(p + 2) >> 8),
                      static_cast<uint8_t>(loadWord(p) >> 8)};
      }
      break;
    case vxcmsRGB48_SE:
      // Big-endian words: their high bytes come first.
      for (int32_t x = 0; x < Width; ++x) Out[x] = TRGB{In[6 * x + 4], In[6 * x + 2], In[6 * x]};
      break;
    case vxcmsBGR: std::memmove(Out, In, static_cast<size_t>(Width) * 3); break;
    case vxcmsCMYK: VXCMYKRowToRGB(reinterpret_cast<const TCMYK*>(In), Out, Width); break;
    case vxcmsCMYK6: {
      // Six bytes a pixel, the first four ink amounts: they are inverted in
      // the input row to the stored form, the last two skipped.
      std::vector<TCMYK> inks(static_cast<size_t>(Width));
      for (int32_t x = 0; x < Width; ++x) {
        uint8_t* p = In + 6 * x;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
        inks[static_cast<size_t>(x)] = TCMYK{p[0], p[1], p[2], p[3]};
      }
      VXCMYKRowToRGB(inks.data(), Out, Width);
      break;
    }
    case vxcmsCIELab:
      for (int32_t x = 0; x < Width; ++x) {
        const uint8_t* p = In + 3 * x;
        Out[x] = VXCIELabToRGB(TCIELab{p[0], static_cast<int8_t>(p[1]), static_cast<int8_t>(p[2])});
      }
      break;
    case vxcmsYCBCR:
      for (int32_t x = 0; x < Width; ++x) VXYCbCr2RGB(Out[x], In[3 * x], In[3 * x + 1], In[3 * x + 2]);
      break;
  }
}

void convertFromBGR(const TRGB* In, TVXCMSColorSpace OutputColorSpace, uint8_t* Out, int32_t Width) {
  switch (OutputColorSpace) {
    case vxcmsCMYK: VXRGBRowToCMYK(In, reinterpret_cast<TCMYK*>(Out), Width); break;
    case vxcmsCIELab:
      for (int32_t x = 0; x < Width; ++x) {
        const TCIELab lab = VXRGBToCIELab(In[x]);
        Out[3 * x] = lab.l;
        Out[3 * x + 1] = static_cast<uint8_t>(lab.a);
        Out[3 * x + 2] = static_cast<uint8_t>(lab.b);
      }
      break;
    case vxcmsGray8: {
      const GrayWeights weights = GrayWeights::Current();
      for (int32_t x = 0; x < Width; ++x) Out[x] = weights.Byte(In[x]);
      break;
    }
    case vxcmsGray16: {
      const GrayWeights weights = GrayWeights::Current();
      for (int32_t x = 0; x < Width; ++x) storeWord(Out + 2 * x, static_cast<uint16_t>(weights.Byte(In[x]) << 8));
      break;
    }
    default: break;
  }
}

}  // namespace

void convertColorRow(void* InputScanline, TVXCMSColorSpace InputColorSpace, void* OutputScanline,
                     TVXCMSColorSpace OutputColorSpace, int32_t ImageWidth, const ConvertColorProfiles* Profiles) {
  if (!InputScanline || !OutputScanline || ImageWidth <= 0) return;
  if (Profiles && VXGetGlobalSettings()->EnableCMS &&
      convertByProfile(InputScanline, InputColorSpace, OutputScanline, OutputColorSpace, ImageWidth, *Profiles))
    return;
  auto* in = static_cast<uint8_t*>(InputScanline);
  auto* out = static_cast<uint8_t*>(OutputScanline);
  if (OutputColorSpace == vxcmsBGR) {
    convertToBGR(in, InputColorSpace, reinterpret_cast<TRGB*>(out), ImageWidth);
  } else if (InputColorSpace == vxcmsBGR) {
    convertFromBGR(reinterpret_cast<const TRGB*>(in), OutputColorSpace, out, ImageWidth);
  }
}

}  // namespace detail

}  // namespace varnexa
