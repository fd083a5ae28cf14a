// A whole-process load: reads one file through the single-image front end,
// or every image of it through the multi-image front end, and reports how it
// went and how long it took. Run under /usr/bin/time -v it gives the peak
// resident size of a load, the figure the hostile-file and pixel-limit
// checks are weighed by.
//
// Usage: bench_load_file [--multi | --detect | --stream] input
//   (default: the type the extension names; --detect: the type the content
//   names; --stream: from a file stream of unknown type)

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/pack_startup.h"
#include "foundation/wide_file_stream.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"

int main(int argc, char** argv) {
  using namespace varnexa;
  const std::string mode = argc == 3 ? argv[1] : "";
  const bool multi = mode == "--multi";
  if (argc < 2 || argc > 3 || (argc == 3 && mode != "--multi" && mode != "--detect" && mode != "--stream")) {
    std::fprintf(stderr, "usage: %s [--multi | --detect | --stream] input\n", argv[0]);
    return 2;
  }
  const char* name = argv[argc - 1];
  try {
    VXPackInitialize();
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    if (multi) {
      TVXMultiBitmap images;
      const auto io = TVarnexaMIO::CreateFromVXMBitmap(&images);
      const bool loaded = io->LoadFromFile(name, false);
      std::printf("%s: %s, %d images\n", name, loaded ? "loaded" : "refused", images.Count());
      status = loaded ? 0 : 1;
    } else {
      TVXBitmap image;
      TVarnexaIO io(nullptr);
      io.SetAttachedVXBitmap(&image);
      bool loaded = false;
      if (mode == "--detect") {
        loaded = io.LoadFromFile(name, int32_t{0});
      } else if (mode == "--stream") {
        TVXWideFileStream file(name, fmOpenRead | fmShareDenyWrite);
        loaded = io.LoadFromStream(&file, 0);
      } else {
        loaded = io.LoadFromFile(name, false);
      }
      std::printf("%s: %s, %d x %d\n", name, loaded ? "loaded" : "refused", image.Width(), image.Height());
      status = loaded ? 0 : 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.2f s\n", seconds);
    VXPackFinalize();
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
