// The format routines that go through ImageMagick: reader, writer, content
// test, progress monitor and page count.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/magick/magick_binding_p.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "foundation/dictionary.h"
#include "foundation/image_limits.h"
#include "foundation/progress_steps.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

using namespace detail::magick;

// ImageMagick's C types as the calls pass them: opaque wands, its 32-bit
// enumerations and Boolean, and the platform's sizes.
using Wand = void*;
using Bool = int32_t;
using Enum = int32_t;

// Typed front for the cached entry points. Each call goes through routine, which throws
// MissingEntry when the library lacks the function, so callers need a handler around any use. The
// casts switch off the compiler's checking, so every signature must match ImageMagick's C
// prototype exactly. A Bool of 0 means the call failed.
struct Api {
  static Wand newWand() { return routine<Wand (*)()>(eNewMagickWand, "NewMagickWand")(); }
  static void destroyWand(Wand w) { routine<Wand (*)(Wand)>(eDestroyMagickWand, "DestroyMagickWand")(w); }
  static Bool readImage(Wand w, const char* f) { return routine<Bool (*)(Wand, const char*)>(eMagickReadImage, "MagickReadImage")(w, f); }
  static Bool pingImage(Wand w, const char* f) { return routine<Bool (*)(Wand, const char*)>(eMagickPingImage, "MagickPingImage")(w, f); }
  static Bool readBlob(Wand w, const void* b, size_t n) {
    return routine<Bool (*)(Wand, const void*, size_t)>(eMagickReadImageBlob, "MagickReadImageBlob")(w, b, n);
  }
  static Bool pingBlob(Wand w, const void* b, size_t n) {
    return routine<Bool (*)(Wand, const void*, size_t)>(eMagickPingImageBlob, "MagickPingImageBlob")(w, b, n);
  }
  static Bool setIteratorIndex(Wand w, ssize_t i) {
    return routine<Bool (*)(Wand, ssize_t)>(eMagickSetIteratorIndex, "MagickSetIteratorIndex")(w, i);
  }
  // map names the channels and their order, s the type of one sample. The buffer must hold c x r x
  // the length of map samples: a row of 100 pixels as "BGR" in bytes needs 300 bytes.
  static Bool exportPixels(Wand w, ssize_t x, ssize_t y, size_t c, size_t r, const char* map, Enum s, void* p) {
    return routine<Bool (*)(Wand, ssize_t, ssize_t, size_t, size_t, const char*, Enum, void*)>(
        eMagickExportImagePixels, "MagickExportImagePixels")(w, x, y, c, r, map, s, p);
  }
  static Bool importPixels(Wand w, ssize_t x, ssize_t y, size_t c, size_t r, const char* map, Enum s, const void* p) {
    return routine<Bool (*)(Wand, ssize_t, ssize_t, size_t, size_t, const char*, Enum, const void*)>(
        eMagickImportImagePixels, "MagickImportImagePixels")(w, x, y, c, r, map, s, p);
  }
  static size_t width(Wand w) { return routine<size_t (*)(Wand)>(eMagickGetImageWidth, "MagickGetImageWidth")(w); }
  static size_t height(Wand w) { return routine<size_t (*)(Wand)>(eMagickGetImageHeight, "MagickGetImageHeight")(w); }
  static size_t depth(Wand w) { return routine<size_t (*)(Wand)>(eMagickGetImageDepth, "MagickGetImageDepth")(w); }
  static Enum colorspace(Wand w) {
    return routine<Enum (*)(Wand)>(eMagickGetImageColorspace, "MagickGetImageColorspace")(w);
  }
  // Changes the label and leaves the sample values alone, whereas transformColorspace converts
  // them.
  static Bool setImageColorspace(Wand w, Enum c) {
    return routine<Bool (*)(Wand, Enum)>(eMagickSetImageColorspace, "MagickSetImageColorspace")(w, c);
  }
  static Bool transformColorspace(Wand w, Enum c) {
    return routine<Bool (*)(Wand, Enum)>(eMagickTransformImageColorspace, "MagickTransformImageColorspace")(w, c);
  }
  static Bool setColorspace(Wand w, Enum c) {
    return routine<Bool (*)(Wand, Enum)>(eMagickSetColorspace, "MagickSetColorspace")(w, c);
  }
  static Bool resolution(Wand w, double* x, double* y) {
    return routine<Bool (*)(Wand, double*, double*)>(eMagickGetImageResolution, "MagickGetImageResolution")(w, x, y);
  }
  static Bool setResolution(Wand w, double x, double y) {
    return routine<Bool (*)(Wand, double, double)>(eMagickSetResolution, "MagickSetResolution")(w, x, y);
  }
  static Enum units(Wand w) { return routine<Enum (*)(Wand)>(eMagickGetImageUnits, "MagickGetImageUnits")(w); }
  static Bool setUnits(Wand w, Enum u) { return routine<Bool (*)(Wand, Enum)>(eMagickSetImageUnits, "MagickSetImageUnits")(w, u); }
  // Optional: older libraries do not have it. Version 6, whose wand library
  // lacks it, has the same routine in its core library, asked with the
  // wand's current image (MagickGetImageType there answers a palette for a
  // two-colour image).
  static Enum identifyType(Wand w) {
    if (void* p = entry(eMagickIdentifyImageType, "MagickIdentifyImageType", false))
      return reinterpret_cast<Enum (*)(Wand)>(p)(w);
    void* image = entry(eGetImageFromMagickWand, "GetImageFromMagickWand", false);
    void* identify = entry(eIdentifyImageType, "IdentifyImageType", true);
    // An undefined type is a valid answer: the reader then skips its first conversion and goes by
    // the image's colour space.
    if (image == nullptr || identify == nullptr) return imck_UndefinedType;
    // The image still belongs to the wand and must not be freed here, unlike the exception record
    // acquired below.
    void* current = reinterpret_cast<void* (*)(Wand)>(image)(w);
    if (current == nullptr) return imck_UndefinedType;
    void* exception = acquireException();
    const Enum type = reinterpret_cast<Enum (*)(void*, void*)>(identify)(current, exception);
    destroyException(exception);
    return type;
  }
  static Bool setType(Wand w, Enum t) { return routine<Bool (*)(Wand, Enum)>(eMagickSetImageType, "MagickSetImageType")(w, t); }
  using Monitor = TVXImageMagick_MagickProgressMonitor;
  // The library keeps data and hands it back on each report, so the record must live as long as
  // the wand uses the monitor.
  static void setMonitor(Wand w, Monitor m, void* data) {
    routine<Monitor (*)(Wand, Monitor, void*)>(eMagickSetProgressMonitor, "MagickSetProgressMonitor")(w, m, data);
  }
  static Bool setOption(Wand w, const char* k, const char* v) {
    return routine<Bool (*)(Wand, const char*, const char*)>(eMagickSetOption, "MagickSetOption")(w, k, v);
  }
  // Memory that ImageMagick allocated, such as the result of blob, has to go back through its own
  // allocator.
  static void relinquish(void* p) { routine<void* (*)(void*)>(eMagickRelinquishMemory, "MagickRelinquishMemory")(p); }
  static Bool setDepth(Wand w, size_t d) { return routine<Bool (*)(Wand, size_t)>(eMagickSetDepth, "MagickSetDepth")(w, d); }
  static Bool setFormat(Wand w, const char* f) {
    return routine<Bool (*)(Wand, const char*)>(eMagickSetFormat, "MagickSetFormat")(w, f);
  }
  static uint8_t* blob(Wand w, size_t* n) {
    return routine<uint8_t* (*)(Wand, size_t*)>(eMagickGetImageBlob, "MagickGetImageBlob")(w, n);
  }
  static Bool newImage(Wand w, size_t c, size_t r, void* bg) {
    return routine<Bool (*)(Wand, size_t, size_t, void*)>(eMagickNewImage, "MagickNewImage")(w, c, r, bg);
  }
  static void* newPixelWand() { return routine<void* (*)()>(eNewPixelWand, "NewPixelWand")(); }
  static void destroyPixelWand(void* p) { routine<void* (*)(void*)>(eDestroyPixelWand, "DestroyPixelWand")(p); }
  static const void* magicInfo(const uint8_t* m, size_t n, void* e) {
    return routine<const void* (*)(const uint8_t*, size_t, void*)>(eGetMagicInfo, "GetMagicInfo", true)(m, n, e);
  }
  static const char* magicName(const void* i) {
    return routine<const char* (*)(const void*)>(eGetMagicName, "GetMagicName", true)(i);
  }
  static void* acquireException() { return routine<void* (*)()>(eAcquireExceptionInfo, "AcquireExceptionInfo", true)(); }
  static void destroyException(void* e) {
    routine<void* (*)(void*)>(eDestroyExceptionInfo, "DestroyExceptionInfo", true)(e);
  }
};

