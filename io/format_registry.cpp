// The file-format registry: built-in rows, plug-in descriptors and lookups.

#include "io/format_registry.h"

#include <utility>
#include <vector>

#include "foundation/file_routines.h"
#include "foundation/vxsettings.h"
#include "io/codec_registry.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// Whether the platform's image component is registered and can be used.
bool wicAvailable() {
  const detail::CodecDescriptor* component = detail::platformImageCodec();
  // The null tests must come before the call: no platform codec may be registered, or its
  // descriptor may carry no availability probe. Either case counts as unavailable.
  return component != nullptr && component->available != nullptr && component->available();
}

// The list is null until something is registered, and again after freeRegistry(), so callers test
// the result before using it.
TList* registryList() { return VXGetGlobalSettings()->FileFormats; }

// The rows of the system imaging component, in registration order.
constexpr int32_t kSystemRows[] = {ioHDP, ioDDS, ioHEIF, ioWEBP, ioOtherWIC};

// A row of the system imaging component, registered only while the
// component is available, and only for a type whose codec it registered:
// the row reads and writes as that codec's descriptor does.
void registerSystemRow(int32_t FileType) {
  if (!wicAvailable()) return;
  struct SystemRow {
    int32_t type;
    const char* name;
    const char* extensions;
  };
  // The array's order has no effect on the registry; the order of the registerSystemRow() calls
  // decides it. The ioOtherWIC row holds no extensions because its list comes from
  // VXWICExtensionList() at lookup time.
  static constexpr SystemRow kRows[] = {
      {ioHDP, "Microsoft HD Photo", "WDP;HDP;JXR"},
      {ioDDS, "DirectDraw Surface", "DDS"},
      {ioHEIF, "High Efficiency Image File", "HEIC;HEIF;HEICS;AVCS;HEIFS"},
      {ioWEBP, "WebP", "WEBP"},
      {ioOtherWIC, "Other Windows Images", ""},
  };
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  // A codec that cannot load gets no row at all, while one that loads but cannot save gets a row
  // whose WriteFunction is null.
  if (codec == nullptr || codec->load == nullptr) return;
  for (const SystemRow& row : kRows)
    if (row.type == FileType)
      VXRegisterFormatInfo(new TVXFileFormatInfo(row.type, row.name, row.extensions, true, {}, VXPlaceholderRead,
                                                 codec->save != nullptr ? VXPlaceholderWrite : nullptr,
                                                 VXPlaceholderTry));
}

// The list stores untyped pointers, so the cast holds only as long as nothing but
// TVXFileFormatInfo objects is added to it.
TVXFileFormatInfo* descriptorAt(TList* list, int32_t index) {
  return static_cast<TVXFileFormatInfo*>(list->Items(index));
}

// The first descriptor of that id, without the ioOtherWIC refresh.
TVXFileFormatInfo* firstOfType(int32_t FileType) {
  // The scan runs in registration order. When two descriptors share an id, the later one stays
  // hidden until the earlier is unregistered.
  TList* list = registryList();
  if (list == nullptr) return nullptr;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TVXFileFormatInfo* info = descriptorAt(list, i);
    if (info != nullptr && info->FileType == FileType) return info;
  }
  return nullptr;
}

// Splits at ";" from the left; a trailing ";" leaves an empty last token.
std::vector<std::string> extensionTokens(const std::string& extensions) {
  // "TIFF;TIF" gives two tokens and "PNG;" gives "PNG" and "". An empty string gives one empty
  // token, so the result always has at least one element.
  std::vector<std::string> tokens;
  std::size_t from = 0;
  for (;;) {
    const std::size_t semicolon = extensions.find(';', from);
    if (semicolon == std::string::npos) {
      tokens.push_back(extensions.substr(from));
      return tokens;
    }
    tokens.push_back(extensions.substr(from, semicolon - from));
    // After a trailing semicolon this equals the string's length, which substr() still accepts,
    // returning the empty last token.
    from = semicolon + 1;
  }
}

// The extensions of a registered descriptor, up to the first empty one.
std::vector<std::string> extensionsOf(const TVXFileFormatInfo& info) {
  std::vector<std::string> tokens =
      extensionTokens(info.FileType == ioOtherWIC ? VXWICExtensionList() : info.Extensions);
  // "A;;B" is cut to just "A", and an empty list becomes no tokens at all. A format without
  // extensions, such as ioBMPRAW, therefore matches no extension lookup, not even one for an empty
  // extension.
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].empty()) {
      tokens.resize(i);
      break;
    }
  return tokens;
}

// "*.JXR;*.DDS" becomes "JXR;DDS". The semicolons stay, so the result can be split by
// extensionTokens().
std::string withoutStarDot(const std::string& list) {
  std::string out;
  out.reserve(list.size());
  for (char c : list)
    if (c != '*' && c != '.') out.push_back(c);
  return out;
}

