#pragma once
// The virtual bitmaps: the provider an application derives from to supply a
// bitmap's rows, and the rotated and clipped views of another bitmap.

#include "bitmap/virtual_bitmap_provider.h"
#include "bitmap/virtual_bitmaps.h"
