#pragma once
// The registry of the file formats the pack knows: file-type ids, one
// descriptor per format with its name, extensions and capabilities, and the
// lookups by id and by extension. The list lives in the global settings
// (FileFormats) and is filled once when the module starts.
//
// Lookups never raise: unregistered ids and extensions give nullptr, empty
// texts or 0. Registration does no duplicate check; the first descriptor of
// an id or extension hides later ones. The registry takes no lock: plug-ins
// register from the main thread before images are loaded.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;

// ---- file-type ids -------------------------------------------------------------

inline constexpr int32_t ioNone = 0;
inline constexpr int32_t ioTIFF = 1;
inline constexpr int32_t ioGIF = 2;
inline constexpr int32_t ioJPEG = 3;
inline constexpr int32_t ioPCX = 4;
inline constexpr int32_t ioBMP = 5;
inline constexpr int32_t ioICO = 6;
inline constexpr int32_t ioCUR = 7;
inline constexpr int32_t ioPNG = 8;
inline constexpr int32_t ioWMF = 9;
inline constexpr int32_t ioEMF = 10;
inline constexpr int32_t ioTGA = 11;
inline constexpr int32_t ioPXM = 12;
inline constexpr int32_t ioJP2 = 13;
inline constexpr int32_t ioJ2K = 14;
// Never registered: known by content and by the extension ".avi".
inline constexpr int32_t ioAVI = 15;
inline constexpr int32_t ioWBMP = 16;
inline constexpr int32_t ioPS = 17;
inline constexpr int32_t ioPDF = 18;
inline constexpr int32_t ioDCX = 19;
inline constexpr int32_t ioRAW = 20;
inline constexpr int32_t ioBMPRAW = 21;
// Never registered: known by extension only.
inline constexpr int32_t ioWMV = 22;
inline constexpr int32_t ioMPEG = 23;
inline constexpr int32_t ioPSD = 24;
inline constexpr int32_t ioVXV = 25;
inline constexpr int32_t ioVXN = 26;
inline constexpr int32_t ioALL = 27;
inline constexpr int32_t ioDICOM = 28;
inline constexpr int32_t ioHDP = 29;
// Id 30 is not used.
inline constexpr int32_t ioSVG = 31;
inline constexpr int32_t ioDDS = 32;
inline constexpr int32_t ioHEIF = 33;
inline constexpr int32_t ioWEBP = 34;
inline constexpr int32_t ioOtherWIC = 99;

// The extension lists of the video files beside the registry: all of them,
// the MPEG ones (ioMPEG) and the Windows Media one (ioWMV).
inline constexpr const char* kAllVideoExtensions = "*.AVI;*.MPE;*.MPG;*.MPEG;*.WMV";
inline constexpr const char* kMPEGExtensions = "*.MPE;*.MPG;*.MPEG";
inline constexpr const char* kWMVExtensions = "*.WMV";

// ---- descriptors --------------------------------------------------------------

// The pages of the parameters preview dialog (stored as a 16-bit set).
enum TPreviewParam : uint8_t { ppALL, ppAUTO, ppJPEG, ppTIFF, ppGIF, ppBMP, ppPCX, ppPNG, ppTGA, ppJ2000 };
using TPreviewParams = TSet<TPreviewParam, 16>;

// Reads one image from the stream's position into Bitmap and fills IOParams;
// with Preview it may fill only the parameters.
using TVXReadImageStream = void (*)(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams,
                                    TProgressRec& Progress, bool Preview);
// Writes Bitmap at the stream's position with the options in IOParams.
using TVXWriteImageStream = void (*)(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams,
                                     TProgressRec& Progress);
// Whether the stream holds TryingFormat (the descriptor's own FileType) at
// its position; the caller restores the position.
using TVXTryImageStream = bool (*)(TStream& Stream, int32_t TryingFormat);

// Capability marks of the built-in formats, whose reading and writing the
// front end does with its own per-format code: they do nothing, and the
// content test answers false.
VARNEXA_API void VXPlaceholderRead(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                       bool Preview);
VARNEXA_API void VXPlaceholderWrite(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress);
VARNEXA_API bool VXPlaceholderTry(TStream& Stream, int32_t TryingFormat);

