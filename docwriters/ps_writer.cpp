// The PostScript writer: header, pages and trailer of a DSC 3.0 document.

#include "docwriters/ps_writer.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "coders/ccitt/ccitt_codec.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "foundation/abort_scope.h"
#include "foundation/byte_encoders.h"
#include "foundation/fitting.h"
#include "foundation/progress_steps.h"
#include "foundation/stream_records.h"
#include "io/buffered_streams.h"
#include "io/document_writers.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// "%%Pages: " and its count field: the line is always 15 characters before
// its line end, so the count can be rewritten in place.
constexpr std::string_view kPagesPrefix = "%%Pages: ";
constexpr int32_t kCountWidth = 6;
constexpr size_t kPagesLineLength = 15;
static_assert(kPagesPrefix.size() + kCountWidth == kPagesLineLength);

// The room a page's data stream gets up front, so that typical pages need no
// reallocation.
constexpr int64_t kPageDataRoom = 8388608;

// The PostScript and PDF writers always code fax data most significant bit
// first.
constexpr int32_t kFillOrder = 1;

using AbortFlag = AbortScope;

// The local date and time as "ddd mmm dd hh:nn:ss yyyy", with English day and
// month names whatever the user's locale.
std::string creationDate() {
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) ::gmtime_r(&now, &local);
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%s %s %02d %02d:%02d:%02d %04d", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return text.data();
}

// A line break inside the title would end the comment line and let the rest
// of the title run as PostScript code: line breaks become spaces.
std::string commentText(std::string Text) {
  for (char& c : Text)
    if (c == '\r' || c == '\n') c = ' ';
  return Text;
}

std::string pagesLine(int32_t Count) {
  std::string count;
  VXIntToStrPadRight(Count, kCountWidth, count);
  return std::string(kPagesPrefix) + count;
}

