#pragma once
// TVXLayer: the abstract base of every layer a single-image viewer stacks.
// Identity, box, rotation, flip, opacity, border and fill, effects, mask and
// group state, the rendering cache and the road into the viewer's back
// buffer. The kinds (image, shape, line, polyline, text, angle) supply their
// content through the virtual operations and the kind hooks below.
//
// Sources: layer_core.cpp (life cycle, properties, painting, caching),
// layer_geometry.cpp (conversions, setters of the box, aspect ratio, hit
// test, features, Assign/Swap), layer_record.cpp (the stream record),
// layer_properties.cpp (properties by key).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "io/document_writers.h"
#include "layers/layer_types.h"
#include "layers/layer_viewer.h"
#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TCanvas;
class TFont;
class TStream;
class TStrings;
class TVXBitmap;
class TVXPaginor;

namespace detail {
class KindRecordBounds;
}

// Reserved values of PosX / PosY that align a layer with layer 0.
inline constexpr int32_t kVXLayerAlignLeft = 2147483636;
inline constexpr int32_t kVXLayerAlignCenter = 2147483637;
inline constexpr int32_t kVXLayerAlignRight = 2147483638;

// The version of layer records written now.
inline constexpr int32_t kVXLayerRecordVersion = 9030;

class VARNEXA_API TVXLayer : public TObject, public IVXPDFLayer {
public:
  explicit TVXLayer(IVXLayerViewer* Owner);
  ~TVXLayer() override;
  TVXLayer(const TVXLayer&) = delete;
  TVXLayer& operator=(const TVXLayer&) = delete;

  // ---- the kinds' operations ----------------------------------------------------

