#pragma once
// Anti-aliased drawing with alpha over the device contexts of gdi.h: a
// graphics object draws lines, figures, paths, text and images into the
// bitmap selected into a context (or into a given platform bitmap), through a
// world transform, a clip, compositing and smoothing modes. Calls take the
// flat form: opaque objects created, used and deleted through functions that
// return a Status.
//
// The layer must be started (GdiplusStartup) before objects can be made;
// while it is not, every creation answers GdiplusNotInitialized.
//
// Colours are 32-bit ARGB (alpha in the top byte, blue in the low one).
// Angles are degrees, clockwise on the screen (y axis down). A 24-bit or
// 16-bit or palette target is opaque; the fourth byte of a 32-bit target is
// its alpha, not premultiplied, so drawing over a cleared 32-bit bitmap
// leaves colours with their coverage as alpha.
//
// Coordinates that are not finite are refused (InvalidParameter); drawing far
// outside the target only touches the target's pixels.

#include <cstdint>
#include <string_view>

#include "platform/gui/gdi_handles.h"
#include "platform/gui/gdi_types.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {
class TStream;
}

namespace varnexa::gdiplus {

enum Status : int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
};

using ARGB = uint32_t;
using ULONG_PTR = uintptr_t;

struct VARNEXA_API GdiplusStartupInput {
  uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  bool SuppressBackgroundThread = false;
  bool SuppressExternalCodecs = false;
};

