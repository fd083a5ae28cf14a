#pragma once
// The bitmap module: the abstract raster, the image buffer TVXBitmap with its
// storage kinds, pixel access and fills, the virtual-bitmap provider it
// consults, and the CMYK conversions its pixel routines use.

#include "bitmap/base_bitmap.h"
#include "bitmap/bitmap.h"
#include "bitmap/cmyk_conversion.h"
#include "bitmap/virtual_bitmap_provider.h"
