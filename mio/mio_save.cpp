// TVarnexaMIO: saving the container's images as the pages of one file.

#include <algorithm>
#include <cmath>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/string_routines.h"
#include "io/codec_registry.h"
#include "io/document_writers.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

constexpr int32_t kSavePluginPDF = 8222;

std::string trimmed(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

// Pages of a document are bilevel or true colour.
void makeDocumentPage(TVXBitmap& Page) {
  if (Page.PixelFormat() != vx1g && Page.PixelFormat() != vx24RGB && !Page.SetPixelFormat(vx24RGB))
    throw EVXException("The image could not be made 24-bit for the document");
}

// A frame of an animation keeps an alpha channel only when it hides
// something.
void dropOpaqueAlpha(TVXBitmap& Page) {
  if (!Page.HasAlphaChannel()) return;
  Page.SyncFull();
  TVXBitmap* alpha = Page.AlphaChannelOpt();
  for (int32_t y = 0; y < alpha->Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(alpha->GetScanLine(y));
    for (int32_t x = 0; x < alpha->Width(); ++x)
      if (row[x] != 255) return;
  }
  Page.RemoveAlphaChannel(false, static_cast<TColor>(0xFFFFFF));
}

// A multi-image file the codec of the type writes, through its page writer
// or one save with insert per page.
bool codecWritesPages(int32_t FileType) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  return codec != nullptr &&
         (codec->beginPages != nullptr || (codec->save != nullptr && codec->pages.insertsPages));
}

// The types written by their codec: those whose codec writes pages, and the
// multi-image types whose codec this build lacks (their save raises that it
// is not available).
bool savesThroughCodec(int32_t FileType) {
  return codecWritesPages(FileType) || VXIsMultiImageSaveFormat(FileType);
}

// The registry's name of a file type, for messages.
std::string formatNameOf(int32_t FileType) {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType);
  return info != nullptr && !info->Extensions.empty() ? UpperCase(info->SuitableExtension())
                                                      : "File type " + std::to_string(FileType);
}

}  // namespace

int32_t TVarnexaMIO::resolveSaveType(int32_t FileFormat) const {
  if (!VXIsMultiImageSaveFormat(FileFormat)) return ioTIFF;
  return FileFormat;
}

void TVarnexaMIO::SaveToFile(const std::string& FileName, int32_t FileFormat, bool SelectedOnly) {
  if (trimmed(FileName).empty()) {
    fAborting = true;
    return;
  }
  if (FileFormat == 0) {
    FileFormat = VXFileTypeFromExtension(FileName, true, false);
    if (FileFormat == 0) FileFormat = VXFileTypeFromExtension(fLastFilename, false, false);
    if (FileFormat == 0 && ParamsCount() > 0) FileFormat = Params(0)->FileType;
    FileFormat = resolveSaveType(FileFormat);
  }
  fAborting = false;
  // Video and documents have writers of their own; every other type is
  // written by its codec.
  if (FileFormat == ioAVI) return SaveToFileAVI(FileName, {}, SelectedOnly, {});
  if (FileFormat == ioPS) return SaveToFilePS(FileName, SelectedOnly);
  if (FileFormat == ioPDF || FileFormat == kSavePluginPDF) return SaveToFilePDF(FileName, SelectedOnly);
  if (!savesThroughCodec(FileFormat)) {
    fAborting = true;
    return;
  }
  saveFileWith(FileName, [&](TStream* s) { saveCodecFile(s, FileFormat, SelectedOnly); });
}

void TVarnexaMIO::SaveToStream(TStream* Stream, int32_t FileFormat, bool SelectedOnly) {
  if (FileFormat == 0) {
    FileFormat = VXFileTypeFromExtension(fLastFilename, false, false);
    if (FileFormat == 0 && ParamsCount() > 0) FileFormat = Params(0)->FileType;
    FileFormat = resolveSaveType(FileFormat);
  }
  fAborting = false;
  if (FileFormat == ioPS) return SaveToStreamPS(Stream, SelectedOnly);
  if (FileFormat == ioPDF || FileFormat == kSavePluginPDF) return SaveToStreamPDF(Stream, SelectedOnly);
  // Video is written to files only.
  if (FileFormat == ioAVI || !savesThroughCodec(FileFormat)) {
    fAborting = true;
    return;
  }
  saveCodecFile(Stream, FileFormat, SelectedOnly);
}

void TVarnexaMIO::saveCodecFile(TStream* Stream, int32_t FileType, bool SelectedOnly) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  if (codec != nullptr && codec->beginPages != nullptr)
    savePageWriterPages(Stream, FileType, SelectedOnly);
  else
    saveCodecPages(Stream, FileType, SelectedOnly);
}