// The camera-raw extensions as the table keeps them.
constexpr const char* kCameraRawMasks =
    "*.CRW;*.CR2;*.CR3;*.DNG;*.NEF;*.RAW;*.RAF;*.X3F;*.ORF;*.SRF;*.MRW;*.DCR;*.BAY;*.PEF;*.SR2;*.ARW;*.KDC;"
    "*.MEF;*.3FR;*.K25;*.ERF;*.CAM;*.CS1;*.DC2;*.DCS;*.FFF;*.MDC;*.MOS;*.NRW;*.PTX;*.PXN;*.RDC;*.RW2;*.RWL;"
    "*.IIQ;*.SRW";

std::string cameraRawExtensions() {
  std::string out;
  const std::string masks = kCameraRawMasks;
  for (std::size_t i = 0; i < masks.size(); ++i) {
    if (masks.compare(i, 2, "*.") == 0) {
      // Together with the loop's own increment this skips both characters of "*.", so
      // "*.CRW;*.CR2" comes out as "CRW;CR2".
      ++i;
      continue;
    }
    out.push_back(masks[i]);
  }
  return out;
}

// The registry owns its descriptors, so each is deleted before the list that holds the pointers.
// Any descriptor pointer obtained from a lookup is dangling afterwards.
void freeRegistry(TVXVarnexaGlobalSettings& settings) {
  TList* list = settings.FileFormats;
  if (list == nullptr) return;
  // Clearing the setting first means a lookup made during the teardown finds no registry instead
  // of a half-deleted one.
  settings.FileFormats = nullptr;
  for (int32_t i = 0; i < list->Count(); ++i) delete descriptorAt(list, i);
  delete list;
}

}  // namespace

// ---- descriptors --------------------------------------------------------------

void VXPlaceholderRead(TStream& /*Stream*/, TVXBitmap& /*Bitmap*/, TIOParams& /*IOParams*/,
                       TProgressRec& /*Progress*/, bool /*Preview*/) {}

// The placeholders do no work. Their non-null address is what marks a format as readable or
// writable, as VXIsKnownImageFile() tests for reading.
void VXPlaceholderWrite(TStream& /*Stream*/, TVXBitmap& /*Bitmap*/, TIOParams& /*IOParams*/,
                        TProgressRec& /*Progress*/) {}

// Returning false means that a built-in row never claims a stream through its TryFunction.
bool VXPlaceholderTry(TStream& /*Stream*/, int32_t /*TryingFormat*/) { return false; }

TVXFileFormatInfo::TVXFileFormatInfo(int32_t AFileType, std::string AFullName, std::string AExtensions,
                                     bool AInternalFormat, TPreviewParams ADialogPage,
                                     TVXReadImageStream AReadFunction, TVXWriteImageStream AWriteFunction,
                                     TVXTryImageStream ATryFunction)
    : FileType(AFileType),
      FullName(std::move(AFullName)),
      Extensions(std::move(AExtensions)),
      InternalFormat(AInternalFormat),
      DialogPage(ADialogPage),
      ReadFunction(AReadFunction),
      WriteFunction(AWriteFunction),
      TryFunction(ATryFunction) {}

// The suitable extension passed here is ignored, since SuitableExtension() derives it from the
// first entry of Extensions.
TVXFileFormatInfo::TVXFileFormatInfo(int32_t AFileType, std::string AFullName, std::string AExtensions,
                                     const std::string& /*ASuitableExtension*/, bool AInternalFormat,
                                     TPreviewParams ADialogPage, TVXReadImageStream AReadFunction,
                                     TVXWriteImageStream AWriteFunction, TVXTryImageStream ATryFunction)
    : TVXFileFormatInfo(AFileType, std::move(AFullName), std::move(AExtensions), AInternalFormat, ADialogPage,
                        AReadFunction, AWriteFunction, ATryFunction) {}

std::string TVXFileFormatInfo::SuitableExtension() const {
  // "TIFF;TIF" gives "tiff". Without a semicolon find() returns npos and the whole string is
  // taken; an empty list gives an empty string.
  return LowerCase(Extensions.substr(0, Extensions.find(';')));
}

// ---- lookups ----------------------------------------------------------------------

std::string VXWICExtensionList() { return UpperCase(withoutStarDot(VXGetGlobalSettings()->WICFileTypes())); }

TVXFileFormatInfo* VXFormatInfoOfType(int32_t FileType) {
  if (FileType == ioNone) return nullptr;
  TVXFileFormatInfo* info = firstOfType(FileType);
  // The refresh is written into the descriptor itself, so callers that read Extensions directly
  // see the system component's current list.
  if (info != nullptr && FileType == ioOtherWIC) info->Extensions = VXWICExtensionList();
  return info;
}

