#include "codecs/tiff/tiff_descriptor.h"

#include <optional>

#include "codecs/tiff/tiff_codec.h"
#include "codecs/tiff/tiff_format_p.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/multi_frame_files.h"
#include "platform/rtl/streams.h"

namespace varnexa::detail {

namespace {

// The page TIFF_ImageIndex of the TIFF at the stream's position; its offsets
// count from there.
void load(CodecLoad& L) {
  std::optional<tiff::WithoutExif> withoutExif;
  if (!L.metadata) withoutExif.emplace();
  int32_t pages = 0;
  VXReadTIFFStream(&L.bitmap, &L.stream, pages, &L.params, L.progress, L.paramsOnly, L.alpha, true, false, false,
                   false, nullptr);
}

// A save makes the stream one single-page TIFF; an insertion links the page
// into the TIFF the stream holds, at TIFF_ImageIndex.
// A metadata-only save writes the directory of the metadata tags alone.
void save(CodecSave& S) {
  TVXBitmap* image = S.metadataOnly ? nullptr : &S.bitmap;
  VXWriteTIFFStream(&S.stream, S.insert, image, &S.params, S.progress);
}

bool test(TStream& Stream) { return VXIsTIFFStream(&Stream); }

int32_t pages(TStream& Stream) { return VXTIFFPageCount(&Stream); }

// Pages are removed by the page editor, which rewrites the pages that stay
// with every offset recomputed.
int32_t deletePage(TStream& Stream, int32_t Index) { return VXDeleteTIFFPageInStream(&Stream, Index); }

}  // namespace

CodecDescriptor tiffCodec() {
  return {.fileType = ioTIFF, .name = "TIFF", .load = load, .save = save, .test = test,
          .imageCount = pages,
          .deleteImage = deletePage,
          // Every page's parameters tell the page count; a malformed page
          // may be kept.
          .pages = {.pageCount = MultiImageRules::pcEveryPage,
                    .fileCount = MultiImageRules::fcCounted,
                    .malformedPagesAllowed = true,
                    .insertsPages = true}};
}

}  // namespace varnexa::detail