// The page count of the header's count field: its text without spaces, when
// that is all digits; 1 when it is no number.
int32_t parsePageCount(std::string_view Field) {
  while (!Field.empty() && Field.front() == ' ') Field.remove_prefix(1);
  while (!Field.empty() && Field.back() == ' ') Field.remove_suffix(1);
  if (Field.empty()) return 1;
  int32_t value = 0;
  for (const char c : Field) {
    if (c < '0' || c > '9') return 1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A vx24RGB copy of Source, or nullptr when the storage cannot be had.
std::unique_ptr<TVXBitmap> rgbCopy(TVXBitmap* Source) {
  auto copy = std::make_unique<TVXBitmap>();
  if (!copy->Allocate(Source->Width(), Source->Height(), vx24RGB)) return nullptr;
  copy->CopyAndConvertFormat(Source);
  return copy;
}

// ASCII85 of Length bytes at Source as one block (ending with "~>" and a line
// break), written to Stream; the bytes written.
int64_t writeAscii85Block(TStream* Stream, const uint8_t* Source, int64_t Length, std::vector<uint8_t>& Buffer) {
  Buffer.resize(static_cast<size_t>(ascii85EncodeMaxSize(Length)));
  uint8_t* dest = Buffer.data();
  int32_t lineCount = 0;
  const int64_t written = VXASCII85Encode(Source, Length, dest, lineCount);
  Stream->WriteBuffer(Buffer.data(), written);
  return written;
}

// Row y of the page image; nullptr (and the flag set) when it cannot be read.
const uint8_t* readRow(TVXBitmap* Bitmap, int32_t Row, AbortFlag& Abort) {
  const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(Row));
  if (row == nullptr) Abort.set("PostScript: row " + std::to_string(Row) + " of the page image cannot be read");
  return row;
}

constexpr std::string_view kShortWrite = "PostScript: the stream took fewer bytes than written";
constexpr std::string_view kFaxFailed = "PostScript: the fax coder could not store the page's data";

// One-bit rows joined into one block, PackBits-coded as a whole. Nothing is
// written when a row cannot be read or the handler asks to abort.
int64_t writeBilevelRle(TStream* Stream, TVXBitmap* Bitmap, ProgressSteps& Progress, AbortFlag& Abort) {
  const int32_t height = Bitmap->Height();
  const auto rowBytes = static_cast<size_t>((static_cast<int64_t>(Bitmap->Width()) + 7) / 8);
  std::vector<uint8_t> block(rowBytes * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = readRow(Bitmap, y, Abort);
    if (row == nullptr) return 0;
    std::memcpy(block.data() + rowBytes * static_cast<size_t>(y), row, rowBytes);
    Progress.reached(y);
    if (Abort.isSet()) return 0;
  }
  const auto length = static_cast<int64_t>(block.size());
  std::vector<uint8_t> coded(static_cast<size_t>(runLengthEncodeMaxSize(length)));
  const int64_t codedLength = VXRunLengthEncode(block.data(), length, coded.data());
  block = std::vector<uint8_t>();
  std::vector<uint8_t> text;
  return writeAscii85Block(Stream, coded.data(), codedLength, text);
}

// One-bit rows fax-coded (Group 4, or Group 3 two-dimensional), then sent as
// one block. Nothing is written when the coder fails.
int64_t writeBilevelFax(TStream* Stream, TVXBitmap* Bitmap, bool G4, ProgressSteps& Progress, AbortFlag& Abort) {
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  TMemoryStream coded;
  CCITTRow refRow;
  int32_t pendingBits = 0;
  uint8_t pendingByte = 0;
  const auto encode = G4 ? VXCCITTEncodeG4 : VXCCITTEncodeG3_2D;
  bool failed = false;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = readRow(Bitmap, y, Abort);
    if (row == nullptr) return 0;
    encode(row, width, &coded, kFillOrder, failed, refRow, pendingBits, pendingByte);
    if (failed) Abort.set(kFaxFailed);
    Progress.reached(y);
    if (Abort.isSet()) return 0;
  }
  encode(nullptr, width, &coded, kFillOrder, failed, refRow, pendingBits, pendingByte);
  // The Group 3 closing call leaves the last bits of its final EOL pending;
  // they end the data, padded with 0 bits to a whole byte.
  if (pendingBits > 0) {
    const auto last = static_cast<uint8_t>(pendingByte & (0xFF << (8 - pendingBits)));
    VXStreamWriteChecked(&coded, failed, &last, 1);
  }
  if (failed) Abort.set(kFaxFailed);
  if (Abort.isSet()) return 0;
  std::vector<uint8_t> text;
  return writeAscii85Block(Stream, static_cast<const uint8_t*>(coded.Memory()), coded.Size(), text);
}

// Per row, the red, green and blue samples, each PackBits-coded and sent as
// a block of its own: each procedure of the page reads exactly one block.
// Stops when a row cannot be read or the handler asks to abort.
int64_t writeColorRle(TStream* Stream, TVXBitmap* Bitmap, ProgressSteps& Progress, AbortFlag& Abort) {
  const auto width = static_cast<size_t>(Bitmap->Width());
  const int32_t height = Bitmap->Height();
  std::vector<uint8_t> plane(width);
  std::vector<uint8_t> coded(static_cast<size_t>(runLengthEncodeMaxSize(static_cast<int64_t>(width))));
  std::vector<uint8_t> text;
  int64_t written = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = readRow(Bitmap, y, Abort);
    if (row == nullptr) return written;
    // Stored pixels are blue, green, red.
    for (const size_t channel : {size_t{2}, size_t{1}, size_t{0}}) {
      for (size_t x = 0; x < width; ++x) plane[x] = row[x * 3 + channel];
      const int64_t codedLength = VXRunLengthEncode(plane.data(), static_cast<int64_t>(width), coded.data());
      written += writeAscii85Block(Stream, coded.data(), codedLength, text);
    }
    Progress.reached(y);
    if (Abort.isSet()) return written;
  }
  return written;
}

int64_t writeColorJpeg(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                       AbortFlag& Abort) {
  TMemoryStream jpeg;
  VXWriteJPEGStream(&jpeg, Bitmap, IOParams, Progress);
  if (Abort.isSet()) return 0;
  std::vector<uint8_t> text;
  return writeAscii85Block(Stream, static_cast<const uint8_t*>(jpeg.Memory()), jpeg.Size(), text);
}