// Wands freed on every path.
struct WandGuard {
  Wand wand = nullptr;
  void* pixel = nullptr;
  // A destructor that lets an exception out ends the program, so a missing destroy routine is
  // swallowed here.
  ~WandGuard() {
    try {
      if (pixel) Api::destroyPixelWand(pixel);
      if (wand) Api::destroyWand(wand);
    } catch (const MissingEntry&) {
    }
  }
};

}  // namespace

// Called by ImageMagick while it works; returning 0 tells it to stop and 1 to go on. client_data
// is the TProgressRec given to setMonitor.
uint32_t VXImageMagickProgress(const char* text, int64_t offset, uint64_t extent, void* client_data) {
  (void)text;
  auto* p = static_cast<TProgressRec*>(client_data);
  if (p == nullptr || !p->fOnProgress) return 1;
  // Thins the reports to about a hundred per operation plus the last: with an extent of 1000,
  // offsets 0, 10, 20 and so on pass, and 999. Extents below 100 pass whole, which also keeps
  // extent / 100 from being a zero divisor.
  if (extent >= 100 && offset != static_cast<int64_t>(extent) - 1 && offset % static_cast<int64_t>(extent / 100) != 0)
    return 1;
  // The handler is called on the main thread only, while the abort test below runs on any thread.
  // Each of the tot phases fills an equal share: halfway through phase val = 1 of 2 gives 25 + 50
  // = 75 percent.
  if (IsMainThread() && extent > 0 && p->tot > 0)
    p->fOnProgress(p->Sender, static_cast<int32_t>((offset * 100.0 / extent) / p->tot + 100.0 / p->tot * p->val));
  return isAborting(*p) ? 0 : 1;
}

