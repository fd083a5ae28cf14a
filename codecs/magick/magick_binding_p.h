#pragma once
// The entry points of ImageMagick the binding calls, each looked up by name
// on first use and cached until Finalize.

#include <cstddef>

#include "codecs/magick/vxmiscplugins.h"

namespace varnexa::detail::magick {

enum Entry : size_t {
  eNewMagickWand, eDestroyMagickWand, eMagickReadImage, eMagickPingImage, eMagickReadImageBlob,
  eMagickPingImageBlob, eMagickSetIteratorIndex, eMagickExportImagePixels, eMagickImportImagePixels,
  eMagickGetImageWidth, eMagickGetImageHeight, eMagickGetImageDepth, eMagickGetImageColorspace,
  eMagickSetImageColorspace, eMagickTransformImageColorspace, eMagickSetColorspace, eMagickGetImageResolution,
  eMagickSetResolution, eMagickGetImageUnits, eMagickSetImageUnits, eMagickIdentifyImageType, eGetImageFromMagickWand, eIdentifyImageType, eMagickSetImageType,
  eMagickSetProgressMonitor, eMagickSetOption, eMagickRelinquishMemory, eMagickSetDepth, eMagickSetFormat,
  eMagickGetImageBlob, eMagickNewImage, eNewPixelWand, eDestroyPixelWand, eGetMagicInfo, eGetMagicName,
  eAcquireExceptionInfo, eDestroyExceptionInfo, kEntryCount
};

// The address of Name in the wand (or core) library; nullptr when the
// library is not loaded or lacks it.
void* entry(Entry Index, const char* Name, bool Core);

// A missing routine: the operation that needed it fails.
struct MissingEntry {
  const char* name;
};

// The routine as its C type; throws MissingEntry when it is not there.
template <class F>
F routine(Entry Index, const char* Name, bool Core = false) {
  void* p = entry(Index, Name, Core);
  if (p == nullptr) throw MissingEntry{Name};
  return reinterpret_cast<F>(p);
}

}  // namespace varnexa::detail::magick