enum GpUnit : int32_t { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };
enum GpMatrixOrder : int32_t { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum GpCombineMode : int32_t { CombineModeReplace = 0, CombineModeIntersect = 1 };
enum GpFillMode : int32_t { FillModeAlternate = 0, FillModeWinding = 1 };
// -1 (invalid) .. 4 for smoothing; -1 .. 7 for interpolation.
enum GpSmoothingMode : int32_t {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
};
enum GpInterpolationMode : int32_t {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};
enum GpTextRenderingHint : int32_t {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5,
};
enum GpCompositingMode : int32_t { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
// Every quality composites the same way here; the value is kept.
enum GpCompositingQuality : int32_t {
  CompositingQualityDefault = 0,
  CompositingQualityHighSpeed = 1,
  CompositingQualityHighQuality = 2,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4,
};
enum GpDashStyle : int32_t {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
  DashStyleCustom = 5,
};
enum GpLineJoin : int32_t { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
// Flat, square, round and triangle caps; anchor caps are drawn as the
// nearest plain cap (square anchor as square, round and diamond anchors as
// round, arrow anchor as triangle, no anchor and custom as flat).
using GpLineCap = int32_t;
enum GpHatchStyle : int32_t {
  HatchStyleHorizontal = 0,
  HatchStyleVertical = 1,
  HatchStyleForwardDiagonal = 2,
  HatchStyleBackwardDiagonal = 3,
  HatchStyleCross = 4,
  HatchStyleDiagonalCross = 5,
};
enum GpWrapMode : int32_t {
  WrapModeTile = 0,
  WrapModeTileFlipX = 1,
  WrapModeTileFlipY = 2,
  WrapModeTileFlipXY = 3,
  WrapModeClamp = 4,
};
enum GpFlushIntention : int32_t { FlushIntentionFlush = 0, FlushIntentionSync = 1 };

struct VARNEXA_API GpPointF {
  float X = 0;
  float Y = 0;
};
struct VARNEXA_API GpPoint {
  int32_t X = 0;
  int32_t Y = 0;
};
struct VARNEXA_API GpRectF {
  float X = 0;
  float Y = 0;
  float Width = 0;
  float Height = 0;
};

// The metafile header as far as it is filled here: the kind (0 unknown,
// 1 WMF, 2 placeable WMF, 3 EMF, 4 EMF+, 5 EMF+ dual) and the bounds.
struct VARNEXA_API MetafileHeader {
  int32_t Type = 0;
  uint32_t Size = 0;
  uint32_t Version = 0;
  uint32_t EmfPlusFlags = 0;
  float DpiX = 0;
  float DpiY = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

struct GpGraphics;
struct GpPen;
struct GpBrush;
struct GpPath;
struct GpFont;
struct GpStringFormat;
struct GpImage;

// ---- start-up --------------------------------------------------------------
// Start-ups nest: each successful GdiplusStartup hands out a token, and the
// layer stays started until every token is given back.
VARNEXA_API Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
VARNEXA_API void GdiplusShutdown(ULONG_PTR token);
VARNEXA_API bool GdiplusStarted() noexcept;

// ---- graphics --------------------------------------------------------------
// Over the bitmap selected into dc at the time of each drawing call.
VARNEXA_API Status GdipCreateFromHDC(HDC dc, GpGraphics** graphics);
// Over the given platform bitmap (an HBITMAP) when device names one; the
// context then only has to be a live one. A null device is GdipCreateFromHDC.
VARNEXA_API Status GdipCreateFromHDC2(HDC dc, void* device, GpGraphics** graphics);
VARNEXA_API Status GdipDeleteGraphics(GpGraphics* graphics);
// Drawing is immediate, so a flush has nothing to wait for.
VARNEXA_API Status GdipFlush(GpGraphics* graphics, GpFlushIntention intention);
VARNEXA_API Status GdipSetSmoothingMode(GpGraphics* graphics, int32_t mode);
VARNEXA_API Status GdipGetSmoothingMode(GpGraphics* graphics, int32_t* mode);
VARNEXA_API Status GdipSetInterpolationMode(GpGraphics* graphics, int32_t mode);
VARNEXA_API Status GdipSetTextRenderingHint(GpGraphics* graphics, int32_t hint);
VARNEXA_API Status GdipSetCompositingMode(GpGraphics* graphics, int32_t mode);
VARNEXA_API Status GdipGetCompositingMode(GpGraphics* graphics, int32_t* mode);
VARNEXA_API Status GdipSetCompositingQuality(GpGraphics* graphics, int32_t quality);
// The clip rectangle is given in world coordinates and kept in device ones.
VARNEXA_API Status GdipSetClipRect(GpGraphics* graphics, float x, float y, float width, float height, GpCombineMode mode);
VARNEXA_API Status GdipResetClip(GpGraphics* graphics);
VARNEXA_API Status GdipRotateWorldTransform(GpGraphics* graphics, float angle, GpMatrixOrder order);
VARNEXA_API Status GdipTranslateWorldTransform(GpGraphics* graphics, float dx, float dy, GpMatrixOrder order);
VARNEXA_API Status GdipScaleWorldTransform(GpGraphics* graphics, float sx, float sy, GpMatrixOrder order);
VARNEXA_API Status GdipResetWorldTransform(GpGraphics* graphics);
// The six elements m11, m12, m21, m22, dx, dy.
VARNEXA_API Status GdipGetWorldTransform(GpGraphics* graphics, float* elements);

// ---- pens and brushes ------------------------------------------------------
VARNEXA_API Status GdipCreatePen1(ARGB color, float width, GpUnit unit, GpPen** pen);
VARNEXA_API Status GdipDeletePen(GpPen* pen);
VARNEXA_API Status GdipSetPenWidth(GpPen* pen, float width);
VARNEXA_API Status GdipSetPenColor(GpPen* pen, ARGB color);
VARNEXA_API Status GdipSetPenDashStyle(GpPen* pen, int32_t style);
VARNEXA_API Status GdipSetPenLineJoin(GpPen* pen, int32_t join);
VARNEXA_API Status GdipSetPenStartCap(GpPen* pen, GpLineCap cap);
VARNEXA_API Status GdipSetPenEndCap(GpPen* pen, GpLineCap cap);

VARNEXA_API Status GdipCreateSolidFill(ARGB color, GpBrush** brush);
VARNEXA_API Status GdipCreateHatchBrush(int32_t hatch, ARGB foreColor, ARGB backColor, GpBrush** brush);
// A linear gradient from color1 at point1 to color2 at point2, repeated
// beyond them as wrapMode says. Equal points are refused.
VARNEXA_API Status GdipCreateLineBrush(const GpPointF* point1, const GpPointF* point2, ARGB color1, ARGB color2,
                           GpWrapMode wrapMode, GpBrush** brush);
VARNEXA_API Status GdipDeleteBrush(GpBrush* brush);

// ---- figures ---------------------------------------------------------------
// Rectangles are drawn as GDI+ does: the outline of (x, y, w, h) runs along
// the edges x and x + w, so a one-pixel aliased outline covers w + 1 columns,
// while a fill covers x .. x + w - 1.
VARNEXA_API Status GdipDrawLine(GpGraphics* graphics, GpPen* pen, float x1, float y1, float x2, float y2);
VARNEXA_API Status GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, int32_t count);
VARNEXA_API Status GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, float x, float y, float width, float height);
VARNEXA_API Status GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height);
VARNEXA_API Status GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, float x, float y, float width, float height);
VARNEXA_API Status GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height);
VARNEXA_API Status GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, int32_t count);
VARNEXA_API Status GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, int32_t count,
                        GpFillMode fillMode);
