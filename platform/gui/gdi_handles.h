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

namespace varnexa {

enum TGdiObjectKind : uint8_t { gokBitmap, gokFont, gokPen, gokBrush, gokPalette, gokRegion, gokIcon };

class TGdiObject {
public:
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;
  virtual ~TGdiObject() = default;

protected:
  TGdiObject() = default;
};

class TGdiBitmap : public TGdiObject {
protected:
  TGdiBitmap() = default;
};
class TGdiFont : public TGdiObject {
protected:
  TGdiFont() = default;
};
class TGdiPen : public TGdiObject {
protected:
  TGdiPen() = default;
};
class TGdiBrush : public TGdiObject {
protected:
  TGdiBrush() = default;
};
class TGdiPalette : public TGdiObject {
protected:
  TGdiPalette() = default;
};
class TGdiRegion : public TGdiObject {
protected:
  TGdiRegion() = default;
};
class TGdiIcon : public TGdiObject {
protected:
  TGdiIcon() = default;
};

class TDeviceContext {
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
