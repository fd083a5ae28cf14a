// Entry of the LZW coders into the global settings.

#include "coders/lzw/lzw_codecs.h"
#include "foundation/vxsettings.h"

namespace varnexa {

// Enters the GIF and TIFF LZW procedures into the four pointers of the global settings, and clears
// them again where they still hold these procedures.
void installLzwCoders() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  settings->DefGIF_LZWDECOMPFUNC = VXGIFLZWDecompress;
  settings->DefGIF_LZWCOMPFUNC = VXGIFLZWCompress;
  settings->DefTIFF_LZWDECOMPFUNC = VXTIFFLZWDecompress;
  settings->DefTIFF_LZWCOMPFUNC = VXTIFFLZWCompress;
}

void uninstallLzwCoders() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // Each pointer is tested by itself, so one that was replaced does not keep the others from being
  // cleared.
  if (settings->DefGIF_LZWDECOMPFUNC == VXGIFLZWDecompress) settings->DefGIF_LZWDECOMPFUNC = nullptr;
  if (settings->DefGIF_LZWCOMPFUNC == VXGIFLZWCompress) settings->DefGIF_LZWCOMPFUNC = nullptr;
  if (settings->DefTIFF_LZWDECOMPFUNC == VXTIFFLZWDecompress) settings->DefTIFF_LZWDECOMPFUNC = nullptr;
  if (settings->DefTIFF_LZWCOMPFUNC == VXTIFFLZWCompress) settings->DefTIFF_LZWCOMPFUNC = nullptr;
}

}  // namespace varnexa
