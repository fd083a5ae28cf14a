#pragma once
// TVarnexaProc, the component every image operation runs through: it stands
// for one image source (a viewer, a TVXBitmap or a platform TBitmap) by a
// working bitmap and wraps each operation in the same protocol: format check,
// undo step, selection, core routine with progress, write-back through the
// selection mask, refresh of the source, end of work.
//
// The viewer lies above this module, so the component reaches it through
// IVXProcViewer, which the viewer implements.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/types.h"
#include "processing/fourier.h"
#include "processing/graph_filter.h"
#include "processing/image_statistics.h"
#include "processing/tone_mapping.h"
#include "procfront/bilevel.h"
#include "procfront/format_converter.h"
#include "procfront/transition_types.h"
#include "procfront/undo.h"

namespace varnexa {

class TBitmap;
class TImage;
class TFont;
class TIPDialogParams;
class TStream;
class TStringList;
class TVXBitmap;
class TVXMask;

// Pages of the previews dialog.
enum TPreviewEffect : uint8_t {
  peAll,
  peContrast,
  peHSV,
  peHSL,
  peRGB,
  peUserFilt,
  peEqualize,
  peBumpMap,
  peLens,
  peWave,
  peMorph,
  peRotate,
  peFFT,
  peGamma,
  peSharpen,
  peResize,
  peSoftShadow,
  peAutoEnhance,
  peCrop,
  peColorCurve,
  peLevels
};
using TPreviewEffects = TSet<TPreviewEffect, 32>;

enum TPRPreviewsParam : uint8_t { prppDefaultLockPreview, prppShowResetButton, prppHardReset, prppResetSelectedTab };
using TPRPreviewsParams = TSet<TPRPreviewsParam, 8>;

// Called with the previews dialog before it is shown.
using TVXPreviewEvent = std::function<void(TObject* Sender, TObject* Form)>;
using TVXSaveUndoEvent = std::function<void(TObject* Sender, TVXUndoSource Source)>;
// Asked by undo and redo before a step is applied; setting Handled makes the
// call end silently (the multi-image view applies the step itself).
using UndoRedoHook = std::function<void(TObject* Sender, bool IsUndo, TVXUndoSource Source, TObject* Obj,
                                           int32_t MViewIndex, bool& Handled)>;
// Bitmap-change notification of a viewer.
using TVXViewChangeEvent = std::function<void(TObject* Sender, bool Destroying)>;

// What a clipboard operation copies from or pastes into.
enum TVXCopyPasteType : uint8_t { vxcpAuto, vxcpFullImage, vxcpSelection, vxcpLayer };
// How a viewer reads the coordinates given to its selection methods.
enum TVXSelectionBase : uint8_t { vxsbClientArea, vxsbBitmap };

// What the component needs of the viewer it is attached to; the viewer
// implements it. Layer records and vector objects are written and read whole
// by the viewer: their layouts are the viewer's and the vector layer's.
class VARNEXA_API IVXProcViewer {
public:
  virtual ~IVXProcViewer() = default;

  // The viewer as a component, for free notification.
  virtual TComponent* ViewerComponent() = 0;
  virtual void WaitBackgroundLoading() = 0;
  // The current layer's image; nullptr while the viewer works on a legacy
  // platform bitmap.
  virtual TVXBitmap* CurrentImageBitmap() = 0;
  virtual TBitmap* LegacyBitmap() = 0;
  virtual void SetLegacyBitmapMode(bool Value) = 0;
  // Whether the current layer holds a valid bitmap.
  virtual bool LayerHasBitmap() = 0;
  virtual intptr_t RegisterBitmapChange(TVXViewChangeEvent Event) = 0;
  virtual void UnregisterBitmapChange(intptr_t Handle) = 0;
  virtual TColor Background() = 0;
  virtual void SetBackground(TColor Value) = 0;

  // Selection.
  virtual bool HasSelection() = 0;
  virtual TVXMask* SelectionMask() = 0;
  // The polygon selection and its point count.
  virtual const TPoint* PolySelection(int32_t& Count) = 0;
  virtual void SaveSelectionToStream(TStream* Stream) = 0;
  // Loads with the move-to-adapt option.
  virtual void LoadSelectionFromStream(TStream* Stream) = 0;

  // Refresh after an edit: update reason "image edited", update, then tell
  // the image changed with change source 1.
  virtual void ImageEdited() = 0;
  // The image changed (2 after an undo or redo).
  virtual void ImageChanged(int32_t ChangeSource) = 0;

  // Layers (a plain view). The layer record's content is the layer
  // module's; compression format -2 is used for every undo record.
  virtual int32_t LayersCurrent() = 0;
  virtual int32_t LayersCount() = 0;
  virtual TVXBitmap* LayerBitmap(int32_t Index) = 0;
  virtual void SaveLayerRecord(int32_t Index, TStream* Stream, bool WithPixels) = 0;
  // Reads a record header at the stream's position: the record's total
  // length and the layer's unique identifier. False at a damaged header.
  [[nodiscard]] virtual bool ReadLayerRecordHeader(TStream* Stream, int64_t& Length, int32_t& UniqueID) = 0;
  // -1 when no layer has the identifier.
  virtual int32_t FindLayerByUniqueID(int32_t UniqueID) = 0;
  virtual void LoadLayerRecord(int32_t Index, TStream* Stream) = 0;
  virtual void LayersSaveAll(TStream* Stream) = 0;
  virtual void LayersLoadAll(TStream* Stream) = 0;
  virtual void UpdateView() = 0;

  // Vector objects (a vector viewer only).
  virtual bool IsVectorView() = 0;
  virtual void SaveObjectsToStream(TStream* Stream) = 0;
  virtual void LoadObjectsFromStream(TStream* Stream) = 0;
  virtual void SaveAllToStream(TStream* Stream) = 0;
  virtual void LoadAllFromStream(TStream* Stream) = 0;

  // ---- what the clipboard needs ----

  // Selected layers; the background (layer 0) only with CountBackground.
  virtual int32_t LayersSelCount(bool CountBackground) = 0;
  // Writes the layers in the viewer's layers stream (the content of the
  // layer clipboard format).
  virtual void LayersSaveToStream(TStream* Stream, int32_t CompressionFormat, bool SelectedOnly, bool ExcludeLayer0,
                                  bool ExcludeImageLayers, bool SaveThumbnail) = 0;
  // Reads a layers stream; with Append the layers are added to the present
  // ones and the last one read becomes current. False, with the layers as
  // they were, for a stream that is not one or is damaged.
  [[nodiscard]] virtual bool LayersLoadFromStream(TStream* Stream, bool Append) = 0;
  // Removes a layer, -2 the selected layers; with SaveUndo the viewer
  // records its own undo step. Background properties are swapped when
  // SwapBackgroundProps and a new background results.
  virtual void LayersRemoveEx(int32_t LyrIndex, bool SaveUndo, bool CallLayerNotify, bool SwapBackgroundProps,
                              bool UpdateSelection) = 0;
  // Adds an empty image layer (its bitmap at the viewer's default place and
  // size, no undo step, no defaults), selects it and makes it current; its
  // index. The component is told of the new current bitmap through the
  // bitmap-change notification.
  virtual int32_t LayersAddImageLayer() = 0;
  // The layer options loAutoUndoChangesByUser and loSwapBackgroundProps.
  virtual bool LayersAutoUndoChangesByUser() = 0;
  virtual bool LayersSwapBackgroundProps() = 0;
  // Renders the current layer into Dest at the layer's own size, with its
  // alpha and display aspect.
  virtual void CurrentLayerToBitmap(TVXBitmap* Dest) = 0;
  // Empties the image.
  virtual void Blank() = 0;
  virtual void LockUpdate() = 0;
  virtual void UnlockUpdate() = 0;
  virtual TVXSelectionBase SelectionBase() = 0;
  // Client to bitmap coordinates (through the current layer with
  // CurrentLayer).
  virtual int32_t XScr2Bmp(int32_t Value, bool CurrentLayer) = 0;
  virtual int32_t YScr2Bmp(int32_t Value, bool CurrentLayer) = 0;
  // Bitmap to client coordinates, the reverse of XScr2Bmp and YScr2Bmp.
  virtual int32_t XBmp2Scr(int32_t Value, bool CurrentLayer) = 0;
  virtual int32_t YBmp2Scr(int32_t Value, bool CurrentLayer) = 0;
  // The zoom in percent.
  virtual double ViewZoom() = 0;
  // Repaints a client rectangle: at once with UpdateNow, else with the
  // next paint.
  virtual void UpdateRect(const TRect& Rect, bool UpdateNow) = 0;
  virtual bool EnableAlphaChannel() = 0;
  // The resolution of the viewer's input/output parameters.
  virtual int32_t ParamsDpiX() = 0;
  virtual int32_t ParamsDpiY() = 0;
};

// The version the component reports.
inline constexpr const char* kVarnexaVersion = "9.3.1";

class VARNEXA_API TVarnexaProc : public TComponent {
public:
  explicit TVarnexaProc(TComponent* Owner);
  // Without owner, AutoUndo off, the bitmap attached.
  static std::unique_ptr<TVarnexaProc> CreateFromBitmap(TVXBitmap* Bitmap);
  static std::unique_ptr<TVarnexaProc> CreateFromBitmap(TBitmap* Bitmap);
  ~TVarnexaProc() override;

