#include "codecs/gif/gif_descriptor.h"

#include "bitmap/mask.h"
#include "codecs/gif/gif_codec.h"
#include "io/format_registry.h"
#include "io/io_params.h"

namespace varnexa::detail {

namespace {

void load(CodecLoad& L) {
  TVXMask* alpha = nullptr;
  int32_t frames = 0;
  VXReadGIFStream(&L.stream, &L.bitmap, frames, L.params, L.progress, L.paramsOnly, alpha, L.paramsOnly);
  L.alpha.reset(alpha);
}

// The frames of one stream from one walk of it.
std::function<void(CodecLoad&)> pageReader(TStream& Stream) {
  auto frames = gifFrameReader(Stream);
  if (!frames) return {};
  return [frames](CodecLoad& L) {
    TVXMask* alpha = nullptr;
    int32_t count = 0;
    frames(L.stream, &L.bitmap, count, L.params, L.progress, L.paramsOnly, alpha, L.paramsOnly);
    L.alpha.reset(alpha);
  };
}

// An insertion puts the image at GIF_ImageIndex of the file the stream
// holds; a save writes a new one-frame file.
void save(CodecSave& S) {
  if (S.insert) {
    (void)insertGIFStream(&S.stream, &S.bitmap, S.params, S.progress);
    return;
  }
  VXWriteGIFStream(&S.stream, &S.bitmap, S.params, S.progress);
}

bool test(TStream& Stream) { return isGIFStream(&Stream); }

int32_t frames(TStream& Stream) { return gifStreamFrameCount(&Stream); }

int32_t deleteFrame(TStream& Stream, int32_t Index) { return gifStreamDeleteFrame(&Stream, Index); }

}  // namespace

CodecDescriptor gifCodec() {
  return {.fileType = ioGIF,
          .name = "GIF",
          .load = load,
          .save = save,
          .test = test,
          .imageCount = frames,
          .pageReader = pageReader,
          .deleteImage = deleteFrame,
          // The frame count is in every frame's parameters; frames build an
          // animation; a file that cannot be counted holds no frame.
          .pages = {.pageCount = MultiImageRules::pcEveryPage,
                    .fileCount = MultiImageRules::fcCountedOrNone,
                    .defaultDPI = false,
                    .animation = true,
                    .insertsPages = true,
                    .deleteAnswersImagesLeft = true}};
}

}  // namespace varnexa::detail