// Loads the image by file name or from memory, reduces it to bilevel, grey or 24-bit colour, sizes
// the bitmap to match and exports row by row. A preview goes through the same steps up to the
// allocation, so it reports the same fields without pixels. Failures end in abortWith; a missing
// library routine arrives as MissingEntry and is turned into one too.
void VXImageMagickReadStream(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                             bool Preview) {
  if (!TVXMiscPluginsImageMagick::IsAvailable()) return abortWith(Progress, "ImageMagick is not installed");
  try {
    // Two phases share the progress range: val 0 while loading, val 1 from the colour conversion
    // on.
    Progress.tot = 2;
    WandGuard g;
    g.wand = Api::newWand();
    if (Progress.fOnProgress) Api::setMonitor(g.wand, VXImageMagickProgress, &Progress);
    std::string name;
    std::vector<uint8_t> memory;
    // A file stream is opened by ImageMagick itself under its name, so Stream is not read at all
    // in that case.
    if (auto* file = dynamic_cast<TVXWideFileStream*>(&Stream)) {
      const std::u16string& wide = file->FileName();
      // Narrowing each character is right for ASCII alone, which is why any other character
      // empties the name and sends the load through memory.
      name.assign(wide.begin(), wide.end());
      for (size_t i = 0; i < wide.size(); ++i)
        if (wide[i] > 0x7F) name.clear();  // not a name the library can open; read from memory instead
      // The suffix picks one zero-based frame, so "a.miff[2]" loads the third and no iterator has
      // to be set afterwards. Type 8194, Photo CD in the format table, asks for frame 6 when the
      // index is 0.
      const int32_t frame = IOParams.FileType == 8194 && IOParams.ImageIndex() == 0 ? 6 : IOParams.ImageIndex();
      if (!name.empty()) name += "[" + std::to_string(frame) + "]";
    }
    if (name.empty()) {
      const int64_t size = Stream.Size();
      if (size <= 0) return abortWith(Progress, "ImageMagick: the stream is empty");
      memory.resize(static_cast<size_t>(size));
      // The content is read from the start wherever the stream stood, and the position is not put
      // back.
      Stream.SetPosition(0);
      if (Stream.Read(memory.data(), size) != size) return abortWith(Progress, "ImageMagick: the stream is cut short");
    }
    Progress.val = 0;
    // The density has to be set before the load, since it decides the size at which page
    // descriptions are drawn.
    if (TVXDictionary* dict = IOParams.Dict(); dict != nullptr && dict->HasKey("PDF:Density"))
      Api::setOption(g.wand, "density", dict->GetString("PDF:Density").c_str());
    IOParams.SetImageCount(1);
    // A ping fetches the attributes without decoding pixels, which is enough for a preview because
    // it returns before the export.
    const Bool ok = !name.empty() ? (Preview ? Api::pingImage(g.wand, name.c_str()) : Api::readImage(g.wand, name.c_str()))
                                  : (Preview ? Api::pingBlob(g.wand, memory.data(), memory.size())
                                             : Api::readBlob(g.wand, memory.data(), memory.size()));
    if (!ok) return abortWith(Progress, "ImageMagick cannot read the image");
    // A blob holds every frame: pick the one asked for.
    if (name.empty() && !Api::setIteratorIndex(g.wand, IOParams.ImageIndex()))
      return abortWith(Progress, "ImageMagick: image " + std::to_string(IOParams.ImageIndex()) + " is not there");

    double x = 0, y = 0;
    Api::resolution(g.wand, &x, &y);
    const double scale = Api::units(g.wand) == imck_PixelsPerCentimeterResolution ? 2.54 : 1.0;
    // Negative values become 0, and 0 selects the default; the upper bound keeps the cast in
    // range. At 40 pixels per centimetre, 101.6 is cut to 101.
    const auto dpi = [](double v, int32_t Default) {
      const auto d = static_cast<int32_t>(std::clamp(std::trunc(v), 0.0, 1e6));
      return d == 0 ? Default : d;
    };
    IOParams.SetDpiX(dpi(x * scale, VXGetGlobalSettings()->DefaultDPIX));
    IOParams.SetDpiY(dpi(y * scale, VXGetGlobalSettings()->DefaultDPIY));

    Progress.val = 1;
    // Bilevel images stay bilevel and grey ones grey; colour becomes sRGB.
    // Samples ImageMagick labels linear RGB (DPX files) are taken as they
    // are stored, as its own decoders and other readers of those files hand
    // them on; other colour spaces (CMYK, Lab, logarithmic) are converted.
    if (Api::colorspace(g.wand) == imck_RGBColorspace) Api::setImageColorspace(g.wand, imck_sRGBColorspace);
    const Enum type = Api::identifyType(g.wand);
    const bool bilevel = type == imck_BilevelType;
    if (bilevel || type == imck_GrayscaleType || type == imck_GrayscaleMatteType) {
      Api::transformColorspace(g.wand, imck_GRAYColorspace);
      Api::setType(g.wand, bilevel ? imck_BilevelType : imck_GrayscaleType);
    } else if (type != imck_UndefinedType) {
      Api::transformColorspace(g.wand, imck_sRGBColorspace);
      Api::setType(g.wand, imck_TrueColorType);
    }
    // Depth is asked after the type change, because it describes the image as it is now and not as
    // it was stored.
    const size_t depth = Api::depth(g.wand);
    TVXPixelFormat format = vx24RGB;
    const char* map = "BGR";
    Enum storage = imck_CharPixel;
    // Grey keeps 16 bits only when the caller wants the native format; otherwise ImageMagick
    // scales the samples to bytes on export. Colour is always exported as 8 bits per channel, blue
    // first, the order of a vx24RGB row.
    if (Api::colorspace(g.wand) == imck_GRAYColorspace) {
      map = "I";
      // A bilevel image is stored at any depth (16 bits in a MIFF written
      // by a 16-bit ImageMagick); its two levels are one bit here.
      format = bilevel || depth == 1 ? vx1g : depth == 16 && IOParams.NativePixelFormat ? vx16g : vx8g;
      if (format == vx16g) storage = imck_ShortPixel;
    } else {
      Api::transformColorspace(g.wand, imck_sRGBColorspace);
    }
    IOParams.BitsPerSample = format == vx1g ? 1 : format == vx16g ? 16 : 8;
    IOParams.SamplesPerPixel = format == vx24RGB ? 3 : 1;
    // Each side is held within 31 bits before the product is formed, so the 64-bit multiplication
    // cannot overflow.
    const size_t w = Api::width(g.wand), h = Api::height(g.wand);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF || int64_t(w) * int64_t(h) > kMaxImagePixels)
      return abortWith(Progress, "ImageMagick: a " + std::to_string(w) + " x " + std::to_string(h) + " image");
    if (!Bitmap.Allocate(static_cast<int32_t>(w), static_cast<int32_t>(h), format))
      return abortWith(Progress, "ImageMagick: no storage for the image");
    IOParams.Width = IOParams.OriginalWidth = static_cast<int32_t>(w);
    IOParams.Height = IOParams.OriginalHeight = static_cast<int32_t>(h);
    // None of the formats chosen above uses a palette, so one left from an earlier image must go.
    IOParams.FreeColorMap();
    if (Preview) return;

    // ImageMagick exports at least a byte per pixel, so bilevel rows pass through this buffer and
    // are packed; the other formats are exported straight into the scan line.
    std::vector<uint8_t> grey(format == vx1g ? w : 0);
    // An abort ends the loop early and leaves the remaining rows unfilled; the bitmap is still
    // marked as changed.
    for (size_t row = 0; row < h && !isAborting(Progress); ++row) {
      auto* line = static_cast<uint8_t*>(Bitmap.ScanLine(static_cast<int32_t>(row)));
      if (format == vx1g) {
        if (!Api::exportPixels(g.wand, 0, static_cast<ssize_t>(row), w, 1, map, storage, grey.data()))
          return abortWith(Progress, "ImageMagick cannot export the pixels");
        // The row must start at zero because the loop only sets bits. For w = 10 two bytes are
        // cleared, and pixel 9 sets 0x40 in the second.
        std::memset(line, 0, (w + 7) / 8);
        for (size_t i = 0; i < w; ++i)
          if (grey[i] != 0) line[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
      } else if (!Api::exportPixels(g.wand, 0, static_cast<ssize_t>(row), w, 1, map, storage, line)) {
        return abortWith(Progress, "ImageMagick cannot export the pixels");
      }
    }
    Bitmap.Changed();
  } catch (const MissingEntry& e) {
    abortWith(Progress, std::string("ImageMagick has no ") + e.name);
  }
}