  // ---- transition frames without a viewer (proc_transitions.cpp) ----------------
  // Sizes the start and end images to the frame (changing the caller's
  // bitmaps) and hands them to the component's transition engine;
  // CreateTransitionBitmap then renders frames. BackgroundColor -1 is the
  // component's Background; iWidth or iHeight below 0 takes the images' size.
  // EVXException "EndBitmap not assigned" without an end image (pan-zoom
  // needs none) and "StartBitmap not assigned" without a start image.
  void PrepareTransitionBitmaps(TVXBitmap* StartBitmap, TVXBitmap* EndBitmap, TVXTransitionType Effect,
                                const TRect& StartRect, const TRect& EndRect, bool RectMaintainAspectRatio,
                                int32_t iWidth, int32_t iHeight, bool bStretchSmall, TColor BackgroundColor,
                                TResampleFilter ResamplingFilter, int32_t Smoothing, TVXTransitionTiming Timing);
  void PrepareTransitionBitmaps(TVXBitmap* StartBitmap, TVXBitmap* EndBitmap, TVXTransitionType Effect,
                                int32_t iWidth, int32_t iHeight, TColor BackgroundColor,
                                TResampleFilter ResamplingFilter);
  void PrepareTransitionBitmaps(TBitmap* StartBitmap, TBitmap* EndBitmap, TVXTransitionType Effect,
                                const TRect& StartRect, const TRect& EndRect, bool RectMaintainAspectRatio,
                                int32_t iWidth, int32_t iHeight, bool bStretchSmall, TColor BackgroundColor,
                                TResampleFilter ResamplingFilter, int32_t Smoothing, TVXTransitionTiming Timing);
  void PrepareTransitionBitmaps(TBitmap* StartBitmap, TBitmap* EndBitmap, TVXTransitionType Effect, int32_t iWidth,
                                int32_t iHeight, TColor BackgroundColor, TResampleFilter ResamplingFilter);
  void PrepareTransitionBitmapsEx(TBitmap* StartBitmap, TBitmap* EndBitmap, TVXTransitionType Effect,
                                  const TRect& StartRect, const TRect& EndRect, bool RectMaintainAspectRatio,
                                  int32_t iWidth, int32_t iHeight, bool bStretchSmall, TColor BackgroundColor,
                                  TResampleFilter ResamplingFilter, int32_t Smoothing, TVXTransitionTiming Timing);
  // The frame at TransitionProgress percent (0 start, 100 end) into
  // DestBitmap, sized to the frame. EVXException "Transition has not been
  // prepared!" before any preparation.
  void CreateTransitionBitmap(float TransitionProgress, TVXBitmap* DestBitmap);
  void CreateTransitionBitmap(float TransitionProgress, TBitmap* DestBitmap);

  // ---- attachment ----------------------------------------------------------------

  IVXProcViewer* AttachedVarnexa() const noexcept { return fAttachedVarnexa; }
  void SetAttachedVarnexa(IVXProcViewer* Value);
  TVXBitmap* AttachedVXBitmap() const noexcept { return fWorkingBitmap; }
  void SetAttachedVXBitmap(TVXBitmap* Value);
  TBitmap* AttachedBitmap() const noexcept { return fAttachedBitmap; }
  void SetAttachedBitmap(TBitmap* Value);
  // The image control whose picture bitmap the component edits in place.
  TImage* AttachedTImage() const noexcept { return fAttachedTImage; }
  void SetAttachedTImage(TImage* Value);

  // ---- properties ------------------------------------------------------------------

  bool AutoUndo() const noexcept { return fAutoUndo; }
  void SetAutoUndo(bool Value) noexcept { fAutoUndo = Value; }
  TColor Background();
  void SetBackground(TColor Value);
  TFont* PreviewFont() const noexcept { return fPreviewFont.get(); }
  bool PreviewFontEnabled() const noexcept { return fPreviewFontEnabled; }
  void SetPreviewFontEnabled(bool Value) noexcept { fPreviewFontEnabled = Value; }
  TPRPreviewsParams PreviewsParams() const noexcept { return fPreviewsParams; }
  void SetPreviewsParams(TPRPreviewsParams Value) noexcept { fPreviewsParams = Value; }
  int32_t UndoLimit() const noexcept { return fUndoLimit; }
  // Stores the value only: the store is trimmed at the next save.
  void SetUndoLimit(int32_t Value) noexcept { fUndoLimit = Value; }
  bool AutoConvertFormat() const noexcept { return fAutoConvertFormat; }
  void SetAutoConvertFormat(bool Value) noexcept { fAutoConvertFormat = Value; }
  std::string VarnexaVersion() const { return kVarnexaVersion; }
  void SetVarnexaVersion(const std::string&) noexcept {}
  const std::string& FiltersInitialDir() const noexcept { return fFiltersInitialDir; }
  void SetFiltersInitialDir(const std::string& Value) { fFiltersInitialDir = Value; }
  TIPDialogParams* IPDialogParams() const noexcept { return fIPDialogParams.get(); }
  TStringList* PreviewsLog() const noexcept { return fPreviewsLog.get(); }
  // Kept for the transition operations, which create it on first use and
  // alone know its kind; the component only owns it.
  TObject* transitionObject() const noexcept { return fTransitionObject.get(); }
  void setTransitionObject(std::unique_ptr<TObject> Value) noexcept { fTransitionObject = std::move(Value); }
  // Read only by the colour-casting operations, which give them meaning.
  bool floodFillFlag() const noexcept { return fFloodFillFlag; }
  void setFloodFillFlag(bool Value) noexcept { fFloodFillFlag = Value; }
  int32_t floodFillValue() const noexcept { return fFloodFillValue; }
  void setFloodFillValue(int32_t Value) noexcept { fFloodFillValue = Value; }
  TVXLocation UndoLocation() const noexcept { return fUndoLocation; }
  // A change first removes the newest undo step; the others stay where they are.
  void SetUndoLocation(TVXLocation Value);
  int32_t MViewIndex() const noexcept { return fMViewIndex; }
  void SetMViewIndex(int32_t Value) noexcept { fMViewIndex = Value; }
  bool Selected();
  void SetSelected(bool Value) noexcept { fSelected = Value; }
  // Exclusive x2 and y2.
  TRect SelectedRect();
  void SetSelectedRect(const TRect& Value) noexcept { fSelectedRect = Value; }
  bool CanUndo() { return GetCanUndo(); }
  bool CanRedo() { return GetCanRedo(); }
  int32_t UndoCount() { return GetUndoCount(); }
  int32_t RedoCount() { return GetRedoCount(); }

  // ---- protocol ----------------------------------------------------------------------

  // Refreshes the source after an edit.
  void Update();
  // Waits for the viewer, checks the layer when asked, then the format check
  // of the bitmap model (converting when AutoConvertFormat). False: no bitmap
  // or a format refused.
  [[nodiscard]] bool PrepareBitmap(const TVXPixelFormatSet& AllowedFormats, bool CheckLayer);
  // EVXException "Active layer does not contain bitmap" when there is no
  // image to work on.
  void CheckLayerBitmap();
  // Starts a region operation. False: the operation does nothing more (and,
  // unlike a refusal after the undo step, leaves no step behind).
  [[nodiscard]] bool BeginImageProcessing(const TVXPixelFormatSet& AllowedFormats, int32_t& x1, int32_t& y1,
                                          int32_t& x2, int32_t& y2, const std::string& OpName,
                                          TVXBitmap*& ProcBitmap, TVXMask*& Mask, int32_t OpID, bool ExtractROI);
  void EndImageProcessing(TVXBitmap* ProcBitmap, TVXMask* Mask);
  // The image prepared for a measurement: false, without raising, when
  // there is no image or its format is refused.
  [[nodiscard]] bool BeginImageAnalysis(const TVXPixelFormatSet& AllowedFormats, int32_t& x1, int32_t& y1,
                                        int32_t& x2, int32_t& y2, TVXBitmap*& ProcBitmap, TVXMask*& Mask);
  void EndImageAnalysis(TVXBitmap* ProcBitmap);
  // The processing rectangle (x2, y2 exclusive), polygon and mask; true when
  // a selection restricts the work.
  virtual bool GetReSel(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const TPoint*& PolySel,
                        int32_t& PolySelCount, TVXMask*& Mask);
  // Switches the viewer's legacy mode off for formats a platform bitmap
  // cannot hold.
  void CheckLegacyBitmap(TVXPixelFormat PixelFormat);
  // A progress record for a core routine: OnProgress, sent by this component.
  TProgressRec MakeProgress();