// The front end's document interface over one document.
class PSDocumentWriter final : public IVXPSDocumentWriter {
public:
  explicit PSDocumentWriter(std::unique_ptr<PSContext> Context) : fContext(std::move(Context)) {}
  void AddPage(TStream* Stream, TVXBitmap& Bitmap, TIOParams& Params, TProgressRec& Progress) override {
    VXPSAddPage(fContext.get(), Stream, &Bitmap, Params, Progress);
  }
  // The document stays open until its trailer is written: a stream that
  // refused it may take it on a later call, at the same place.
  void End(TStream* Stream) override {
    if (fContext == nullptr) return;
    VXPSEnd(std::make_unique<PSContext>(*fContext), Stream);
    fContext.reset();
  }

private:
  std::unique_ptr<PSContext> fContext;
};

}  // namespace

void VXIntToStrPadRight(int32_t Value, int32_t Width, std::string& s) {
  s = std::to_string(Value);
  if (static_cast<int64_t>(s.size()) < Width) s.append(static_cast<size_t>(Width) - s.size(), ' ');
}

std::unique_ptr<PSContext> VXPSBegin(TStream* Stream, TIOParams& IOParams) {
  if (Stream == nullptr) throw EVXException("PostScript document: no stream");
  if (IOParams.PS_PaperWidth < 1 || IOParams.PS_PaperHeight < 1)
    throw EVXException("PostScript paper size " + std::to_string(IOParams.PS_PaperWidth) + " x " +
                       std::to_string(IOParams.PS_PaperHeight) + " is not valid");
  auto context = std::make_unique<PSContext>();
  VXStreamWriteLine(Stream, "%!PS-Adobe-3.0");
  VXStreamWriteLine(Stream, "%%Creator: Varnexa");
  VXStreamWriteLine(Stream, "%%Title: " + commentText(IOParams.PS_Title));
  VXStreamWriteLine(Stream, "%%CreationDate: " + creationDate());
  VXStreamWriteLine(Stream, "%%DocumentData: Clean7Bit");
  VXStreamWriteLine(Stream, "%%LanguageLevel: 2");
  context->PagesLinePos = Stream->Position();
  if (context->PagesLinePos < 0) throw EVXException("PostScript document: the stream cannot seek");
  VXStreamWriteLine(Stream, pagesLine(0));
  VXStreamWriteLine(Stream, "%%BoundingBox: 0 0 " + std::to_string(IOParams.PS_PaperWidth - 1) + " " +
                                std::to_string(IOParams.PS_PaperHeight - 1));
  VXStreamWriteLine(Stream, "%%EndComments");
  context->EndPos = Stream->Position();
  return context;
}

