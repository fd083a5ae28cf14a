// Parameters by text key: the keys of the field table (io_params_fields.cpp)
// and the few derived ones, and the two descriptions of the loaded image.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "foundation/number_texts.h"
#include "foundation/string_routines.h"
#include "foundation/text_conversions.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/exif_params.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_params_fields_p.h"
#include "io/varnexa_io.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

using P = TIOParams;

// The keys that name no field: texts derived from the fields and the
// attached front end's flag.
struct DerivedKey {
  // Must be spelled in upper case without control characters, because it is compared with the
  // output of keyOf; any other spelling could never be found.
  const char* key;
  std::string (*get)(P& p);
  void (*set)(P& p, const std::string& v);  // nullptr: read-only
};

// Indexed by TIOTIFFCompression, so the order must follow the enumeration. ioTIFF_UNKNOWN has no
// entry here and falls to the bound check in the getter, which yields "UNKNOWN".
const char* const kTIFFCompressionNames[] = {"UNCOMPRESSED", "CCITT1D", "G3FAX1D",  "G3FAX2D", "G4FAX", "LZW",
                                             "OLDJPEG",      "JPEG",    "PACKBITS", "ZIP",     "DEFLATE"};
const char* const kPhotometricNames[] = {"WB", "BW", "RGB", "RGBPAL", "TRANSPMASK", "CMYK", "YCBCR", "CIELAB"};

const DerivedKey kDerivedKeys[] = {
    {"FILETYPESTR", [](P& p) { return p.FileTypeStr(); }, nullptr},
    {"IMAGEINFOSTR", [](P& p) { return p.ImageInfoStr(); }, nullptr},
    {"ABORTING",
     [](P& p) { return p.VarnexaIO() != nullptr ? VXBoolToWideStr(p.VarnexaIO()->Aborting()) : std::string(); },
     [](P& p, const std::string& v) {
       // The flag lives in the front end, so for a set attached to a bitmap or to nothing the
       // write is dropped, and the getter above returns an empty text.
       if (p.VarnexaIO() != nullptr) p.VarnexaIO()->SetAborting(VXWideStrToBool(v));
     }},
    {"TIFF_COMPRESSIONSTR",
     [](P& p) {
       const unsigned c = p.TIFF_Compression;
       return std::string(c < std::size(kTIFFCompressionNames) ? kTIFFCompressionNames[c] : "UNKNOWN");
     },
     nullptr},
    {"TIFF_PHOTOMETINTEPRETSTR",
     [](P& p) {
       const unsigned c = p.TIFF_PhotometInterpret;
       return std::string(c < std::size(kPhotometricNames) ? kPhotometricNames[c] : "");
     },
     nullptr},
};

// One entry per key: a row of the field table or a derived key.
struct KeyEntry {
  // Exactly one of the two pointers is set in each table entry. GetProperty and SetProperty test
  // field first and rely on derived being non-null otherwise.
  const detail::IOParamsField* field = nullptr;
  const DerivedKey* derived = nullptr;
};

const std::unordered_map<std::string, KeyEntry>& keyTable() {
  // Built on the first call and then shared by every parameter set. The entries keep the addresses
  // of field rows, so the rows must stay in place for as long as the table is used.
  static const std::unordered_map<std::string, KeyEntry> table = [] {
    std::unordered_map<std::string, KeyEntry> t;
    for (const detail::IOParamsField& f : detail::ioParamsFields())
      if (f.Key != nullptr) t.emplace(f.Key, KeyEntry{&f, nullptr});
    // emplace keeps an existing entry, so a field row added above wins over a derived key of the
    // same name.
    for (const DerivedKey& d : kDerivedKeys) t.emplace(d.key, KeyEntry{nullptr, &d});
    return t;
  }();
  return table;
}

std::string keyOf(const std::string& Prop) { return UpperCase(VXRemoveControlCharsW(Prop)); }

// The length of "COLORMAPITEM"; it has to change together with that literal.
constexpr size_t kColorMapItemLength = 12;