  // ---- overridable operations, in slot order ---------------------------------------------

  virtual bool GetCanUndo();
  virtual bool GetCanRedo();
  virtual int32_t GetUndoCount();
  virtual int32_t GetRedoCount();
  virtual std::string GetRedoCaptions(int32_t index);
  virtual std::string GetUndoCaptions(int32_t index);
  // OnProgress with 100, then OnFinishWork.
  virtual void DoFinishWork();
  virtual void SaveUndo(TVXUndoSource Source, bool ClearRedo);
  virtual void SaveUndo(const std::string& Caption, TVXUndoSource Source, bool ClearRedo, int32_t Operation);
  virtual void ClearUndo();
  virtual void ClearAllUndo();
  virtual void Undo(bool AutoRedo);
  virtual void UndoAt(int32_t Position, bool AutoRedo);
  virtual void GetUndoInfo(int32_t index, TVXUndoSource& Source, int32_t& Operation, std::string& Caption,
                           int32_t& UndoIndex);
  virtual void GetUndoInfo(int32_t index, TVXUndoSource& Source, int32_t& Operation);
  virtual void SaveRedo(TVXUndoSource Source);
  virtual void SaveRedo(const std::string& Caption, TVXUndoSource Source);
  virtual void ClearAllRedo();
  virtual void ClearRedo();
  virtual void ClearRedoAt(int32_t Position);
  virtual void Redo(bool AutoUndo);
  virtual void RedoAt(int32_t Position, bool AutoUndo);
  virtual void GetRedoInfo(int32_t index, TVXUndoSource& Source, int32_t& Operation, std::string& Caption,
                           int32_t& RedoIndex);
  virtual void GetRedoInfo(int32_t index, TVXUndoSource& Source, int32_t& Operation);

  void SaveUndoCaptioned(const std::string& Caption, TVXUndoSource Source) { SaveUndo(Caption, Source, false, 0); }
  void SaveRedoCaptioned(const std::string& Caption, TVXUndoSource Source) { SaveRedo(Caption, Source); }
  void ClearUndoAt(int32_t Position);
  // Restores an inclusive rectangle of the newest image step; the step stays.
  void UndoRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void SetUndoCaptions(int32_t index, const std::string& Value);

  // ---- pixel-format conversions (proc_conversions.cpp) -----------------------------------
  // Whole-image operations: format check (vx24RGB unless noted, converting
  // when AutoConvertFormat), undo step, core routine with progress, Update,
  // DoFinishWork. A refused format ends the call silently.

  // To vx1g by the 8 x 8 ordered dither.
  void ConvertToBWOrdered();
  // To vx1g at a luminance threshold: kVXThresholdAverage (-1) the image's
  // average, kVXThresholdMaxEntropy (-2) the maximum-entropy split.
  void ConvertToBWThreshold(int32_t Threshold);
  // To vx1g by serpentine Floyd-Steinberg error diffusion.
  void ConvertToBW_FloydSteinberg();
  // To vx1g by a threshold over a WinSize window; EVXException for WinSize
  // below 2, before anything is changed or recorded.
  void ConvertToBWLocalThreshold(int32_t WinSize, TVXThreshMode Mode, int32_t Offset);
  // Reduces to NumColors colours: below 3 to vx1g (ordered dither for
  // vxOrdered, else the average threshold); vxDithering up to 256 to vx8p
  // (back to vx24RGB when the image is a platform bitmap); otherwise in place
  // as vx24RGB; from 1025 on the image stays as it is.
  void ConvertTo(int32_t NumColors, TVXDitherMethod DitherMethod);
  // To PixelFormat with a standard palette and a dither type; with
  // CheckParametersOnly only asks whether that is possible. The result is
  // whether the conversion is (or would be) possible. A check or an
  // impossible conversion records no undo step and changes nothing.
  [[nodiscard]] bool ConvertTo(TVXPixelFormat PixelFormat, TVXPaletteType PaletteType, TVXDitherType DitherType,
                               bool CheckParametersOnly);
  // The same with the caller's palette.
  [[nodiscard]] bool ConvertTo(TVXPixelFormat PixelFormat, std::span<const TRGB> Palette, TVXDitherType DitherType,
                               bool CheckParametersOnly);
  // Reduces a vx24RGB image to NumColors colours and writes the palette into
  // OutPalette (when not empty; at most its size entries). Below 3 colours the
  // image becomes vx1g and the palette black, white. NumColors 0 or less does
  // nothing at all; above 1024 the image stays as it is.
  void ConvertToPalette(int32_t NumColors, std::span<TRGB> OutPalette, TVXDitherMethod DitherMethod);
  // A vx1g image (set bits white) becomes vx24RGB; any other image is left
  // alone, without undo step or end of work.
  void ConvertTo24Bit();
  // Fills Palette with min(MaxCol, size of Palette, 256) colours learnt from
  // the image (converted to vx24RGB when AutoConvertFormat); no undo step, no
  // update, no end of work. False, Palette untouched, when there is no
  // vx24RGB image or no colour to learn.
  [[nodiscard]] bool CalcImagePalette(std::span<TRGB> Palette, int32_t MaxCol);

  // ---- geometry: flip, crop, tiling (proc_geometry.cpp) --------------------------------
  // Whole-image operations through the short protocol; every pixel format.
  // Mirrors the image and its alpha channel; fdNone records no undo step but
  // still refreshes and ends the work.
  void Flip(TFlipDir dir);
  // Keeps the inclusive rectangle, parts outside the image white. The whole
  // image or an inverted rectangle does nothing at all.
  void Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Crop(const TRect& Rect);
  // The inclusive rectangle of non-background pixels (each of red, green and
  // blue within Tolerance of Background counts as background); with DoCrop
  // the image is cropped to it.
  TRect AutoCrop(int32_t Tolerance, const TRGB& Background, bool DoCrop);
  TRect AutoCrop(int32_t Tolerance, TColor Background, bool DoCrop);
  // Border detection by brightness sums; BorderRate <= 0 does nothing.
  TRect AutoCrop2(double BorderRate, bool DoCrop);
  // Crops fully transparent borders away without an undo step.
  void CropTransparentBorder();
  // Repeats the image columns x rows times.
  void MakeTile(int32_t columns, int32_t rows);
  // Keeps the selected pixels: the image shrinks to the selection's bounding
  // box (unselected pixels there take Background), or with TransparencyOnly
  // only the alpha channel becomes the selection mask.
  void CropSel(bool TransparencyOnly);
  // Keeps the inclusive Rectangle turned by Rotation degrees about its
  // centre, straightened.
  void Crop(const TRect& Rectangle, double Rotation, TVXAntialiasMode AntialiasMode);
  // Keeps the quadrilateral (top-left, top-right, bottom-right, bottom-left
  // of the wanted result) corrected for perspective; four points expected.
  void Crop(std::span<const TDPoint> Quadrilater);
  // Straightens the image by Angle and crops away the corners the turn
  // uncovered.
  void RotateAndCrop(double Angle, TVXAntialiasMode AntiAliasMode, double Rate, TVXCropAlgorithm CropAlgorithm);
  void RotateAndCrop(double Angle, bool AntiAlias, TVXAntialiasMode AntiAliasMode, double Rate);

  // ---- geometry: rotation (proc_rotate.cpp) ----------------------------------------------
  // Turns the image by Angle degrees (positive: counter-clockwise) on a canvas
  // large enough for it; BackgroundColor -1 means Background. Angle 0 does
  // nothing at all.
  void Rotate(double Angle, TVXAntialiasMode AntiAliasMode, TColor BackgroundColor);
  void Rotate(double Angle, bool AntiAlias, TVXAntialiasMode AntiAliasMode, TColor BackgroundColor);

