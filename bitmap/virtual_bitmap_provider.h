#pragma once
// The supplier of a virtual bitmap's pixels: an application derives from it
// and hands one to a bitmap (TVXBitmap::SetVirtualBitmapProvider), which owns
// it from then on. The bitmap then has no pixel storage of its own and asks
// the provider for every row it needs.

#include <cstdint>

#include "foundation/enumerations.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

class VARNEXA_API TVXVirtualBitmapProvider : public TObject {
public:
  // Draws the container's pixels into the span DestX1..DestX2 x
  // DestY1..DestY2 of DestBitmap; SrcCols and SrcRows are the renderer's
  // source column and row tables for that span.
  virtual void Render(TVXBitmap* Container, TVXBitmap* DestBitmap, int32_t DestWidth, int32_t DestHeight,
                      int32_t DestX1, int32_t DestY1, int32_t DestX2, int32_t DestY2, int32_t* SrcCols,
                      int32_t* SrcRows, int32_t Transparency, TVXRenderOperation RenderOperation, double Opacity) = 0;
  // Width pixels of storage row Row from column Col on, in the container's
  // pixel format; valid until the next call.
  virtual void* GetSegment(TVXBitmap* Container, int32_t Row, int32_t Col, int32_t Width) = 0;
  // Draws the whole virtual image into Dest.
  virtual void DrawTo(TVXBitmap* Dest) = 0;
};

}  // namespace varnexa
