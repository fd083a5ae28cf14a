#pragma once
// Private to platform/gui (names Qt types): moving a band of a bitmap's
// pixels into a premultiplied 32-bit scratch image and back, for drawing
// done with a QPainter. Storing writes only the pixels that changed, in the
// bitmap's own format.

#include <QtGui/QImage>

#include "platform/gui/gdi_objects_p.h"

namespace varnexa::detail {

void loadPixelBand(const BitmapObject& Target, const TRect& Band, QImage& Image);
void storePixelBand(BitmapObject& Target, const TRect& Band, const QImage& Before, const QImage& After);

}  // namespace varnexa::detail
