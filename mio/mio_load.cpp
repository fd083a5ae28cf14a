// TVarnexaMIO: loading every page or frame of a file into the container.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/definitions.h"
#include "foundation/dictionary.h"
#include "foundation/failure.h"
#include "foundation/file_routines.h"
#include "foundation/image_limits.h"
#include "foundation/mem_stream.h"
#include "foundation/string_routines.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/aspect_from_dpi.h"
#include "io/codec_registry.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/gif_canvas.h"
#include "io/io_params.h"
#include "io/pdf_page_count.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// PDF through the ImageMagick binding and through a further plug-in.
constexpr int32_t kMagickPDF = 8196;
constexpr int32_t kPluginPDF = 8222;

bool isPDF(int32_t FileType) { return FileType == ioPDF || FileType == kMagickPDF || FileType == kPluginPDF; }
// The types a PDF reader plug-in serves.
bool isPluginPDF(int32_t FileType) { return FileType == kMagickPDF || FileType == kPluginPDF; }

// A format whose codec counts the images of a file is read page by page by
// the page loop; any other one image per load.
bool readsPages(int32_t FileType) {
  // A codec without imageCount is not refused: its files take the loadFramesOf path instead of the
  // page loop.
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  return codec != nullptr && codec->imageCount != nullptr;
}

// Names a type for messages: the codec's name, else the registered extension in capitals, else the
// bare number, as in "File type 42".
std::string formatName(int32_t FileType) {
  if (const detail::CodecDescriptor* codec = detail::findCodec(FileType)) return codec->name;
  if (const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType); info != nullptr && !info->Extensions.empty())
    return UpperCase(info->SuitableExtension());
  return "File type " + std::to_string(FileType);
}

void applyDefaultDPI(TIOParams& Params) {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // A value below 2 counts as not given. The axes are judged apart: with a default of 96, a file
  // that says 1 x 300 becomes 96 x 300.
  if (Params.DpiX() < 2) Params.SetDpiX(settings->DefaultDPIX);
  if (Params.DpiY() < 2) Params.SetDpiY(settings->DefaultDPIY);
}

// Red goes into the lowest byte: r = 255, g = 128, b = 0 gives 255 + 128 * 256 = 33023.
TColor toColor(const TRGB& C) { return static_cast<TColor>(C.r | (C.g << 8) | (C.b << 16)); }

}  // namespace

// Picks the reader, then runs readPages with updates held back. Everything that can be refused is
// checked before the lock, so those exits have nothing to release. Width, Height and Password
// matter to PDF alone, and -1 asks for no particular size.
bool TVarnexaMIO::loadPages(TStream* Stream, int32_t FileType, const std::string& Password, int32_t Width,
                            int32_t Height) {
  fAborting = false;
  TVXCustomMultiBitmap* target = VXMBitmap();
  if (!hasTarget() || target == nullptr) return false;
  const detail::CodecDescriptor* codec = nullptr;
  const TVXFileFormatInfo* pdf = nullptr;
  if (isPDF(FileType)) {
    pdf = VXFormatInfoOfType(kPluginPDF);
    // The further plug-in is preferred and ImageMagick is the fallback, whichever of the PDF types
    // the caller passed. An entry without a read function counts as absent.
    if (pdf == nullptr || pdf->ReadFunction == nullptr) pdf = VXFormatInfoOfType(kMagickPDF);
    if (pdf == nullptr || pdf->ReadFunction == nullptr) {
      fAborting = true;
      return false;
    }
  } else {
    codec = detail::findCodec(FileType);
    if (codec == nullptr || codec->load == nullptr) {
      fAborting = true;
      DoFinishWork();
      throw EVXException(formatName(FileType) + " codec is not available yet");
    }
  }
  if (Stream == nullptr) {
    fAborting = true;
    DoFinishWork();
    return false;
  }
  // The view is held back until the last page, and the end of work is told
  // also when an exception passes.
  lockUpdate();
  bool result = false;
  try {
    result = readPages(*target, *Stream, FileType, codec, pdf, Password, Width, Height);
  } catch (...) {
    // The lock is released before the finish events, here as on the normal path, so handlers meet
    // a list that is no longer held.
    unlockUpdate();
    DoFinishWork();
    throw;
  }
  unlockUpdate();
  DoFinishWork();
  return result;
}

