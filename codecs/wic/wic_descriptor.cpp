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

void readHook(TStream& Stream, int32_t FileType, TVXBitmap* Bitmap, TIOParams& Params, TProgressRec& Progress,
              bool ParamsOnly) {
  TVXBitmap scratch;
  (void)VXReadWICStream(&Stream, FileType, Bitmap != nullptr ? Bitmap : &scratch, &Params, Progress, ParamsOnly);
}
void writeHook(TStream& Stream, int32_t FileType, TVXBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) {
  VXWriteWICStream(&Stream, FileType, &Bitmap, &Params, Progress);
}

bool tryStream(TStream& Stream, int32_t FileType) { return VXWICCanReadStream(&Stream, FileType); }
bool supports(int32_t FileType, bool Write) { return Write ? VXWICCanEncode(FileType) : VXWICCanDecode(FileType); }

// The registry and the detection ask the platform codecs through the
// hooks (the descriptors carry no content test: the detection asks the
// hook after every type of the pack's own); the system rows follow what the
// installed plugins do.
void install(bool On) {
  SystemCodecHooks hooks = systemCodecHooks();
  hooks.IsWICAvailable = On ? VXIsWICAvailable : nullptr;
  hooks.WICTryStream = On ? tryStream : nullptr;
  hooks.WICSupports = On ? supports : nullptr;
  hooks.WICRead = On ? readHook : nullptr;
  hooks.WICWrite = On ? writeHook : nullptr;
  installSystemCodecHooks(hooks);
  VXRefreshSystemCodecFormats();
}

template <int32_t Type>
CodecDescriptor describe(const char* Name, void (*Install)(bool) = nullptr) {
  return {.fileType = Type,
          .name = Name,
          .load = VXWICCanDecode(Type) ? load<Type> : nullptr,
          .save = VXWICCanEncode(Type) ? save<Type> : nullptr,
          .install = Install,
          .keep = kWICKeeps};
}

}  // namespace

CodecDescriptor hdpCodec() { return describe<ioHDP>("HD Photo"); }
CodecDescriptor ddsCodec() { return describe<ioDDS>("DDS"); }
CodecDescriptor heifCodec() { return describe<ioHEIF>("HEIF"); }
CodecDescriptor webpCodec() { return describe<ioWEBP>("WebP"); }
CodecDescriptor otherWICCodec() { return describe<ioOtherWIC>("Platform image", install); }

}  // namespace varnexa::detail