  // ---- geometry: resampling and canvas size (proc_resample.cpp) ------------------------
  // Target becomes a resampled copy of the image; no undo step.
  void ResampleTo(TVXBitmap* Target, int32_t TargetWidth, int32_t TargetHeight, TResampleFilter FilterType,
                  bool bMaintainAspectRatio);
  // Resamples the image in place (sizes as VXCalcResampleSize reads them).
  void Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType, bool bMaintainAspectRatio);
  void Resample(double ScaleBy, TResampleFilter FilterType);
  // Changes the canvas size without scaling; the new area takes Background
  // and the alpha FillAlpha.
  void ImageResize(int32_t newWidth, int32_t newHeight, TVXHAlign HorizAlign, TVXVAlign VertAlign,
                   int32_t FillAlpha);
  void ImageResize(int32_t AddLeft, int32_t AddTop, int32_t AddRight, int32_t AddBottom, int32_t FillAlpha);

  // ---- shadows and rounded corners (proc_shadows.cpp) ----------------------------------
  // Each runs one core of processing/alpha_shadows.h. Every pixel format is
  // taken; colours change for vx24RGB (and one-bit in the drop shadow), other
  // formats only in their alpha channel.

  // A soft drop shadow behind the opaque area of the whole image (the
  // selection does not limit it): the alpha blurred by radius and moved by
  // the offsets, in ShadowColor; Intensity 0..100 its strength; alpha below
  // BGAlphaThreshold counts as background. AdaptSize grows the image to
  // hold the shadow.
  void AddSoftShadow(double radius, int32_t OffSetX, int32_t OffSetY, bool AdaptSize, TColor ShadowColor,
                     int32_t Intensity, int32_t BGAlphaThreshold);
  // Tints the inside of the opaque area's edges with ShadowColor.
  void AddInnerShadow(double radius, int32_t OffSetX, int32_t OffSetY, TColor ShadowColor);
  // Makes the corners of the image, or of the selection's box, transparent
  // under curves RoundWidth wide and RoundHeight high.
  void RoundImage(int32_t RoundWidth, int32_t RoundHeight);

  // ---- colour adjustments (proc_adjust.cpp) -------------------------------------------------
  // Hue, saturation, lightness and value, channel offsets, contrast, brightness,
  // tint, colour temperature and the intensity ramp; cores in processing/colour_adjust.h.
  // Each runs the protocol: undo step, format check (converting when
  // AutoConvertFormat), the selection's rectangle or, under a selection
  // mask, a copy of its box written back through the mask, then the core
  // with OnProgress, Update and DoFinishWork. A refused format ends the call.
  // Cores named "whole bitmap" ignore a selection rectangle without a mask.

  // Offsets in degrees of hue and percent of saturation and lightness
  // (vx24RGB, vx32RGB).
  void HSLvar(int32_t oHue, int32_t oSat, int32_t oLum);
  // Offsets on the 0..359 / 0..99 HSV scale (vx24RGB, vx32RGB).
  void HSVvar(int32_t oHue, int32_t oSat, int32_t oVal);
  // Adds r, g and b to the channels (vx24RGB, vx32RGB).
  void IntensityRGBAll(int32_t r, int32_t g, int32_t b);
  // Stretches each channel about the whole image's mean of it (vx24RGB,
  // vx32RGB); -100 flattens the selection to the mean colour.
  void Contrast(double vv);
  // Equalises the value channel with level weights count^Amount (whole bitmap).
  void Contrast2(double Amount);
  // Stretches the enabled channels about level Midpoint + 100 (whole bitmap).
  void Contrast3(int32_t Change, int32_t Midpoint, bool DoRed, bool DoGreen, bool DoBlue);
  // Three percentages, 0 = unchanged (whole bitmap).
  void AdjustBrightnessContrastSaturation(int32_t Brightness, int32_t Contrast, int32_t Saturation);
  // Percent, 0 = unchanged, -100 gray (whole bitmap).
  void AdjustSaturation(int32_t Amount);
  // Turns the colour differences by Amount degrees (whole bitmap); the
  // second form keeps the colours within FixedColorStart..FixedColorEnd, the
  // third the colour of the pixel at FixedColorPos (of the selection's copy
  // under a mask; a point outside the image keeps nothing).
  void AdjustTint(int32_t Amount);
  void AdjustTint(int32_t Amount, const TRGB& FixedColorStart, const TRGB& FixedColorEnd);
  void AdjustTint(int32_t Amount, const TPoint& FixedColorPos);
  // Scales the channels by a black body's colour at temperature Kelvin.
  void AdjustTemperature(int32_t temperature);
  // Raises (or lowers) the levels LoLimit..HiLimit along a ramp peaking at
  // their middle (whole bitmap).
  void Intensity(int32_t LoLimit, int32_t HiLimit, int32_t Change, bool UseAverageRGB, bool DoRed, bool DoGreen,
                 bool DoBlue);

  // ---- tone mappings and colour conversions (proc_tone.cpp) ---------------------------------
  // Gamma, the negative of every pixel format, gray, sepia, colorize and the
  // gray-to-colour ramp; cores in processing/tone_mapping.h.
  // The protocol as for the colour adjustments above.

  // Through ClampByte(Round(Power(level / top, 1 / Gamma) x top)) on the
  // channels in Channel (vx24RGB, vx32RGB, vx48RGB; whole bitmap).
  void GammaCorrect(double Gamma, TVXChannels Channel);
  // Inverts the selection in any pixel format (a vx8p image its palette).
  void Negative();
  // Each pixel to its gray level by the global weights (vx24RGB).
  void ConvertToGray();
  // Gray from the plain average, then green + Depth and red + 2 Depth.
  void ConvertToSepia(int32_t Depth);
  // One hue and saturation, value from the gray level x luminosity (vx24RGB
  // whole bitmap, or a vx8p palette).
  void Colorize(int32_t hue, int32_t saturation, double luminosity);
  // Each pixel to map[its gray level] (vx24RGB).
  void MapGrayToColor(std::span<const TRGB> map);

  // ---- thresholds, levels and histogram stretches (proc_levels.cpp) -------------------------
  // Thresholds, level stretches, equalisation, the levels mapping and the
  // channel normalisation; cores in processing/levels.h.
  // Each runs the region protocol around its core: undo step, selection
  // (through a copy of the mask's box), write-back, refresh, end of work.

  // Per channel: at or below DownLimit becomes DownVal, then above UpLimit
  // becomes UpVal (vx24RGB, vx32RGB).
  void Threshold(const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal, const TRGB& UpVal);
  // Levels pressed into LoThreshold..255, those above LoThreshold divided
  // down by 255 / HiThreshold, in the chosen channels (vx24RGB).
  void Threshold2(int32_t LoThreshold, int32_t HiThreshold, bool Red, bool Green, bool Blue);
  // LoThresh..255 and then 0..HiThresh stretched onto the full range, per
  // channel (vx24RGB, vx32RGB).
  void HistEqualize(const TRGB& LoThresh, const TRGB& HiThresh);
  // Grey-level equalisation with 3 x 3 neighbourhood tie-breaking (vx24RGB).
  void HistAutoEqualize();
  // Shadow..Highlight onto OutShadow..OutHighlight with the midtone's gamma
  // (vx24RGB, vx32RGB).
  void AdjustLevels(int32_t Shadow, int32_t MidTone, int32_t Highlight, int32_t OutShadow, int32_t OutHighlight);
  // Joint equalisation of saturation and value, levels weighted by their
  // counts to the given powers (vx24RGB).
  void AdjustLumSatHistogram(double Saturation, double Luminance);
  // Each channel stretched from its own minimum and maximum to the full
  // range (vx24RGB, vx48RGB).
  void AdjustGainOffset();

  // ---- histograms and image statistics (proc_statistics.cpp) --------------------------------
  // Analysis operations: they measure the image, save no undo step and change
  // nothing; cores in processing/image_statistics.h.
  // With no image, or a format refused, each gives its "nothing" result and
  // reports nothing; otherwise those that say so end with DoFinishWork.