// Reads one page per turn into a fresh list entry: insert, decode, adjust, store, report. A page
// that aborts loses its entry and ends the loop, while the pages before it stay in the list
// although the result is false.
bool TVarnexaMIO::readPages(TVXCustomMultiBitmap& Target, TStream& Source, int32_t FileType,
                            const detail::CodecDescriptor* codec, const TVXFileFormatInfo* pdf,
                            const std::string& Password, int32_t Width, int32_t Height) {
  TVXCustomMultiBitmap* target = &Target;
  TStream* Stream = &Source;

  TProgressRec progress = nullProgress();
  // The caller's position is taken as the start of the file. Each page seeks back to it, since the
  // codec finds page i from the start by its image index.
  const int64_t P0 = Stream->Position();
  const int64_t fileBytes = streamBytesLeft(*Stream);
  int32_t idx = insertPosition();
  // PDF pages are counted before they are read, and read as the defaults say.
  const detail::MultiImageRules rules = codec != nullptr ? codec->pages : detail::MultiImageRules{};
  const bool countBefore = rules.pageCount == detail::MultiImageRules::pcBeforeLoading;
  int32_t n = 1;
  if (pdf != nullptr)
    n = VXPDFStreamPageCount(Stream, Password);
  else if (countBefore)
    n = codec->imageCount != nullptr ? codec->imageCount(*Stream) : 1;
  // A file whose count is refused (or none) still has its first page read,
  // so that the codec says why it cannot be loaded instead of the load
  // succeeding with nothing.
  if (countBefore && pdf == nullptr && n <= 0) n = 1;
  std::unique_ptr<detail::GifCanvas> canvas;
  // In milliseconds. It carries over from frame to frame, so an animation frame without a delay of
  // its own repeats the one before, and the first falls back to 100.
  int32_t lastDelay = 100;
  // A codec that can read all pages from one read of the stream does so.
  std::function<void(detail::CodecLoad&)> pages;
  if (pdf == nullptr && codec->pageReader != nullptr) {
    pages = codec->pageReader(*Stream);
    // Building the page reader may have moved the stream.
    Stream->SetPosition(P0);
  }

  // One bitmap takes every page in turn (the store keeps a copy of each),
  // as the single-image front end's attached bitmap does: a page of the
  // size of the one before is decoded into memory already in use, not into
  // a fresh block whose every page the kernel must first fault in. Like
  // that front end, each page starts without the last one's alpha.
  TVXBitmap page;
  // With a count known beforehand the loop ends at n. Otherwise n is learned from the parameters
  // while reading, and the break at the end of the body stops it.
  for (int32_t i = 0; !countBefore || i < n; ++i) {
    // The entry comes first because the codec fills in the parameters that belong to it.
    insertImageAt(idx);
    page.RemoveAlphaChannel(false, clWhite);
    TIOParams* prm = target->GetParams(idx);
    Stream->SetPosition(P0);
    // During decoding the image index means the page within the file. It is later overwritten with
    // the place in the list: the third page of a file inserted at 4 is read as 2 and ends as 6.
    prm->SetImageIndex(i);
    prm->NativePixelFormat = fNativePixelFormat;
    if (pdf != nullptr) {
      // Both sizes have to be positive for either to count, so the -1 used by the general loaders
      // leaves the size to the reader.
      if (Width > 0 && Height > 0) {
        prm->Dict()->Insert("PDF:DesiredWidth", std::make_unique<TVXDictionaryValueInteger>(Width));
        prm->Dict()->Insert("PDF:DesiredHeight", std::make_unique<TVXDictionaryValueInteger>(Height));
      }
      if (!Password.empty())
        prm->Dict()->Insert("PDF:Password", std::make_unique<TVXDictionaryValueWideString>(Password));
      pdf->ReadFunction(*Stream, page, *prm, progress, false);
    } else {
      detail::CodecLoad load{*Stream, page, *prm, progress};
      if (pages)
        pages(load);
      else
        codec->load(load);
      // Alpha that the codec delivers apart from the pixels is copied in before the page is
      // adjusted or composed, so those steps see it.
      if (load.alpha != nullptr) page.AlphaChannel()->CopyFromTVXMask(load.alpha.get());
    }
    if (rules.pageCount == detail::MultiImageRules::pcEveryPage ||
        (rules.pageCount == detail::MultiImageRules::pcFirstPage && i == 0))
      n = prm->ImageCount();
    // Where the format's rules and the setting both allow it, a malformed page is kept as far as
    // it was decoded and loading goes on.
    if (rules.malformedPagesAllowed && fAborting && fAllowMalformedPages) fAborting = false;

    TVXBitmap* stored = &page;
    double delay = 100;
    if (!fAborting) {
      // Missing resolutions are filled in first, because the aspect adjustment below works from
      // them.
      if (rules.defaultDPI) applyDefaultDPI(*prm);
      if (rules.animation && (page.Width() == 0 || page.Height() == 0)) fAborting = true;
      if (!fAborting && rules.adjustDPI && fAutoAdjustDPI) VXAdjustAspectToDPI(&page, prm, fFilteredAdjustDPI);
    }
    if (!fAborting && rules.animation) {
      // Frames of an animation build on one another, so the composed canvas is stored instead of
      // the bare frame. A single image, or a raw load, keeps the frame as it was read.
      if (n > 1 && !prm->GIF_RAWLoad) {
        if (!canvas) canvas = std::make_unique<detail::GifCanvas>(fileBytes);
        // A screen past the size gate raises fAborting through progress.
        if (canvas->compose(page, *prm, progress)) stored = &canvas->canvas();
      }
      // The frame's delay times 10 gives milliseconds: delays of 5, 0 and 20 become 50, 50 and
      // 200.
      if (prm->GIF_DelayTime > 0) lastDelay = prm->GIF_DelayTime * 10;
      delay = lastDelay;
    } else if (!fAborting && rules.pageDelay != nullptr) {
      // A codec that tells no positive delay leaves the 100 set above.
      if (const double told = rules.pageDelay(*prm); told > 0) delay = told;
    }
    prm->SetImageIndex(idx);
    // For PDF this records the plug-in that really read the page, which may differ from the type
    // asked for.
    prm->FileType = pdf != nullptr ? pdf->FileType : FileType;
    prm->FileName = fLoadingFileName;
    if (fAborting) {
      deleteImageAt(idx);
      break;
    }
    // Reading showed that the file holds no images, so the entry made in advance is taken out
    // again.
    if (n == 0) {
      deleteImageAt(idx);
    } else {
      setImageAt(idx, stored);
      target->SetImageDelayTime(idx, delay);
      if (rules.animation) target->SetImageBackground(idx, toColor(prm->GIF_Background));
      // Told last, when pixels, delay and background are in place, so a handler sees the finished
      // image.
      doImageLoaded(idx);
    }
    reportPage(i, n);
    // A progress handler may have set the abort flag. The page just stored is kept and no further
    // one is read.
    if (fAborting) break;
    ++idx;
    if (!countBefore && i + 1 >= n) break;
  }
  Update();
  // Freshly loaded images do not count as a change, although the inserting and storing above may
  // have marked the list as modified.
  target->SetModified(false);
  return !fAborting;
}

