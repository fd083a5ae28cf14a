// The view's services: navigator, external bitmap, resolution, smooth
// scroll and zoom, hints, highlighted pixel, soft crop, delayed frames,
// DPI and scale, cursors, selection-mask depth, capture messages.

#include <string>

#include "io/io_params.h"
#include "procfront/proc_component.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

TVXPostFramesTarget::TVXPostFramesTarget(TVarnexaView* Source, TVarnexaView* Target, int32_t Delay,
                                         int32_t Interval)
    : fSource(Source), fTarget(Target), fDelay(Delay), fInterval(Interval) {}  // filled in by the view services
TVXPostFramesTarget::~TVXPostFramesTarget() = default;  // filled in by the view services

void TVarnexaView::SetNavigator(TVarnexaView* Nav, TVXNavigatorOptions Options) { (void)Nav; (void)Options; }  // filled in by the view services
void TVarnexaView::UpdateNavigator() {}  // filled in by the view services
void TVarnexaView::SetExternalBitmap(TVXBitmap* Bmp) { (void)Bmp; }  // filled in by the view services
void TVarnexaView::ChangeResolution(int32_t NewDPI, TResampleFilter ResampleFilter) { (void)NewDPI; (void)ResampleFilter; }  // filled in by the view services
void TVarnexaView::DrawBackgroundToCanvas(TCanvas* ACanvas, int32_t iWidth, int32_t iHeight) { (void)ACanvas; (void)iWidth; (void)iHeight; }  // filled in by the view services
TRect TVarnexaView::VisibleBitmapRect() { return TRect{0, 0, 0, 0}; }  // filled in by the view services
void TVarnexaView::SetVisibleBitmapRect(const TRect& Value) { (void)Value; }  // filled in by the view services
std::string TVarnexaView::VarnexaVersion() const { return kVarnexaVersion; }  // filled in by the view services
void TVarnexaView::SetViewXYSmooth(int32_t x, int32_t y) { SetViewXY(x, y); }  // filled in by the view services
void TVarnexaView::SetZoomSmooth(double Zoom, int32_t ZoomX, int32_t ZoomY) { (void)ZoomX; (void)ZoomY; SetZoom(Zoom); }  // filled in by the view services
void TVarnexaView::stopSmoothScroll() {}  // filled in by the view services
void TVarnexaView::SetInteractionHint(const std::string& Text, int32_t x, int32_t y, const std::string& minText, bool Center) { fInteractionHint = Text; fInteractionHintX = x; fInteractionHintY = y; fInteractionHintMinText = minText; fInteractionHintCenter = Center; }  // filled in by the view services
void TVarnexaView::SetInteractionHintEx(int32_t Op, const std::string& Text, int32_t x, int32_t y, const std::string& minText, bool Center) { (void)Op; SetInteractionHint(Text, x, y, minText, Center); }  // filled in by the view services
void TVarnexaView::SetHighlightedPixel(TPoint Value) { fHighlightedPixel = Value; }  // filled in by the view services
void TVarnexaView::SetHighlightedPixelColor(TColor Value) { fHighlightedPixelColor = Value; }  // filled in by the view services
void TVarnexaView::SetSoftCrop(TVXSoftCropMode Value) { fSoftCrop = Value; }  // filled in by the view services
void TVarnexaView::SetSoftCropValue(int32_t Value) { fSoftCropValue = Value; }  // filled in by the view services
void TVarnexaView::MoveContentTo(TVarnexaView* Destination) { (void)Destination; }  // filled in by the view services
void TVarnexaView::BeginPostFrames(TVarnexaView* Target, int32_t Delay, int32_t Interval) { (void)Target; (void)Delay; (void)Interval; }  // filled in by the view services
void TVarnexaView::EndPostFrames(TVarnexaView* Target) { (void)Target; }  // filled in by the view services
int32_t TVarnexaView::DpiX() { return IO()->Params()->DpiX(); }  // filled in by the view services
int32_t TVarnexaView::DpiY() { return IO()->Params()->DpiY(); }  // filled in by the view services
void TVarnexaView::SetDpiX(int32_t Value) { IO()->Params()->SetDpiX(Value); }  // filled in by the view services
void TVarnexaView::SetDpiY(int32_t Value) { IO()->Params()->SetDpiY(Value); }  // filled in by the view services
void TVarnexaView::SetDPI(int32_t dpiX, int32_t dpiY) { SetDpiX(dpiX); SetDpiY(dpiY); }  // filled in by the view services
void TVarnexaView::SetScaleX(double Value) { fScaleX = Value; }  // filled in by the view services
void TVarnexaView::SetScaleY(double Value) { fScaleY = Value; }  // filled in by the view services
void TVarnexaView::SetScale(int32_t Pixels, double Value, TVXUnits Units) { (void)Pixels; (void)Value; (void)Units; }  // filled in by the view services
void TVarnexaView::SetScale(int32_t PixelsX, double ValueX, int32_t PixelsY, double ValueY, TVXUnits Units) { (void)PixelsX; (void)ValueX; (void)PixelsY; (void)ValueY; (void)Units; }  // filled in by the view services
bool TVarnexaView::LayersRotationAntialias() const noexcept { return fLayersRotationFilter != vxrNone; }  // filled in by the view services
void TVarnexaView::SetLayersRotationAntialias(bool Value) { (void)Value; }  // filled in by the view services
bool TVarnexaView::LayersRotationDelayFilterOnPreview() const noexcept { return fLayersFastDrawing == vxfDelayed; }  // filled in by the view services
void TVarnexaView::SetLayersRotationDelayFilterOnPreview(bool Value) { (void)Value; }  // filled in by the view services
TVXVButtons TVarnexaView::ShowButtons() const { return TVXVButtons(); }  // filled in by the view services
void TVarnexaView::SetShowButtons(TVXVButtons Value) { (void)Value; }  // filled in by the view services
void TVarnexaView::SetSelectionMarkOuterStyle(int32_t Alpha, TColor Color, bool LiveUpdate) { fMarkOuterAlpha = Alpha; fMarkOuterColor = Color; fMarkOuterLive = LiveUpdate; }  // filled in by the view services
void TVarnexaView::SetShowLegacyWarning(bool Value) { fShowLegacyWarning = Value; }  // filled in by the view services
void TVarnexaView::SetCursor(TCursor Value) { fBaseCursor = Value; TVXView::SetCursor(Value); }  // filled in by the view services
void TVarnexaView::SetTempCursor(TCursor Value, bool bOnMouseDown) { (void)Value; (void)bOnMouseDown; }  // filled in by the view services
void TVarnexaView::RestoreCursor() {}  // filled in by the view services
bool TVarnexaView::IsCursorCustom() const { return false; }  // filled in by the view services
void TVarnexaView::SetZoneCursor(TVXCursorShape Value) { fZoneCursor = Value; }  // filled in by the view services
int32_t TVarnexaView::ZoneCursorSize() const noexcept { return fZoneCursorWidth; }  // filled in by the view services
void TVarnexaView::SetZoneCursorSize(int32_t Value) { fZoneCursorWidth = fZoneCursorHeight = Value; }  // filled in by the view services
void TVarnexaView::SetCurrentZoneCursor(TVXCursorShape Value, int32_t Width, int32_t Height) { fCurrentZoneCursor = Value; fCurrentZoneCursorWidth = Width; fCurrentZoneCursorHeight = Height; }  // filled in by the view services
void TVarnexaView::SetDelayTimer(int32_t Value) { fDelayTimer = Value; }  // filled in by the view services
void TVarnexaView::CenterImage() {}  // filled in by the view services
void TVarnexaView::SetSelectionMaskDepth(int32_t Value) { (void)Value; }  // filled in by the view services
void TVarnexaView::SetSelectionIntensity(int32_t Value) { fSelectionIntensity = Value; }  // filled in by the view services
void TVarnexaView::SetSelectionAspectRatio(double Value) { fSelectionAspectRatio = Value; }  // filled in by the view services
void TVarnexaView::handleDShowNewFrame(TMessage& Message) { (void)Message; }  // filled in by the view services
void TVarnexaView::handleDShowEvent(TMessage& Message) { (void)Message; }  // filled in by the view services
void TVarnexaView::handleMediaFoundationNotify(TMessage& Message) { (void)Message; }  // filled in by the view services

}  // namespace varnexa