  // The histogram of the selection (mask tested in image coordinates) of a
  // vx8g, vx16g or vx24RGB image; empty when not prepared. No end of work.
  TVXHistogram GetHistogram(TVXHistogramContent Content);
  // The same of a vx24RGB image into Hist (at most 256 items).
  void GetHistogram(std::span<THistogramItem> Hist, TVXHistogramContent Content);
  // The selection's average colour (vx24RGB): exact for iSampleCount 0 or
  // less, else from a grid of about iSampleCount samples; black when not
  // prepared or nothing is selected.
  TRGB CalcAverageRGB(int32_t iSampleCount);
  // The mean of the blue, green and red standard deviations of the selected
  // pixels around the analysis bitmap's means (vx24RGB); 0 when not prepared.
  double CalcStdDev();
  // Distinct colours of the selection's rectangle (vx1g, vx24RGB, vx32RGB
  // without alpha); 0 when not prepared.
  int32_t CalcImageNumColors();
  // The most frequent colour of the whole image in Color and the share of the
  // pixels that have it, in percent; -1, Color untouched, when not prepared,
  // for an image of no pixels (no end of work then) and for formats other
  // than vx1g (ties: white) and vx24RGB.
  double GetDominantColor(TRGB& Color);
  // Grey-level sums of each row (VertHist) and each column (HorizHist) of the
  // selection's rectangle of a vx24RGB image (set bits of a vx1g one),
  // scaled so that the largest becomes norm_vert or norm_horiz. At most the
  // spans' sizes are written; other formats write nothing.
  void CalcDensityHistogram(std::span<int32_t> VertHist, std::span<int32_t> HorizHist, int32_t norm_vert,
                            int32_t norm_horiz);
  // For two vx24RGB images of one size: per channel (blue, green, red) PSNR
  // (0 for equal channels), MSE, RMSE, peak and mean absolute error of
  // SecondImage - image, the smallest and largest of each over the channels;
  // true when no channel differs. False, outputs untouched, otherwise.
  bool ComputeImageEquality(TVXBitmap* SecondImage, double& psnr_min, double& psnr_max, double& mse_min,
                            double& mse_max, double& rmse_min, double& rmse_max, double& pae_min, double& pae_max,
                            double& mae_min, double& mae_max);
  // 1 minus the mean grey difference (0..1) over the area both images share;
  // a vx8g or vx8p DiffBitmap becomes that area's map of differences (other
  // formats are ignored). 0 when not prepared or the area is empty.
  double CompareWith(TVXBitmap* SecondImage, TVXBitmap* DiffBitmap);
  // 1 minus the distance of the two images' histograms (grey, or the mean of
  // red, green and blue), over the first image's width and the second's
  // height (vx24RGB); 0 when not prepared.
  double CompareHistogramWith(TVXBitmap* SecondImage, TVXCmpMode Mode, bool GrayScale);

  // ---- channels, colour ranges and red-eye removal (proc_channels.cpp) ----------------------
  // Channel images out and back in, channel shifts, colour-range casts and the
  // red-eye removal; cores in processing/channels.h.

  // The extraction reads the whole image (vx24RGB, converted when
  // AutoConvertFormat), records no undo step, changes no pixel and ends the
  // work; it gives nullptr, or leaves the caller's bitmaps alone, when the
  // image cannot be prepared. A channel image is vx24RGB with three equal
  // samples per pixel.
  std::unique_ptr<TVXBitmap> GetRGBChannel(TVXChannel ch);
  // ch counts the samples in memory order: 0 blue, 1 green, 2 red (above 2
  // counts as 2, below 0 as 0).
  std::unique_ptr<TVXBitmap> GetRGBChannel(int32_t ch);
  // 0 hue, 1 saturation, 2 value; any other ch gives hue.
  std::unique_ptr<TVXBitmap> GetHSVChannel(int32_t ch);
  // The three bitmaps are reallocated at the image's size and filled.
  void GetRGBChannelAll(TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB);
  void GetHSVChannelAll(TVXBitmap* BitmapH, TVXBitmap* BitmapS, TVXBitmap* BitmapV);
  // Rebuilds the whole image (any format) as vx24RGB from three channel
  // images. EVXException "Bitmaps are not 24bit" or "Bitmaps are not same
  // size" before anything is recorded or changed.
  void SetFromRGBChannels(TVXBitmap* BitmapR, TVXBitmap* BitmapG, TVXBitmap* BitmapB);
  // Moves one channel by the offsets (vx24RGB, vx48RGB); uncovered pixels
  // take fillValue, or with fillValue below 0 repeat the edge.
  void ShiftChannel(int32_t offsetX, int32_t offsetY, TVXChannel channel, int32_t fillValue);
  // Reorders the channels by a string such as "RGB" or "0GR" (vx24RGB,
  // vx48RGB): its characters fill blue, green and red in turn.
  void DisposeChannels(const std::string& newDispo);
  // Pixels of the selection with every channel within BeginColor..EndColor
  // become CastColor.
  void CastColorRange(const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor);
  void CastColorRange(TColor BeginColor, TColor EndColor, TColor CastColor);
  // Counts the pixels of the selection within the HSV ranges (hue 0..359,
  // saturation and value 0..99, inclusive, the hue not wrapping) and
  // recolours the matching or the other pixels as asked; 0 when the image
  // cannot be prepared.
  int64_t MatchHSVRange(int32_t HueBegin, int32_t HueEnd, int32_t SatBegin, int32_t SatEnd, int32_t ValBegin,
                        int32_t ValEnd, bool ColorizeMatched, const TRGB& MatchColor, bool ColorizeNonMatched,
                        const TRGB& NonMatchColor);
  // Tones down red eyes in the selection.
  void RemoveRedEyes();

  // ---- automatic enhancement and white balance (proc_enhance.cpp) ---------------------------
  // Corrections computed from the image itself: automatic equalisation, retinex,
  // local adaptation, automatic sharpening, white balance; cores in procfront/auto_enhance.h.
  // Each takes vx24RGB (converted when AutoConvertFormat), works on the
  // whole image or the selection's mask, and records an undo step.

  // Automatic colour equalisation on a copy at most SubsampledSize wide.
  void AutoVarnexahance1(int32_t SubsampledSize, int32_t Slope, int32_t Cut, int32_t Neighbour);
  // Multi-scale retinex with colour restoration.
  void AutoVarnexahance2(int32_t ScaleCount, int32_t ScaleCurve, double Variance, int32_t ScaleHigh, bool Luminance);
  // Two-stage local adaptation of the luminance, then Gamma and Saturation.
  void AutoVarnexahance3(double Gamma, int32_t Saturation);
  // Sharpening away from the edges found at Rate.
  void AutoSharp(int32_t Intensity, double Rate);
  void WhiteBalance_coef(double Red, double Green, double Blue);
  void WhiteBalance_GrayWorld();
  void WhiteBalance_WhiteAt(int32_t WhiteX, int32_t WhiteY);
  void WhiteBalance_AutoWhite();

  // ---- edge detection (proc_edges.cpp) ------------------------------------------------------
  // The whole image becomes an edge map (the selection is not used); cores in
  // processing/edge_detection.h.

  // A black-and-white map of Shen-Castan edges (edges set) from a vx24RGB
  // image; see VXEdgeDetectShenCastan for the parameters.
  void EdgeDetect_ShenCastan(double Ratio, double Smooth, int32_t WindowSize, int32_t ThinFactor, bool DoHysteresis);
  // The Sobel gradient magnitude of any image as a gray map.
  void EdgeDetect_Sobel();

  // ---- convolution and 3 x 3 filters (proc_filters.cpp) -------------------------------------
  // Cores in processing/convolution.h and processing/filter_3x3.h.
  // Each runs the protocol on vx24RGB images (converting when
  // AutoConvertFormat), on the selection's bounding box under a mask.

  // Convolves with KernelWidth x KernelHeight weights, row by row, scaled by
  // Factor (see VXConvolve). A Factor of 0, a size below 1 or Kernel with
  // fewer weights than the size asks for leaves the image as it was (the
  // undo step and the end of the work still come).
  void Convolve(std::span<const double> Kernel, int32_t KernelWidth, int32_t KernelHeight, double Factor);
  // The integer 3 x 3 filter (see VXApplyFilter3x3).
  void ApplyFilter(const TGraphFilter& filter);
  // ApplyFilter with preset number filter of the preset list; an index
  // outside the list raises EListError before anything is done.
  void ApplyFilterPreset(int32_t filter);


  // ---- blur, sharpening and deinterlacing (proc_blur.cpp) -----------------------------------
  // Cores in processing/blur_sharpen.h.
  // Gaussian blur of the image or the selection (vx8g, vx24RGB); a radius
  // not above 0 changes nothing.
  void Blur(double radius);
  // Pushes each channel away from its Gaussian blur by Amount where the
  // two differ by at least Threshold x 127.5 (vx24RGB).
  void UnsharpMask(double Radius, double Amount, double Threshold);
  // Pushes each channel away from the mean of its window of Neighbourhood
  // pixels by Intensity / 10 (vx24RGB, vx32RGB).
  void Sharpen(int32_t Intensity, int32_t Neighbourhood);
  // Blurs along the direction Angle (degrees) over 2 x Radius + 1 pixels
  // weighed by Sigma (vx8g, vx24RGB).
  void MotionBlur(double Angle, int32_t Radius, int32_t Sigma);
  // Edge-preserving smoothing over (Radius + 1)^2 symmetric pairs of
  // neighbours, on worker threads (vx24RGB).
  void SymmetricNearestNeighbour(int32_t Radius);
  // Removes the comb of interlaced video frames from the whole image
  // (vx24RGB): vxdDiscard repeats one field over the other, vxdIntelliMerge
  // does so (as an operation of its own) only when the rows of each pair
  // differ by more than 5 grey levels on average.
  void Deinterlace(TVXDeinterlaceMode mode);


