// Page images: coding a bitmap into an image XObject (none, run-length,
// CCITT G4 or G3 two-dimensional, JPEG or LZW), drawing it on the current
// page, and whole pages made of one image or of a viewer's layers.
//
// An image is added as a whole or not at all: its data is coded into the
// document's spill store before anything is registered, and a failure (a
// short write of the coded data or an exception) gives those bytes back and
// leaves the document as it was.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "coders/ccitt/ccitt_codec.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "docwriters/pdf_document.h"
#include "docwriters/pdf_spill_store.h"
#include "foundation/byte_encoders.h"
#include "foundation/failure.h"
#include "foundation/fitting.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "platform/rtl/row_length.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_format.h"
#include "coders/bitrows/bit_rows.h"
#include "procfront/resample_front.h"

namespace varnexa {

namespace {

using detail::pdfFixed;

constexpr int32_t kFillOrderMsbFirst = 1;

const uint8_t* rowOf(TVXBitmap& Bitmap, int32_t Row) {
  const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(Row));
  if (row == nullptr) throw EVXException(Format("Row %d of the PDF page image cannot be read", {Row}));
  return row;
}

// One-bit rows copied into a buffer the coders may read whole 32-bit words
// of, with the bits past the width cleared.
class OneBitRows {
public:
  explicit OneBitRows(TVXBitmap& Bitmap)
      : fBitmap(Bitmap), fWidth(Bitmap.Width()), fRowBytes((static_cast<int64_t>(fWidth) + 7) / 8),
        fBuffer(static_cast<size_t>(detail::dibRowLength(fWidth, 1) + 4), 0) {}

  int64_t RowBytes() const noexcept { return fRowBytes; }
  uint8_t* Row(int32_t y) {
    std::memcpy(fBuffer.data(), rowOf(fBitmap, y), static_cast<size_t>(fRowBytes));
    if (const int32_t spare = fWidth % 8; spare != 0)
      fBuffer[static_cast<size_t>(fRowBytes - 1)] &= static_cast<uint8_t>(0xFF00u >> spare);
    return fBuffer.data();
  }

private:
  TVXBitmap& fBitmap;
  int32_t fWidth;
  int64_t fRowBytes;
  std::vector<uint8_t> fBuffer;
};

// Where an image's coded data goes: straight into the document's spill
// store, written once; or, when a subclass supplies a memory stream of its
// own, into that, to be copied into the store afterwards.
class CodingSink {
public:
  CodingSink(std::unique_ptr<TMemoryStream> Memory, const std::shared_ptr<detail::PdfSpillStore>& Store)
      : fMemory(std::move(Memory)), fStore(Store) {
    if (!fMemory) fWriter = std::make_unique<detail::PdfSpillWriter>(fStore);
  }

  TStream* Stream() noexcept { return fMemory ? static_cast<TStream*>(fMemory.get()) : fWriter.get(); }

