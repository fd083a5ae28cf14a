#include "io/multi_frame_files.h"

#include "foundation/definitions.h"
#include "foundation/file_rewrite.h"
#include "foundation/wide_file_stream.h"
#include "io/avi_riff.h"
#include "io/codec_registry.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/pdf_page_count.h"
#include "io/tiff_handler.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// PDF through the ImageMagick binding and through a further plug-in.
constexpr int32_t kMultiFrameFilesMagickPDF = 8196;
constexpr int32_t kMultiFrameFilesPluginPDF = 8222;

std::string formatName(int32_t FileType) {
  if (const detail::CodecDescriptor* codec = detail::findCodec(FileType)) return codec->name;
  if (const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType); info != nullptr && !info->Extensions.empty())
    return UpperCase(info->SuitableExtension());
  return "File type " + std::to_string(FileType);
}

[[noreturn]] void unavailable(const std::string& What) { throw EVXException(What + " is not available yet"); }

int32_t codecImageCount(const std::string& FileName, int32_t FileType) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  if (codec != nullptr && codec->fileImageCount != nullptr) return codec->fileImageCount(FileName);
  if (codec == nullptr || codec->imageCount == nullptr) unavailable(formatName(FileType) + " image count");
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return codec->imageCount(file);
}

int32_t deleteImage(const std::string& FileName, int32_t FileType, int32_t Index) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  if (codec == nullptr || codec->deleteImage == nullptr) unavailable(formatName(FileType) + " image deletion");
  const bool answersImagesLeft = codec->pages.deleteAnswersImagesLeft;
  int32_t result = 0;
  rewriteFile(FileName, fmShareDenyWrite, [&](TStream& Data) {
    result = codec->deleteImage(Data, Index);
    return answersImagesLeft ? result >= 0 : result > 0;
  });
  return result;
}

}  // namespace

// Video and PDF documents are read by the front end's own routines, not by
// codecs: they are counted here. Every other format is counted as its codec
// says; a format without a codec in this build cannot be counted (it cannot
// be read either), which raises rather than guess.
int32_t VXFileImageCount(const std::string& FileName) {
  const int32_t type = VXDetectFileFormat(FileName, 2);
  // Only AVI video is read by this pack; other media files hold no frame it
  // can read.
  if (type == ioNone) return 0;
  if (type == ioAVI) {
    try {
      TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
      return detail::AviReader(file).frameCount();
    } catch (const EVXException&) {
      return 0;
    }
  }
  if (type == ioPDF || type == kMultiFrameFilesMagickPDF || type == kMultiFrameFilesPluginPDF) return VXPDFFilePageCount(FileName, std::string());
  const detail::CodecDescriptor* codec = detail::findCodec(type);
  if (codec == nullptr) unavailable(formatName(type) + " image count");
  switch (codec->pages.fileCount) {
    case detail::MultiImageRules::fcCounted:
      return codecImageCount(FileName, type);
    case detail::MultiImageRules::fcCountedOrNone:
      try {
        return codecImageCount(FileName, type);
      } catch (...) {
        return 0;
      }
    case detail::MultiImageRules::fcOneImage:
      break;
  }
  return 1;
}

int32_t VXDeleteGIFFrame(const std::string& FileName, int32_t Index) { return deleteImage(FileName, ioGIF, Index); }

// A TIFF codec that lends no deletion of its own has its pages removed by
// the page editor.
int32_t VXDeleteTIFFPage(const std::string& FileName, int32_t Index) {
  const detail::CodecDescriptor* codec = detail::findCodec(ioTIFF);
  if (codec == nullptr || codec->deleteImage != nullptr) return deleteImage(FileName, ioTIFF, Index);
  int32_t result = 0;
  rewriteFile(FileName, fmShareDenyWrite, [&](TStream& Data) {
    result = VXDeleteTIFFPageInStream(&Data, Index);
    return result > 0;
  });
  return result;
}

// The page editor rebuilds the whole file with every offset recomputed, so
// the pages that stay (with their EXIF and GPS directories) keep valid
// offsets; the rebuilt TIFF replaces the old one from where it began.
int32_t VXDeleteTIFFPageInStream(TStream* Stream, int32_t Index) {
  const int64_t start = Stream->Position();
  TVXTIFFHandler pages;
  if (!pages.ReadStream(Stream) || Index < 0 || Index >= pages.GetPagesCount()) return 0;
  pages.DeletePage(Index);
  TMemoryStream rebuilt;
  pages.WriteStream(&rebuilt);
  Stream->SetSize(start);
  Stream->SetPosition(start);
  Stream->WriteBuffer(rebuilt.Memory(), rebuilt.Size());
  return 1;
}

}  // namespace varnexa
