#include "codecs/wic/wic_descriptor.h"

#include "bitmap/bitmap.h"
#include "codecs/wic/wic_codec.h"
#include "io/format_registry.h"
#include "io/io_params.h"

namespace varnexa::detail {

namespace {

// What the encoders take as it is; anything else reaches them as vx24RGB.
const TVXPixelFormatSet kWICKeeps{vx1g, vx8g, vx16g, vx24RGB, vx48RGB};

template <int32_t Type>
void load(CodecLoad& L) {
  (void)VXReadWICStream(&L.stream, Type, &L.bitmap, &L.params, L.progress, L.paramsOnly);
}

template <int32_t Type>
void save(CodecSave& S) {
  VXWriteWICStream(&S.stream, Type, &S.bitmap, &S.params, S.progress);
}

// Frames are counted by the component, whatever decoder takes the file. The
// multi-image front end loads such files one frame per load, so the count
// is lent for counting alone (not as imageCount, which would have them read
// page by page).
int32_t fileImageCount(const std::string& FileName) { return VXWICFileFrameCount(FileName, 0); }

// The component's services for other formats' files (the descriptor's
// testAs, loadAs, saveAs).
bool testAs(TStream& Stream, int32_t FileType) { return VXWICCanReadStream(&Stream, FileType); }
void loadAs(CodecLoad& L, int32_t FileType) {
  (void)VXReadWICStream(&L.stream, FileType, &L.bitmap, &L.params, L.progress, L.paramsOnly);
}
void saveAs(CodecSave& S, int32_t FileType) { VXWriteWICStream(&S.stream, FileType, &S.bitmap, &S.params, S.progress); }

// The registry's system rows follow the registered descriptors: the
// component's descriptor put in or taken out registers them anew.
void install(bool) { refreshSystemCodecFormats(); }

template <int32_t Type>
CodecDescriptor describe(const char* Name) {
  return {.fileType = Type,
          .name = Name,
          .load = wicCanDecode(Type) ? load<Type> : nullptr,
          .save = wicCanEncode(Type) ? save<Type> : nullptr,
          .fileImageCount = fileImageCount,
          .pages = {.fileCount = MultiImageRules::fcCounted},
          .keep = kWICKeeps,
          .available = VXIsWICAvailable};
}

}  // namespace

CodecDescriptor hdpCodec() { return describe<ioHDP>("HD Photo"); }
CodecDescriptor ddsCodec() { return describe<ioDDS>("DDS"); }
CodecDescriptor heifCodec() { return describe<ioHEIF>("HEIF"); }
CodecDescriptor webpCodec() { return describe<ioWEBP>("WebP"); }
CodecDescriptor otherWICCodec() {
  CodecDescriptor component = describe<ioOtherWIC>("Platform image");
  component.install = install;
  component.testAs = testAs;
  component.loadAs = loadAs;
  component.saveAs = saveAs;
  return component;
}

}  // namespace varnexa::detail