class VARNEXA_API TVXFileFormatInfo : public TObject {
public:
  TVXFileFormatInfo() = default;
  TVXFileFormatInfo(int32_t AFileType, std::string AFullName, std::string AExtensions, bool AInternalFormat,
                    TPreviewParams ADialogPage, TVXReadImageStream AReadFunction,
                    TVXWriteImageStream AWriteFunction, TVXTryImageStream ATryFunction);
  // The same; ASuitableExtension is accepted and ignored.
  TVXFileFormatInfo(int32_t AFileType, std::string AFullName, std::string AExtensions,
                    const std::string& ASuitableExtension, bool AInternalFormat, TPreviewParams ADialogPage,
                    TVXReadImageStream AReadFunction, TVXWriteImageStream AWriteFunction,
                    TVXTryImageStream ATryFunction);

  int32_t FileType = 0;
  // Shown in dialog filters ("TIFF Image").
  std::string FullName;
  // Without dots, upper case, separated by ";" ("TIFF;TIF;FAX"). For
  // ioOtherWIC recomputed from WICFileTypes on every lookup.
  std::string Extensions;
  // True for the built-in formats, read and written by the front end's own
  // code; ReadFunction and WriteFunction then only mark what it can do.
  bool InternalFormat = false;
  TPreviewParams DialogPage;
  // nullptr: the format cannot be read, written, or tested by content.
  TVXReadImageStream ReadFunction = nullptr;
  TVXWriteImageStream WriteFunction = nullptr;
  TVXTryImageStream TryFunction = nullptr;

  // The first extension in lower case ("tiff"); empty without extensions.
  std::string SuitableExtension() const;
  // Has no effect.
  void SetSuitableExtension(const std::string& /*Value*/) noexcept {}
};

// ---- the registry -------------------------------------------------------------

// nullptr for ioNone and for unregistered ids. Looking up ioOtherWIC
// refreshes its Extensions from WICFileTypes.
VARNEXA_API TVXFileFormatInfo* VXFormatInfoOfType(int32_t FileType);
// Ext may carry one leading "." and be in any case. An extension listed in
// WICFileTypes always resolves to ioOtherWIC (nullptr when that is not
// registered).
VARNEXA_API TVXFileFormatInfo* VXFormatInfoOfExtension(const std::string& Ext);
// Extensions of a registered type, counted up to the first empty one.
VARNEXA_API int32_t VXFormatExtensionCount(int32_t FileType);
// Empty past the end or for an unregistered type.
VARNEXA_API std::string VXFormatExtensionAt(int32_t FileType, int32_t Index);
// WICFileTypes without "*" and ".", upper case: "*.jxr;*.cr2" gives "JXR;CR2".
VARNEXA_API std::string VXWICExtensionList();

// Appends Info; the registry owns it from then on (nullptr is ignored). A
// plug-in uses an id above ioOtherWIC (8193 up), InternalFormat false and its
// own read, write and try routines.
VARNEXA_API void VXRegisterFormatInfo(TVXFileFormatInfo* Info);
// Removes and frees the first descriptor of that id; nothing when none.
VARNEXA_API void VXUnregisterFormatType(int32_t FileType);
// A built-in format: placeholder routines as capability marks, the
// placeholder content test, InternalFormat true.
VARNEXA_API void VXRegisterInternalFormat(int32_t FileType, const std::string& FullName, const std::string& Extensions,
                              TPreviewParams DialogPage, bool CanRead, bool CanWrite);

// Builds the registry with the built-in formats (replacing, and freeing, one
// that exists). The formats of the system imaging component are registered
// only when its codec (ioOtherWIC's descriptor) is registered and available,
// each only when the component registered a codec that reads it.
VARNEXA_API void VXFillFormatRegistry();
// Frees every descriptor and the list.
VARNEXA_API void VXFreeFormatRegistry();
// The GIF row reads and writes exactly while the settings hold the GIF LZW
// decoder and encoder.
VARNEXA_API void VXUpdateGIFCapabilities();

// Registers the system component's rows again as the registered codecs say
// (after the component's codec was registered into a filled registry, or
// taken out); rows of a component that is not available are taken out.
void refreshSystemCodecFormats();

// Video names give IncludeVideos; otherwise true when a registered format
// of the extension can be read.
VARNEXA_API bool VXIsKnownImageFile(const std::string& FileName, bool IncludeVideos);
// A registered format of the extension (with or without its dot), else
// ioMPEG or ioWMV for the video lists, else ioNone (also for "avi").
VARNEXA_API int32_t VXExtensionToFileType(const std::string& Ext);
VARNEXA_API int32_t VXFileNameToFileType(const std::string& FileName);

}  // namespace varnexa