  // The stream object of the data written; a sink is finished once.
  std::unique_ptr<TVXPDFStreamObject> Finish() {
    if (fMemory) return TVXPDFStreamObject::CreateCopy(fMemory->Memory(), fMemory->Size());
    int64_t offset = 0;
    int64_t length = 0;
    fWriter->Commit(offset, length);
    return TVXPDFStreamObject::CreateStored(fStore, offset, length);
  }

private:
  std::unique_ptr<TMemoryStream> fMemory;
  std::shared_ptr<detail::PdfSpillStore> fStore;
  std::unique_ptr<detail::PdfSpillWriter> fWriter;
};

// The TIFF LZW coder over all rows; RowOf gives each row's bytes.
template <typename RowSource>
void codeLZW(TTIFFLZWCompFunc Encode, int32_t Height, int64_t RowBytes, TStream& Coded, RowSource RowOf) {
  if (Encode == nullptr) throw EVXException("No LZW encoder is installed for PDF images");
  if (RowBytes > std::numeric_limits<int32_t>::max()) throw EVXException("The PDF page image is too wide");
  void* state = nullptr;
  try {
    for (int32_t y = 0; y < Height; ++y) Encode(RowOf(y), static_cast<int32_t>(RowBytes), &Coded, state);
    Encode(nullptr, 0, &Coded, state);
  } catch (...) {
    if (state != nullptr) {
      // Frees the coder's state; what it writes is thrown away.
      try {
        TMemoryStream scratch;
        Encode(nullptr, 0, &scratch, state);
      } catch (...) {
      }
    }
    throw;
  }
}

// The coded image and its dictionary entries, not yet registered.
struct CodedImage {
  std::unique_ptr<TVXPDFStreamObject> Stream;
  bool Failed = false;
  // Why, when Failed (a coder's own reason may be kept already).
  const char* Reason = nullptr;
};

TVXPDFDictionaryObject* ccittParms(int32_t K, int32_t Width, int32_t Height) {
  auto parms = std::make_unique<TVXPDFDictionaryObject>();
  parms->Add("K", new TVXPDFIntegerObject(K));
  parms->Add("BlackIs1", new TVXPDFBooleanObject(true));
  parms->Add("Columns", new TVXPDFIntegerObject(Width));
  parms->Add("Rows", new TVXPDFIntegerObject(Height));
  parms->Add("EndOfLine", new TVXPDFBooleanObject(false));
  parms->Add("Uncompressed", new TVXPDFBooleanObject(true));
  parms->Add("EncodedByteAlign", new TVXPDFBooleanObject(false));
  parms->Add("EndOfBlock", new TVXPDFBooleanObject(false));
  return parms.release();
}

void addImageEntries(TVXPDFStreamObject& Image, const char* Filter, TVXPDFDictionaryObject* DecodeParms,
                     const char* ColorSpace, int32_t BitsPerComponent) {
  TVXPDFDictionaryObject& dict = *Image.Dictionary();
  std::unique_ptr<TVXPDFDictionaryObject> parms(DecodeParms);
  if (Filter != nullptr) {
    if (std::strcmp(Filter, "RunLengthDecode") == 0)
      dict.Add("Filter", new TVXPDFArrayObject)->Add(new TVXPDFNameObject(Filter));
    else
      dict.Add("Filter", new TVXPDFNameObject(Filter));
  }
  if (parms) dict.Add("DecodeParms", parms.release());
  dict.Add("ColorSpace", new TVXPDFNameObject(ColorSpace));
  dict.Add("BitsPerComponent", new TVXPDFIntegerObject(BitsPerComponent));
}

CodedImage codeOneBit(TVXBitmap& Bitmap, TIOPDFCompression Compression, TIOParams& IOParams, CodingSink& Sink) {
  TStream* const coded = Sink.Stream();
  const int32_t width = Bitmap.Width();
  const int32_t height = Bitmap.Height();
  CodedImage result;
  OneBitRows rows(Bitmap);
  const int64_t rowBytes = rows.RowBytes();

  switch (Compression) {
    case ioPDF_RLE: {
      std::vector<uint8_t> joined(static_cast<size_t>(rowBytes * height));
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(joined.data() + rowBytes * y, rows.Row(y), static_cast<size_t>(rowBytes));
      const auto length = static_cast<int64_t>(joined.size());
      std::vector<uint8_t> packed(static_cast<size_t>(runLengthEncodeMaxSize(length)));
      const int64_t n = VXRunLengthEncode(joined.data(), length, packed.data());
      std::vector<uint8_t>().swap(joined);
      result.Stream = TVXPDFStreamObject::CreateCopy(packed.data(), n);
      addImageEntries(*result.Stream, "RunLengthDecode", nullptr, "DeviceGray", 1);
      break;
    }
    case ioPDF_G4FAX:
    case ioPDF_G3FAX2D:
    case ioPDF_JPEG: {
      const bool g4 = Compression == ioPDF_G4FAX;
      CCITTRow refRow;
      int32_t pendingBits = 0;
      uint8_t pendingByte = 0;
      bool failed = false;
      if (height > 0 && width > 0) {
        for (int32_t y = 0; y < height; ++y) {
          if (g4)
            VXCCITTEncodeG4(rows.Row(y), width, coded, kFillOrderMsbFirst, failed, refRow, pendingBits,
                            pendingByte);
          else
            VXCCITTEncodeG3_2D(rows.Row(y), width, coded, kFillOrderMsbFirst, failed, refRow, pendingBits,
                               pendingByte);
        }
        if (g4) {
          VXCCITTEncodeG4(nullptr, width, coded, kFillOrderMsbFirst, failed, refRow, pendingBits,
                          pendingByte);
        } else {
          VXCCITTEncodeG3_2D(nullptr, width, coded, kFillOrderMsbFirst, failed, refRow, pendingBits,
                             pendingByte);
          // The closing end-of-line leaves its last bits pending; without
          // them the data would end in a cut code.
          if (pendingBits > 0) {
            const auto last = static_cast<uint8_t>(pendingByte & (0xFF00u >> pendingBits));
            VXStreamWriteChecked(coded, failed, &last, 1);
            pendingBits = 0;
          }
        }
      }
      if (failed) {
        result.Failed = true;
        result.Reason = "PDF: the fax data of the page image could not be stored";
        return result;
      }
      result.Stream = Sink.Finish();
      addImageEntries(*result.Stream, "CCITTFaxDecode", ccittParms(g4 ? -1 : 1, width, height), "DeviceGray", 1);
      break;
    }
    case ioPDF_LZW:
      codeLZW(IOParams.TIFF_LZWCompFunc, height, rowBytes, *coded, [&rows](int32_t y) { return rows.Row(y); });
      result.Stream = Sink.Finish();
      addImageEntries(*result.Stream, "LZWDecode", nullptr, "DeviceGray", 1);
      break;
    default:
      result.Stream = std::make_unique<TVXPDFStreamObject>();
      for (int32_t y = 0; y < height; ++y) result.Stream->AddContent(rows.Row(y), rowBytes);
      addImageEntries(*result.Stream, nullptr, nullptr, "DeviceGray", 1);
      break;
  }
  return result;
}

CodedImage codeRGB(TVXBitmap& Bitmap, TIOPDFCompression Compression, TIOParams& IOParams, TProgressRec& Progress,
                   CodingSink& Sink) {
  TStream* const coded = Sink.Stream();
  const int32_t width = Bitmap.Width();
  const int32_t height = Bitmap.Height();
  const int64_t rowBytes = static_cast<int64_t>(width) * 3;
  CodedImage result;

  switch (Compression) {
    case ioPDF_LZW: {
      std::vector<uint8_t> row(static_cast<size_t>(rowBytes) + 1);
      codeLZW(IOParams.TIFF_LZWCompFunc, height, rowBytes, *coded, [&](int32_t y) {
        VXCopySwapRB(row.data(), rowOf(Bitmap, y), width);
        return row.data();
      });
      result.Stream = Sink.Finish();
      addImageEntries(*result.Stream, "LZWDecode", nullptr, "DeviceRGB", 8);
      break;
    }
    case ioPDF_JPEG: {
      // The writer's failure is told apart from an abort flag that was
      // already set by the caller.
      bool failed = false;
      TProgressRec local = Progress;
      local.Aborting = &failed;
      VXWriteJPEGStream(coded, &Bitmap, IOParams, local);
      if (failed) {
        result.Failed = true;
        result.Reason = "PDF: the page image could not be coded as JPEG";
        return result;
      }
      result.Stream = Sink.Finish();
      addImageEntries(*result.Stream, "DCTDecode", nullptr,
                      IOParams.JPEG_ColorSpace == ioJPEG_GRAYLEV ? "DeviceGray" : "DeviceRGB", 8);
      break;
    }
    default: {
      std::vector<uint8_t> row(static_cast<size_t>(rowBytes) + 1);
      result.Stream = std::make_unique<TVXPDFStreamObject>();
      for (int32_t y = 0; y < height; ++y) {
        VXCopySwapRB(row.data(), rowOf(Bitmap, y), width);
        result.Stream->AddContent(row.data(), rowBytes);
      }
      addImageEntries(*result.Stream, nullptr, nullptr, "DeviceRGB", 8);
      break;
    }
  }
  return result;
}

std::unique_ptr<TVXPDFStreamObject> softMaskOf(TVXBitmap& Alpha) {
  auto mask = std::make_unique<TVXPDFStreamObject>();
  const int32_t width = Alpha.Width();
  const int32_t height = Alpha.Height();
  {
    AccessScope access(Alpha, TVXDataAccess{vxdRead});
    for (int32_t y = 0; y < height; ++y) mask->AddContent(rowOf(Alpha, y), width);
  }
  TVXPDFDictionaryObject& dict = *mask->Dictionary();
  dict.Add("Type", new TVXPDFNameObject("XObject"));
  dict.Add("Subtype", new TVXPDFNameObject("Image"));
  dict.Add("ColorSpace", new TVXPDFNameObject("DeviceGray"));
  dict.Add("BitsPerComponent", new TVXPDFIntegerObject(8));
  dict.Add("Width", new TVXPDFIntegerObject(width));
  dict.Add("Height", new TVXPDFIntegerObject(height));
  return mask;
}

void pdfPageImagesCheckFinite(double Value, const char* What) {
  if (!std::isfinite(Value)) throw EVXException(Format("The PDF image's %s must be a finite number", {What}));
}

int32_t pageSide(int64_t Value) {
  if (Value < std::numeric_limits<int32_t>::min() || Value > std::numeric_limits<int32_t>::max())
    throw EVXException("The PDF page size is out of range");
  return static_cast<int32_t>(Value);
}

}  // namespace