// Accepts the extension in any case, with or without one leading dot. Among registered formats the
// first match in registration order wins, so an earlier row hides a later one that shares an
// extension.
TVXFileFormatInfo* VXFormatInfoOfExtension(const std::string& Ext) {
  std::string e = LowerCase(Ext);
  if (!e.empty() && e.front() == '.') e.erase(0, 1);
  // An extension the system imaging component was given decides before the
  // registered formats.
  const std::string wicList = UpperCase(VXGetGlobalSettings()->WICFileTypes() + ";");
  // The dot and semicolon act as delimiters: "jxr" is sought as ".JXR;", so "XR" cannot match
  // inside "*.JXR;". The semicolon appended to the list lets its last entry match too. A hit is
  // final, giving nullptr if no ioOtherWIC row is registered.
  if (wicList.find(UpperCase("." + e + ";")) != std::string::npos) return VXFormatInfoOfType(ioOtherWIC);
  TList* list = registryList();
  if (list == nullptr) return nullptr;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TVXFileFormatInfo* info = descriptorAt(list, i);
    if (info == nullptr) continue;
    for (const std::string& token : extensionsOf(*info))
      if (LowerCase(token) == e) {
        if (info->FileType == ioOtherWIC) info->Extensions = VXWICExtensionList();
        return info;
      }
  }
  return nullptr;
}

// Counts up to the first empty token: the TIFF row gives 6, the raw bitmap row 0, and an
// unregistered type 0.
int32_t VXFormatExtensionCount(int32_t FileType) {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType);
  return info == nullptr ? 0 : static_cast<int32_t>(extensionsOf(*info).size());
}

std::string VXFormatExtensionAt(int32_t FileType, int32_t Index) {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType);
  // Negative indexes must be rejected here, because the cast to size_t below would turn them into
  // huge values. For TIFF, index 1 gives "TIF" and index 6, past the end, gives an empty string.
  if (info == nullptr || Index < 0) return {};
  const std::vector<std::string> tokens =
      extensionTokens(FileType == ioOtherWIC ? VXWICExtensionList() : info->Extensions);
  return static_cast<std::size_t>(Index) < tokens.size() ? tokens[static_cast<std::size_t>(Index)] : std::string();
}

// ---- registration -------------------------------------------------------------

void VXRegisterFormatInfo(TVXFileFormatInfo* Info) {
  // The registry takes ownership of the descriptor, which must therefore come from new and not be
  // deleted by the caller. Ids are not checked for duplicates.
  if (Info == nullptr) return;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // Creating the list on demand allows registration before VXFillFormatRegistry(), but that fill
  // then deletes whatever was registered earlier.
  if (settings->FileFormats == nullptr) settings->FileFormats = new TList;
  settings->FileFormats->Add(Info);
}

// Removes only the first descriptor with this id; a second one with the same id then becomes the
// one that lookups find.
void VXUnregisterFormatType(int32_t FileType) {
  TList* list = registryList();
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TVXFileFormatInfo* info = descriptorAt(list, i);
    if (info != nullptr && info->FileType == FileType) {
      // The entry leaves the list before its object is deleted, so the list never holds a dangling
      // pointer. Returning at once also avoids continuing with indexes that the removal has
      // shifted.
      list->Delete(i);
      delete info;
      return;
    }
  }
}

void VXRegisterInternalFormat(int32_t FileType, const std::string& FullName, const std::string& Extensions,
                              TPreviewParams DialogPage, bool CanRead, bool CanWrite) {
  VXRegisterFormatInfo(new TVXFileFormatInfo(FileType, FullName, Extensions, true, DialogPage,
                                             CanRead ? VXPlaceholderRead : nullptr,
                                             CanWrite ? VXPlaceholderWrite : nullptr, VXPlaceholderTry));
}

