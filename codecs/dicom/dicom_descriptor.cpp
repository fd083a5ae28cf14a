#include "codecs/dicom/dicom_descriptor.h"

#include "bitmap/bitmap.h"
#include "codecs/dicom/dicom_codec.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"

namespace varnexa::detail {

namespace {

void load(CodecLoad& L) { VXReadDICOMStream(L.stream, L.params, L.bitmap, L.paramsOnly, L.progress); }

void save(CodecSave& S) {
  const TVXPixelFormat format = S.bitmap.GetPixelFormat();
  if (format != vx1g && format != vx8g && format != vx16g && format != vx24RGB)
    throw EVXException("DICOM saving: unsupported pixel format");
  S.params.SamplesPerPixel = format == vx24RGB ? 3 : 1;
  S.params.BitsPerSample = format == vx1g ? 1 : format == vx16g ? 16 : 8;
  S.params.Width = S.bitmap.GetWidth();
  S.params.Height = S.bitmap.GetHeight();
  auto context = VXDicomWriteBegin(S.stream, S.params, S.params.DICOM_ContainsImage ? 1 : 0, S.progress);
  VXDicomWriteFrame(*context, S.bitmap);
  VXDicomWriteEnd(std::move(context));
}

bool test(TStream& Stream) { return VXIsDICOMStream(&Stream); }

int32_t imageCount(TStream& Stream) { return VXDicomImageCount(Stream); }

}  // namespace

CodecDescriptor dicomCodec() {
  return {.fileType = ioDICOM,
          .name = "DICOM",
          .load = load,
          .save = save,
          .test = test,
          .imageCount = imageCount,
          .autoBitDepth = false,
          .keep = TVXPixelFormatSet{vx1g, vx8g, vx16g, vx24RGB}};
}

}  // namespace varnexa::detail