// Builds a new ImageMagick image of the bitmap's size, fills it row by row, has it encoded in
// memory and copies the result to Stream in one write. Nothing reaches the stream unless the
// encoding has succeeded.
void VXImageMagickWriteStream(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  if (!TVXMiscPluginsImageMagick::IsAvailable()) return abortWith(Progress, "ImageMagick is not installed");
  try {
    const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
    if (w < 1 || h < 1) return abortWith(Progress, "ImageMagick: no image to write");
    WandGuard g;
    g.wand = Api::newWand();
    // The new image needs a background colour; which one does not matter, as every row is
    // overwritten below.
    g.pixel = Api::newPixelWand();
    if (!Api::newImage(g.wand, static_cast<size_t>(w), static_cast<size_t>(h), g.pixel))
      return abortWith(Progress, "ImageMagick cannot create the image");
    // Rows are handed over with 8 bits per channel, so bitmaps with 16-bit samples lose their
    // lower bits here.
    Api::setDepth(g.wand, 8);
    const TVXFileFormatInfo* info = VXFormatInfoOfType(IOParams.FileType);
    // The first extension registered for the type serves as the format name: "JBIG;JBG" gives
    // JBIG. An unregistered type gives an empty name and is refused below.
    std::string format = info ? info->Extensions.substr(0, info->Extensions.find(';')) : std::string();
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(format.begin(), format.end(), format.begin(), [](unsigned char c) { return std::toupper(c); });
    if (format.empty()) return abortWith(Progress, "ImageMagick: file type " + std::to_string(IOParams.FileType) + " has no name");
    Api::setUnits(g.wand, imck_PixelsPerInchResolution);
    Api::setResolution(g.wand, IOParams.DpiX(), IOParams.DpiY());
    Api::setColorspace(g.wand, imck_sRGBColorspace);
    Api::setFormat(g.wand, format.c_str());
    // Rows are handed over as 3 bytes per pixel, blue first: a vx24RGB row
    // as it is, any other format converted pixel by pixel.
    std::vector<TRGB> row(Bitmap.GetPixelFormat() == vx24RGB ? 0 : static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
      const void* src = Bitmap.ScanLine(y);
      // The buffer is empty exactly for vx24RGB, as w is at least 1, so the test also tells which
      // way a row is handed over.
      if (!row.empty()) {
        for (int32_t x = 0; x < w; ++x) row[static_cast<size_t>(x)] = Bitmap.GetPixels(x, y);
        src = row.data();
      }
      if (!Api::importPixels(g.wand, 0, y, static_cast<size_t>(w), 1, "BGR", imck_CharPixel, src))
        return abortWith(Progress, "ImageMagick cannot take the pixels");
    }
    size_t length = 0;
    uint8_t* blob = Api::blob(g.wand, &length);
    if (blob == nullptr) return abortWith(Progress, "ImageMagick cannot write " + format);
    // The outcome is kept until the blob has been given back, so the memory is released after a
    // short write as well.
    const bool written = Stream.Write(blob, static_cast<int64_t>(length)) == static_cast<int64_t>(length);
    Api::relinquish(blob);
    if (!written) abortWith(Progress, "ImageMagick: the stream took only part of the file");
  } catch (const MissingEntry& e) {
    abortWith(Progress, std::string("ImageMagick has no ") + e.name);
  }
}

