#pragma once
// The bitmap module: the abstract raster, the image buffer TVXBitmap with its
// storage kinds, pixel access and fills, the virtual-bitmap provider it
// consults, the pixel-format conversion, the CMYK conversions its pixel routines use, the
// selection mask, packed DIBs, the raw bitmap record and the virtual image
// list that holds many images in one store.

#include "bitmap/base_bitmap.h"
#include "bitmap/bitmap.h"
#include "bitmap/bitmap_conversion.h"
#include "bitmap/canvas_output.h"
#include "bitmap/cmyk_conversion.h"
#include "bitmap/dib_bitmap.h"
#include "bitmap/mask.h"
#include "bitmap/packed_dib.h"
#include "bitmap/raw_record.h"
#include "bitmap/virtual_bitmap_provider.h"
#include "bitmap/virtual_image_list.h"
#include "bitmap/work_bitmap.h"