  // ---- order-statistic and morphological filters (proc_morphology.cpp) ----------------------
  // Cores in processing/morphology.h.
  // Each runs the region protocol (the selection's mask box as a copy when
  // a mask is set) unless noted.

  // Square-window maximum, minimum, opening and closing of a vx1g or
  // vx24RGB image; WindowSize is the half-width (0 changes nothing).
  void Maximum(int32_t WindowSize);
  void Minimum(int32_t WindowSize);
  void Opening(int32_t WindowSize);
  void Closing(int32_t WindowSize);
  // The median family over the whole vx24RGB processing bitmap; see
  // VXMedianFilter for the parameters.
  void MedianFilter(int32_t WindowX, int32_t WindowY, int32_t Brightness, int32_t Contrast, int32_t Multiplier,
                    int32_t Threshold, TVXMedFilType MedianOp);
  // Wallis local-contrast filter over the whole vx24RGB processing bitmap;
  // see VXWallisFilter.
  void WallisFilter(int32_t WinWidth, int32_t WinHeight, int32_t Mean, int32_t StDev, int32_t InGain, int32_t Edge,
                    int32_t Limit, bool Thresholding);
  // Flips the spots of at most PixelsCount pixels of NoiseColor (non-zero:
  // set) of a vx1g image; PixelsCount 0 does nothing at all (no undo step).
  void RemoveIsolatedPixels(int32_t NoiseColor, int32_t PixelsCount, bool CheckDiagonals);
  // k-fill noise removal of a vx1g image with 3 x 3 windows, on the mask's
  // box when a mask is set, else on the whole image (a rectangle without a
  // mask does not limit it); Iterations 0 does nothing after the layer check.
  void RemoveNoise(int32_t Iterations, bool InvertImage);


  // ---- Fourier transform (proc_fourier.cpp) -------------------------------------------------
  // The transform itself is TVXFtImage in processing/fourier.h.
  // The spectrum of the attached image (made vx24RGB, the layer checked),
  // owned by the caller; no undo step. Both sizes negative: of the image
  // itself; otherwise of a nearest-pixel copy at NewWidth x NewHeight, a
  // negative one derived from the other by the image's proportions (integer
  // division). nullptr when the image is refused or a size comes out below
  // 1; EVXException for a copy beyond kMaxFourierSide on a side.
  std::unique_ptr<TVXFtImage> FTCreateImage(TVXFtImageType ImageType, int32_t NewWidth, int32_t NewHeight);
  // The attached image (any format) becomes ft's inverse transform or its
  // spectrum picture; no undo step. Nothing for a nullptr ft.
  void FTConvertFrom(TVXFtImage* ft);
  void FTDisplayFrom(TVXFtImage* ft);
  // VXFTClearZone over the selection, as a region operation (vx24RGB).
  void FTClearZone(int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, bool GrayScale);


  // ---- distortions, quadrilaterals and projection (proc_distort.cpp) ------------------------
  // Cores in processing/distortions.h and processing/projection.h.
  // Bump mapping of the selection's rectangle, lit from (LightX, LightY).
  void BumpMapping(int32_t LightX, int32_t LightY, int32_t LampX, int32_t LampY, int32_t pcf, TRGB Color);
  void Lens(int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction);
  void Wave(int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflective);
  void RadialStretch(double ARed, double BRed, double CRed, double DRed, double AGreen, double BGreen, double CGreen,
                     double DGreen, double ABlue, double BBlue, double CBlue, double DBlue);
  // Source (any format; drawn from a 24-bit copy when it is not RGB) into
  // the quadrilateral (x0, y0) .. (x3, y3) of the image.
  void PerspectiveDraw(TVXBitmap* Source, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       int32_t x3, int32_t y3, int32_t alphaMin, int32_t alphaMax, bool mergeAlpha);
  // Source turned in 3-D and drawn with its size fitted into destWidth x
  // destHeight, or scaled by scale. The quadrilateral drawn into is
  // returned; all zeros when nothing could be drawn (no source, a size of 0
  // or less, a scale that is not a positive number, or no image).
  TVXQuadCoords ProjectDraw(TVXBitmap* Source, int32_t centerDestX, int32_t centerDestY, int32_t destWidth,
                            int32_t destHeight, double depth, int32_t translateX, int32_t translateY, double rotateX,
                            double rotateY, int32_t specularAlphaMin, int32_t specularAlphaMax, bool mergeAlpha);
  TVXQuadCoords ProjectDraw(TVXBitmap* Source, int32_t centerDestX, int32_t centerDestY, double scale, double depth,
                            int32_t translateX, int32_t translateY, double rotateX, double rotateY,
                            int32_t specularAlphaMin, int32_t specularAlphaMax, bool mergeAlpha);
  // The image's height doubles, the lower half its fading mirror; a
  // selection does not limit it.
  void Reflection(int32_t minAlpha, int32_t maxAlpha, int32_t percentage);


  // ---- noise, pixelize, pencil sketch, text and marks (proc_marks.cpp) ----------------------
  // Cores in processing/noise_marks.h.
  // Random, Pixelize, PencilSketch and PaintMark take the selection; TextOut
  // draws on the whole image. Each records an undo step; PaintPenMarker
  // records none and reports no end of work.

  // Replaces the area by Gaussian noise (VXGaussianNoise; mean and stdDev in
  // units of full scale); vx1g, vx8g and vx24RGB.
  void Random(double mean, double stdDev);
  // A mosaic of blocks Ceil((Width + Height) / 2 x Amount) pixels wide over
  // the selection's rectangle, changing only the pixels of its mask;
  // nothing at all (no undo step either) when Amount <= 0.
  void Pixelize(double Amount);
  // The image redrawn as a pencil drawing; see TVXPencilSketch.
  void PencilSketch(bool GrayScale, int32_t LevelSteps, int32_t MaxTextures, int32_t EdgeBlurAmount,
                    double EdgeAmount, double LineThickness, double DarkeningFactor, double LineAlpha,
                    double LineDensity, double Lightness, bool AntialiasedLines);
  // Writes Text with its top left at (X, Y), or inside the rectangle, turned
  // Angle degrees counter-clockwise. X and Y may be symbolic: -901 the 5 %
  // margin, -902 centred, -903 right or bottom inside the margin, -904 flush
  // right or bottom (by the text's turned size). With bAutoEnlarge an image
  // smaller than the text grows to hold it, the new area filled with
  // Background. The font comes from AFont or from the name, size (points,
  // taken when above 0), colour and style; an empty name keeps the current
  // one. Any pixel format.
  void TextOut(int32_t X, int32_t Y, const std::string& Text, TFont* AFont, int32_t Angle, bool bAntiAlias,
               bool bAutoEnlarge);
  void TextOut(int32_t X, int32_t Y, const std::string& Text, const std::string& sFontName, int32_t iFontSize,
               TColor cFontColor, TFontStyles Style, int32_t Angle, bool bAntiAlias, bool bAutoEnlarge);
  // Antialiased, inside Rect (its left, top, width and height), the image
  // never enlarged.
  void TextOut(const TRect& Rect, const std::string& Text, TFont* AFont, int32_t Angle);
  void TextOut(const TRect& Rect, const std::string& Text, const std::string& sFontName, int32_t iFontSize,
               TColor cFontColor, TFontStyles Style, int32_t Angle);
  // A dot of Color every Frequency + 1 pixels in both directions over the
  // selection (VXPaintMark); vx24RGB.
  void PaintMark(int32_t Frequency, const TRGB& Color);
  // One dab of a highlighter pen at (x, y) (VXPaintPenMarker), then the
  // attached viewer repaints the dab's square; vx24RGB.
  void PaintPenMarker(int32_t x, int32_t y, int32_t Width, TColor Color, TColor BackgroundColor, int32_t Tolerance);


  // ---- skew and orientation, contours and objects (proc_contours.cpp) -----------------------
  // Cores in processing/skew_detection.h and processing/contours.h.
  // Analysis operations for scanned pages: they save no undo step, change no
  // pixel and end with DoFinishWork whenever the image was prepared.