std::unique_ptr<TMemoryStream> TVXPaginor::NewCodingStream() { return nullptr; }

bool TVXPaginor::addImage(double X, double Y, int32_t Width, int32_t Height, TVXBitmap* Bitmap, double Rotation,
                          double Opacity, TIOParams& IOParams, TProgressRec& Progress) {
  if (Bitmap == nullptr) throw EVXException("No image to add to the PDF page");
  if (fCurrentPage < 0) throw EVXException("A PDF image needs a page to be drawn on");
  pdfPageImagesCheckFinite(X, "position");
  pdfPageImagesCheckFinite(Y, "position");
  pdfPageImagesCheckFinite(Rotation, "rotation");
  pdfPageImagesCheckFinite(Opacity, "opacity");

  // The colours are coded from one bit or 24-bit RGB without alpha, and the
  // alpha goes into the soft mask. Any other format is converted once, into
  // a copy; so is a 24-bit image with alpha bound for the JPEG writer, which
  // would otherwise blend its colours over white before the soft mask
  // applies the alpha a second time. The caller's image is never changed.
  TVXBitmap* source = Bitmap;
  std::unique_ptr<TVXBitmap> converted;
  const bool empty = Bitmap->Width() <= 0 || Bitmap->Height() <= 0;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  const bool jpegWithAlpha =
      format == vx24RGB && Bitmap->HasAlphaChannel() && IOParams.PDF_Compression == ioPDF_JPEG;
  if (!empty && ((format != vx1g && format != vx24RGB) || jpegWithAlpha)) {
    converted = std::make_unique<TVXBitmap>();
    converted->AssignEx(Bitmap, false);
    if (!converted->SetPixelFormat(vx24RGB))
      throw EVXException("The image cannot be converted to 24-bit RGB for the PDF page");
    converted->RemoveAlphaChannel(false, clWhite);
    source = converted.get();
  }
  const bool oneBit = source->PixelFormat() == vx1g;
  const int32_t bitmapWidth = std::max(source->Width(), 0);
  const int32_t bitmapHeight = std::max(source->Height(), 0);

  // Code the data: nothing is registered until all of it is in hand, and
  // the store takes back what an image that is not added put there.
  struct StoreMark {
    detail::PdfSpillStore& Store;
    int64_t At;
    bool Kept = false;
    ~StoreMark() {
      if (!Kept) Store.Truncate(At);
    }
  } mark{*fSpill, fSpill->Size()};
  std::unique_ptr<TVXPDFStreamObject> mask;
  if (!oneBit && !empty && Bitmap->HasAlphaChannel()) {
    mask = softMaskOf(*Bitmap->AlphaChannel());
    mask->FlushToCache(fSpill);
  }
  IOParams.BitsPerSample = oneBit ? 1 : 8;
  IOParams.SamplesPerPixel = oneBit ? 1 : 3;
  // JPEG cannot code one bit per pixel: such pages get G3 two-dimensional,
  // while the caller's choice stays for the pages that follow.
  CodedImage coded;
  {
    AccessScope access(*source, TVXDataAccess{vxdRead});
    if (empty) {
      coded.Stream = std::make_unique<TVXPDFStreamObject>();
      addImageEntries(*coded.Stream, nullptr, nullptr, oneBit ? "DeviceGray" : "DeviceRGB", oneBit ? 1 : 8);
    } else if (oneBit) {
      CodingSink sink(NewCodingStream(), fSpill);
      coded = codeOneBit(*source, IOParams.PDF_Compression, IOParams, sink);
    } else {
      CodingSink sink(NewCodingStream(), fSpill);
      coded = codeRGB(*source, IOParams.PDF_Compression, IOParams, Progress, sink);
    }
  }
  if (coded.Failed) {
    abortWith(Progress, coded.Reason != nullptr ? coded.Reason : "PDF: the page image could not be coded");
    return false;
  }
  TVXPDFStreamObject& image = *coded.Stream;
  TVXPDFDictionaryObject& dict = *image.Dictionary();
  dict.Insert(0, "Type", new TVXPDFNameObject("XObject"));
  dict.Insert(1, "Subtype", new TVXPDFNameObject("Image"));
  dict.Add("Width", new TVXPDFIntegerObject(bitmapWidth));
  dict.Add("Height", new TVXPDFIntegerObject(bitmapHeight));
  const int32_t maskNumber = ObjectCount() + 1;
  const int32_t imageNumber = mask ? maskNumber + 1 : maskNumber;
  if (mask) dict.Add("SMask", new TVXPDFRefObject(maskNumber, 0));
  if (!image.IsCached()) image.FlushToCache(fSpill);

  // The drawing: the unit square of the image centred on the origin, scaled
  // to the drawn size, turned, and moved to the image's centre on the page.
  int32_t drawnWidth = Width;
  int32_t drawnHeight = Height;
  VXCalcResampleSize(drawnWidth, drawnHeight, bitmapWidth, bitmapHeight, false);
  double top = Y;
  FlipY(fCurrentPage, top);
  const std::string name = Format("lm%d", {ImageCount() + (mask ? 1 : 0)});
  std::string text = "\nq\n1. 0. 0. 1. " + pdfFixed(X + drawnWidth / 2.0) + " " +
                     pdfFixed(top - drawnHeight / 2.0) + " cm";
  if (Rotation != 0) {
    const double a = Rotation * std::numbers::pi / 180;
    text += "\n" + pdfFixed(std::cos(a)) + " " + pdfFixed(std::sin(a)) + " " + pdfFixed(-std::sin(a)) + " " +
            pdfFixed(std::cos(a)) + " 0 0 cm";
  }
  text += "\n" + pdfFixed(drawnWidth) + " 0. 0. " + pdfFixed(drawnHeight) + " 0. 0. cm";
  text += "\n1. 0. 0. 1. " + pdfFixed(-0.5) + " " + pdfFixed(-0.5) + " cm";
  text += "\n/" + GetFillOpacityState(Opacity) + " gs";
  text += "\n/" + name + " Do\nQ";
  auto* xobjects = dynamic_cast<TVXPDFDictionaryObject*>(fResources->Find("XObject"));
  if (xobjects == nullptr) throw EVXException("The PDF resources have no XObject dictionary");

  // Registration; the lists have room beforehand so that it completes.
  fObjects.reserve(fObjects.size() + 2);
  fImages.reserve(fImages.size() + 2);
  if (mask) {
    AddObject(mask.get());
    fImages.push_back(std::move(mask));
  }
  AddObject(coded.Stream.get());
  fImages.push_back(std::move(coded.Stream));
  mark.Kept = true;
  xobjects->Add(name, new TVXPDFRefObject(imageNumber, 0));
  AppendToPage(fCurrentPage, text);
  return true;
}