// Opens the file with writing by others denied and gives Load the stream. fLoadingFileName is what
// readPages copies into each page's parameters. If the file cannot be opened, the exception passes
// before either name is touched.
bool TVarnexaMIO::loadFileWith(const std::string& FileName, const std::function<bool(TStream*)>& Load) {
  fAborting = false;
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  fLoadingFileName = FileName;
  struct Done {
    TVarnexaMIO& m;
    const std::string& name;
    // A destructor, so that the names are also settled when Load throws; fLastFilename is thus set
    // for a failed load too.
    ~Done() {
      m.fLoadingFileName.clear();
      m.fLastFilename = name;
    }
  } done{*this, FileName};
  return Load(&file);
}

bool TVarnexaMIO::LoadFromStreamGIF(TStream* Stream) { return loadPages(Stream, ioGIF, {}, -1, -1); }
bool TVarnexaMIO::LoadFromStreamTIFF(TStream* Stream) { return loadPages(Stream, ioTIFF, {}, -1, -1); }
bool TVarnexaMIO::LoadFromStreamICO(TStream* Stream) { return loadPages(Stream, ioICO, {}, -1, -1); }
bool TVarnexaMIO::LoadFromStreamCUR(TStream* Stream) { return loadPages(Stream, ioCUR, {}, -1, -1); }
bool TVarnexaMIO::LoadFromStreamDCX(TStream* Stream) { return loadPages(Stream, ioDCX, {}, -1, -1); }
bool TVarnexaMIO::LoadFromStreamDICOM(TStream* Stream) { return loadPages(Stream, ioDICOM, {}, -1, -1); }
bool TVarnexaMIO::LoadFromStreamPDF(TStream* Stream, int32_t Width, int32_t Height, const std::string& Password) {
  return loadPages(Stream, ioPDF, Password, Width, Height);
}