  // The skew of the text lines of the selection's rectangle (vx1g, vx24RGB),
  // in degrees, by VXSkewDetectHough on a black-and-white working image:
  // resampled to ResampleWidth when that is positive and not the width
  // (refused, giving 0, above 32768 on either side or when the height
  // would be 0), then turned into an edge map with EdgeDetect (a vx24RGB
  // image always). 0 when not prepared or for a refused argument.
  double SkewDetection(int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect);
  // StartingAngle refined by turning a copy (a reduced vx24RGB one unless
  // maxQuality) in steps of resolution within range / 2 either way and
  // keeping the angle whose row profile is sharpest. StartingAngle when not
  // prepared, for a resolution that is not positive and for more than 3600
  // steps per direction; 0 for an image of width or height 1 or less.
  double SkewDetectionFine(double StartingAngle, double resolution, int32_t range, bool maxQuality);
  // 90 when the text of the whole image runs down the page, else 0.
  int32_t CalcOrientation();
  // The inclusive rectangles of the dark objects of the selection's
  // rectangle (VXSeparateObjects with Quality as the trace's scale);
  // std::nullopt when the image cannot be prepared.
  std::optional<std::vector<TRect>> SeparateObjects(int32_t Quality, bool MergeCommonAreas);
  // The same with the background given as a colour range (vx24RGB pixels).
  std::optional<std::vector<TRect>> SeparateObjects(int32_t Quality, bool MergeCommonAreas,
                                                    const TRGB& BackgroundColorBegin,
                                                    const TRGB& BackgroundColorEnd);


  // ---- hidden data and pixel encryption (proc_hidden.cpp) -----------------------------------
  // Cores in processing/hidden_data.h and processing/pixel_cipher.h.
  // Whole-image operations that do not use the selection. With no image, or
  // a format refused, each does nothing (results 0 or empty) and raises
  // nothing.

  // Hides count bytes from data (nullptr: zeros) in the least significant
  // bits of the image (vx24RGB, converted when AutoConvertFormat), changing
  // each sample by at most one level; count -1 invalidates a stored block. Records the undo
  // step "Write Hidden Data" (107). The result is count; 0, with nothing
  // changed or recorded, for a block that does not fit whole (count above
  // GetHiddenDataSpace) or a count below -1.
  int32_t WriteHiddenData(const uint8_t* data, int32_t count);
  // WriteHiddenData of the text's bytes.
  int32_t WriteHiddenText(const std::string& text);
  // The stored block's count (0 when there is none), its first
  // min(count, maxlen) bytes copied into data. Records no undo step.
  int32_t ReadHiddenData(uint8_t* data, int32_t maxlen);
  std::string ReadHiddenText();
  // Zeroes the whole carrier area, then stores an empty block: two undo
  // steps.
  void ClearHiddenText();
  // The bytes the image can hide: (width x height x 3) div 8 - 8, at most
  // the largest Integer; negative for an image too small for the header.
  int32_t GetHiddenDataSpace();

  // Enciphers the whole image in place (every pixel format, the alpha
  // channel too) under a 16-byte key, or under the key a pass phrase gives
  // (see processing/pixel_cipher.h: this hides pixels, it gives no
  // security); Decrypt is the exact inverse, and a wrong key gives noise.
  // Undo steps "Encrypt" (45) and "Decrypt" (40). A Passkey of fewer than
  // 16 bytes (only the first 16 are used) or an Algorithm outside the
  // enumeration raises EVXException before anything changes. The key is
  // neither kept nor shown.
  void Encrypt(std::span<const uint8_t> Passkey, TVXEncryptionAlgorithm Algorithm);
  void Encrypt(const std::string& Passkey, TVXEncryptionAlgorithm Algorithm);
  void Decrypt(std::span<const uint8_t> Passkey, TVXEncryptionAlgorithm Algorithm);
  void Decrypt(const std::string& Passkey, TVXEncryptionAlgorithm Algorithm);


  // ---- chroma key and transparent colours (proc_chroma.cpp) -----------------------------------
  // Cores in processing/chroma_key.h and processing/alpha_transparency.h.