// The palette index of a "COLORMAPITEM<n>" key, -1 when it is not one.
int32_t colorMapIndex(const std::string& Key) {
  if (Key.compare(0, kColorMapItemLength, "COLORMAPITEM") != 0) return -1;
  const std::string index = Trim(Key.substr(kColorMapItemLength));
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(index.c_str(), &end, 10);
  // A key with the prefix but no usable number (empty, trailing text, negative, too large) selects
  // entry 0, not -1. "COLORMAPITEM 7" gives 7 after trimming, while "COLORMAPITEM7A" gives 0.
  if (index.empty() || end == index.c_str() || *end != 0 || errno != 0 || v < 0 || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace

std::string TIOParams::GetProperty(const std::string& Prop) {
  const std::string key = keyOf(Prop);
  // Palette keys are resolved before the table lookup, since their number depends on the loaded
  // palette and they have no fixed row.
  if (const int32_t i = colorMapIndex(key); i >= 0) {
    // Outside the palette: an empty text.
    if (i >= ColorMapCount()) return {};
    return VXRGBToWideStr(ColorMap()[i]);
  }
  const auto& table = keyTable();
  const auto it = table.find(key);
  if (it == table.end()) return {};
  return it->second.field != nullptr ? it->second.field->GetText(*this) : it->second.derived->get(*this);
}

void TIOParams::SetProperty(const std::string& Prop, const std::string& Value) {
  const std::string key = keyOf(Prop);
  const std::string value = VXRemoveControlCharsW(Value);
  if (const int32_t i = colorMapIndex(key); i >= 0) {
    // Outside the palette nothing changes.
    if (i < ColorMapCount()) VXWideStrToRGB(value, ColorMap()[i]);
    // Returns even when nothing was written, so a palette key never reaches the table.
    return;
  }
  const auto& table = keyTable();
  const auto it = table.find(key);
  if (it == table.end()) return;
  if (const detail::IOParamsField* f = it->second.field) {
    // A row without SetText is read-only. ParseDefault goes along as the value to store when the
    // text does not parse.
    if (f->SetText != nullptr) f->SetText(*this, value, f->ParseDefault);
  } else if (it->second.derived->set != nullptr) {
    it->second.derived->set(*this, value);
  }
}

std::string TIOParams::FileTypeStr() const {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType);
  if (info == nullptr) return {};
  std::string detail;
  switch (FileType) {
    case ioTIFF: {
      static const char* const names[] = {"Uncompressed", "Huffman", "Group 3 Fax", "Group 3 Fax 2D",
                                          "Group 4 Fax",  "LZW",     "Jpeg v5",     "Jpeg",
                                          "PackBits RLE", "ZIP",     "Deflate"};
      if (TIFF_Compression < std::size(names)) detail = names[TIFF_Compression];
      break;
    }
    case ioJPEG: {
      // RGB has an empty name on purpose of the test at the end: an empty detail leaves only the
      // extension in the parentheses.
      static const char* const names[] = {"", "Gray Scale", "YCbCr", "CMYK", "YCbCrK"};
      if (JPEG_ColorSpace < std::size(names)) detail = names[JPEG_ColorSpace];
      break;
    }
    case ioJP2:
    case ioJ2K: {
      static const char* const names[] = {"Gray Scale", "RGB", "YCbCr"};
      if (J2000_ColorSpace < std::size(names)) detail = names[J2000_ColorSpace];
      break;
    }
    case ioPCX:
      if (PCX_Compression == ioPCX_UNCOMPRESSED) detail = "Uncompressed";
      break;
    case ioBMP: {
      static const char* const names[] = {"v1", "v3", "OS/2 v1", "OS/2 v2", "v4", "v5"};
      if (BMP_Version < std::size(names)) detail = names[BMP_Version];
      break;
    }
    case ioGIF:
      if (GIF_Interlaced) detail = "Interlaced";
      break;
    case ioPNG:
      if (PNG_Interlaced) detail = "Interlaced";
      break;
    case ioTGA:
      detail = TGA_Compressed ? "Compressed" : "Uncompressed";
      break;
    case ioRAW:
      // A camera name longer than 15 bytes is left out whole, not cut.
      if (const std::string camera = Trim(RAW_Camera); camera.size() <= 15) detail = camera;
      break;
    default:
      break;
  }
  const std::string ext = UpperCase(info->SuitableExtension());
  if (detail.empty()) return info->FullName + " (" + ext + ")";
  return info->FullName + " (" + ext + " " + detail + ")";
}

std::string TIOParams::ImageInfoStr() const {
  std::string size;
  // Uses the original dimensions, not Width and Height; unless both are positive the size part
  // stays empty.
  if (OriginalWidth > 0 && OriginalHeight > 0)
    size = std::to_string(OriginalWidth) + " x " + std::to_string(OriginalHeight) + " " + VXGetMsgWord(VXMSG_PIXELS);
  const std::string colorsWord = VXGetMsgWord(VXMSG_COLORS);
  const auto colorCount = [&](uint64_t Count) {
    if (Count == 16777216 && VXGetGlobalSettings()->CurrentMsgLanguage() == msEnglish)
      return "16M " + colorsWord;
    return VXIntToStrGrouped(static_cast<int64_t>(Count), 0) + " " + colorsWord;
  };
  std::string colors;
  // Widened before multiplying so that large field values cannot overflow 32 bits. Three samples
  // of 8 bits give 24, hence 1 << 24 = 16777216 colours, shown as "16M" in English and as a
  // grouped number in other languages.
  const int64_t bits = static_cast<int64_t>(SamplesPerPixel) * BitsPerSample;
  // Tested before the general rule: four samples of 8 bits make 32 bits, which would otherwise
  // read "32 bit", but are reported with the colour count of 24 bits.
  if (SamplesPerPixel == 4 && BitsPerSample == 8)
    colors = colorCount(16777216);
  else if (SamplesPerPixel == 3 && BitsPerSample == 16)
    colors = "48 bit " + colorsWord;
  else if (SamplesPerPixel == 3 && BitsPerSample == 32)
    colors = "RGB HDR";
  else if (bits >= 0 && bits < 32)
    colors = colorCount(uint64_t{1} << bits);
  else
    // Too many colours to count: the bits per pixel instead.
    colors = std::to_string(bits) + " bit " + colorsWord;
  return VXJoinWithSeparator(size, colors, ", ");
}

}  // namespace varnexa