// Row order is significant, since lookups by id and by extension stop at the first match.
// Descriptors added from outside must be registered after this call to survive it.
void VXFillFormatRegistry() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // A second fill replaces the registry; the old descriptors are freed rather
  // than left behind unreachable.
  freeRegistry(*settings);
  settings->FileFormats = new TList;

  const auto reg = [](int32_t type, const char* name, const std::string& exts, TPreviewParams page, bool r,
                      bool w) { VXRegisterInternalFormat(type, name, exts, page, r, w); };
  reg(ioTIFF, "TIFF Image", "TIFF;TIF;FAX;G3N;G3F;XIF", {ppTIFF}, true, true);
  reg(ioGIF, "GIF Image", "GIF", {ppGIF}, true, true);
  reg(ioJPEG, "JPEG Image", "JPEG;JPG;JPE;JIF;JFIF", {ppJPEG}, true, true);
  reg(ioPCX, "PaintBrush", "PCX", {ppPCX}, true, true);
  reg(ioBMP, "Windows Bitmap", "BMP;DIB;RLE", {ppBMP}, true, true);
  // With no extensions this row can be found only by its id.
  reg(ioBMPRAW, "Raw Bitmap", "", {}, true, true);
  reg(ioICO, "Windows Icon", "ICO", {}, true, true);
  reg(ioCUR, "Windows Cursor", "CUR", {}, true, false);
  reg(ioPNG, "Portable Network Graphics", "PNG", {ppPNG}, true, true);
  reg(ioDICOM, "DICOM Medical Image", "DICOM;DCM;DIC;V2", {}, true, true);
  reg(ioWMF, "Windows Metafile", "WMF", {}, true, false);
  reg(ioEMF, "Enhanced Metafile", "EMF", {}, true, false);
  reg(ioTGA, "Targa Image", "TARGA;TGA;VDA;ICB;VST;PIX", {ppTGA}, true, true);
  reg(ioPXM, "Portable Pixmap", "PXM;PPM;PGM;PBM", {}, true, true);
  reg(ioWBMP, "Wireless Bitmap", "WBMP", {}, true, true);
  reg(ioJP2, "JPEG2000", "JP2", {ppJ2000}, true, true);
  reg(ioJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", {ppJ2000}, true, true);
  // Write-only: ReadFunction stays null, so VXIsKnownImageFile() gives false for "PS" although the
  // extension maps to ioPS.
  reg(ioPS, "PostScript", "PS;EPS", {}, false, true);
  reg(ioPDF, "Adobe PDF", "PDF", {}, false, true);
  reg(ioDCX, "Multipage PCX", "DCX", {}, true, true);
  reg(ioRAW, "Camera Raw Image", cameraRawExtensions(), {}, true, false);
  reg(ioPSD, "Photoshop PSD", "PSD;PSB", {}, true, true);
  reg(ioVXV, "Vector Objects File", "VXV", {}, true, true);
  reg(ioALL, "Vector Advanced File", "ALL", {}, true, true);
  reg(ioVXN, "Varnexa Layers", "VXN;VARNEXA;LYR", {}, true, true);
  registerSystemRow(ioHDP);
  reg(ioSVG, "Scalable Vector Graphics", "SVG", {}, false, true);
  for (const int32_t type : {ioDDS, ioHEIF, ioWEBP, ioOtherWIC}) registerSystemRow(type);
}

void refreshSystemCodecFormats() {
  // Without this test registerSystemRow() could create a registry holding nothing but system rows.
  if (registryList() == nullptr) return;
  // All old rows go before new ones are added, so a codec that has vanished leaves none behind.
  // The new rows land at the end of the list, behind formats registered since the fill, which then
  // win any shared extension.
  for (const int32_t type : kSystemRows) VXUnregisterFormatType(type);
  for (const int32_t type : kSystemRows) registerSystemRow(type);
}

// Calling this again is harmless, because the setting is already null. A later registration or
// fill starts a new list.
void VXFreeFormatRegistry() { freeRegistry(*VXGetGlobalSettings()); }

// The fill marks GIF as readable and writable regardless of the LZW functions, so this must run
// after a fill and after either function is changed.
void VXUpdateGIFCapabilities() {
  TVXFileFormatInfo* gif = VXFormatInfoOfType(ioGIF);
  if (gif == nullptr) return;
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  gif->ReadFunction = settings->DefGIF_LZWDECOMPFUNC != nullptr ? VXPlaceholderRead : nullptr;
  gif->WriteFunction = settings->DefGIF_LZWCOMPFUNC != nullptr ? VXPlaceholderWrite : nullptr;
}

// ---- file names ---------------------------------------------------------------

bool VXIsKnownImageFile(const std::string& FileName, bool IncludeVideos) {
  const std::string ext = VXExtractFileExtLower(FileName, true);
  // Video extensions are settled before the registry is consulted, so IncludeVideos alone decides
  // for them, even if a registered format claims the same extension.
  if (VXExtensionInList(ext, kAllVideoExtensions)) return IncludeVideos;
  const TVXFileFormatInfo* info = VXFormatInfoOfExtension(ext);
  return info != nullptr && info->ReadFunction != nullptr;
}

int32_t VXExtensionToFileType(const std::string& Ext) {
  const std::string ext = LowerCase(Ext);
  // Registered formats take precedence over the MPEG and WMV lists, which are reached only when no
  // descriptor matches.
  if (const TVXFileFormatInfo* info = VXFormatInfoOfExtension(ext)) return info->FileType;
  if (VXExtensionInList(ext, kMPEGExtensions)) return ioMPEG;
  if (VXExtensionInList(ext, kWMVExtensions)) return ioWMV;
  return ioNone;
}

int32_t VXFileNameToFileType(const std::string& FileName) {
  return VXExtensionToFileType(VXExtractFileExtLower(FileName, true));
}

}  // namespace varnexa
