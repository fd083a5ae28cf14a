#pragma once
// The drawing canvas of the pack: anti-aliased, semi-transparent drawing
// through the drawing layer of platform/gui/gdiplus.h over a platform
// TCanvas, or plain drawing through the TCanvas itself when that layer is not
// used. Every drawing operation has both branches; the ones that exist only
// in the anti-aliased branch do nothing on a plain canvas, and the text calls
// of that branch fall back to the platform canvas's text.
//
// A canvas lives for one drawing task: the platform canvas and its context
// must outlive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

namespace gdiplus {
struct GpGraphics;
struct GpPen;
struct GpBrush;
struct GpImage;
}  // namespace gdiplus

class TVXMetafile;
class TStream;

// The layer receives the ordinal minus 1 (vxsmInvalid is -1).
enum TVXCanvasSmoothingMode : uint8_t {
  vxsmInvalid,
  vxsmDefault,
  vxsmBestPerformance,
  vxsmBestRenderingQuality,
  vxsmNone,
  vxsmAntialias
};
// The layer receives the ordinal minus 1 (-1 .. 7).
enum TVXCanvasInterpolationMode : uint8_t {
  vxiiInvalid,
  vxiiDefault,
  vxiiLowQuality,
  vxiiHighQuality,
  vxiiBilinear,
  vxiiBicubic,
  vxiiNearestNeighbor,
  vxiiHighQualityBilinear,
  vxiiHighQualityBicubic
};
enum TVXTextRenderingHintMode : uint8_t {
  vxtrTextRenderingHintSystemDefault,
  vxtrTextRenderingHintSingleBitPerPixelGridFit,
  vxtrTextRenderingHintSingleBitPerPixel,
  vxtrTextRenderingHintAntiAliasGridFit,
  vxtrTextRenderingHintAntiAlias,
  vxtrTextRenderingHintClearTypeGridFit
};
enum TVXCanvasCompositingMode : uint8_t { vxCompositingModeSourceOver, vxCompositingModeSourceCopy };
enum TVXCanvasCompositingQuality : uint8_t {
  vxCompositingQualityDefault,
  vxCompositingQualityHighSpeed,
  vxCompositingQualityHighQuality,
  vxCompositingQualityGammaCorrected,
  vxCompositingQualityAssumeLinear
};
enum TVXCanvasPenLineJoin : uint8_t { vxljMiter, vxljBevel, vxljRound, vxljMiterClipped };
enum TVXCanvasPenLineCap : uint8_t {
  vxlcFlat = 0,
  vxlcSquare = 1,
  vxlcRound = 2,
  vxlcTriangle = 3,
  vxlcNoAnchor = 0x10,
  vxlcSquareAnchor = 0x11,
  vxlcRoundAnchor = 0x12,
  vxlcDiamondAnchor = 0x13,
  vxlcArrowAnchor = 0x14,
  vxlcCustom = 0xFF,
  vxlcAnchorMask = 0xF0
};
enum TVXGDIPlusGradient : uint8_t {
  gpgNone,
  gpgHorizontal,
  gpgVertical,
  gpgHorzCenter,
  gpgVertCenter,
  gpgDiagonal,
  gpgDiagonal2,
  gpgDiagCenter,
  gpgDiagCenter2
};

// A platform pen mirrored into a layer pen, with alpha, joins and caps.
class VARNEXA_API TVXPen : public TObject {
public:
  // Pen may be nullptr: the pen is then white, 1 pixel, solid, pmCopy.
  explicit TVXPen(TPen* Pen);
  ~TVXPen() override;
  TVXPen(const TVXPen&) = delete;
  TVXPen& operator=(const TVXPen&) = delete;

