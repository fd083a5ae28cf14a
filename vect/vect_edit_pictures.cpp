// TVarnexaVect's picture setters beyond SetObjBitmap: from a platform
// bitmap, a stock icon, a file or a stream, and the picture's alpha channel.

#include <memory>

#include "io/varnexa_io.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/stock_icons.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

void TVarnexaVect::ObjSetTBitmap(int32_t hobj, TBitmap* bmp) {
  GetObjRecord(hobj);  // an invalid handle raises before any copying
  if (bmp == nullptr) {
    SetObjBitmap(hobj, nullptr);
    return;
  }
  TVXBitmap copy;
  copy.CopyFromTBitmap(bmp);
  SetObjBitmap(hobj, &copy);
}

void TVarnexaVect::SetObjBitmapICO(int32_t hobj, int32_t ico, int32_t iwidth, int32_t iheight) {
  GetObjRecord(hobj);  // an invalid handle raises before any drawing
  TBitmap icon;
  if (VXDrawStockIcon(ico, icon, iwidth, iheight)) ObjSetTBitmap(hobj, &icon);
}

// A load that failed leaves the object's picture alone as an aborted one
// does: an empty picture would drop the one the object has.
bool TVarnexaVect::SetObjBitmapFromFile(int32_t hobj, const std::string& FileName) {
  GetObjRecord(hobj);
  TVXBitmap picture;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&picture);
  const bool loaded = io.LoadFromFile(FileName);
  if (loaded && !io.Aborting()) SetObjBitmap(hobj, &picture);
  return loaded;
}

bool TVarnexaVect::SetObjBitmapFromStream(int32_t hobj, TStream* Stream, int32_t FileFormat) {
  GetObjRecord(hobj);
  if (Stream == nullptr) return false;
  TVXBitmap picture;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&picture);
  const bool loaded = io.LoadFromStream(Stream, FileFormat);
  if (loaded && !io.Aborting()) SetObjBitmap(hobj, &picture);
  return loaded;
}

TVXBitmap* TVarnexaVect::GetObjBitmapAlpha(int32_t hobj) {
  TVXBitmap* picture = GetObjBitmap(hobj);
  return picture != nullptr ? picture->AlphaChannel() : nullptr;
}

void TVarnexaVect::SetObjBitmapAlpha(int32_t hobj, TVXBitmap* v) {
  TVXBitmap* picture = GetObjBitmap(hobj);
  if (picture == nullptr || v == nullptr) return;
  // The channel must cover the picture pixel for pixel: another size would
  // be read past its rows when the picture is drawn.
  if (v->GetWidth() != picture->GetWidth() || v->GetHeight() != picture->GetHeight())
    throw EVXException("Alpha channel size differs from the picture");
  auto alpha = std::make_unique<TVXBitmap>();
  alpha->AssignImage(v);
  if (alpha->PixelFormat() != vx8g && !alpha->SetPixelFormat(vx8g))
    throw EVXException("Alpha channel cannot be made 8-bit gray");
  picture->ReplaceAlphaChannel(std::move(alpha));
  if (hobj != -1) Update();
}

}  // namespace varnexa