  // The rendering at the current size (cached when the owner caches this
  // layer, else the shared scratch bitmap, valid until the next render).
  virtual TVXBitmap* GetBitmap();
  TVXBitmap* Bitmap() { return GetBitmap(); }
  // Renders into Dest (created when nullptr) at CreateWidth x CreateHeight.
  // Purpose 0 drawing for the viewer, 1 a copy for the caller, 2 size to
  // content (Extra: enlarge only), 3 measuring pass only.
  virtual void RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                              bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool Extra) = 0;
  virtual std::string GetAsSVG() = 0;
  std::string AsSVG() { return GetAsSVG(); }
  virtual void CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                            bool UseDisplayAR) = 0;
  // Draws the layer into the viewer's back buffer (image layers override).
  virtual void PaintTo(TVXBitmap* DstBitmap, int32_t LyrIdx, std::vector<int32_t>& XLUT,
                       std::vector<int32_t>& YLUT, const TRect* UpdRect, int32_t xDst, int32_t yDst,
                       int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc,
                       bool EnableAlpha, bool SolidBackground, TResampleFilter Filter,
                       TVXAntialiasMode RotationFilter, bool ResizingLayer);
  // Reads a whole record: the common part, then the kind's part through a
  // view that ends at the record's end (the size field, checked against the
  // stream). A short, oversized or damaged record raises, the stream goes
  // back to the record's start; a load that succeeds ends at the record's
  // end and leaves the layer unmodified.
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToStream(TStream* Stream, bool MetaOnly, int32_t CompressionFormat) = 0;
  virtual bool AddToPDF(TVXPaginor* Dest) = 0;
  virtual void Update() {}

  // IVXPDFLayer: the document builder draws the layer on its page.
  void AddToPDF(TVXPaginor& Document) override;

  // ---- identity and state -------------------------------------------------------

  TVXLayerKind Kind() const noexcept { return fKind; }
  IVXLayerViewer* Owner() const noexcept { return fOwner; }
  // The viewer a layer list moved into (a view handing its content to another).
  void SetOwner(IVXLayerViewer* Value) noexcept { fOwner = Value; }
  const TVXDrawingInfo& DrawingInfo() const noexcept { return fDrawingInfo; }
  std::string Name() const { return fName; }
  void SetName(const std::string& Value);
  TGUID Guid() const noexcept { return fGuid; }
  void SetGuid(const TGUID& Value);
  int32_t Tag() const noexcept { return fTag; }
  void SetTag(int32_t Value);
  bool Modified();
  void SetModified(bool Value);
  int32_t LayerSize() const noexcept { return fLayerSize; }
  int32_t LayerIndex() const;
  void SetLayerIndex(int32_t Value);
  int32_t GetIndex() const { return LayerIndex(); }

  // ---- box (bitmap pixels) ------------------------------------------------------

  int32_t PosX() const;
  int32_t PosY() const;
  void SetPosX(int32_t Value);
  void SetPosY(int32_t Value);
  virtual double PosXD() const { return fPosX; }
  virtual double PosYD() const { return fPosY; }
  void SetPosXD(double Value) { SetPosInternal(true, false, Value, 0); }
  void SetPosYD(double Value) { SetPosInternal(false, true, 0, Value); }
  int32_t Width() const;
  int32_t Height() const;
  void SetWidth(int32_t Value) { SetWidthD(Value); }
  void SetHeight(int32_t Value) { SetHeightD(Value); }
  virtual double WidthD() const;
  virtual double HeightD() const;
  void SetWidthD(double Value) { SetSizeInternal(true, false, Value, 0); }
  void SetHeightD(double Value) { SetSizeInternal(false, true, 0, Value); }
  int32_t OriginalWidth() const;
  int32_t OriginalHeight() const;
  TRect LayerRect() const;
  void SetLayerRect(const TRect& Value);
  TRect ClientAreaBox();
  void SetClientAreaBox(const TRect& Value);
  void SetBounds(double NewPosX, double NewPosY, double NewWidth, double NewHeight);
  virtual int32_t MinWidth() const;
  virtual int32_t MinHeight() const;
  bool IsOriginalSize() const;

  // ---- rotation, flip, mask -----------------------------------------------------

  // Normalised into 0 <= a < 360.
  double Rotate() const;
  void SetRotate(double Value);
  double RotateCenterX() const noexcept { return fRotateCenterX; }
  double RotateCenterY() const noexcept { return fRotateCenterY; }
  void SetRotateCenterX(double Value);
  void SetRotateCenterY(double Value);
  TFlipDir Flip() const noexcept { return fFlip; }
  void SetFlip(TFlipDir Value);
  bool IsMask() const override { return fIsMask; }
  void SetIsMask(bool Value);
  bool MaskInverted() const noexcept { return fMaskInverted; }
  void SetMaskInverted(bool Value);

  // ---- appearance ---------------------------------------------------------------

  bool Visible() const override { return fVisible; }
  void SetVisible(bool Value);
  bool VisibleBox() const noexcept { return fVisibleBox; }
  void SetVisibleBox(bool Value);
  int32_t Transparency() const noexcept { return fTransparency; }
  void SetTransparency(int32_t Value);
  double Opacity() const noexcept { return fOpacity; }
  void SetOpacity(double Value);
  double FillOpacity() const noexcept { return fFillOpacity; }
  void SetFillOpacity(double Value);
  bool Cropped() const noexcept { return fCropped; }
  void SetCropped(bool Value);
  bool Locked() const noexcept { return fLocked; }
  void SetLocked(bool Value);
  bool Selectable() const noexcept { return fSelectable; }
  void SetSelectable(bool Value);
  TVXRenderOperation Operation() const noexcept { return fOperation; }
  void SetOperation(TVXRenderOperation Value);
  bool DrawOuter() const noexcept { return fDrawOuter; }
  void SetDrawOuter(bool Value);
  int32_t AlphaEdgeFeathering() const noexcept { return fAlphaEdgeFeathering; }
  void SetAlphaEdgeFeathering(int32_t Value);
  // Line layers map these to their line (their Parts).
  virtual TColor BorderColor() const { return fBorderColor; }
  virtual void SetBorderColor(TColor Value);
  virtual int32_t BorderWidth() const { return fBorderWidth; }
  virtual void SetBorderWidth(int32_t Value);
  virtual TColor FillColor() const { return fFillColor; }
  virtual void SetFillColor(TColor Value);
  TColor FillColor2() const noexcept { return fFillColor2; }
  void SetFillColor2(TColor Value);
  TVXLayerGradient FillGradient() const noexcept { return fFillGradient; }
  void SetFillGradient(TVXLayerGradient Value);
  bool AspectRatioLocked() const noexcept { return fAspectRatioLocked; }
  void SetAspectRatioLocked(bool Value);
  int32_t GroupIndex() const noexcept { return fGroupIndex; }
  void SetGroupIndex(int32_t Value);
  // The group index alone, without selecting the group or repainting (the
  // view's grouping sets many layers at once).
  void StoreGroupIndex(int32_t Value) noexcept { fGroupIndex = Value; }
  bool Selected() const;
  void SetSelected(bool Value);
  bool AntiAlias() const noexcept { return fAntiAlias; }
  void SetAntiAlias(bool Value) { fAntiAlias = Value; }
  TResampleFilter ResampleFilter() const noexcept { return fResampleFilter; }
  void SetResampleFilter(TResampleFilter Value) { fResampleFilter = Value; }
  bool UseResampleFilter() const noexcept { return fUseResampleFilter; }
  void SetUseResampleFilter(bool Value) { fUseResampleFilter = Value; }
  double OriginalAspectRatio() const noexcept { return fOriginalAspectRatio; }

  // User data: a block of UserDataLen bytes owned by the layer.
  int32_t UserDataLen() const noexcept { return fUserDataLen; }
  void SetUserDataLen(int32_t Value);
  // Replaces the block (and its length) with a copy of Data.
  void SetUserData(const void* Data, int32_t Length);
  const uint8_t* UserData() const noexcept { return fUserData.empty() ? nullptr : fUserData.data(); }

  int32_t DrawnPointCount() const;
  const TDPointArrayRec& DrawnPoints() const noexcept { return fDrawnPoints; }

  // ---- methods ------------------------------------------------------------------

  void SetDefaults();
  void LayerChange(bool ResetLayerCache);
  void InvalidateCache();
  // Drops the cached rendering (the property key VXLP_LAYER_CACHE_CLEAR).
  void FreeCache();
  void Assign(TVXLayer* Source);
  void Swap(TVXLayer* OtherLayer);
  virtual bool SupportsFeature(TVXLayerFeatures Feature);
  virtual double PreferredAspectRatio();
  void RestoreAspectRatio(bool PreferredOnly);
  void RecordAspectRatio();
  std::array<TPoint, 4> GetCornerPoints();
  TPoint GetUnrotatedSize();
  // Keeps GetUnrotatedSize for the turns that follow (the box of a layer
  // that resizes on rotation is fitted to it).
  void RecordUnrotatedSize();
  bool ImageDrawingIsRotated();
  bool PointOverLayer(int32_t ScrX, int32_t ScrY, bool CanSelectAlpha, int32_t PtTolerance);
  int32_t ConvXScr2Bmp(int32_t x) const;
  int32_t ConvYScr2Bmp(int32_t y) const;
  int32_t ConvXBmp2Scr(int32_t x) const;
  int32_t ConvYBmp2Scr(int32_t y) const;
  void CalcClientAreaBox(bool Force);
  virtual double GetUIRotateValue(bool Alternative);
  virtual void SetUIRotateChange(double Change, bool Alternative);
  void DrawToCanvas(TCanvas* Dest, int32_t DrawWidth, int32_t DrawHeight, bool UseDisplayAR);
  int32_t GetLayerMaskIndex() const;
  TVXLayer* GetLayerMask() const;
  std::string KindStr() const;
  std::string GetDefaultName(bool MergeDescription, bool AppendKind);
  virtual std::string GetDescription();
  virtual TFont* GetFont() { return nullptr; }
  virtual void SetTextProperties(TVXTextAdjustment Adjust, int32_t Value);
  void GetProperties(TStrings* Props);
  void SetProperties(TStrings* Props);
  void SetProperties(const std::string& PropName, const std::string& Value);
  void LoadFromLegacyStream(TStream* Stream, int32_t HdrVersion, int32_t FileFormat);
  void ConvertToImageLayer(double QualityFactor, bool CropAlpha);
  void ConvertToPolylineLayer();

  // ---- helpers for the kinds ----------------------------------------------------

  void DoBeforeDrawLayer(TVXBitmap* Dest);
  void GetPDFPlacement(double& Scale, int32_t& Margin, int32_t& OffsetX, int32_t& OffsetY);
  void RunMeasurePass();
  // Converts between point bases; the box size is taken as at least 1.
  void ConvertPointBase(double& X, double& Y, TVXPointBase FromBase, TVXPointBase ToBase, double BoxX, double BoxY,
                        double BoxW, double BoxH) const;
  void ConvertPointBase(int32_t& X, int32_t& Y, TVXPointBase FromBase, TVXPointBase ToBase, double BoxX,
                        double BoxY, double BoxW, double BoxH) const;
  // Moves MovingPt along the snapped direction from FixedPt (bitmap points).
  void SnapToRotateStep(const TDPoint& FixedPt, TDPoint& MovingPt) const;
  // The same for range points of a box of BoxW x BoxH.
  void SnapToRotateStep(const TPoint& FixedPt, TPoint& MovingPt, double BoxW, double BoxH) const;
  bool ViewFastOutput() const;
  bool FastDrawingActive() const;
  bool ViewAlphaEnabled() const;

  // Soft drop shadow and inner glow; owned.
  std::unique_ptr<TVXVSoftShadow> SoftShadow;
  std::unique_ptr<TVXVSoftShadow> InnerGlow;
  TVXLayerMagnification Magnify;

