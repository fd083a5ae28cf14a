#pragma once
// Shared records, procedure types, the pack's exception and the small classes
// every subsystem uses.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "foundation/word_ids.h"
#include "platform/gui/handles.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TObject;
class TStream;
class TVXBitmap;

// The pack's exception: only a message text.
class VARNEXA_API EVXException : public Exception {
public:
  using Exception::Exception;
};

// Progress handler: per is a percentage 0..100.
using TVXProgressEvent = std::function<void(TObject* Sender, int32_t per)>;

// The record handed to every long operation. The flag Aborting points to belongs
// to the caller; the operation only tests it.
struct VARNEXA_API TProgressRec {
  TVXProgressEvent fOnProgress;
  TObject* Sender = nullptr;
  int32_t val = 0;
  int32_t tot = 0;
  double per1 = 0;
  double per2 = 0;
  pboolean Aborting = nullptr;
};
using PProgressRec = TProgressRec*;

// Writes one pixel of a virtual bitmap into outval.
using TVXRenderVirtualPixel = std::function<void(TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval)>;
using TVXMultiCallBack =
    std::function<void(TVXBitmap* Bitmap, TObject*& IOParams, int32_t ImDpiX, int32_t ImDpiY)>;
using TVXDialogCenter = void (*)(HWND Wnd);

// LZW entry points installed in the global settings by the codecs.
using TGIFLZWDecompFunc = void (*)(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced,
                                   char* FData, bool rawDecompress);
using TGIFLZWCompFunc = void (*)(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced,
                                 char* FData, int32_t BitsPerPixel);
using TTIFFLZWDecompFunc = uint8_t* (*)(uint8_t* CompBuf, int32_t CompBufLen, int32_t linesCount,
                                        int32_t LineSize, void*& Id, int32_t FillOrder);
using TTIFFLZWCompFunc = void (*)(uint8_t* indata, int32_t inputlen, TStream* outstream, void*& id);

// The device-independent bitmap header in its standard field order, followed by
// the start of its colour table. Callers address further palette entries past
// the end in a buffer they size themselves.
struct VARNEXA_API TBitmapInfoHeader256 {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
  uint8_t Palette[8] = {};
};
static_assert(sizeof(TBitmapInfoHeader256) == 48);

struct VARNEXA_API TVXGESTURECONFIG {
  uint32_t dwID = 0;
  uint32_t dwWant = 0;
  uint32_t dwBlock = 0;
};

struct VARNEXA_API TVXLayerMagnification {
  bool Enabled = false;
  double Rate = 0;
  TVXMagnifyStyle Style = vxmRectangle;
  TVXMagnifySource Source = vxmBackgroundLayer;
};

// A user-supplied replacement text for one word in one language.
struct VARNEXA_API TCustomizedWord {
  TMsgLanguage Language = msSystem;
  TMsgLanguageWords Word = VXMSG_PREVIEW;
  std::string Translation;
};

// Colour records of the colour-management interface, passed to it unchanged.
struct VARNEXA_API TVXCMSRGBCOLOR { uint16_t red, green, blue; };
struct VARNEXA_API TVXCMSCMYKCOLOR { uint16_t cyan, magenta, yellow, black; };
struct VARNEXA_API TVXCMSXYZCOLOR { uint16_t X, Y, Z; };
struct VARNEXA_API TVXCMSYxyCOLOR { uint16_t Y, x, y_; };
struct VARNEXA_API TVXCMSLabCOLOR { uint16_t L, a, b; };
struct VARNEXA_API TVXCMSGENERIC3CHANNEL { uint16_t ch1, ch2, ch3; };
struct VARNEXA_API TVXCMSNAMEDCOLOR { uint32_t dwIndex; };
struct VARNEXA_API TVXCMSHiFiCOLOR { uint8_t channel[8]; };
struct VARNEXA_API TVXCMSAlignment { uint32_t reserved1; uint32_t reserved2; };
union VARNEXA_API TVXCMSCOLOR {
  uint16_t gray;
  TVXCMSRGBCOLOR rgb;
  TVXCMSCMYKCOLOR cmyk;
  TVXCMSXYZCOLOR XYZ;
  TVXCMSYxyCOLOR Yxy;
  TVXCMSLabCOLOR Lab;
  TVXCMSGENERIC3CHANNEL gen3ch;
  TVXCMSNAMEDCOLOR named;
  TVXCMSHiFiCOLOR hifi;
  TVXCMSAlignment align;
};
static_assert(sizeof(TVXCMSCOLOR) == 8);

using TVXMemoShortCuts = std::array<TShortCut, 12>;
using TVXMeasureUnits = std::array<std::string, 11>;

// A typed reference to a selection mask, never queried by identifier.
class VARNEXA_API IVXMask {
public:
  virtual ~IVXMask() = default;
  virtual void SetPixel(int32_t x, int32_t y, int32_t Alpha) = 0;
  virtual int32_t GetPixel(int32_t x, int32_t y) = 0;
};

// Implemented by controls and actions that show user-interface words; the global
// settings call it on every implementer when the language changes.
class VARNEXA_API IVXLanguageUpdatable {
public:
  static constexpr TGUID IID{0x6274D2D8, 0x3E4C, 0x43F2, {0x81, 0x57, 0x22, 0x95, 0x58, 0xBF, 0xB2, 0xF0}};
  virtual ~IVXLanguageUpdatable() = default;
  virtual void UpdateLanguage() = 0;
};

class VARNEXA_API TVXVSoftShadow {
public:
  bool Enabled = false;
  double Radius = 3.0;
  int32_t OffsetX = 3;
  int32_t OffsetY = 3;
  int32_t Intensity = 100;
  TRGB ShadowColor{0, 0, 0};

  void Assign(const TVXVSoftShadow& Source);
};

VARNEXA_API TDPoint VXDPoint(double X, double Y);
VARNEXA_API TPoint VXDPointToPoint(const TDPoint& P);
VARNEXA_API TDPoint VXPointToDPoint(const TPoint& P);

// Sets the record's Sender, handler and abort flag; the counters stay as they are.
VARNEXA_API void VXInitProgressRec(TObject* Sender, pboolean Aborting, TProgressRec& Rec, const TVXProgressEvent& OnProgress);
// Clears the handler and points the record at the caller's flag.
VARNEXA_API void VXInitNullProgress(bool& Aborting, bool ResetAborting, TProgressRec& Rec);
// As above for a flag that may be absent: then nothing is reset.
VARNEXA_API void VXInitNullProgress(pboolean Aborting, bool ResetAborting, TProgressRec& Rec);

// The word table: the texts of the loaded language, one per word id, filled
// by the word switch (VXSetWord and VXSetWordA, foundation/word_lookup.h);
// and the application's custom words, in the order each (language, word)
// pair was first given, one record per pair. The word lookup reads both.
VARNEXA_API std::vector<std::string>& VXWordTable();
VARNEXA_API std::vector<TCustomizedWord>& VXCustomWords();

}  // namespace varnexa