void TVXPaginor::AddImage(double X, double Y, int32_t Width, int32_t Height, TVXBitmap* Bitmap, double Rotation,
                          double Opacity, TIOParams& IOParams, TProgressRec& Progress) {
  // A refusal has given its reason already.
  (void)addImage(X, Y, Width, Height, Bitmap, Rotation, Opacity, IOParams, Progress);
}

void TVXPaginor::AddImage(double X, double Y, int32_t Width, int32_t Height, TVXBitmap* Bitmap, double Rotation,
                          double Opacity, TIOPDFCompression Compression) {
  TIOParams params(nullptr);
  params.PDF_Compression = Compression;
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  AddImage(X, Y, Width, Height, Bitmap, Rotation, Opacity, params, progress);
}

int32_t TVXPaginor::AddPageWithImage(TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  if (Bitmap == nullptr) throw EVXException("No image to add to the PDF page");
  const int64_t bitmapWidth = std::max(Bitmap->Width(), 0);
  const int64_t bitmapHeight = std::max(Bitmap->Height(), 0);
  const int64_t margin = IOParams.PDF_PageMargin;
  int64_t paperWidth = IOParams.PDF_PaperWidth;
  int64_t paperHeight = IOParams.PDF_PaperHeight;
  if (paperWidth < 1 || paperHeight < 1) {
    paperWidth = bitmapWidth + 2 * margin;
    paperHeight = bitmapHeight + 2 * margin;
  }
  int32_t width = 0;
  int32_t height = 0;
  VXFitSize(static_cast<int32_t>(bitmapWidth), static_cast<int32_t>(bitmapHeight),
            pageSide(paperWidth - 2 * margin), pageSide(paperHeight - 2 * margin), width, height);
  const int32_t page = AddPage(pageSide(paperWidth), pageSide(paperHeight));
  bool added = false;
  try {
    added = addImage(static_cast<double>(margin), static_cast<double>(margin), width, height, Bitmap, 0, 1,
                     IOParams, Progress);
  } catch (...) {
    removeLastPage();
    throw;
  }
  if (!added) {
    // The refusal has given its reason already.
    removeLastPage();
    return -1;
  }
  return page;
}