void VXPSAddPage(PSContext* Context, TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams,
                 TProgressRec& Progress) {
  AbortFlag abort(Progress);
  if (abort.isSet()) return;
  if (Context == nullptr || Stream == nullptr || Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->Width() < 1 ||
      Bitmap->Height() < 1)
    return abort.set("PostScript: there is no document, stream or page image");
  if (IOParams.PS_PaperWidth < 1 || IOParams.PS_PaperHeight < 1)
    return abort.set("PostScript: the paper size " + std::to_string(IOParams.PS_PaperWidth) + " x " +
                     std::to_string(IOParams.PS_PaperHeight) + " is not valid");

  // The header's count: a line that is not where the document put it means
  // the stream is not this document's (or cannot be read back).
  std::array<char, kPagesLineLength> line{};
  if (Stream->Seek(Context->PagesLinePos, soBeginning) != Context->PagesLinePos ||
      Stream->Read(line.data(), static_cast<int64_t>(line.size())) != static_cast<int64_t>(line.size()) ||
      std::string_view(line.data(), kPagesPrefix.size()) != kPagesPrefix)
    return abort.set("PostScript: the stream does not hold the document's page count where it was written");
  const int32_t count = parsePageCount(std::string_view(line.data() + kPagesPrefix.size(), kCountWidth));
  if (count >= kVXPSMaxPages)
    return abort.set("PostScript: the document holds " + std::to_string(count) + " pages already");
  const int32_t pageNumber = count + 1;

  TVXBitmap* source = Bitmap;
  std::unique_ptr<TVXBitmap> converted;
  if (Bitmap->PixelFormat() != vx1g && Bitmap->PixelFormat() != vx24RGB) {
    converted = rgbCopy(Bitmap);
    if (!converted) return abort.set("PostScript: no 24-bit copy of the page image could be made");
    source = converted.get();
  }

  // The page is made in memory first: a page that fails on the way never
  // reaches the document.
  TMemoryStream page;
  VXPSWritePage(&page, source, IOParams, pageNumber, IOParams.PS_PaperWidth, IOParams.PS_PaperHeight, Progress);
  converted.reset();
  if (abort.isSet()) return;

  // The page goes before the count, so that the count never covers a page
  // that is not wholly there.
  if (Stream->Seek(Context->EndPos, soBeginning) != Context->EndPos)
    return abort.set("PostScript: the stream cannot seek to the document's end");
  (void)detail::writeOrAbort(Stream, Progress, page.Memory(), page.Size(), kShortWrite);
  const int64_t end = Context->EndPos + page.Size();
  if (!abort.isSet()) {
    const std::string header = pagesLine(pageNumber);
    if (Stream->Seek(Context->PagesLinePos, soBeginning) != Context->PagesLinePos)
      abort.set("PostScript: the stream cannot seek to the page count");
    if (!abort.isSet())
      (void)detail::writeOrAbort(Stream, Progress, header.data(), static_cast<int64_t>(header.size()), kShortWrite);
  }
  if (abort.isSet()) {
    // What the stream took of the page is cut off again where it can be.
    try {
      Stream->SetSize(Context->EndPos);
    } catch (const std::exception&) {
      // The page stays uncounted; the trailer goes at the old end.
    }
    Stream->Seek(Context->EndPos, soBeginning);
    return;
  }
  Context->EndPos = end;
  Stream->Seek(end, soBeginning);
}

void VXPSEnd(std::unique_ptr<PSContext> Context, TStream* Stream) {
  if (Context == nullptr || Stream == nullptr) return;
  Stream->Seek(Context->EndPos, soBeginning);
  VXStreamWriteLine(Stream, "%%Trailer");
  VXStreamWriteLine(Stream, "%%EOF");
}

void VXPSWriteSingle(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  std::unique_ptr<PSContext> context = VXPSBegin(Stream, IOParams);
  VXPSAddPage(context.get(), Stream, Bitmap, IOParams, Progress);
  VXPSEnd(std::move(context), Stream);
}

