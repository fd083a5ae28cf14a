// TVarnexaMIO: saving the container's images as the pages of one file.

#include <cmath>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/string_routines.h"
#include "foundation/wide_file_stream.h"
#include "io/codec_registry.h"
#include "io/document_writers.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/mio/varnexa_mio.h"
#include "io/varnexa_io.h"
#include "multibitmap/multi_bitmap.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// A second PDF type number; both dispatch switches send it to the same writer as ioPDF.
constexpr int32_t kPluginPDF = 8222;

// Cuts every byte up to and including the space from both ends, so tabs and line ends go too. The
// cast to unsigned char matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
// negative and count as blank. A string of blanks moves b up to e and gives an empty result.
std::string trimmed(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

// Pages of a document are bilevel or true colour.
void makeDocumentPage(TVXBitmap& Page) {
  // The tests run left to right, so a bilevel or 24-bit page passes untouched and SetPixelFormat
  // is called just for the other formats; its false answer becomes the exception.
  if (Page.PixelFormat() != vx1g && Page.PixelFormat() != vx24RGB && !Page.SetPixelFormat(vx24RGB))
    throw EVXException("The image could not be made 24-bit for the document");
}

// A GIF keeps an alpha channel only when it hides something.
void dropOpaqueAlpha(TVXBitmap& Page) {
  if (!Page.HasAlphaChannel()) return;
  Page.SyncFull();
  TVXBitmap* alpha = Page.AlphaChannelOpt();
  // The first alpha byte other than 255 ends the scan and keeps the channel, so the removal below
  // is reached only when the whole channel is 255.
  for (int32_t y = 0; y < alpha->Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(alpha->GetScanLine(y));
    for (int32_t x = 0; x < alpha->Width(); ++x)
      if (row[x] != 255) return;
  }
  Page.RemoveAlphaChannel(false, static_cast<TColor>(0xFFFFFF));
}

}  // namespace

// Used where the type was guessed, not given: a type that cannot hold several images on saving, 0
// for "not found" included, becomes TIFF.
int32_t TVarnexaMIO::resolveSaveType(int32_t FileFormat) const {
  if (!VXIsMultiImageSaveFormat(FileFormat)) return ioTIFF;
  return FileFormat;
}

// With FileFormat 0 the type is sought in order: the extension of FileName, the extension of the
// last file name, then the file type in the first image's parameters. A later source is asked only
// while the type is still 0. A blank name raises nothing; it just sets fAborting and returns.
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
  // Clears what an earlier call left, so that a set flag after the switch belongs to this save.
  fAborting = false;
  switch (FileFormat) {
    case ioGIF: return SaveToFileGIF(FileName, SelectedOnly);
    case ioTIFF: return SaveToFileTIFF(FileName, SelectedOnly);
    case ioPS: return SaveToFilePS(FileName, SelectedOnly);
    case ioPDF:
    case kPluginPDF: return SaveToFilePDF(FileName, SelectedOnly);
    case ioDCX: return SaveToFileDCX(FileName, SelectedOnly);
    // A type given by the caller does not pass through resolveSaveType, so one without a case ends
    // here: no file is opened and no exception raised, and fAborting is the sole sign.
    default: fAborting = true;
  }
}

// The same choice as in SaveToFile, but there is no target name to look at, so the guess starts
// with the last file name.
void TVarnexaMIO::SaveToStream(TStream* Stream, int32_t FileFormat, bool SelectedOnly) {
  if (FileFormat == 0) {
    FileFormat = VXFileTypeFromExtension(fLastFilename, false, false);
    if (FileFormat == 0 && ParamsCount() > 0) FileFormat = Params(0)->FileType;
    FileFormat = resolveSaveType(FileFormat);
  }
  fAborting = false;
  switch (FileFormat) {
    case ioGIF: return SaveToStreamGIF(Stream, SelectedOnly);
    case ioTIFF: return SaveToStreamTIFF(Stream, SelectedOnly);
    case ioPS: return SaveToStreamPS(Stream, SelectedOnly);
    case ioPDF:
    case kPluginPDF: return SaveToStreamPDF(Stream, SelectedOnly);
    case ioDCX: return SaveToStreamDCX(Stream, SelectedOnly);
    default: fAborting = true;
  }
}

// SelectedOnly chooses among the images of a multi-image view; a container
// has no selection, so every image is written.
void TVarnexaMIO::savePages(TStream* Stream, const std::function<void(int32_t i, int32_t idx, TVXBitmap& Work)>& Page,
                            const std::function<void()>& Close) {
  fAborting = false;
  try {
    TVXCustomMultiBitmap* target = fVXMBitmap;
    // A missing container or stream counts as no pages: neither Page nor Close is called, yet
    // DoFinishWork still runs.
    const int32_t n = target != nullptr && Stream != nullptr ? target->Count() : 0;
    if (n > 0) {
      // One bitmap serves all pages, so each Page callback has to fill it anew before using it.
      TVXBitmap work;
      // The flag is tested between pages: an abort set during page i, or while it is reported,
      // lets that page finish and stops before page i + 1.
      for (int32_t i = 0; !fAborting && i < n; ++i) {
        Page(i, i, work);
        reportPage(i, n);
      }
      // Close also runs after an abort, so a document is ended with the pages it has so far. An
      // exception from Page skips it.
      if (Close) Close();
    }
  } catch (...) {
    // DoFinishWork is called on the failing path here and on the normal path below, so a save that
    // gets this far is finished once either way.
    DoFinishWork();
    throw;
  }
  DoFinishWork();
}