int32_t TVXPaginor::AddPageWithImage(TVXBitmap* Bitmap, TIOParams& IOParams) {
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  return AddPageWithImage(Bitmap, IOParams, progress);
}

int32_t TVXPaginor::AddPageWithLayers(const std::vector<IVXPDFLayer*>& LayersList, TIOParams& IOParams,
                                      TProgressRec& Progress) {
  const int32_t page = AddPage(IOParams.PDF_PaperWidth, IOParams.PDF_PaperHeight);
  const auto count = static_cast<int32_t>(std::min<size_t>(LayersList.size(), std::numeric_limits<int32_t>::max() - 1));
  for (int32_t i = 0; i < count; ++i) {
    IVXPDFLayer* layer = LayersList[static_cast<size_t>(i)];
    if (layer == nullptr || !layer->Visible() || layer->IsMask()) continue;
    if (Progress.fOnProgress) Progress.fOnProgress(Progress.Sender, MulDiv(i, 100, count + 1));
    layer->AddToPDF(*this);
  }
  return page;
}

int32_t TVXPaginor::AddPageWithLayers(const std::vector<IVXPDFLayer*>& LayersList, TIOParams& IOParams) {
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  return AddPageWithLayers(LayersList, IOParams, progress);
}

}  // namespace varnexa
