#pragma once
// Opaque handles of the drawing layer's objects: device contexts, bitmaps,
// fonts, pens, brushes, palettes, regions and icons. Each handle points at an object
// this layer owns. The classes below only give the handles their types and the
// conversions to HGDIOBJ; the objects' contents are private to platform/gui.
//
// Every call that takes a handle first checks that it names a live object of
// the right kind, so a null, stale or mistyped handle gives a false/zero result
// instead of touching freed memory.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

enum TGdiObjectKind : uint8_t { gokBitmap, gokFont, gokPen, gokBrush, gokPalette, gokRegion, gokIcon };

class VARNEXA_API TGdiObject {
public:
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;
  virtual ~TGdiObject() = default;

protected:
  TGdiObject() = default;
};

class VARNEXA_API TGdiBitmap : public TGdiObject {
protected:
  TGdiBitmap() = default;
};
class VARNEXA_API TGdiFont : public TGdiObject {
protected:
  TGdiFont() = default;
};
class VARNEXA_API TGdiPen : public TGdiObject {
protected:
  TGdiPen() = default;
};
class VARNEXA_API TGdiBrush : public TGdiObject {
protected:
  TGdiBrush() = default;
};
class VARNEXA_API TGdiPalette : public TGdiObject {
protected:
  TGdiPalette() = default;
};
class VARNEXA_API TGdiRegion : public TGdiObject {
protected:
  TGdiRegion() = default;
};
class VARNEXA_API TGdiIcon : public TGdiObject {
protected:
  TGdiIcon() = default;
};

class VARNEXA_API TDeviceContext {
public:
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;
  virtual ~TDeviceContext() = default;

protected:
  TDeviceContext() = default;
};

using HGDIOBJ = TGdiObject*;
using HBITMAP = TGdiBitmap*;
using HFONT = TGdiFont*;
using HPEN = TGdiPen*;
using HBRUSH = TGdiBrush*;
using HPALETTE = TGdiPalette*;
using HRGN = TGdiRegion*;
using HICON = TGdiIcon*;
using HDC = TDeviceContext*;

}  // namespace varnexa
