#pragma once
// The platform icon: a graphic that owns one icon handle (gdi.h's HICON).
// Its size is the icon's; it cannot be resized. Drawing puts the icon on a
// canvas the way icons are drawn: the mask cuts the background, then the
// colour bitmap is combined into it.

#include <cstdint>

#include "platform/gui/gdi_handles.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TIcon : public TGraphic {
public:
  TIcon() = default;
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  // A copy of another icon's handle; nullptr empties this one.
  void Assign(TPersistent* Source) override;

  bool Empty() const override { return fHandle == nullptr; }
  int32_t Width() const override { return fWidth; }
  int32_t Height() const override { return fHeight; }
  // EInvalidGraphicOperation "Cannot change the size of an icon".
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;

  // The icon's handle, owned by this graphic; nullptr while empty.
  HICON Handle() const noexcept { return fHandle; }
  // Takes ownership of Value (nullptr empties) and frees the previous
  // handle. EInvalidGraphic for a handle that names no icon.
  void SetHandle(HICON Value);
  // Hands the handle over to the caller and leaves the graphic empty.
  HICON ReleaseHandle() noexcept;

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
  HICON fHandle = nullptr;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
};

}  // namespace varnexa
