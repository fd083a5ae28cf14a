#include "codecs/dicom/dicom_descriptor.h"

#include <memory>

#include "bitmap/bitmap.h"
#include "codecs/dicom/dicom_codec.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"

namespace varnexa::detail {

namespace {

void load(CodecLoad& L) { VXReadDICOMStream(L.stream, L.params, L.bitmap, L.paramsOnly, L.progress); }

// The image description a frame of Bitmap's pixel format has; the formats
// a DICOM file holds are bilevel, 8- and 16-bit grey and true colour.
struct FrameLayout {
  int32_t bitsPerSample = 0;
  int32_t samplesPerPixel = 0;
};

FrameLayout frameLayout(TVXBitmap& Bitmap) {
  const TVXPixelFormat format = Bitmap.GetPixelFormat();
  if (format != vx1g && format != vx8g && format != vx16g && format != vx24RGB)
    throw EVXException("DICOM saving: unsupported pixel format");
  return {format == vx1g ? 1 : format == vx16g ? 16 : 8, format == vx24RGB ? 3 : 1};
}

// The first frame's description goes into the parameters the file is
// begun with.
void describeFrame(TIOParams& Params, TVXBitmap& Bitmap, const FrameLayout& Layout) {
  Params.BitsPerSample = Layout.bitsPerSample;
  Params.SamplesPerPixel = Layout.samplesPerPixel;
  Params.Width = Bitmap.GetWidth();
  Params.Height = Bitmap.GetHeight();
}

void save(CodecSave& S) {
  describeFrame(S.params, S.bitmap, frameLayout(S.bitmap));
  auto context = VXDicomWriteBegin(S.stream, S.params, S.params.DICOM_ContainsImage ? 1 : 0, S.progress);
  VXDicomWriteFrame(*context, S.bitmap);
  VXDicomWriteEnd(std::move(context));
}

// A multi-frame file: the first page begins it with its parameters and
// announces PageCount frames (none when it holds no image); every later
// page must have the first one's size and layout. Frames that the file
// announces but that never came are not written.
class DicomPageWriter final : public PageWriter {
public:
  DicomPageWriter(TStream& Stream, int32_t PageCount, TProgressRec& Progress)
      : fStream(Stream), fPageCount(PageCount), fProgress(Progress) {}
  void addPage(TVXBitmap& Page, TIOParams& Params) override {
    const FrameLayout layout = frameLayout(Page);
    if (!fContext) {
      describeFrame(Params, Page, layout);
      fFirst = layout;
      fWidth = Page.GetWidth();
      fHeight = Page.GetHeight();
      fContext = VXDicomWriteBegin(fStream, Params, Params.DICOM_ContainsImage ? fPageCount : 0, fProgress);
    } else {
      if (Page.GetWidth() != fWidth || Page.GetHeight() != fHeight)
        throw EVXException("DICOM saving: Frame sizes do not match");
      // The frame writer takes the bitmap's own layout, so that is what
      // must agree with the first frame.
      if (layout.bitsPerSample != fFirst.bitsPerSample || layout.samplesPerPixel != fFirst.samplesPerPixel)
        throw EVXException("DICOM saving: Frame pixel formats do not match");
    }
    VXDicomWriteFrame(*fContext, Page);
  }
  // The file is completed with the frames written, also after a failure.
  bool finish(bool) override {
    if (!fContext) return false;
    VXDicomWriteEnd(std::move(fContext));
    return true;
  }

private:
  TStream& fStream;
  int32_t fPageCount;
  TProgressRec& fProgress;
  DicomWriteContextPtr fContext;
  FrameLayout fFirst;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
};

std::unique_ptr<PageWriter> beginPages(TStream& Stream, int32_t PageCount, TProgressRec& Progress) {
  return std::make_unique<DicomPageWriter>(Stream, PageCount, Progress);
}

bool test(TStream& Stream) { return VXIsDICOMStream(&Stream); }

int32_t imageCount(TStream& Stream) { return VXDicomImageCount(Stream); }

// A multi-frame file's frames play at its frame time.
double frameTime(TIOParams& Params) { return Params.DICOM_FrameTime(); }

}  // namespace

CodecDescriptor dicomCodec() {
  return {.fileType = ioDICOM,
          .name = "DICOM",
          .load = load,
          .save = save,
          .test = test,
          .imageCount = imageCount,
          .beginPages = beginPages,
          .pages = {.fileCount = MultiImageRules::fcCounted, .pageDelay = frameTime},
          .autoBitDepth = false,
          .keep = TVXPixelFormatSet{vx1g, vx8g, vx16g, vx24RGB}};
}

}  // namespace varnexa::detail
