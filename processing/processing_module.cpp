// Start and end of the processing module: its tables, the filter presets and
// what it lends the bitmap model and the layers.

#include "processing/processing_module.h"

#include "bitmap/bitmap.h"
#include "foundation/pack_startup.h"
#include "layers/layer_effects.h"
#include "platform/rtl/exceptions.h"
#include "procfront/pixel_format_helpers.h"
#include "procfront/proc_clipboard.h"
#include "procfront/proc_unit.h"
#include "procfront/shadow_services.h"
#include "processing/alpha_shadows.h"
#include "processing/filter_3x3.h"

namespace varnexa {

namespace {

// The shadow routines colour vx24RGB (and one-bit) pictures only and move
// nothing but the alpha of other formats, which would leave a layer's
// picture transparent where it is opaque. A layer's picture (a copy made for
// the drawing) is therefore brought to 24 bits first, its alpha kept.
void toColourPicture(TVXBitmap* Bitmap, bool KeepOneBit) {
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format == vx24RGB || (KeepOneBit && format == vx1g)) return;
  if (!Bitmap->SetPixelFormat(vx24RGB)) throw EVXException("Cannot convert the layer bitmap for its effects");
}

void renderLayerInnerGlow(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, TRGB Color, int32_t Radius) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  toColourPicture(Bitmap, false);
  VXRenderInnerShadow(Bitmap, OffsetX, OffsetY, Radius, Color, TVXProgressEvent{}, nullptr);
}

// A layer's shadow grows its picture to hold the shadow.
void renderLayerSoftShadow(TVXBitmap* Bitmap, int32_t Radius, int32_t OffsetX, int32_t OffsetY,
                           int32_t AlphaThreshold, TRGB Color, int32_t Intensity) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  toColourPicture(Bitmap, true);
  VXRenderSoftShadow(Bitmap, OffsetX, OffsetY, Radius, Intensity, true, Color, AlphaThreshold, TVXProgressEvent{},
                     nullptr);
}

}  // namespace

void installLayerEffectRenderers() {
  LayerEffects effects;
  effects.RenderInnerShadow = renderLayerInnerGlow;
  effects.RenderSoftShadow = renderLayerSoftShadow;
  installLayerEffects(effects);
}

void installShadowRoutines() {
  ShadowServices services;
  services.RenderSoftShadow = VXRenderSoftShadow;
  services.RenderInnerShadow = VXRenderInnerShadow;
  services.RoundCorners = VXRoundCorners;
  installShadowServices(services);
}

void VXProcUnitInit() {
  VXBuildExpansionTable();
  VXCreateFilterPresets();
  installProcessingServices();
  installLayerEffectRenderers();
  installShadowRoutines();
  registerProcClipboardFormats();
}

void VXProcUnitFinal() {
  VXFreeFilterPresets();
  installLayerEffects(LayerEffects{});
  installShadowServices(ShadowServices{});
  uninstallProcessingServices();
}

void registerProcessingModule() { registerModule(PackModule::Processing, VXProcUnitInit, VXProcUnitFinal); }

}  // namespace varnexa