void VXPSWritePage(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, int32_t PageNumber,
                   int32_t PaperWidth, int32_t PaperHeight, TProgressRec& Progress) {
  AbortFlag abort(Progress);
  if (Stream == nullptr || Bitmap == nullptr || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return abort.set("PostScript: there is no stream or page image");
  const bool bilevel = Bitmap->PixelFormat() == vx1g;
  if (!bilevel && Bitmap->PixelFormat() != vx24RGB)
    return abort.set("PostScript: pixel format " + std::to_string(static_cast<int>(Bitmap->PixelFormat())) +
                     " is neither one bit nor 24-bit colour");
  const std::string width = std::to_string(Bitmap->Width());
  const std::string height = std::to_string(Bitmap->Height());
  const std::string number = std::to_string(PageNumber);

  VXStreamWriteLine(Stream, "%%Page: " + number + " " + number);
  // The origin goes to the paper's top-left corner and rows run downwards.
  VXStreamWriteLine(Stream, "0 " + std::to_string(PaperHeight) + " translate");
  int32_t fitWidth = 0;
  int32_t fitHeight = 0;
  VXFitSize(Bitmap->Width(), Bitmap->Height(), PaperWidth, PaperHeight, fitWidth, fitHeight);
  VXStreamWriteLine(Stream, std::to_string(fitWidth) + " -" + std::to_string(fitHeight) + " scale");
  VXStreamWriteLine(Stream, width + " " + height + (bilevel ? " 1" : " 8"));
  VXStreamWriteLine(Stream, "[ " + width + " 0 0 " + height + " 0 0 ]");
  IOParams.BitsPerSample = bilevel ? 1 : 8;
  IOParams.SamplesPerPixel = bilevel ? 1 : 3;

  TMemoryStream data;
  data.SetCapacity(kPageDataRoom);
  VXPSWriteImageData(&data, Bitmap, IOParams, Progress);
  if (abort.isSet()) return;

  const TIOPSCompression compression = IOParams.PS_Compression;
  if (!bilevel && compression == ioPS_JPEG) {
    VXStreamWriteLine(Stream, "currentfile /ASCII85Decode filter << >> /DCTDecode filter");
    VXStreamWriteLine(Stream, "false 3");
  } else if (!bilevel) {
    for (const char* plane : {"rstr", "gstr", "bstr"})
      VXStreamWriteLine(Stream, std::string("/") + plane + " " + width + " string def");
    for (const char* plane : {"rstr", "gstr", "bstr"})
      VXStreamWriteLine(Stream, std::string("{currentfile /ASCII85Decode filter /RunLengthDecode filter ") + plane +
                                    " readstring pop}");
    VXStreamWriteLine(Stream, "true 3");
  } else if (compression == ioPS_RLE) {
    VXStreamWriteLine(Stream, "currentfile /ASCII85Decode filter /RunLengthDecode filter");
  } else {
    // A vx1g bit of 1 is white and the fax coder codes 1 bits as black:
    // BlackIs1 gives the 1 bits back.
    VXStreamWriteLine(Stream, std::string("currentfile /ASCII85Decode filter << /K ") +
                                  (compression == ioPS_G4FAX ? "-1" : "1") + " /BlackIs1 true /Columns " + width +
                                  " /Rows " + height +
                                  " /EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false >>"
                                  " /CCITTFaxDecode filter");
  }
  // The count covers every byte after the %%BeginData line up to %%EndData
  // (the operator line, the data with its line breaks and end markers), so a
  // reader that skips it lands on %%EndData.
  const std::string op = bilevel ? "image" : "colorimage";
  const int64_t count = static_cast<int64_t>(op.size()) + 2 + data.Size();
  VXStreamWriteLine(Stream, "%%BeginData: " + std::to_string(count) + " ASCII Bytes");
  VXStreamWriteLine(Stream, op);
  Stream->WriteBuffer(data.Memory(), data.Size());
  VXStreamWriteLine(Stream, "%%EndData");
  VXStreamWriteLine(Stream, "showpage");
}

int64_t VXPSWriteImageData(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  AbortFlag abort(Progress);
  if (Stream == nullptr || Bitmap == nullptr || Bitmap->Width() < 1 || Bitmap->Height() < 1) {
    abort.set("PostScript: there is no stream or page image");
    return 0;
  }
  const bool bilevel = Bitmap->PixelFormat() == vx1g;
  if (!bilevel && Bitmap->PixelFormat() != vx24RGB) {
    abort.set("PostScript: pixel format " + std::to_string(static_cast<int>(Bitmap->PixelFormat())) +
              " is neither one bit nor 24-bit colour");
    return 0;
  }
  ProgressSteps progress(Progress, Bitmap->Height());
  const TIOPSCompression compression = IOParams.PS_Compression;
  if (!bilevel && compression == ioPS_JPEG) return writeColorJpeg(Stream, Bitmap, IOParams, Progress, abort);
  AccessScope access(*Bitmap, TVXDataAccess{vxdRead});
  if (!bilevel) return writeColorRle(Stream, Bitmap, progress, abort);
  if (compression == ioPS_RLE) return writeBilevelRle(Stream, Bitmap, progress, abort);
  // JPEG has no one-bit form: such pages are coded like Group 3.
  return writeBilevelFax(Stream, Bitmap, compression == ioPS_G4FAX, progress, abort);
}

std::unique_ptr<IVXPSDocumentWriter> psBeginDocumentWriter(TStream* Stream, TIOParams& IOParams) {
  return std::make_unique<PSDocumentWriter>(VXPSBegin(Stream, IOParams));
}

}  // namespace varnexa