VARNEXA_API Status GdipDrawPie(GpGraphics* graphics, GpPen* pen, float x, float y, float width, float height,
                   float startAngle, float sweepAngle);
VARNEXA_API Status GdipFillPie(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height,
                   float startAngle, float sweepAngle);
VARNEXA_API Status GdipDrawArc(GpGraphics* graphics, GpPen* pen, float x, float y, float width, float height,
                   float startAngle, float sweepAngle);

// ---- paths -----------------------------------------------------------------
VARNEXA_API Status GdipCreatePath(GpFillMode fillMode, GpPath** path);
VARNEXA_API Status GdipDeletePath(GpPath* path);
VARNEXA_API Status GdipAddPathLine(GpPath* path, float x1, float y1, float x2, float y2);
VARNEXA_API Status GdipAddPathArc(GpPath* path, float x, float y, float width, float height, float startAngle,
                      float sweepAngle);
VARNEXA_API Status GdipClosePathFigure(GpPath* path);
VARNEXA_API Status GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
VARNEXA_API Status GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);

// ---- text ------------------------------------------------------------------
// The font selected into the context.
VARNEXA_API Status GdipCreateFontFromDC(HDC dc, GpFont** font);
// The font a LOGFONT describes; dc only has to be a live context.
VARNEXA_API Status GdipCreateFontFromLogfont(HDC dc, const LOGFONT* logfont, GpFont** font);
VARNEXA_API Status GdipDeleteFont(GpFont* font);
// A default format pads the measured box by a sixth of the em size on each
// side; the generic typographic format does not.
VARNEXA_API Status GdipCreateStringFormat(int32_t flags, uint16_t language, GpStringFormat** format);
// A new typographic format that the caller deletes.
VARNEXA_API Status GdipStringFormatGetGenericTypographic(GpStringFormat** format);
VARNEXA_API Status GdipDeleteStringFormat(GpStringFormat* format);
// Text is UTF-8; line breaks start new lines. A layout box of zero width and
// height places one block at its corner; otherwise lines wrap at the box's
// width and the text is cut at its bottom.
VARNEXA_API Status GdipDrawString(GpGraphics* graphics, std::string_view text, const GpFont* font,
                      const GpRectF* layoutRect, const GpStringFormat* format, const GpBrush* brush);
VARNEXA_API Status GdipMeasureString(GpGraphics* graphics, std::string_view text, const GpFont* font,
                         const GpRectF* layoutRect, const GpStringFormat* format, GpRectF* boundingBox);

// ---- images ----------------------------------------------------------------
// A copy of 32-bit ARGB pixels (rows top-down, stride bytes apart).
VARNEXA_API Status GdipCreateBitmapFromScan0(int32_t width, int32_t height, int32_t stride, const void* scan0,
                                 GpImage** image);
// Metafiles (WMF, placeable WMF, EMF, EMF+) read whole when opened: the
// image keeps its own copy of the bytes, so the file or stream is not needed
// afterwards. Anything that is no metafile, or fails the checks of its
// headers and record walk, answers UnknownImageFormat (FileNotFound for a
// file that cannot be opened). Drawn with GdipDrawImageRect, the metafile is
// played scaled into the rectangle.
VARNEXA_API Status GdipCreateMetafileFromFile(std::string_view filename, GpImage** metafile);
VARNEXA_API Status GdipCreateMetafileFromStream(TStream* stream, GpImage** metafile);
VARNEXA_API Status GdipGetMetafileHeaderFromMetafile(GpImage* metafile, MetafileHeader* header);
// The image scaled into (x, y, width, height) with the interpolation mode; a
// metafile is played into that rectangle.
VARNEXA_API Status GdipDrawImageRect(GpGraphics* graphics, GpImage* image, float x, float y, float width, float height);
VARNEXA_API Status GdipDisposeImage(GpImage* image);

}  // namespace varnexa::gdiplus