// Writes the images one by one through the codec's save routine, the first as a new file and the
// others as insertions into it. Everything specific to a format comes from the codec's descriptor,
// apart from the alpha rule for GIF.
void TVarnexaMIO::saveCodecPages(TStream* Stream, int32_t FileType) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  // This test comes before savePages, so DoFinishWork must be called here by hand before raising.
  if (codec == nullptr || codec->save == nullptr) {
    fAborting = true;
    DoFinishWork();
    const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType);
    const std::string name = info != nullptr && !info->Extensions.empty() ? UpperCase(info->SuitableExtension())
                                                                         : "File type " + std::to_string(FileType);
    throw EVXException(name + " codec is not available yet");
  }
  // Where the file begins, which need not be 0 in a stream that already holds other data. The null
  // test is needed because savePages checks the stream only later.
  const int64_t P0 = Stream != nullptr ? Stream->Position() : 0;
  TProgressRec progress = nullProgress();
  savePages(
      Stream,
      [&](int32_t i, int32_t idx, TVXBitmap& Work) {
        TIOParams* prm = Params(idx);
        prm->SetImageIndex(i);
        // Each save starts from the beginning of the file, not from where the last page ended;
        // from the second page on, the codec is told to insert into what is already there.
        Stream->SetPosition(P0);
        fVXMBitmap->CopyToVXBitmap(idx, &Work);
        Work.SetDefaultDitherMethod(fDefaultDitherMethod);
        if (FileType == ioGIF) dropOpaqueAlpha(Work);
        // An empty keep set means that the codec takes any pixel format. Otherwise a format
        // outside the set is turned into 24-bit, in Work.
        if (!codec->keep.Empty() && !codec->keep.Contains(Work.PixelFormat()) && !Work.SetPixelFormat(vx24RGB))
          throw EVXException("The image could not be made 24-bit for the save");
        detail::CodecSave save{*Stream, Work, *prm, progress};
        // With three images insert is false, true, true.
        save.insert = i > 0;
        codec->save(save);
      },
      nullptr);
}

void TVarnexaMIO::SaveToStreamGIF(TStream* Stream, bool) { saveCodecPages(Stream, ioGIF); }
void TVarnexaMIO::SaveToStreamTIFF(TStream* Stream, bool) { saveCodecPages(Stream, ioTIFF); }
void TVarnexaMIO::SaveToStreamDCX(TStream* Stream, bool) { saveCodecPages(Stream, ioDCX); }

// The document is begun with the parameters of image 0, gets one page per image, each with its own
// parameters, and is ended by the Close callback.
void TVarnexaMIO::SaveToStreamPS(TStream* Stream, bool) {
  const DocumentWriters& writers = documentWriters();
  if (writers.BeginPS == nullptr) {
    fAborting = true;
    DoFinishWork();
    throw EVXException("PostScript output is not available");
  }
  // Declared outside the callbacks because both use it by reference: the first page creates it,
  // later pages add to it and Close ends it.
  std::unique_ptr<IVXPSDocumentWriter> document;
  TProgressRec progress = nullProgress();
  savePages(
      Stream,
      [&](int32_t i, int32_t idx, TVXBitmap& Work) {
        TIOParams* prm = Params(idx);
        // Begun on the first page and not earlier, so a container without images writes nothing to
        // the stream.
        if (i == 0) document = writers.BeginPS(Stream, *prm);
        fVXMBitmap->CopyToVXBitmap(idx, &Work);
        Work.SetDefaultDitherMethod(fDefaultDitherMethod);
        makeDocumentPage(Work);
        document->AddPage(Stream, Work, *prm, progress);
      },
      [&] {
        if (document) document->End(Stream);
      });
}

// Unlike the PostScript writer, this one is not given the stream until the closing step. An
// exception while pages are added therefore skips the writing altogether, while an abort still
// writes the pages gathered.
void TVarnexaMIO::SaveToStreamPDF(TStream* Stream, bool) {
  const DocumentWriters& writers = documentWriters();
  if (writers.CreatePDF == nullptr) {
    fAborting = true;
    DoFinishWork();
    throw EVXException("PDF output is not available");
  }
  std::unique_ptr<IVXPDFDocumentWriter> document;
  TProgressRec progress = nullProgress();
  savePages(
      Stream,
      [&](int32_t i, int32_t idx, TVXBitmap& Work) {
        TIOParams* prm = Params(idx);
        if (i == 0) document = writers.CreatePDF();
        fVXMBitmap->CopyToVXBitmap(idx, &Work);
        Work.SetDefaultDitherMethod(fDefaultDitherMethod);
        makeDocumentPage(Work);
        (void)document->AddPageWithImage(Work, *prm, progress);
      },
      [&] {
        // The document information always comes from image 0.
        if (document) document->SaveToStream(Stream, *Params(0), 0);
      });
}

// Lends a file stream to the stream routine of the same format. Flush is reached only when Save
// returns normally; the stream object goes out of scope on both paths.
void TVarnexaMIO::saveFileWith(const std::string& FileName, const std::function<void(TStream*)>& Save) {
  fAborting = false;
  TVXWideFileStream file(FileName, fmCreate);
  Save(&file);
  file.Flush();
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
void TVarnexaMIO::SaveToFilePS(const std::string& FileName, bool SelectedOnly) {
  saveFileWith(FileName, [&](TStream* s) { SaveToStreamPS(s, SelectedOnly); });
}
void TVarnexaMIO::SaveToFilePDF(const std::string& FileName, bool SelectedOnly) {
  saveFileWith(FileName, [&](TStream* s) { SaveToStreamPDF(s, SelectedOnly); });
}

}  // namespace varnexa
