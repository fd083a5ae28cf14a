#pragma once
// Drawing attributes (font, pen, brush) and the base of the pictures a canvas
// can draw. Each attribute object builds its drawing handle on demand and
// rebuilds it after a change; the handle stays owned by the object.

#include <cstdint>
#include <string>

#include "platform/gui/colors.h"
#include "platform/gui/gdi_handles.h"
#include "platform/gui/gdi_types.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TBitmap;
class TCanvas;

class VARNEXA_API EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};
class VARNEXA_API EInvalidGraphicOperation : public Exception {
public:
  using Exception::Exception;
};

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
enum TFontQuality : uint8_t {
  fqDefault,
  fqDraft,
  fqProof,
  fqNonAntialiased,
  fqAntialiased,
  fqClearType,
  fqClearTypeNatural
};
using TFontCharset = uint8_t;

enum TPenStyle : uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame,
  psUserStyle,
  psAlternate
};
enum TPenMode : uint8_t {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
enum TBrushStyle : uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

// The mix mode (SetROP2 value) of a pen mode.
VARNEXA_API int32_t PenModeToRop2(TPenMode Mode) noexcept;

class VARNEXA_API TGraphicsObject : public TPersistent {
public:
  TNotifyEvent OnChange;

protected:
  virtual void Changed();
};

class VARNEXA_API TFont : public TGraphicsObject {
public:
  TFont();
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  void Assign(TPersistent* Source) override;

  const std::string& Name() const noexcept { return fName; }
  void SetName(const std::string& Value);
  // Points at PixelsPerInch: -MulDiv(Height, 72, PixelsPerInch).
  int32_t Size() const noexcept;
  void SetSize(int32_t Value);
  // < 0: character height in pixels; > 0: cell height (character height plus
  // internal leading); 0: the default height.
  int32_t Height() const noexcept { return fHeight; }
  void SetHeight(int32_t Value);
  TFontStyles Style() const noexcept { return fStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const noexcept { return fColor; }
  void SetColor(TColor Value);
  TFontCharset Charset() const noexcept { return fCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch Pitch() const noexcept { return fPitch; }
  void SetPitch(TFontPitch Value);
  // Tenths of a degree, counter-clockwise.
  int32_t Orientation() const noexcept { return fOrientation; }
  void SetOrientation(int32_t Value);
  TFontQuality Quality() const noexcept { return fQuality; }
  void SetQuality(TFontQuality Value);
  // The resolution Size is measured at; 96 unless a device says otherwise.
  // Changing it keeps Height, so Size follows.
  int32_t PixelsPerInch() const noexcept { return fPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value);

  LOGFONT LogFont() const;
  // The font's drawing handle, owned by the font and rebuilt after a change.
  HFONT Handle();

protected:
  void Changed() override;

private:
  std::string fName;
  int32_t fHeight;
  TFontStyles fStyle;
  TColor fColor;
  TFontCharset fCharset;
  TFontPitch fPitch;
  int32_t fOrientation = 0;
  TFontQuality fQuality = fqDefault;
  int32_t fPixelsPerInch = 96;
  HFONT fHandle = nullptr;
};

// A new font handle from the font's attributes; the caller frees it with
// DeleteObject.
VARNEXA_API HFONT CreateFont(const TFont& Font);

class VARNEXA_API TPen : public TGraphicsObject {
public:
  TPen();
  ~TPen() override;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;

  void Assign(TPersistent* Source) override;

  TColor Color() const noexcept { return fColor; }
  void SetColor(TColor Value);
  int32_t Width() const noexcept { return fWidth; }
  void SetWidth(int32_t Value);
  TPenStyle Style() const noexcept { return fStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const noexcept { return fMode; }
  void SetMode(TPenMode Value);

  // The pen's drawing handle (colour, width, style; the mode is the
  // canvas's), owned by the pen.
  HPEN Handle();

protected:
  void Changed() override;

private:
  TColor fColor = clBlack;
  int32_t fWidth = 1;
  TPenStyle fStyle = psSolid;
  TPenMode fMode = pmCopy;
  HPEN fHandle = nullptr;
};

class VARNEXA_API TBrush : public TGraphicsObject {
public:
  TBrush();
  ~TBrush() override;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;

  void Assign(TPersistent* Source) override;

  TColor Color() const noexcept { return fColor; }
  // Setting a colour turns a clear brush solid.
  void SetColor(TColor Value);
  TBrushStyle Style() const noexcept { return fStyle; }
  void SetStyle(TBrushStyle Value);
  // A pattern bitmap, referenced, not owned; it wins over Style while set.
  TBitmap* Bitmap() const noexcept { return fBitmap; }
  void SetBitmap(TBitmap* Value);

  HBRUSH Handle();

protected:
  void Changed() override;

private:
  TColor fColor = clWhite;
  TBrushStyle fStyle = bsSolid;
  TBitmap* fBitmap = nullptr;
  HBRUSH fHandle = nullptr;
};

// A picture that a canvas can draw: the base of TBitmap and of the other
// image classes.
class VARNEXA_API TGraphic : public TPersistent {
public:
  TNotifyEvent OnChange;

  virtual bool Empty() const = 0;
  virtual int32_t Width() const = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual int32_t Height() const = 0;
  virtual void SetHeight(int32_t Value) = 0;
  virtual bool Transparent() const { return fTransparent; }
  virtual void SetTransparent(bool Value);
  bool Modified() const noexcept { return fModified; }
  void SetModified(bool Value);

  // Draws the picture stretched into Rect of ACanvas.
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;

protected:
  // Sets Modified and fires OnChange.
  virtual void Changed(TObject* Sender);

private:
  bool fTransparent = false;
  bool fModified = false;
};

}  // namespace varnexa