  TColor Color() const noexcept { return fColor; }
  void SetColor(TColor Value);
  // Alpha of the layer pen, 0 (invisible) .. 255 (opaque).
  int32_t Transparency() const noexcept { return fTransparency; }
  void SetTransparency(int32_t Value);
  float Width() const noexcept { return fWidth; }
  void SetWidth(float Value);
  TPenStyle Style() const noexcept { return fStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const noexcept { return fMode; }
  void SetMode(TPenMode Value);
  TVXCanvasPenLineJoin LineJoin() const noexcept { return fLineJoin; }
  void SetLineJoin(TVXCanvasPenLineJoin Value);
  TVXCanvasPenLineCap LineStartCap() const noexcept { return fLineStartCap; }
  void SetLineStartCap(TVXCanvasPenLineCap Value);
  TVXCanvasPenLineCap LineEndCap() const noexcept { return fLineEndCap; }
  void SetLineEndCap(TVXCanvasPenLineCap Value);
  // The platform pen's handle; nullptr without a platform pen.
  HPEN Handle() const;

  uint32_t GetARGB() const noexcept;
  // Raises EVXException "Cannot create TVXPen. ..." when the layer gives no pen.
  void RecreateGDIPlusPen();
  gdiplus::GpPen* GdiPlusPen() const noexcept { return fGdiPlusPen; }

private:
  void applyStyle();

  gdiplus::GpPen* fGdiPlusPen = nullptr;
  TPen* fVclPen;
  TColor fColor;
  int32_t fTransparency = 255;
  float fWidth;
  TPenStyle fStyle;
  TPenMode fMode;
  TVXCanvasPenLineJoin fLineJoin = vxljMiter;
  TVXCanvasPenLineCap fLineStartCap = vxlcFlat;
  TVXCanvasPenLineCap fLineEndCap = vxlcFlat;
};

// A platform brush mirrored into a layer brush, with alpha, a back colour
// for hatches and gradients, and linear gradients.
class VARNEXA_API TVXBrush : public TObject {
public:
  explicit TVXBrush(TBrush* Brush);
  ~TVXBrush() override;
  TVXBrush(const TVXBrush&) = delete;
  TVXBrush& operator=(const TVXBrush&) = delete;

  TColor Color() const noexcept { return fColor; }
  void SetColor(TColor Value);
  int32_t Transparency() const noexcept { return fTransparency; }
  void SetTransparency(int32_t Value);
  TColor BackColor() const noexcept { return fBackColor; }
  void SetBackColor(TColor Value);
  int32_t BackTransparency() const noexcept { return fBackTransparency; }
  void SetBackTransparency(int32_t Value);
  TBrushStyle Style() const noexcept { return fStyle; }
  void SetStyle(TBrushStyle Value);
  // The platform brush's pattern (plain branch only); nullptr without one.
  TBitmap* Bitmap() const noexcept;
  void SetBitmap(TBitmap* Value);

  // Gradient points in canvas coordinates from the canvas origin; both
  // (0, 0) for none.
  void SetGradient(TVXGDIPlusGradient Dir, int32_t Width, int32_t Height);
  TDPoint GradientStart() const noexcept { return fGradientStart; }
  TDPoint GradientEnd() const noexcept { return fGradientEnd; }

  uint32_t GetARGB() const noexcept;
  uint32_t GetBackARGB() const noexcept;
  // Raises EVXException "Cannot create TVXBrush (n). ..." on failure.
  void RecreateGDIPlusBrush();
  gdiplus::GpBrush* GdiPlusBrush() const noexcept { return fGdiPlusBrush; }

private:
  gdiplus::GpBrush* fGdiPlusBrush = nullptr;
  TBrush* fVclBrush;
  TColor fColor;
  int32_t fTransparency = 255;
  TColor fBackColor = 0;
  int32_t fBackTransparency = 0;
  TBrushStyle fStyle;
  TDPoint fGradientStart;
  TDPoint fGradientEnd;
};

class VARNEXA_API TVXCanvas : public TObject {
public:
  // Draws through the layer when both UseGDIPlus and the global setting
  // UseGDIPlus are on, into Bitmap when given, else into Canvas's context.
  // Raises EInvalidOperation "Canvas does not allow drawing" when the layer
  // is used and Canvas has no context, and EVXException "Cannot create
  // TVXCanvas. Ensure GDI+ is installed on system." when no graphics results.
  TVXCanvas(TCanvas* Canvas, bool AntiAlias, bool UseGDIPlus, TBitmap* Bitmap = nullptr);
  ~TVXCanvas() override;
  TVXCanvas(const TVXCanvas&) = delete;
  TVXCanvas& operator=(const TVXCanvas&) = delete;

