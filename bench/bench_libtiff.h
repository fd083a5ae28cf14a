#pragma once
// libtiff set-up shared by the benchmarks that compare the pack with it.

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "bench/bench_pages.h"

namespace varnexa::bench {

// libtiff works on files: a temporary one, removed with the object. Ok()
// tells whether it could be made.
class TempFile {
public:
  TempFile() {
    const int fd = ::mkstemp(fName);
    fMade = fd >= 0;
    if (fMade) ::close(fd);
  }
  ~TempFile() {
    if (fMade) ::unlink(fName);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  bool Ok() const { return fMade; }
  const char* name() const { return fName; }

private:
  char fName[40] = "/tmp/varnexa_bench_XXXXXX";
  bool fMade = false;
};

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