// The file loaders wrap their stream counterparts in loadFileWith, which is what gives the pages
// their file name.
bool TVarnexaMIO::LoadFromFileGIF(const std::string& FileName) {
  return loadFileWith(FileName, [this](TStream* s) { return LoadFromStreamGIF(s); });
}
bool TVarnexaMIO::LoadFromFileTIFF(const std::string& FileName) {
  return loadFileWith(FileName, [this](TStream* s) { return LoadFromStreamTIFF(s); });
}
bool TVarnexaMIO::LoadFromFileICO(const std::string& FileName) {
  return loadFileWith(FileName, [this](TStream* s) { return LoadFromStreamICO(s); });
}
bool TVarnexaMIO::LoadFromFileCUR(const std::string& FileName) {
  return loadFileWith(FileName, [this](TStream* s) { return LoadFromStreamCUR(s); });
}
bool TVarnexaMIO::LoadFromFileDCX(const std::string& FileName) {
  return loadFileWith(FileName, [this](TStream* s) { return LoadFromStreamDCX(s); });
}
bool TVarnexaMIO::LoadFromFileDICOM(const std::string& FileName) {
  return loadFileWith(FileName, [this](TStream* s) { return LoadFromStreamDICOM(s); });
}
bool TVarnexaMIO::LoadFromFilePDF(const std::string& FileName, int32_t Width, int32_t Height,
                                  const std::string& Password) {
  return loadFileWith(FileName,
                      [&](TStream* s) { return LoadFromStreamPDF(s, Width, Height, Password); });
}

// Formats without a page loader of their own: frame j of the file or stream
// loaded through the container's single-image load, one image each.
bool TVarnexaMIO::loadFramesOf(TStream* Stream, const std::string& FileName, int32_t FileFormat) {
  TVXCustomMultiBitmap* target = VXMBitmap();
  if (!hasTarget() || target == nullptr) {
    fAborting = true;
    DoFinishWork();
    return false;
  }
  const int64_t P0 = Stream != nullptr ? Stream->Position() : 0;
  bool result = false;
  // A file of a codec that loads one frame a time but counts several (the
  // platform component's animated types) has every frame loaded in turn,
  // each shown for the default 100 ms.
  int32_t frames = 1;
  const detail::CodecDescriptor* codec = detail::findCodec(FileFormat);
  // Frames can be counted only by file name, so a stream loads a single image here whatever its
  // codec.
  const bool counted = Stream == nullptr && codec != nullptr && codec->fileImageCount != nullptr;
  if (counted) frames = std::max(1, codec->fileImageCount(FileName));
  int32_t idx = insertPosition();
  for (int32_t j = 0; j < frames; ++j, ++idx) {
    insertImageAt(idx);
    bool loaded = false;
    try {
      // The stream goes back to the caller's position before the frame is read.
      if (Stream != nullptr) Stream->SetPosition(P0);
      loaded = loadFrameAt(idx, Stream, FileName, j, FileFormat);
      target->SetModified(false);
    } catch (...) {
      // The empty entry is removed and the end of work told before the exception goes on; frames
      // loaded earlier remain.
      fAborting = true;
      deleteImageAt(idx);
      DoFinishWork();
      throw;
    }
    fAborting = !loaded;
    if (fAborting) {
      deleteImageAt(idx);
    } else if (counted) {
      target->SetImageDelayTime(idx, 100);
      reportPage(j, frames);
    }
    // The last frame tried decides: if the third of five fails, the first two stay in the list but
    // the answer is false.
    result = loaded;
    if (fAborting) break;
  }
  DoFinishWork();
  return result;
}