  TVXCanvasSmoothingMode SmoothingMode() const noexcept { return fSmoothingMode; }
  void SetSmoothingMode(TVXCanvasSmoothingMode Value);
  TVXCanvasInterpolationMode InterpolationMode() const noexcept { return fInterpolationMode; }
  void SetInterpolationMode(TVXCanvasInterpolationMode Value);
  TVXTextRenderingHintMode TextRendering() const noexcept { return fTextRendering; }
  void SetTextRendering(TVXTextRenderingHintMode Value);
  TPoint PenPos() const noexcept { return fPenPos; }
  void SetPenPos(TPoint Value);
  TVXPen* Pen() const noexcept { return fPen.get(); }
  TVXBrush* Brush() const noexcept { return fBrush.get(); }
  TCanvas* GDICanvas() const noexcept { return fGDICanvas; }
  TFont* Font() const noexcept { return fGDICanvas->Font(); }
  HDC Handle() const { return fGDICanvas->Handle(); }
  // Whether the canvas draws through the layer; fixed at creation.
  bool UsesGDIPlus() const noexcept { return fGdiPlus; }
  TObject* ROIBitmap() const noexcept { return fROIBitmap; }
  void SetROIBitmap(TObject* Value) noexcept { fROIBitmap = Value; }
  bool TypographicDrawText() const noexcept { return fTypographicDrawText; }
  void SetTypographicDrawText(bool Value) noexcept { fTypographicDrawText = Value; }

  // Called first thing in the destructor.
  TNotifyEvent OnDestroy;

  // ---- figures ----
  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  void DrawLine(double X1, double Y1, double X2, double Y2);
  void DrawLinesPath(const TVXDPointArray& Points);
  void FillRect(const TRect& Rect);
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& Rect);
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Ellipse(const TRect& Rect);
  void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
  void Polygon(const std::vector<TPoint>& Points);
  void PolygonD(const std::vector<TDPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  void PolylineD(const std::vector<TDPoint>& Points);
  void Pie(float X, float Y, float Width, float Height, float StartAngle, float SweepAngle);
  void Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  void Draw(TVXMetafile* Metafile, double x, double y, float width, float height);
  void GradientFillRect(const TRect& aRect, TVXGDIPlusGradient Dir);
  void GradientFillRect(const TRect& aRect, TColor FromColor, TColor ToColor, TVXGDIPlusGradient Dir);
  // The circle arc from (X1, Y1) to (X2, Y2) bending by Curve (see
  // VXCurvedLineArc), as a polyline of one point per Quality degrees (at
  // least the two ends); plim grows to include every point. With CalcOnly
  // nothing is drawn. An arc of radius below 1 (equal ends, Curve 0) does
  // nothing. A Quality below 1 counts as 1.
  void DrawCurvedLine(double X1, double Y1, double X2, double Y2, double Curve, int32_t Quality, bool CalcOnly,
                      TRect& plim);
  void DrawCurvedLine(double X1, double Y1, double X2, double Y2, double Curve, int32_t Quality);

  // ---- state ----
  void Rotate(double Angle);
  // The layer's world transform, and in both branches an offset of the
  // context's origin by (Trunc(dx), Trunc(dy)) that lasts until the canvas
  // is freed.
  void Translate(double dx, double dy);
  void ResetTransform();
  void SetClipRect(const TRect& r);
  void SetCompositingMode(TVXCanvasCompositingMode Mode, TVXCanvasCompositingQuality Quality);
  void Flush();

  // ---- text ----
  TSize GDITextExtent(const std::string& Text);
  int32_t GDITextWidth(const std::string& Text);
  int32_t GDITextHeight(const std::string& Text);
  void GDITextOut(int32_t X, int32_t Y, const std::string& Text);
  void GDITextOut2(int32_t X, int32_t Y, const std::string& Text);
  void GDITextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text);
  void GDITextRectEx(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text);
  int32_t TextWidth(const std::string& Text);
  int32_t TextHeight(const std::string& Text);
  TSize TextExtent(const std::string& Text);
  void TextOut(int32_t X, int32_t Y, const std::string& Text);
  void TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text);
  void DrawText(const std::string& Text, const TRect& BoundingRect);
  void DrawText(const std::string& Text, const TRect& BoundingRect, double Angle);
  void DrawText(const std::string& Text, int32_t X, int32_t Y, double Angle);
  TSize MeasureText(const std::string& Text, const TRect& BoundingRect, double Angle);
  TSize MeasureText(const std::string& Text, double Angle);

  void DrawBanner(int32_t Width, int32_t Height, const std::string& Msg, bool AtTop);

