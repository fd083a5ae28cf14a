#pragma once
// libtiff set-up shared by the benchmarks that compare the pack with it.

#include <tiffio.h>

#include <cstdint>

#include "bench/bench_pages.h"

namespace varnexa::bench {

// The fields of a page that holds P as one Group 4 strip, white as 0.
inline void setG4PageFields(TIFF* Tif, const TextPage& P) {
  TIFFSetField(Tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(P.Width));
  TIFFSetField(Tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(P.Height));
  TIFFSetField(Tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(Tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(Tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(Tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(Tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(P.Height));
}

}  // namespace varnexa::bench