// Sends a file to the loader its type needs, with 0 asking for detection from the content. The
// order of the tests matters: addresses go first since they cannot be opened as files, and plug-in
// PDF goes before the codec lookup because it is read by a plug-in.
bool TVarnexaMIO::LoadFromFile(const std::string& FileName, int32_t FileFormat) {
  if (FileName.empty()) {
    fAborting = true;
    DoFinishWork();
    return false;
  }
  if (VXIsURL(FileName) != 0) return LoadFromURL(FileName);
  if (FileFormat == 0) FileFormat = VXDetectFileFormat(FileName, 0);
  if (FileFormat == 0) {
    noteFailure("the content is of no image format the pack reads");
    fAborting = true;
    DoFinishWork();
    return false;
  }
  if (isPluginPDF(FileFormat)) return LoadFromFilePDF(FileName, -1, -1, {});
  if (FileFormat == ioAVI) return LoadFromFileAVI(FileName);
  if (readsPages(FileFormat))
    return loadFileWith(FileName, [&](TStream* s) { return loadPages(s, FileFormat, {}, -1, -1); });
  fAborting = false;
  const bool result = loadFramesOf(nullptr, FileName, FileFormat);
  // loadFramesOf does not record the name, unlike loadFileWith on the paged route.
  fLastFilename = FileName;
  return result;
}

// Trusts the extension first and, with bCheckUnknown, looks at the content when that fails. A PNG
// named .jpg that the first loader refuses is thus tried again under its detected type.
bool TVarnexaMIO::LoadFromFile(const std::string& FileName, bool bCheckUnknown) {
  // Raised in advance, so that leaving without a loader having run counts as a failure; the
  // loaders clear it when they start.
  fAborting = true;
  if (FileName.empty()) return false;
  if (VXIsURL(FileName) != 0) return LoadFromURL(FileName);
  int32_t T = VXFileTypeFromExtension(FileName, true, false);
  if (T == 0 && VXFileNameInExtList(FileName, "*.PDF;*.PDFA;*.EPDF")) {
    if (VXFormatInfoOfType(kPluginPDF) != nullptr)
      T = kPluginPDF;
    else if (VXFormatInfoOfType(kMagickPDF) != nullptr)
      T = kMagickPDF;
  }
  bool result = false;
  if (T != 0) result = LoadFromFile(FileName, T);
  if (bCheckUnknown && !result) {
    const int32_t T2 = VXDetectFileFormat(FileName, 2);
    // The same type is not tried twice, as it has just failed.
    if (T2 != 0 && T2 != T) result = LoadFromFile(FileName, T2);
  }
  return result;
}

bool TVarnexaMIO::LoadFromFileAuto(const std::string& FileName) {
  int32_t T = VXDetectFileFormat(FileName, 2);
  // The extension serves only when the content was not recognised. If T is still 0, LoadFromFile
  // makes its own attempt at detection.
  if (T == 0 && VXFileNameInExtList(FileName, "*.MPE;*.MPG;*.MPEG")) T = ioMPEG;
  if (T == 0 && VXFileNameInExtList(FileName, "*.WMV")) T = ioWMV;
  return LoadFromFile(FileName, T);
}