// Lets ImageMagick name the format from the leading bytes and checks that name against the
// extensions of the type being tried.
bool VXImageMagickTryStream(TStream& Stream, int32_t TryingFormat) {
  if (!TVXMiscPluginsImageMagick::IsAvailable()) return false;
  const int64_t at = Stream.Position();
  std::string name;
  try {
    // The whole zero-filled buffer is passed on, so a stream shorter than 8192 bytes is examined
    // with zeros after its end.
    std::vector<uint8_t> head(8192, 0);
    Stream.Read(head.data(), static_cast<int64_t>(head.size()));
    void* exception = Api::acquireException();
    const void* info = Api::magicInfo(head.data(), head.size(), exception);
    if (info != nullptr)
      if (const char* n = Api::magicName(info)) name = n;
    Api::destroyException(exception);
  } catch (const MissingEntry&) {
    name.clear();
  }
  // The stream goes back to where it stood whether or not a name was found, so the next format's
  // test sees the same bytes.
  Stream.SetPosition(at);
  if (name.empty()) return false;
  // Semicolons around both sides make whole names match: "TIF" is not found in ";PTIF;", while
  // "PS" is found in ";PS;EPS;". A type that is not in the table answers false.
  for (const auto& row : imageMagickFormats)
    if (row.Typ == TryingFormat) return (";" + std::string(row.Ext) + ";").find(";" + name + ";") != std::string::npos;
  return false;
}