  // The backdrop colour of the image, black when there is nothing to
  // analyse (an attached viewer whose layer holds no bitmap raises
  // EVXException "Active layer does not contain bitmap"). With an attached viewer that has a selection: the sampled
  // average colour of the selection, and as Tolerance the chroma tolerance
  // that covers it (then the end of the work is reported). Otherwise the
  // guess over the 3 x 3 grid; Tolerance 210.0 when none is measured. Nothing
  // is written and no undo step is recorded.
  TRGB GuessChromaKeyColor();
  TRGB GuessChromaKeyColor(double& Tolerance);
  // Makes the pixels of the selection near the key colour white and
  // transparent (see VXRemoveChromaKey). The key is the guessed backdrop
  // when KeyPixelX and KeyPixelY are both -1, else the colour of that pixel
  // of the processed area (the selection's box when a mask is set, else the
  // image); a pixel outside it ends the call before anything is recorded.
  // The image is processed as vx24RGB: another format is converted first
  // (the undo step keeps the original) when AutoConvertFormat, otherwise
  // nothing is done. Undo step "Remove Chroma-Key" (78).
  void RemoveChromaKey(int32_t KeyPixelX, int32_t KeyPixelY, double Tolerance, int32_t Saturation,
                       int32_t FeatherEdges, int32_t HueReduction, bool RemoveNoise);
  void RemoveChromaKey(const TRGB& KeyColorRGB, double Tolerance, int32_t Saturation, int32_t FeatherEdges,
                       int32_t HueReduction, bool RemoveNoise);
  // Gives alpha Alpha to the pixels of the selection whose red, green and
  // blue lie within MinColor..MaxColor (inclusive); for vx1g images black
  // pixels when MinColor's red is 0, else white ones. vx1g, vx24RGB and
  // vx32RGB. The TColor form resolves system colours; the tolerance form
  // uses the box of Color +- Tolerance held to 0..255. Undo step
  // "Transparent color" (90).
  void SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha);
  void SetTransparentColors(TColor MinColor, TColor MaxColor, int32_t Alpha);
  void SetTransparentColors(const TRGB& Color, int32_t Tolerance, int32_t Alpha);


  // ---- region growing: colour and alpha casting (proc_regions.cpp) ----------------------------
  // The fill tools: the 4-connected area around (BmpX, BmpY) whose colours
  // differ from the seed's by at most Tolerance per channel (maximum filter
  // and window size from floodFillFlag and floodFillValue) is recoloured,
  // or its alpha set. BmpX and BmpY are coordinates of the processed bitmap
  // (under a selection mask, of the copy of the selection's box). A seed
  // outside it changes nothing. Undo steps "Flood Fill" (17) and "Alpha
  // Fill" (16).
  // vx24RGB and vx32RGB; a vx32RGB pixel also gets 255 in its fourth byte.
  void CastColor(int32_t BmpX, int32_t BmpY, const TRGB& newColor, int32_t Tolerance);
  void CastColor(int32_t BmpX, int32_t BmpY, TColor newColor, int32_t Tolerance);
  // vx24RGB; the alpha channel is created when the image has none, and
  // newAlpha is held to 0..255.
  void CastAlpha(int32_t BmpX, int32_t BmpY, int32_t newAlpha, int32_t tolerance);

  // ---- merging, fills and clearing (proc_fills.cpp) -------------------------------------------
  // Cores in processing/image_merge.h. Merge, the fills and the alpha fills
  // run the region protocol (undo step, format check, the selection's
  // rectangle or a copy of its mask's box written back through the mask,
  // the core, Update, DoFinishWork). Clear, ClearSel and FeatherAlphaEdges
  // work on the whole image: prepared, an undo step, the work, Update,
  // DoFinishWork.

  // Blends SrcBitmap, stretched (nearest pixel) over the selection's
  // rectangle, into a vx24RGB image: pcf is the percentage of the image
  // kept (100 leaves it, 0 copies the source). Caption "Merge <pcf>%",
  // undo code 64. A nullptr or empty source does nothing at all.
  void Merge(TVXBitmap* SrcBitmap, int32_t pcf);
  void MergeVXBitmap(TVXBitmap* DBitmap, int32_t pcf);
  // The same from a platform bitmap; the end of the work is reported once
  // more after the blend.
  void Merge(TBitmap* SrcBitmap, int32_t pcf);
  // Blends a vx24RGB SrcBitmap into the vx24RGB image through a vx8g Mask,
  // 255 taking the source and 0 keeping the image (undo code 65). Sources
  // or masks of another format or size change nothing.
  void Merge(TVXBitmap* SrcBitmap, TVXBitmap* Mask);
  // Fills the selection with a colour (any format; see VXFillColor). Undo
  // code 47, as for the gradient and alpha fills.
  void Fill(const TRGB& FillColor);
  void Fill(TColor FillColor);
  // A two-colour gradient over the selection's rectangle, the colours read
  // by the pixel format as the bitmap's fills read them.
  void GradientFill(TColor StartColor, TColor EndColor, TVXGradientDir Direction);
  // Sets the alpha of the selection's rectangle (the alpha channel made when
  // the image has none), or lays an alpha gradient over it.
  void AlphaFill(uint8_t Value);
  void AlphaFill(uint8_t StartValue, uint8_t EndValue, TVXGradientDir Direction);
  // The whole image takes Background (undo code 19).
  void Clear();
  // The pixels of the selection mask take Background and, with ClearAlpha
  // when the image has an alpha channel, the alpha Alpha (undo code 20).
  // Without a selection mask nothing is cleared.
  void ClearSel(bool ClearAlpha, uint8_t Alpha);
  // Softens the edges of the image's alpha channel over iFeatherDepth
  // pixels (undo code 46); nothing changes without an alpha channel.
  void FeatherAlphaEdges(int32_t iFeatherDepth);


  // ---- clipboard (proc_clipboard.cpp) ------------------------------------------------------
  // Failures are told by the result (false, or -1 for the layer paste):
  // a clipboard that stays unavailable, missing or damaged data. The
  // clipboard is closed again on every path. Images are written with the
  // clipboard resolution (the viewer's parameters, else the settings'
  // default), and in the formats ClipboardCopyFormats names beside the DIB.

  // vxcpFullImage: an image of at least 2 x 2 pixels; vxcpSelection: a
  // viewer with a selection; vxcpLayer: a viewer with a selected layer
  // other than the background; vxcpAuto: any of them.
  bool CanCopyToClipboard(TVXCopyPasteType Source);
  // vxcpAuto: a selection or layers; the others as CanCopyToClipboard.
  bool CanCutToClipboard(TVXCopyPasteType Source);
  // vxcpAuto copies the selection, else the selected layers, else the image.
  bool CopyToClipboard(TVXCopyPasteType Source);
  // Copies and removes (the image blanked, the selection filled with
  // Background and, with CutAlpha, made transparent, the layers removed);
  // DeleteOnly removes without touching the clipboard. vxcpAuto cuts the
  // selection, else the layers, else does nothing (false).
  bool CutToClipboard(TVXCopyPasteType Source, bool CutAlpha, bool DeleteOnly);
  // Whether the clipboard holds something Dest can take: for vxcpLayer
  // without InclImagesAsLayers (and the background current) the layer
  // format only, otherwise an image (raw, PNG, DIB or metafile).
  bool CanPasteFromClipboard(TVXCopyPasteType Dest, bool InclImagesAsLayers);
  // vxcpFullImage replaces the image; vxcpSelection fits (MaintainAspectRatio,
  // enlarging only with CanStretch) or stretches the image into the
  // selection, its transparency limiting the selection with MergeAlpha;
  // vxcpLayer adds layers or an image layer; vxcpAuto chooses the layer,
  // then the selection, then the image paste by what the clipboard holds.
  bool PasteFromClipboard(TVXCopyPasteType Dest, bool MergeAlpha, bool MaintainAspectRatio, bool CanStretch);
  // The index of the pasted current layer or of the new image layer; -1
  // when nothing was pasted.
  int32_t PasteFromClipboard_Layer();
  // The raw image (through its alpha with MergeAlpha) or the DIB at its own
  // size at (XDest, YDest), client coordinates when the viewer's selection
  // works on them. False when neither was there to paste.
  bool PointPasteFromClip(int32_t XDest, int32_t YDest, bool MergeAlpha);
  bool IsClipboardAvailable();
  // The image copy; the format choice is ClipboardCopyFormats'.
  bool CopyToClipboard(bool IncludeVarnexaFormat);
  bool SelCopyToClip(bool IncludeVarnexaFormat);
  bool SelCutToClip(bool IncludeVarnexaFormat, bool CutAlpha);
  bool SelPasteFromClip(bool MergeAlpha, bool MaintainAspectRatio, bool CanStretch);
  bool SelPasteFromClipStretch(bool MergeAlpha);

  // ---- the previews dialog (proc_previews.cpp) -------------------------------------------
  // Opens the processing previews dialog on the selection's box (the whole
  // image without one), showing the pages of pe; on OK the result replaces
  // the box (through the selection mask when there is one), after an undo
  // step with AutoUndo. IsResizeable gives a sizeable form; FormWidth and
  // FormHeight above 0 size it, FormLeft or FormTop at 0 or more place it.
  // EVXException "Active layer does not contain bitmap" without an image;
  // the silent EAbort for an image smaller than 2 pixels both ways. The end
  // of the work is told on every way out. True when the user pressed OK.
  bool DoPreviews(TPreviewEffects pe, bool IsResizeable, int32_t FormWidth, int32_t FormHeight, int32_t FormLeft,
                  int32_t FormTop);

  // ---- events --------------------------------------------------------------------------

  TVXProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  TVXSaveUndoEvent OnSaveUndo;
  TVXPreviewEvent OnPreview;
  // Set by the multi-image view.
  UndoRedoHook OnUndoRedo;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void detachViewer();
  void newOwnedWorkingBitmap();
  void viewerBitmapChanged(TObject* Sender, bool Destroying);
  void rewrapAttachedBitmap();
  void forgetTImage();
  void forgetViewerComponent();
  // The working bitmap's format passes the check of PrepareBitmap, with or
  // without conversion.
  bool formatAcceptable(const TVXPixelFormatSet& AllowedFormats);
  // The object a step of Source stores for the current state; nullptr when
  // nothing is stored. False when the image could not be prepared.
  bool captureState(TVXUndoSource Source, std::shared_ptr<TObject>& Obj);
  void pushStep(TVXUndoStore& Store, std::shared_ptr<TObject> Obj, TVXUndoSource Source, int32_t Operation,
                const std::string& Caption);
  void applyStep(TVXUndoSource Source, TObject* Obj, int32_t LayerIndex);
  void applyLayerRecords(TStream* Stream);
  // The undo or redo of Position steps from the newest, from one store into
  // the other.
  void stepBack(bool IsUndo, int32_t Position, bool AutoMove);
  TVXUndoStore& storeOf(bool IsUndo) { return IsUndo ? *fUndoStore : *fRedoStore; }
  // The short protocol of the whole-image conversions: format check, then
  // the undo step. False: the operation stops.
  bool beginWholeImage(const TVXPixelFormatSet& AllowedFormats, const std::string& Caption, int32_t OpID);
  void endWholeImage();
  bool convertToFormat(const detail::FormatConverter& Converter, TVXPixelFormat PixelFormat,
                       bool CheckParametersOnly, int32_t OpID);

  bool fAutoUndo;
  IVXProcViewer* fAttachedVarnexa = nullptr;
  // The attached viewer's component, kept from the attachment on.
  TComponent* fAttachedViewerComponent = nullptr;
  intptr_t fViewChangeHandle = 0;
  bool fViewChangeRegistered = false;
  TColor fBackground = 0;
  TPRPreviewsParams fPreviewsParams{prppShowResetButton, prppHardReset};
  std::unique_ptr<TFont> fPreviewFont;
  bool fPreviewFontEnabled = false;
  std::string fFiltersInitialDir;
  TVXBitmap* fWorkingBitmap = nullptr;
  std::unique_ptr<TVXBitmap> fOwnedWorkingBitmap;
  std::unique_ptr<TIPDialogParams> fIPDialogParams;
  std::unique_ptr<TStringList> fPreviewsLog;
  bool fAutoConvertFormat = true;
  // The transition engine once a preparation made it (a TVXTransitionEffects).
  std::unique_ptr<TObject> fTransitionObject;
  // The start image a pan-zoom moves over.
  std::unique_ptr<TVXBitmap> fPanZoomBitmap;
  bool fSelected = false;
  TRect fSelectedRect{};
  std::unique_ptr<TVXUndoStore> fUndoStore;
  std::unique_ptr<TVXUndoStore> fRedoStore;
  TVXLocation fUndoLocation = vxFile;
  int32_t fUndoLimit = 1;
  TBitmap* fAttachedBitmap = nullptr;
  TImage* fAttachedTImage = nullptr;
  int32_t fMViewIndex = -1;
  bool fFloodFillFlag = false;
  int32_t fFloodFillValue = 1;
};

}  // namespace varnexa