bool TVarnexaMIO::LoadFromStream(TStream* Stream, int32_t FileFormat) {
  if (Stream == nullptr) {
    fAborting = true;
    DoFinishWork();
    return false;
  }
  if (FileFormat == 0) {
    const int64_t position = Stream->Position();
    FileFormat = VXDetectStreamFormat(Stream);
    // Detection reads from the stream, and the loaders take its current position as the start of
    // the file.
    Stream->SetPosition(position);
  }
  // Content of no known format is a failed load, as for a file: Aborting
  // tells it (a container's Read answers by it), with the reason.
  if (FileFormat == ioNone) {
    noteFailure("the content is of no image format the pack reads");
    fAborting = true;
    DoFinishWork();
    return false;
  }
  if (isPluginPDF(FileFormat)) return LoadFromStreamPDF(Stream, -1, -1, {});
  if (readsPages(FileFormat)) return loadPages(Stream, FileFormat, {}, -1, -1);
  fAborting = false;
  return loadFramesOf(Stream, {}, FileFormat);
}

void TVarnexaMIO::LoadFromBuffer(const void* Buffer, int32_t BufferSize, int32_t Format) {
  if (Buffer == nullptr || BufferSize <= 0) {
    fAborting = true;
    DoFinishWork();
    return;
  }
  // Lives on the stack for the whole load, which finishes before the return. As this method
  // returns nothing, callers learn of a failure from the abort flag.
  TVXMemStream stream(Buffer, BufferSize);
  (void)LoadFromStream(&stream, Format);
}

// FileName is a list parted by bars: "a.tif|b.gif" loads two files. A bar at the end adds no name,
// but two bars in a row give an empty one. AutoDetect takes precedence over LoadWhenViewed, which
// needs a view.
void TVarnexaMIO::LoadFromFiles(const std::string& FileName, bool AutoDetect, bool LoadWhenViewed) {
  std::vector<std::string> names;
  size_t from = 0;
  for (size_t bar = FileName.find('|'); bar != std::string::npos; bar = FileName.find('|', from)) {
    names.push_back(FileName.substr(from, bar - from));
    from = bar + 1;
  }
  if (from < FileName.size()) names.push_back(FileName.substr(from));
  // Held across all files, and released by the guard below even if one of them throws.
  lockUpdate();
  struct Unlock {
    TVarnexaMIO& m;
    ~Unlock() { m.unlockUpdate(); }
  } unlock{*this};
  const auto n = static_cast<int32_t>(names.size());
  for (int32_t j = 0; j < n; ++j) {
    std::string& name = names[static_cast<size_t>(j)];
    // Blanks and control characters are trimmed from both ends. The cast to unsigned keeps bytes
    // above 127, as in UTF-8 names, from comparing as negative and being cut off.
    size_t b = 0, e = name.size();
    while (b < e && static_cast<unsigned char>(name[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(name[e - 1]) <= ' ') --e;
    name = name.substr(b, e - b);
    // Taken before loading, so the caption set below goes to the first image a file brings, not to
    // its last.
    int32_t idx = insertPosition();
    if (AutoDetect) {
      (void)LoadFromFileAuto(name);
    } else if (LoadWhenViewed && fMView != nullptr) {
      // Nothing is decoded now: an empty entry at the end of the list only receives the file name
      // with "::0" behind it.
      idx = VXMBitmap()->Count();
      insertImageAt(idx);
      VXMBitmap()->SetImageFileName(idx, name + "::0");
    } else {
      (void)LoadFromFile(name, false);
    }
    if (fMView != nullptr) {
      if (TVXImageInfo* info = VXMBitmap()->GetImageInfo(idx)) info->BottomText = VXExtractFileName(name);
    }
    // Counts the files begun before this one: four files report 0, 25, 50 and 75, between the
    // reports of the loaders themselves.
    if (OnProgress) OnProgress(this, static_cast<int32_t>(std::trunc(static_cast<double>(j) / n * 100)));
  }
}

}  // namespace varnexa