protected:
  // Position and size setters (used by the properties and SetBounds).
  void SetPosInternal(bool ChangeX, bool ChangeY, double X, double Y);
  void SetSizeInternal(bool ChangeW, bool ChangeH, double W, double H);

  // Applies the layer effects to a rendered bitmap and blends it into Dst.
  void DrawRenderedBitmap(TVXBitmap* Dst, int32_t LyrIdx, TVXBitmap* Src, bool SrcIsPrivate,
                          std::vector<int32_t>& XLUT, std::vector<int32_t>& YLUT, const TRect* UpdRect,
                          int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc,
                          int32_t dxSrc, int32_t dySrc, bool EnableAlpha, bool SolidBackground,
                          TResampleFilter Filter);
  void CalcDrawingInfo(int32_t w, int32_t h);

  // The common part of the stream record; LoadCommonFromStream returns the
  // record's version for the kind's own gates.
  void SaveCommonToStream(TStream* Stream);
  int32_t LoadCommonFromStream(TStream* Stream);
  // Frames a record: BeginRecord before SaveCommonToStream, EndRecord after
  // the kind's part (writes the size field).
  static int64_t BeginRecord(TStream* Stream);
  static void EndRecord(TStream* Stream, int64_t Start);

  // ---- kind hooks ---------------------------------------------------------------

  // The kind's part of a stored record of version Version (the common part
  // is read); every read goes through Part, which never passes the record.
  // A kind reads everything before it changes a field.
  virtual void LoadKindFromStream(detail::KindRecordBounds& Part, int32_t Version) {}
  // The text a kind's part raises when it is cut short or damaged.
  virtual const char* KindRecordDamageText() const;

  // The image layer's bitmap (nullptr for other kinds or without one).
  virtual TVXBitmap* KindBitmap() const { return nullptr; }
  // The fixed aspect ratio of a shape (border shape of a text layer), 0 when none.
  virtual double ShapeAspectRatio() const { return 0; }
  // The border rotation of a text layer.
  virtual double BorderRotation() const { return 0; }
  virtual void SetBorderRotation(double) {}
  // Kind parts of the box setters and the rotate setter, run after the
  // base stored the new values (dx, dy, dw, dh rounded differences).
  virtual void AdjustNewSize(bool ChangeW, bool ChangeH, double& W, double& H) {}
  virtual void KindMoved(int32_t dx, int32_t dy) {}
  virtual void KindResized(int32_t dw, int32_t dh) {}
  virtual void KindRotated(double NewRotate) {}
  // The rotation the getter reads before normalising (line layers derive it).
  virtual double RawRotate() const { return fRotate; }
  // The kind's own properties for Assign between layers of one kind, for
  // Assign between kinds and for Swap.
  virtual void AssignKind(TVXLayer* Source) {}
  virtual void AssignFromOtherKind(TVXLayer* Source) {}
  virtual void SwapKind(TVXLayer* Other) {}
  // The kind's lines of GetProperties and its keys and commands of
  // SetProperties (true when Key matched; conversion failures throw).
  virtual void GetKindProperties(TStrings* Props);
  virtual bool SetKindProperty(const std::string& Key, const std::string& Value);
  // The image layer's RestoreSize (Part of the image kind).
  virtual void RestoreSize() {}
  // The four corners of a rotated image layer in client pixels; (-1, -1)
  // first when the layer has not been drawn rotated.
  virtual std::array<TPoint, 4> RotatedClientCorners() const {
    return {TPoint{-1, -1}, TPoint{-1, -1}, TPoint{-1, -1}, TPoint{-1, -1}};
  }
  // A mask image's pixels inverted (image layers).
  virtual void InvertMaskPixels() {}
  // Runs a kind's record load with the updating flag set. A failure puts
  // the flag back as it was and passes on; a load that succeeds leaves the
  // layer unmodified and no longer updating.
  template <class Load>
  void loadWhileUpdating(Load&& Body) {
    const bool wasUpdating = fUpdating;
    fUpdating = true;
    try {
      Body();
    } catch (...) {
      fUpdating = wasUpdating;
      throw;
    }
    fModified = false;
    fUpdating = false;
  }

  // ---- fields (declaration order of the stored record where it matters) ---------

  bool fUpdating = true;
  std::unique_ptr<TVXBitmap> fLayerCacheBitmap;
  bool fLayerCacheValid = false;
  bool fLayerCachefastDrawn = false;
  TVXLayerKind fKind = vxlkImage;
  bool fIsMask = false;
  bool fMaskInverted = false;
  double fRotate = 0;
  double fRotateCenterX = 0.5;
  double fRotateCenterY = 0.5;
  TFlipDir fFlip = fdNone;
  bool fAntiAlias = true;
  double fPosX = 0;
  double fPosY = 0;
  double fResizedWidth = 0;
  double fResizedHeight = 0;
  bool fAspectRatioLocked = false;
  TColor fBorderColor = clNone;
  int32_t fBorderWidth = 0;
  TColor fFillColor = clNone;
  TColor fFillColor2 = clNone;
  TVXLayerGradient fFillGradient = grdNone;
  double fFillOpacity = 1.0;
  int32_t fLayerSize = 0;
  bool fModified = false;
  std::string fName;
  bool fDrawOuter = false;
  TGUID fGuid;
  int32_t fTag = 0;
  bool fVisible = true;
  bool fVisibleBox = true;
  int32_t fTransparency = 255;
  double fOpacity = 1.0;
  int32_t fAlphaEdgeFeathering = 0;
  bool fCropped = false;
  bool fLocked = false;
  bool fSelectable = true;
  TVXRenderOperation fOperation = vxlNormal;
  int32_t fUserDataLen = 0;
  TVXDrawingInfo fDrawingInfo;
  TDPointArrayRec fCachedShapePoints;
  TDPointArrayRec fDrawnPoints;
  TResampleFilter fResampleFilter = rfNone;
  bool fUseResampleFilter = false;
  IVXLayerViewer* fOwner = nullptr;
  bool fSelected = false;
  std::unique_ptr<TVXBitmap> fCachedLayerMask;
  int32_t fGroupIndex = 0;
  double fOriginalAspectRatio = 0;
  TPoint fUnrotatedSize;
  TRect fClientAreaBox;
  // The user data block (fUserDataLen bytes when held).
  std::vector<uint8_t> fUserData;

private:
  struct PropertyKey;
  static const std::vector<PropertyKey>& propertyKeys();
  // Fits a w x h rectangle into the box, centred, and makes it the box.
  void refitBoxTo(int32_t w, int32_t h);
  void applyMaskTreatment(TVXBitmap* Bitmap);
  bool cacheUsable(int32_t LyrIdx) const;
  // The font adjustments of SetTextProperties; false when nothing changed
  // (no font, a cancelled prompt, an unusable reply).
  bool adjustFont(TVXTextAdjustment Adjust, int32_t Value);
};

// Reads fields 1 to 4 of a layer record: size, (version, dropped), kind (its
// low byte) and GUID; with RestorePosition the stream goes back.
VARNEXA_API void VXReadLayerRecordHeader(TStream* Stream, bool RestorePosition, int32_t& Size, TVXLayerKind& Kind, TGUID& Guid);
// The legacy layers-stream test, VXIsLegacyLayersStream, is the format
// detection's (io/format_detection.h).

// The scratch bitmap uncached renders go into (created on first use).
TVXBitmap* layerScratchBitmap();

}  // namespace varnexa