private:
  void internalGDIPlusText(const std::string& Text, double X, double Y, double W, double H, bool Measure,
                           TSize& Size);
  void internalGDIPlusRotatedText(const std::string& Text, double X, double Y, double W, double H, double Angle);
  // Coordinates of the plain branch moved by the origin offset of Translate.
  TPoint dev(int32_t X, int32_t Y) const noexcept;
  TRect dev(const TRect& R) const noexcept;
  std::vector<TPoint> dev(const std::vector<TPoint>& Points) const;
  void gdiArcPoints(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                    int32_t Y4, bool Pie);

  TVXCanvasSmoothingMode fSmoothingMode = vxsmInvalid;
  TVXCanvasInterpolationMode fInterpolationMode = vxiiInvalid;
  TVXTextRenderingHintMode fTextRendering = vxtrTextRenderingHintSystemDefault;
  HDC fDC = nullptr;
  int32_t fSavedDC = 0;
  gdiplus::GpGraphics* fGraphics = nullptr;
  TCanvas* fGDICanvas;
  std::unique_ptr<TVXPen> fPen;
  TPoint fPenPos{};
  std::unique_ptr<TVXBrush> fBrush;
  bool fGdiPlus = false;
  TObject* fROIBitmap = nullptr;
  bool fTypographicDrawText = true;
  TPoint fOrigin{};
};

namespace detail {
// Holds the empty canvas's bitmap so that it is made before the canvas over
// it and freed after.
class EmptyCanvasBitmap {
protected:
  EmptyCanvasBitmap();
  std::unique_ptr<TBitmap> fBitmap;
};
}  // namespace detail

// A canvas over a private 24-bit bitmap, for measuring text and scratch
// drawing.
class VARNEXA_API TVXEmptyCanvas : private detail::EmptyCanvasBitmap, public TVXCanvas {
public:
  TVXEmptyCanvas();
  ~TVXEmptyCanvas() override;
  TBitmap* Bitmap() const noexcept { return fBitmap.get(); }
};

// A metafile (WMF, placeable WMF, EMF, EMF+) for TVXCanvas::Draw, opened
// through the GDI+ layer. The file or stream is read whole when the object
// is made, so the stream need not outlive it. One that cannot be opened
// gives Handle nullptr, size 0 x 0 and no type; callers test before drawing.
class VARNEXA_API TVXMetafile : public TObject {
public:
  explicit TVXMetafile(const std::string& Filename);
  explicit TVXMetafile(TStream* Stream);
  ~TVXMetafile() override;
  TVXMetafile(const TVXMetafile&) = delete;
  TVXMetafile& operator=(const TVXMetafile&) = delete;

  gdiplus::GpImage* Handle() const noexcept { return fHandle; }
  int32_t Width() const noexcept { return fWidth; }
  int32_t Height() const noexcept { return fHeight; }
  bool IsWmf() const noexcept { return fType == 1 || fType == 2; }
  bool IsEmf() const noexcept { return fType == 3; }
  bool IsEmfPlus() const noexcept { return fType >= 4; }
  bool IsEmfPlusDual() const noexcept { return fType == 5; }

private:
  void ReadHeader();
  gdiplus::GpImage* fHandle = nullptr;
  int32_t fType = 0;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
};

// Creates and frees a canvas over Canvas once, so that the layer's start-up
// cost is paid early; nothing when Canvas has no context. Never raises.
VARNEXA_API void VXGdiPlusWarmUp(TCanvas* Canvas);

}  // namespace varnexa