void TVarnexaMIO::savePages(TStream* Stream, bool SelectedOnly,
                            const std::function<void(int32_t i, int32_t idx, TVXBitmap& Work)>& Page,
                            const std::function<bool(bool Failed)>& Close) {
  fAborting = false;
  fFailedSaveComplete = false;
  try {
    const std::vector<int32_t> images = Stream != nullptr ? savedImages(SelectedOnly) : std::vector<int32_t>{};
    const auto n = static_cast<int32_t>(images.size());
    if (n > 0) {
      TVXBitmap work;
      try {
        for (int32_t i = 0; !fAborting && i < n; ++i) {
          Page(i, images[static_cast<size_t>(i)], work);
          reportPage(i, n);
        }
      } catch (...) {
        // The page's own failure is the one the caller hears of.
        if (Close) {
          try {
            fFailedSaveComplete = Close(true);
          } catch (...) {
          }
        }
        throw;
      }
      if (Close) (void)Close(false);
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

void TVarnexaMIO::saveCodecPages(TStream* Stream, int32_t FileType, bool SelectedOnly) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  if (codec == nullptr || codec->save == nullptr || !codec->pages.insertsPages) {
    fAborting = true;
    DoFinishWork();
    throw EVXException(formatNameOf(FileType) + " codec is not available yet");
  }
  const int64_t P0 = Stream != nullptr ? Stream->Position() : 0;
  TProgressRec progress = nullProgress();
  savePages(
      Stream, SelectedOnly,
      [&](int32_t i, int32_t idx, TVXBitmap& Work) {
        TIOParams* prm = Params(idx);
        prm->SetImageIndex(i);
        Stream->SetPosition(P0);
        copyImageTo(idx, &Work);
        Work.SetDefaultDitherMethod(fDefaultDitherMethod);
        if (codec->pages.animation) dropOpaqueAlpha(Work);
        if (!codec->keep.Empty() && !codec->keep.Contains(Work.PixelFormat()) && !Work.SetPixelFormat(vx24RGB))
          throw EVXException("The image could not be made 24-bit for the save");
        detail::CodecSave save{*Stream, Work, *prm, progress};
        save.insert = i > 0;
        codec->save(save);
      },
      nullptr);
}

void TVarnexaMIO::SaveToStreamGIF(TStream* Stream, bool SelectedOnly) { saveCodecFile(Stream, ioGIF, SelectedOnly); }
void TVarnexaMIO::SaveToStreamTIFF(TStream* Stream, bool SelectedOnly) {
  saveCodecFile(Stream, ioTIFF, SelectedOnly);
}
void TVarnexaMIO::SaveToStreamDCX(TStream* Stream, bool SelectedOnly) { saveCodecFile(Stream, ioDCX, SelectedOnly); }

// Formats whose codec builds the whole file from the pages given to its page
// writer (icons, DICOM).
void TVarnexaMIO::savePageWriterPages(TStream* Stream, int32_t FileType, bool SelectedOnly) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  if (codec == nullptr || codec->beginPages == nullptr) {
    fAborting = true;
    DoFinishWork();
    throw EVXException(std::string(codec != nullptr ? codec->name : formatNameOf(FileType)) +
                       " codec is not available yet");
  }
  TProgressRec progress = nullProgress();
  std::unique_ptr<detail::PageWriter> writer;
  const auto n = static_cast<int32_t>(savedImages(SelectedOnly).size());
  savePages(
      Stream, SelectedOnly,
      [&](int32_t i, int32_t idx, TVXBitmap& Work) {
        TIOParams* prm = Params(idx);
        prm->SetImageIndex(i);
        copyImageTo(idx, &Work);
        Work.SetDefaultDitherMethod(fDefaultDitherMethod);
        if (!writer) writer = codec->beginPages(*Stream, n, progress);
        writer->addPage(Work, *prm);
      },
      [&](bool Failed) { return writer && writer->finish(Failed); });
}

void TVarnexaMIO::SaveToStreamICO(TStream* Stream, bool SelectedOnly) { saveCodecFile(Stream, ioICO, SelectedOnly); }
void TVarnexaMIO::SaveToStreamDICOM(TStream* Stream, bool SelectedOnly) {
  saveCodecFile(Stream, ioDICOM, SelectedOnly);
}

// Every image through a single-image front end that writes the video; its
// frame size and depth come from image 0.
void TVarnexaMIO::SaveToFileAVI(const std::string& FileName, const std::string& Codec, bool SelectedOnly,
                                const std::string& WavFilename) {
  const std::vector<int32_t> images = savedImages(SelectedOnly);
  TVXCustomMultiBitmap* target = VXMBitmap();
  if (images.empty() || target == nullptr) return;
  const auto n = static_cast<int32_t>(images.size());
  auto io = std::make_unique<TVarnexaIO>(nullptr);
  TIOParams* params = io->Params();
  params->Width = target->GetImageWidth(0);
  params->Height = target->GetImageHeight(0);
  if (TIOParams* first = Params(0)) {
    params->BitsPerSample = first->BitsPerSample;
    params->SamplesPerPixel = first->SamplesPerPixel;
  }
  const double rate = 1.0 / (std::max(target->GetImageDelayTime(0), 1.0) / 1000.0);
  (void)io->CreateAVIFile(FileName, rate, Codec, WavFilename);
  if (io->Aborting()) {
    fAborting = true;
    return;
  }
  // The writer makes each frame true colour in place: it gets a copy, so
  // that the images themselves stay as they are.
  TVXBitmap work;
  struct Detach {
    TVarnexaIO& io;
    ~Detach() { io.SetAttachedVXBitmap(nullptr); }
  } detach{*io};
  io->SetAttachedVXBitmap(&work);
  for (int32_t i = 0; !fAborting && i < n; ++i) {
    copyImageTo(images[static_cast<size_t>(i)], &work);
    io->SaveToAVI();
    if (io->Aborting()) fAborting = true;
    reportPage(i, n);
  }
  // The close puts the video in place: its failure is this save's, and is
  // raised here rather than from a destructor.
  try {
    io->CloseAVIFile();
  } catch (...) {
    fAborting = true;
    throw;
  }
}

void TVarnexaMIO::SaveToStreamPS(TStream* Stream, bool SelectedOnly) {
  const DocumentWriters& writers = documentWriters();
  if (writers.BeginPS == nullptr) {
    fAborting = true;
    DoFinishWork();
    throw EVXException("PostScript output is not available");
  }
  std::unique_ptr<IVXPSDocumentWriter> document;
  TProgressRec progress = nullProgress();
  savePages(
      Stream, SelectedOnly,
      [&](int32_t i, int32_t idx, TVXBitmap& Work) {
        TIOParams* prm = Params(idx);
        if (i == 0) document = writers.BeginPS(Stream, *prm);
        copyImageTo(idx, &Work);
        Work.SetDefaultDitherMethod(fDefaultDitherMethod);
        makeDocumentPage(Work);
        document->AddPage(Stream, Work, *prm, progress);
      },
      [&](bool Failed) {
        if (Failed || !document) return false;
        document->End(Stream);
        return true;
      });
}

void TVarnexaMIO::SaveToStreamPDF(TStream* Stream, bool SelectedOnly) {
  const DocumentWriters& writers = documentWriters();
  if (writers.CreatePDF == nullptr) {
    fAborting = true;
    DoFinishWork();
    throw EVXException("PDF output is not available");
  }
  std::unique_ptr<IVXPDFDocumentWriter> document;
  TProgressRec progress = nullProgress();
  savePages(
      Stream, SelectedOnly,
      [&](int32_t i, int32_t idx, TVXBitmap& Work) {
        TIOParams* prm = Params(idx);
        if (i == 0) document = writers.CreatePDF();
        copyImageTo(idx, &Work);
        Work.SetDefaultDitherMethod(fDefaultDitherMethod);
        makeDocumentPage(Work);
        (void)document->AddPageWithImage(Work, *prm, progress);
      },
      [&](bool Failed) {
        if (Failed || !document) return false;
        // The document information always comes from image 0.
        document->SaveToStream(Stream, *Params(0), 0);
        return true;
      });
}

void TVarnexaMIO::saveFileWith(const std::string& FileName, const std::function<void(TStream*)>& Save) {
  fAborting = false;
  // The pages go to a new file that takes FileName's place only when the
  // save succeeds, so a failed save keeps the file that was there. A writer
  // that ends the file after a page it cannot take (DICOM keeps the frames
  // before it) has made a complete file, which is kept too; a stream that
  // failed (a full disk) leaves nothing complete.
  TSaveFileStream file(FileName);
  try {
    Save(&file);
  } catch (const EVXException&) {
    if (fFailedSaveComplete) {
      try {
        file.Commit();
      } catch (...) {
        // The page's failure is the one the caller hears of.
      }
    }
    throw;
  }
  if (fAborting) return;
  try {
    file.Commit();
  } catch (...) {
    fAborting = true;
    throw;
  }
}

void TVarnexaMIO::SaveToFileGIF(const std::string& FileName, bool SelectedOnly) {
  saveFileWith(FileName, [&](TStream* s) { SaveToStreamGIF(s, SelectedOnly); });
}
void TVarnexaMIO::SaveToFileTIFF(const std::string& FileName, bool SelectedOnly) {
  saveFileWith(FileName, [&](TStream* s) { SaveToStreamTIFF(s, SelectedOnly); });
}
void TVarnexaMIO::SaveToFileDCX(const std::string& FileName, bool SelectedOnly) {
  saveFileWith(FileName, [&](TStream* s) { SaveToStreamDCX(s, SelectedOnly); });
}
void TVarnexaMIO::SaveToFileICO(const std::string& FileName, bool SelectedOnly) {
  saveFileWith(FileName, [&](TStream* s) { SaveToStreamICO(s, SelectedOnly); });
}
void TVarnexaMIO::SaveToFileDICOM(const std::string& FileName, bool SelectedOnly) {
  saveFileWith(FileName, [&](TStream* s) { SaveToStreamDICOM(s, SelectedOnly); });
}
void TVarnexaMIO::SaveToFilePS(const std::string& FileName, bool SelectedOnly) {
  saveFileWith(FileName, [&](TStream* s) { SaveToStreamPS(s, SelectedOnly); });
}
void TVarnexaMIO::SaveToFilePDF(const std::string& FileName, bool SelectedOnly) {
  saveFileWith(FileName, [&](TStream* s) { SaveToStreamPDF(s, SelectedOnly); });
}

}  // namespace varnexa
