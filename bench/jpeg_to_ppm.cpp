// A whole-process benchmark: decodes a JPEG file into a PPM file through the
// pack's shared library, as a program built on the pack would, start-up
// included. bench/jpeg_to_ppm.sh times it against djpeg doing the same.
//
// Usage: bench_jpeg_to_ppm input.jpg output.ppm

#include <cstdio>
#include <exception>

#include "bitmap/bitmap.h"
#include "foundation/pack_startup.h"
#include "io/format_registry.h"
#include "io/varnexa_io.h"

int main(int argc, char** argv) {
  using namespace varnexa;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s input.jpg output.ppm\n", argv[0]);
    return 2;
  }
  try {
    VXPackInitialize();
    int status = 0;
    {
      TVXBitmap image;
      TVarnexaIO io(nullptr);
      io.SetAttachedVXBitmap(&image);
      if (!io.LoadFromFile(argv[1], ioJPEG)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        status = 1;
      } else {
        // A binary pixmap (P6), as djpeg -pnm writes it.
        io.SaveToFile(argv[2], ioPXM);
        if (io.Aborting()) {
          std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
          status = 1;
        }
      }
    }
    VXPackFinalize();
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