// Runs the identify tool and takes the page count from the text it prints. 0 stands for every
// failure: no file name, no tool, or no count in the output.
int32_t VXImageMagickPageCount(TStream& Stream) {
  auto* file = dynamic_cast<TVXWideFileStream*>(&Stream);
  if (file == nullptr || !TVXMiscPluginsImageMagick::IsAvailable()) return 0;
  const std::u16string& wide = file->FileName();
  std::string name(wide.begin(), wide.end());
  // The name goes to the tool as one argument, without a shell; a name it
  // would take for an option is refused.
  if (name.empty() || name[0] == '-' || std::any_of(wide.begin(), wide.end(), [](char16_t c) { return c > 0x7F || c < 0x20; }))
    return 0;
  // Asks for a frame far beyond any real one, so that the complaint states how many pages there
  // are. The string is built before the fork, which leaves the child nothing to assemble.
  const std::string argument = name + "[999999999]";
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return 0;
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return 0;
  }
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    // Error output goes into the same pipe, because the wanted line is a complaint and not a
    // regular result.
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    // From here a relative file name would be looked up from the root, so the stream's name has to
    // be absolute for the tool to find it.
    if (chdir("/") != 0) _exit(127);
    execlp("identify", "identify", argument.c_str(), static_cast<char*>(nullptr));
    // Reached only when the tool could not be started. _exit leaves out the exit handlers and
    // buffered output the child copied from its parent.
    _exit(127);
  }
  // The parent must drop its own writing end, or the read loop below would never see the end of
  // the output.
  close(pipeEnds[1]);
  std::string output;
  char buffer[4096];
  // Draining the pipe comes before waitpid: a child whose output fills the pipe blocks until
  // someone reads, and waiting first would then hang both.
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  // Collects the child so that it does not stay behind as a zombie. Its status is not consulted;
  // the printed text alone decides.
  waitpid(child, &status, 0);
  static const std::string kPages = "number of pages in the file: ";
  const size_t at = output.find(kPages);
  if (at == std::string::npos) return 0;
  const size_t start = at + kPages.size();
  const size_t end = output.find_first_of("\r\n", start);
  try {
    size_t used = 0;
    // The count is taken up to the end of its line and must be a number throughout: "12" gives 12,
    // while "12 pages" stops after two characters and gives 0. Empty or oversized text makes stoi
    // throw, which also ends in 0.
    const std::string digits = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const int32_t pages = std::stoi(digits, &used);
    return used == digits.size() ? pages : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace varnexa
