#pragma once
// TVXBitmap, the image buffer of the pack: ten pixel formats, rows in memory
// (one block or fragments), in a temporary file or in a platform bitmap, an
// optional alpha channel, and pixels computed on demand for virtual bitmaps.
//
// Rows are addressed by image row, row 0 at the top, through GetScanLine,
// GetSegment and GetRow; only those know where a row lies for a storage kind
// and Origin. With vxboBOTTOMLEFT a memory block is laid out bottom-up like a
// device-independent bitmap, with vxboTOPLEFT top-down.
//
// At vxFile only one ScanLine row is valid at a time (the next ScanLine call
// may release it), while each GetRow row stays valid until its FreeRow.
//
// One thread at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/base_bitmap.h"
#include "bitmap/color_profile.h"
#include "bitmap/io_params_services.h"
#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/module_resources.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;
class TCustomImageList;
class TComponent;
class TGraphic;
class TStream;
class TVXDibbitmap;
class TVXFileBuffer;
class TVXMask;
class TVXCanvas;
class TNoctelImage;
struct BitmapIOContext;
class TCanvas;

namespace detail {
struct RenderRowsArgs;
}  // namespace detail

class VARNEXA_API TVXBitmap : public TVXBaseBitmap {
public:
  TVXBitmap();
  ~TVXBitmap() override;

  // An alpha channel: vx8g, IsAlpha, every value 255, at Location
  // (vxTBitmap becomes vxMemory). Empty when the storage cannot be had.
  static std::unique_ptr<TVXBitmap> CreateAsAlphaChannel(int32_t ImageWidth, int32_t ImageHeight,
                                                         TVXLocation ImageLocation);

  // ---- the abstract raster ---------------------------------------------------

  // nullptr for a row outside the image or a bitmap without storage. At
  // vxFile the row is a mapped copy that the next ScanLine may write back and
  // release.
  void* GetScanLine(int32_t Row) override;
  int32_t GetBitCount() override;
  int32_t GetHeight() override;
  int32_t GetWidth() override;
  // Keep the top-left common part (new pixels undefined) and resize the
  // alpha channel with the image. A width or height of 0 empties the image.
  // False, with image and alpha channel as they were, when the new storage
  // cannot be had or the value is negative.
  bool SetWidth(int32_t Value) override;
  bool SetHeight(int32_t Value) override;
  TVXPixelFormat GetPixelFormat() override;
  int64_t GetRowLen() override;
  void* GetPaletteBuffer() override;
  // TRGB{} for an index outside the palette.
  TRGB GetPalette(int32_t index) override;
  // Ignored outside the palette; otherwise the platform colour table follows
  // and Changed is called.
  void SetPalette(int32_t index, const TRGB& Value) override;
  int32_t GetPaletteLen() override;
  int32_t GetPaletteUsed() override;
  void SetPaletteUsed(int32_t Value) override;

  // Obtains storage by Location and MinFileSize (Location may change: see
  // the storage rules in bitmap_storage.cpp). With the same size and format
  // as now nothing is reallocated and the pixels stay, except after a
  // storage move or an Assign. Calls Changed in every case.
  [[nodiscard]] bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TVXPixelFormat ImagePixelFormat) override;
  [[nodiscard]] bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) override;
  // AssignEx(Source, true).
  void Assign(TObject* Source) override;
  // Size, format, pixels and palette of Source; this bitmap's alpha channel,
  // Origin, BitAlignment and the display settings stay; the colour profile
  // is copied. Sources other than a TVXBitmap are ignored.
  void AssignImage(TVXBaseBitmap* Source) override;
  // Only into a TVXBitmap: its palette becomes a copy of this one (256
  // entries in use when this has none).
  void CopyPaletteTo(TVXBaseBitmap* Dest) override;

  // ---- further virtual operations ----------------------------------------------

  // The alpha channel, created fully opaque on first use; nullptr for a
  // bitmap that is itself an alpha channel.
  virtual TVXBitmap* GetAlphaChannel();
  // The alpha channel when it exists.
  virtual TVXBitmap* GetAlphaChannelOpt();
  // Address of pixel Col of row Row (byte-exact for 8 bits per pixel and
  // more); for a virtual bitmap, Width pixels rendered from column Col on.
  // nullptr outside the image.
  virtual void* GetSegment(int32_t Row, int32_t Col, int32_t Width);
  // As ScanLine, but at vxFile every call keeps its own mapping until FreeRow
  // with the same Row, so that several rows can be used at once.
  virtual void* GetRow(int32_t Row);
  virtual void FreeRow(int32_t Row);

  // ---- properties ------------------------------------------------------------

  // Converts the pixels to Value by the rules of CopyAndConvertFormat; the
  // alpha channel stays. The current value does nothing; a virtual bitmap
  // only records the value. A platform bitmap's image is converted in a new
  // platform bitmap, or moved to memory for a format the platform cannot
  // hold; a borrowed one is not converted (false). False, with the image as
  // it was, when the new storage cannot be had. Conversions that need the
  // processing module (see bitmap_services.h) raise EVXException without it.
  bool SetPixelFormat(TVXPixelFormat Value);
  // Fills this bitmap, already allocated in its own format at Source's size,
  // from Source's pixels converted to that format; a size that differs does
  // nothing at all. Source is not changed, also where the conversion passes
  // through vx24RGB. Source's alpha channel, when it has one, is copied.
  // Targets of one bit follow DefaultDitherMethod: vxOrdered the 8 x 8
  // ordered dither, vxThreshold the processing module's automatic threshold,
  // vxDithering its error diffusion; vx8p from vx24RGB learns a palette of
  // PaletteUsed colours with the colour quantizer.
  void CopyAndConvertFormat(TVXBitmap* Source);

  // True when red, green and blue agree everywhere: in the whole palette for
  // vx8p, in every pixel for vx24RGB, vx32RGB and vx48RGB; every other format
  // counts as grey without looking.
  bool IsGrayScale();
  int32_t ChannelCount();
  // Writing BitCount, RowLen or ChannelCount stores the value and nothing
  // else (virtual bitmaps describe themselves this way).
  void SetBitCount(int32_t Value) noexcept { fBitCount = Value; }
  void SetRowLen(int64_t Value) noexcept { fRowLen = Value; }
  void SetChannelCount(int32_t Value) noexcept { fChannelCount = Value; }

  // The whole contiguous block (lowest row address); nullptr for file-backed
  // and fragmented images.
  void* Memory();
  const TVXArrayOfPointer& TBitmapScanlines() const noexcept { return fBitmapScanlines; }

  TVXBitmapOrigin Origin() const noexcept { return fOrigin; }
  // Reverses the stored row order (alpha channel included) so the image seen
  // through ScanLine stays the same; calls Changed.
  void SetOrigin(TVXBitmapOrigin Value);

  TVXLocation Location() const noexcept { return fLocation; }
  // Moves the image to another kind of storage; the size rule may keep it
  // where it is. False when the new storage cannot be had: the image then
  // stays where it was, pixels intact. An empty image only records the value.
  bool SetLocation(TVXLocation Value);

  // Image size in bytes above which rows go to a temporary file; taken
  // effect at the next allocation.
  int64_t MinFileSize() const noexcept { return fMinFileSize; }
  void SetMinFileSize(int64_t Value) noexcept { fMinFileSize = Value; }

  TVXMemoryAllocator MemoryAllocator() const noexcept { return fMemoryAllocator; }
  // Discards the image, also when Value is the current allocator.
  void SetMemoryAllocator(TVXMemoryAllocator Value);

  int32_t BitAlignment() const noexcept { return fBitAlignment; }
  // Re-lays the rows of a memory image with another alignment (a positive
  // multiple of 8). Not taken at vxFile and vxTBitmap, nor when the new
  // storage cannot be had: false then, image as it was.
  bool SetBitAlignment(int32_t Value);

  int32_t FragmentsCount() const noexcept { return fFragmentsCount; }

  // True while every sample is known to be at its maximum.
  bool Full() const noexcept { return fFull; }
  void SetFull(bool Value) noexcept { fFull = Value; }

  // Borrowed storage is never released by the bitmap. Writing false hands the
  // borrowed platform bitmap (or memory block, which must come from
  // VXAllocPixelMem) over to the bitmap, which then releases it; writing true
  // stops the bitmap from releasing what it holds.
  bool EncapsulatedFromTBitmap() const noexcept { return fEncapsulatedFromTBitmap; }
  void SetEncapsulatedFromTBitmap(bool Value);
  bool EncapsulatedFromMemory() const noexcept { return fEncapsulatedFromMemory; }
  void SetEncapsulatedFromMemory(bool Value) noexcept { fEncapsulatedFromMemory = Value; }

  bool IsAlpha() const noexcept { return fIsAlpha; }
  void SetIsAlpha(bool Value) noexcept { fIsAlpha = Value; }

  TVXDitherMethod DefaultDitherMethod() const noexcept { return fDefaultDitherMethod; }
  void SetDefaultDitherMethod(TVXDitherMethod Value) noexcept { fDefaultDitherMethod = Value; }

  bool Modified() const noexcept { return fModified; }
  // true goes through Changed; false only clears the flag.
  void SetModified(bool Value);

  // A bitmap is virtual while OnRenderVirtualPixel is assigned or a provider
  // is set: it has no storage and its rows are produced on demand.
  bool IsVirtual() const noexcept {
    return static_cast<bool>(OnRenderVirtualPixel) || fVirtualBitmapProvider != nullptr;
  }
  TObject* VirtualBitmapProvider() const noexcept { return fVirtualBitmapProvider.get(); }
  // The bitmap owns the provider (a TVXVirtualBitmapProvider; other objects
  // are kept but supply no rows) and frees the previous one.
  void SetVirtualBitmapProvider(std::unique_ptr<TObject> Value);

  // The grey level the platform canvas draws with on an alpha channel; -1
  // (the start) while not in use. The first value written moves the image
  // to a vx8g platform bitmap (vxTBitmap, grey colour table); every value
  // but -1 becomes the canvas's pen and brush colour as that grey level
  // (held to 0..255).
  int32_t CanvasCurrentAlpha() const noexcept { return fCanvasCurrentAlpha; }
  void SetCanvasCurrentAlpha(int32_t Value);

  TVXBitmap* AlphaChannel() { return GetAlphaChannel(); }
  TVXBitmap* AlphaChannelOpt() { return GetAlphaChannelOpt(); }
  bool HasAlphaChannel() const noexcept { return fAlphaChannel != nullptr; }

  // ---- storage ---------------------------------------------------------------

  // Releases all storage (the alpha channel too with freeAlpha) and empties
  // the image; pixel format, Location, Origin and the settings stay.
  void FreeImage(bool freeAlpha);
  // Width 0, then Height 0.
  void Clear();
  bool IsEmpty() const noexcept { return fWidth == 0 || fHeight == 0 || fRowLen == 0 || fBitCount == 0; }
  // Moves the image, alpha channel and storage into Target without copying
  // pixels; this bitmap is left empty, keeping Location, BitAlignment,
  // MemoryAllocator and MinFileSize.
  void SwitchTo(TVXBitmap* Target);
  // Pushes the image on a stack and keeps working on a copy. False, with
  // nothing pushed and the image as it was, when the copy cannot be made.
  [[nodiscard]] bool SaveState();
  // Gives back the last saved image; nothing when none is saved.
  void RestoreState();
  // Borrows a platform bitmap of 1, 8, 24 or 32 bits (a device-dependent one
  // is switched to its 24-bit rows); the caller keeps it alive while it is
  // used. Other platform formats are refused (false, nothing borrowed).
  // Storage this bitmap owned is released.
  bool EncapsulateTBitmap(TBitmap* obj, bool DoFreeImage);
  // Borrows a caller's block of rows laid out by Origin with this bitmap's
  // BitAlignment. False for nullptr or a size that does not make a valid
  // image. Storage this bitmap owned is released.
  bool EncapsulateMemory(void* mem, int32_t bmpWidth, int32_t bmpHeight, TVXPixelFormat bmpPixelFormat,
                         bool DoFreeImage, TVXBitmapOrigin AOrigin);
  // Takes size and format over from the platform bitmap at vxTBitmap.
  void UpdateFromTBitmap();

  // True when AllowedFormats is empty or holds the pixel format; otherwise,
  // with AutoConvert, converts to the preferred allowed format and returns
  // whether that worked.
  bool CheckFormat(const TVXPixelFormatSet& AllowedFormats, bool AutoConvert);

  // ---- copies and notification -------------------------------------------------

  // Copies a TVXBitmap (size, format, BitAlignment, Origin, pixels, alpha
  // channel, palette, display settings, colour profile and, with
  // AssignParams, the parameters when both have them), a platform TBitmap
  // or another platform graphic (drawn into a platform bitmap first);
  // nullptr and the bitmap itself do nothing. Any other object raises
  // EVXException "Unknown source type".
  void AssignEx(TObject* Source, bool AssignParams);
  // Sets Modified and calls OnChanged.
  void Changed();

  // ---- life cycle (bitmap_lifecycle.cpp, bitmap_io.cpp) -----------------------
  // Every constructor starts from the defaults of TVXBitmap() and ends with
  // Modified false, without notifying.

  // An image that Allocate could not have stays empty.
  TVXBitmap(int32_t ImageWidth, int32_t ImageHeight, TVXPixelFormat ImagePixelFormat);
  TVXBitmap(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha);
  // Read(FileName, IOParams, true): raises as Read does.
  TVXBitmap(const std::string& FileName, TIOParams* IOParams);
  explicit TVXBitmap(TVXBitmap* image);
  // The inclusive rectangle Rect of image (alpha channel and, for vx8p, the
  // palette included).
  TVXBitmap(TVXBitmap* image, const TRect& Rect);
  explicit TVXBitmap(TBitmap* image);
  TVXBitmap(TBitmap* image, const TRect& Rect);
  // Read(Buffer, BufferSize, Format, nullptr).
  TVXBitmap(const void* Buffer, int32_t BufferSize, int32_t Format);

  // The inclusive rectangle SourceRect of a TVXBitmap, a platform TBitmap or
  // the current image of a viewer (IVXImageHolder, bitmap/image_holder.h),
  // with its alpha channel and the settings AssignEx copies; nothing for an
  // empty rectangle, a viewer without an image or another kind of object.
  void AssignRect(TObject* Source, const TRect& SourceRect, bool AssignParams);
  // ---- vision plug-in exchange ----
  // An image of the vision library over this bitmap's own rows (vx8p is
  // made vx24RGB first, the rows top-down); nullptr for a pixel format the
  // library has no type for or when no library makes images. The rows must
  // stay in place while the image is used.
  std::unique_ptr<TNoctelImage> GetNoctelImage();
  // Copies Source's pixels and its alpha (or removes the alpha channel when
  // it has none); a Source of a type without a pixel format leaves this
  // bitmap empty.
  void AssignNoctelImage(const TNoctelImage& Source);

  // ---- regions of interest ----
  // A new bitmap of the inclusive rectangle Rect (corners ordered) that
  // remembers this bitmap and Rect. With PerformAlphaCompositing it is a
  // vx32RGB bitmap filled with 0 (transparent); otherwise a copy of the
  // rectangle, converted to ROIPixelFormat unless that is vxnull. When it is
  // freed it writes itself back: blended by its alpha (PerformAlphaCompositing)
  // or converted to this bitmap's format and copied with its alpha. This
  // bitmap must outlive it.
  std::unique_ptr<TVXBitmap> CreateROIBitmap(const TRect& Rect, TVXPixelFormat ROIPixelFormat,
                                             bool PerformAlphaCompositing);
  // A drawing canvas over a vx24RGB region bitmap of Rect, translated so that
  // callers draw in this bitmap's coordinates; freeing the canvas writes the
  // region back. The second form covers the whole image.
  std::unique_ptr<TVXCanvas> CreateROICanvas(const TRect& Rect, bool AntiAlias, bool UseGDIPlus,
                                             bool PerformAlphaCompositing);
  std::unique_ptr<TVXCanvas> CreateROICanvas(bool AntiAlias, bool UseGDIPlus, bool PerformAlphaCompositing);

  // Copies SrcHeight rows of SrcRowLen bytes laid out by SrcOrigin. False
  // for bad arguments or when no storage can be had.
  bool CopyFromMemory(const void* SrcBuffer, int32_t SrcWidth, int32_t SrcHeight, TVXPixelFormat SrcPixelFormat,
                      TVXBitmapOrigin SrcOrigin, int64_t SrcRowLen);
  // Copies a platform bitmap's size, format, colour table and pixels; at
  // vxTBitmap a copy of Source becomes the platform bitmap (Source itself is
  // never changed). 1-bit gives vx1g (vx8p with its two colours when they
  // are not black then white), 4 and 8-bit vx8p with the colour
  // table, 15, 16 and 24-bit vx24RGB, 32-bit vx32RGB (fourth bytes as they
  // are); pfCustom is ignored. Full becomes false (not at vxTBitmap).
  void CopyFromTBitmap(TBitmap* Source);

  // Loads and saves through the installed input/output front end
  // (bitmap_io_hooks.h); true unless the front end aborted. Without a front
  // end they raise EVXException "No image input/output installed". IOParams,
  // when given, passes parameters in and (on Read) takes the loaded ones.
  bool Read(const std::string& FileName, TIOParams* IOParams, bool bCheckUnknown);
  bool Read(TStream* Stream, int32_t FileType, TIOParams* IOParams);
  bool Read(const void* Buffer, int32_t BufferSize, int32_t FileType, TIOParams* IOParams);
  // FileType -1 chooses the format by the extension.
  bool Write(const std::string& FileName, int32_t FileType, TIOParams* IOParams);
  bool Write(const std::string& FileName, TIOParams* IOParams) { return Write(FileName, -1, IOParams); }
  bool Write(TStream* Stream, int32_t FileType, TIOParams* IOParams);
  const std::string& Filename() const noexcept { return fFilename; }
  void SetFilename(const std::string& Value) { fFilename = Value; }
  int32_t FileType() const noexcept { return fFileType; }
  void SetFileType(int32_t Value) noexcept { fFileType = Value; }
  bool WicFastLoading() const noexcept { return fWicFastLoading; }
  void SetWicFastLoading(bool Value) noexcept { fWicFastLoading = Value; }
  // Reads the image registered as module resource (ResType, ResName) with
  // Read(stream, Format, none) while the bitmap counts as a resource.
  // Instance is accepted for the callers' sake: the resources of all modules
  // share one table. EVXException when no module registered the resource.
  void LoadFromResource(const void* Instance, const std::string& ResName, const ModuleResourceId& ResType,
                        int32_t Format);
  void LoadFromResource(const void* Instance, int32_t ResID, const ModuleResourceId& ResType, int32_t Format);

  // Drops the alpha channel (nothing for an alpha channel or a bitmap
  // without one); with Merge a vx24RGB image is first blended over
  // BackgroundColor by its alpha. Calls Changed.
  void RemoveAlphaChannel(bool Merge, TColor BackgroundColor);
  // Value becomes the alpha channel (owned, IsAlpha set); nullptr only drops
  // the current one. Calls Changed.
  void ReplaceAlphaChannel(std::unique_ptr<TVXBitmap> Value);
  // Hands the alpha channel over to the caller (created first with
  // CreateIfNotExists); calls Changed when there was one to hand over.
  std::unique_ptr<TVXBitmap> DetachAlphaChannel(bool CreateIfNotExists);
  // Creates the alpha channel when absent; otherwise makes it vx8g at the
  // image's size (bicubic with AntiAlias, nearest pixel otherwise) and
  // recomputes its Full flag.
  void SyncAlphaChannel(bool AntiAlias);
  // Softens the alpha channel's edges over FeatherDepth pixels (precise
  // unless Quick) and calls Changed; nothing for an alpha channel or a
  // bitmap without one. Needs the processing module (bitmap_services.h).
  void FeatherAlphaEdges(int32_t FeatherDepth, bool Quick);
  // Every pixel whose colour lies between MinColor and MaxColor, each
  // channel inclusive, gets the alpha Alpha. Needs the processing module.
  void SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha);
  void SetTransparentColors(TColor MinColor, TColor MaxColor, int32_t Alpha);

  // The platform bitmap holding the image, after moving it to vxTBitmap (an
  // empty one when the image has none); owned by this bitmap unless
  // borrowed. nullptr when the image cannot be held there (vxCMYK, ...).
  TBitmap* VclBitmap();

  // True while a TIOParams is attached. The parameter set comes from the
  // input/output module: without it installed (io_params_services.h),
  // SetParamsEnabled(true) leaves the bitmap without one.
  bool ParamsEnabled() const noexcept { return fIOParams != nullptr; }
  void SetParamsEnabled(bool Value);
  TIOParams* Params() const noexcept { return fIOParams.get(); }

  // Display range of vx16g, vx32f and vx48RGB values (both 0: not set).
  double BlackValue() const noexcept { return fBlackValue; }
  void SetBlackValue(double Value) noexcept { fBlackValue = Value; }
  double WhiteValue() const noexcept { return fWhiteValue; }
  void SetWhiteValue(double Value) noexcept { fWhiteValue = Value; }
  // Per-channel display offsets 0..3 (others read 0 and write nothing).
  int32_t GetChannelOffset(int32_t idx) const noexcept;
  // Calls Changed.
  void SetChannelOffset(int32_t idx, int32_t Value);
  bool EnableChannelOffset() const noexcept { return fEnableChannelOffset; }
  int32_t Contrast() const noexcept { return fContrast; }
  void SetContrast(int32_t Value) noexcept { fContrast = Value; }
  // The colour profile of the pixels, owned by the bitmap (never nullptr).
  TVXICC* ColorProfile() const noexcept { return fColorProfile.get(); }

  // The viewer that shows this bitmap, when any; told when Read replaced the
  // image.
  TComponent* fOwner = nullptr;

  // ---- copies and transfers (bitmap_copies.cpp; packed DIBs in packed_dib.h) ----

  // Copies the rectangle RectWidth x RectHeight from (SrcX, SrcY) to (DstX,
  // DstY) of Dest; with CopyAlpha this alpha channel goes into Dest's
  // (created when missing) by AlphaMerge. The rectangle is clipped to both
  // images; a part lying left of or above either image moves the other
  // corner with it. Copies between equal formats (EllipticalCopy: only the
  // ellipse inscribed in the rectangle, row by row), vx1g into vx1g or
  // vx24RGB, and a virtual bitmap with OnRenderVirtualPixel into vx24RGB;
  // other pairs copy nothing. Nothing at all for an empty rectangle;
  // otherwise Dest's Changed.
  void CopyToEx(TVXBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                int32_t RectHeight, bool CopyAlpha, TVXMergeMethod AlphaMerge, bool EllipticalCopy);
  void CopyRectTo(TVXBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                  int32_t RectHeight, bool CopyAlpha);
  // Merges the grey values of two vx8g images by MergeMethod with the
  // fraction MergePercent (1.0 is the whole source value), clipped as
  // CopyToEx; EllipticalMerge keeps to the inscribed ellipse. Other formats
  // become a copy into Dest's alpha channel.
  void MergeRectTo(TVXBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                   int32_t RectHeight, TVXMergeMethod MergeMethod, double MergePercent, bool EllipticalMerge);
  // MergeRectTo between the two alpha channels (both created when missing).
  void MergeAlphaRectTo(TVXBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY,
                        int32_t RectWidth, int32_t RectHeight, TVXMergeMethod MergeMethod, double MergePercent);

  // Dest becomes a copy in the nearest platform format (vx16g and vx32f as
  // 8-bit grey). vxCMYK, vx48RGB and vxCIELab raise EVXException, Dest then
  // 1 x 1 in its earlier format.
  void CopyToTBitmap(TBitmap* Dest);
  // Appends the image to Dest as a 32-bit bitmap whose fourth bytes carry the
  // alpha values (255 without an alpha channel); the image itself becomes
  // vx32RGB on the way.
  void AddToImageList(TCustomImageList* Dest);

  // The platform clipboard, as a packed DIB, the raw record with
  // IncludeVarnexaFormat and, with IncludePNGFormat and a partly transparent
  // alpha channel, a PNG file (VXCopyBitmapToClipboard). False for an image
  // under 2 x 2 pixels.
  [[nodiscard]] bool CopyToClipboard(bool IncludeVarnexaFormat, bool IncludePNGFormat, int32_t DpiX, int32_t DpiY);
  // The clipboard's image becomes this image: the raw record (alpha channel
  // included) when there is a valid one, else a PNG file (with its alpha;
  // needs the image input/output installed), else the packed DIB (without
  // alpha). False, with the image unchanged, when none of them gives one.
  [[nodiscard]] bool PasteFromClipboard();

  // Source's 1 or 24-bit image becomes this image (vx1g, vx24RGB); nullptr
  // only calls Changed.
  void CopyFromTDibBitmap(TVXDibbitmap* Source);
  // Source's rows laid over this image from (x, y), clipped to it; only a
  // 1-bit Source onto vx1g and a 24-bit one onto vx24RGB, otherwise (and for
  // a negative x or y) nothing is copied.
  void MergeFromTDibBitmap(TVXDibbitmap* Source, int32_t x, int32_t y);
  // The rectangle from (source_x, source_y) into the top left of Dest, as
  // large as both allow, clipped to this image; formats as above.
  void CopyToTDibBitmap(TVXDibbitmap* Dest, int32_t source_x, int32_t source_y, int32_t sourceWidth,
                        int32_t sourceHeight);

  // Reads a packed DIB (VXCopyDIBToBitmap, packed_dib.h): the whole block,
  // or a header with colour table and separate rows. False, with the image
  // unchanged, for a DIB that is not valid. Calls Changed.
  [[nodiscard]] bool CopyFromDIB(const std::vector<uint8_t>& Source);
  [[nodiscard]] bool CopyFromDIB(const void* BitmapInfo, int64_t BitmapInfoSize, const void* Pixels,
                                 int64_t PixelsSize);
  // A packed DIB of the image or of the rectangle x1..x2-1 x y1..y2-1, with
  // the parameters' resolution (the settings' default without parameters).
  std::vector<uint8_t> CreateDIB();
  std::vector<uint8_t> CreateDIB(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  // ---- selection mask (bitmap_mask_transfer.cpp) --------------------------------

  // The mask's plane as vx1g or vx8g (nullptr: every sample at its maximum);
  // an alpha channel ends up vx8g. Calls Changed.
  void CopyFromTVXMask(TVXMask* Source);
  // vx1g and vx8g give a mask of that depth and the same values; vx24RGB an
  // 8-bit mask of the grey levels 0..255. Other formats leave Dest alone.
  void CopyToTVXMask(TVXMask* Dest);

  // ---- analysis, value levels and alpha merging (bitmap_analysis.cpp) -----------
  // The tests look at the packed bytes of each row (padding excluded).

  // Every packed byte is 0 (true for an empty image).
  bool IsAllBlack();
  // Every packed byte equals the first byte of row 0 (true for an empty image).
  bool IsBlank();
  // BlackValue and WhiteValue become the smallest and largest sample of a
  // vx8g, vx16g, vx24RGB or vx32f image; other formats leave them. Does not
  // call Changed.
  void AutoCalcBWValues();
  // The level operations below change only the pixels the adjustments mask
  // selects, every pixel when it is empty.
  // Maps [BlackValue, WhiteValue] onto the format's range (0..1 for vx32f)
  // and clears both; an empty range does nothing, not even Changed.
  void StretchValues();
  // Maps a vx32f image's samples onto 0..1.
  void Normalize();
  // Applies Contrast to vx24RGB, vx32RGB and vx48RGB pixels, then clears it.
  void FixContrast();
  // Adds channel offsets 0..2 to red, green and blue of vx24RGB, vx32RGB and
  // vx48RGB pixels, then clears all four.
  void FixChannelOffset();
  // Inverts the colours through the processing module (bitmap_services.h);
  // raises EVXException without it.
  void Negative();
  // For vx32RGB: RGBAtoAlpha copies the fourth bytes into the alpha channel
  // (then, with UpdatePixelFormat, converts to vx24RGB); otherwise the alpha
  // values go into the fourth bytes (converting to vx32RGB first with
  // UpdatePixelFormat).
  void SynchronizeRGBA(bool RGBAtoAlpha, bool UpdatePixelFormat);
  // Dest becomes the mask's bounding box of this image's format, over
  // Background or over this image's own pixels, with the masked pixels
  // copied. Nothing for an empty mask.
  void CopyWithMask1(TVXBitmap* Dest, TVXMask* SourceMask, TColor Background);
  void CopyWithMask1(TVXBitmap* Dest, TVXMask* SourceMask);
  // Copies this image into Dest where DestMask is set (and the alpha channel
  // into Dest's, whose Full is cleared). Nothing for an empty mask.
  void CopyWithMask2(TVXBitmap* Dest, TVXMask* DestMask);
  // Blends Bitmap (vx24RGB with its alpha channel, or vx32RGB with its fourth
  // bytes) onto this bitmap at (DstX, DstY) by alpha, Transparency (0..255)
  // and Opacity (0..1), combining colours by Operation. A DstWidth or
  // DstHeight of -1 is Bitmap's; with Resample another size stretches the
  // source first. The source rectangle from (SrcX, SrcY) is clipped to Bitmap.
  void MergeWithAlpha(TVXBitmap* Bitmap, int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight,
                      int32_t Transparency, TResampleFilter ResampleFilter, TVXRenderOperation Operation,
                      bool Resample, int32_t SrcX, int32_t SrcY, double Opacity);
  // Limits the level operations; created empty on first use.
  TVXMask* AdjustmentsMask();

  // ---- raw record and digest (raw_record.cpp, layout in raw_record.h) -------------

  // Bytes of the raw record of this image.
  int64_t CalcRAWSize();
  // Writes the record into Buffer (CalcRAWSize bytes at least) when given,
  // otherwise to Stream at its position; StreamHasSize lets the stream grow
  // ahead of the rows.
  void SaveRAWToBufferOrStream(void* Buffer, TStream* Stream, bool StreamHasSize);
  // Reads a record from the BufferSize bytes at Buffer when given, otherwise
  // from Stream at its position. False for a record that is not one, is
  // damaged or ends early, or whose image cannot be allocated. Every size is
  // checked against the bytes there before anything is allocated, so a
  // damaged record leaves the image unchanged; only an image that cannot be
  // allocated leaves it empty.
  [[nodiscard]] bool LoadRAWFromBufferOrStream(const void* Buffer, int64_t BufferSize, TStream* Stream);
  // Lower-case hexadecimal digest (TVXHashStream's Algorithm) of the packed
  // pixels, bottom row first, and of a vx8p palette.
  std::string GetHash(uint16_t Algorithm);

  // ---- pixels (x column, y row; outside the image getters give zero and
  //      setters write nothing) ---------------------------------------------------

  bool GetPixels_vx1g(int32_t x, int32_t y);
  void SetPixels_vx1g(int32_t x, int32_t y, bool Value);
  // Through OnRenderVirtualPixel when assigned.
  uint8_t GetPixels_vx8(int32_t x, int32_t y);
  void SetPixels_vx8(int32_t x, int32_t y, uint8_t Value);
  uint16_t GetPixels_vx16g(int32_t x, int32_t y);
  void SetPixels_vx16g(int32_t x, int32_t y, uint16_t Value);
  float GetPixels_vx32f(int32_t x, int32_t y);
  void SetPixels_vx32f(int32_t x, int32_t y, float Value);
  TCMYK GetPixels_vxCMYK(int32_t x, int32_t y);
  void SetPixels_vxCMYK(int32_t x, int32_t y, const TCMYK& Value);
  TCIELab GetPixels_vxCIELab(int32_t x, int32_t y);
  void SetPixels_vxCIELab(int32_t x, int32_t y, const TCIELab& Value);
  TRGB GetPixels_vx24RGB(int32_t x, int32_t y);
  void SetPixels_vx24RGB(int32_t x, int32_t y, const TRGB& Value);
  TRGBA GetPixels_vx32RGB(int32_t x, int32_t y);
  void SetPixels_vx32RGB(int32_t x, int32_t y, const TRGBA& Value);
  TRGB48 GetPixels_vx48RGB(int32_t x, int32_t y);
  void SetPixels_vx48RGB(int32_t x, int32_t y, const TRGB48& Value);
  PRGB GetPPixels_vx24RGB(int32_t x, int32_t y);
  PRGBA GetPPixels_vx32RGB(int32_t x, int32_t y);
  PRGB48 GetPPixels_vx48RGB(int32_t x, int32_t y);

  // Any format as 8-bit RGB, and back (vx8p and vxnull are not written).
  TRGB GetPixels(int32_t x, int32_t y);
  void SetPixels(int32_t x, int32_t y, const TRGB& Value);
  // The pixel's alpha (255 where the alpha channel could not be had).
  uint8_t GetAlpha(int32_t x, int32_t y);
  void SetAlpha(int32_t x, int32_t y, uint8_t Value);

  // ---- fills -----------------------------------------------------------------

  // Value is a number per format: a grey or bit level, a float sample, or a
  // platform colour for the colour formats.
  void Fill(double Value);
  void Fill(const TRGBA& Value);
  // Inclusive rectangle, clipped to the image.
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Value);
  void GradientFill(double StartValue, double EndValue, TVXGradientDir Direction);
  void GradientFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double StartValue, double EndValue,
                        TVXGradientDir Direction);
  // On the alpha channel (or on this bitmap when it is one). Scaled
  // multiplies the existing alpha by Value / 255.
  void AlphaFill(uint8_t Value, bool Scaled);
  void AlphaFill(uint8_t StartValue, uint8_t EndValue, TVXGradientDir Direction);
  void AlphaFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t Value, bool Scaled);
  void AlphaFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t StartValue, uint8_t EndValue,
                     TVXGradientDir Direction);
  // Full := every packed byte of the image is 255.
  void SyncFull();

  // ---- geometry (bitmap_geometry.cpp) --------------------------------------------
  // Rectangles are inclusive. Background and fill values are read by pixel
  // format as Fill reads them; TColor clNone (0x1FFFFFFF) means no colour.
  // The pixel work of flips, rotations and resampling is done by the
  // processing module through the installed geometry services
  // (bitmap_services.h); without them those operations raise EVXException.

  // New canvas size; the image keeps its pixels aligned as asked and the new
  // area takes BackgroundValue (alpha FillAlpha).
  void Resize(int32_t NewWidth, int32_t NewHeight, double BackgroundValue, int32_t FillAlpha, TVXHAlign HorizAlign,
              TVXVAlign VertAlign);
  // Adds (negative: removes) the given amounts on each side.
  void Resize(int32_t AddLeft, int32_t AddTop, int32_t AddRight, int32_t AddBottom, double BackgroundValue,
              int32_t FillAlpha);
  // Keeps the rectangle; parts outside the image take FillColor (not filled
  // with clNone) and an opaque alpha.
  void Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor FillColor);
  void Crop(const TRect& Rect, TColor FillColor);
  // Crops to the pixels whose alpha is not 0; false when there are none.
  bool CropAlpha();
  // Moves the region to (DstX, DstY); with FillSource the region first takes
  // BackgroundValue. The alpha channel does not move.
  void MoveRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t DstX, int32_t DstY, double BackgroundValue,
                  bool FillSource);
  void Flip(TFlipDir Dir);
  void Rotate(double Angle, TVXAntialiasMode AntiAliasMode, TColor BackgroundColor);
  void Rotate(double Angle, bool AntiAlias, TVXAntialiasMode AntialiasMode, TColor BackgroundColor);
  void RotateEx(double Angle, TVXAntialiasMode AntialiasMode, TColor BackgroundColor,
                const TVXProgressEvent& OnProgress_, TObject* Sender);
  void Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType, bool MaintainAspectRatio,
                bool ShrinkOnly);
  void Resample(double ScaleBy, TResampleFilter FilterType);
  // Draws through the bitmap's drawing canvas once the canvas exists.
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor PenColor, int32_t PenWidth,
                 int32_t PenTransparency, TColor BrushColor, int32_t BrushTransparency);

  // ---- rendering (bitmap_render*.cpp) --------------------------------------------
  // Every drawing of a bitmap goes through RenderToTVXBitmap; the display
  // adjustments (channel offsets, contrast, BlackValue/WhiteValue, limited by
  // the adjustments mask) apply only there.

  // Draws the source rectangle (xSrc, ySrc, dxSrc, dySrc) of any format,
  // scaled, into the rectangle (xDst, yDst, dxDst, dyDst) of a vx24RGB Dest;
  // both are clipped. XLUT and YLUT are the coordinate tables: empty to have
  // them made here (and handed back unless FreeTables), or the tables of an
  // earlier call with the same rectangles (entry i belongs to destination
  // column xDst + i, row yDst + i). UpdRect (inclusive, nullptr: all) limits
  // the pixels drawn. Transparency 0..255 and Opacity 0..1 weigh the source;
  // EnableAlpha uses its alpha channel. A Filter other than rfNone resamples
  // when the sizes differ. SolidBackground: destination rows are alike
  // outside the drawn columns, so a row may be copied from the one above.
  // EVXException "Dest bitmap must be vx24RGB" for another destination, and
  // for tables naming pixels outside the source.
  void RenderToTVXBitmap(TVXBitmap* Dest, std::vector<int32_t>& XLUT, std::vector<int32_t>& YLUT,
                         const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                         int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha, bool SolidBackground,
                         int32_t Transparency, TResampleFilter Filter, bool FreeTables,
                         TVXRenderOperation RenderOperation, double Opacity);
  // RenderToTVXBitmap with tables of its own, no update rectangle and no
  // solid background.
  void RenderToTVXBitmapEx(TVXBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                           int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool bEnableAlpha, int32_t Transparency,
                           TResampleFilter Filter, TVXRenderOperation RenderOperation, double Opacity);
  // Into a 24-bit platform bitmap, borrowed for the call.
  void RenderToTBitmap(TBitmap* Dest, std::vector<int32_t>& XLUT, std::vector<int32_t>& YLUT, const TRect* UpdRect,
                       int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc,
                       int32_t dxSrc, int32_t dySrc, bool EnableAlpha, bool SolidBackground, int32_t Transparency,
                       TResampleFilter Filter, bool FreeTables, TVXRenderOperation RenderOperation, double Opacity);
  // A plain copy of the whole image at its size moves the image to vxTBitmap
  // and copies it with BitBlt; everything else goes through the renderer.
  void RenderToTBitmapEx(TBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                         int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency, TResampleFilter Filter,
                         TVXRenderOperation RenderOperation, double Opacity);
  // Blends the image, by its alpha, over what the canvas shows there.
  void RenderToCanvasWithAlpha(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                               int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency,
                               TResampleFilter Filter, TVXRenderOperation RenderOperation, double Opacity);
  void DrawToCanvasWithAlpha(TCanvas* DestCanvas, int32_t xDst, int32_t yDst, int32_t Transparency, double Opacity);
  // The whole image, a rectangle of it, or a rectangle scaled into DestRect,
  // blended by its alpha.
  void DrawToTVXBitmap(TVXBitmap* Dest, int32_t XDest, int32_t YDest);
  void DrawToTVXBitmap(TVXBitmap* Dest, int32_t XDest, int32_t YDest, const TVXRectangle& SrcRect);
  void DrawToTVXBitmap(TVXBitmap* Dest, const TVXRectangle& DestRect, const TVXRectangle& SrcRect,
                       TResampleFilter Filter);
  // Stretches the source rectangle and its alpha into the rectangle of a
  // vx24RGB Dest and of Dest's alpha channel, replacing what was there (no
  // blending); the alpha written is weighed by Transparency and Opacity.
  // The source rectangle must lie inside the image.
  void StretchRectTo(TVXBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                     int32_t ySrc, int32_t dxSrc, int32_t dySrc, TResampleFilter Filter, int32_t Transparency,
                     double Opacity);

  // ---- canvas access and canvas output (bitmap_render_canvas.cpp) ----------------

  // The platform bitmap's canvas, after moving a memory or file image to
  // vxTBitmap (an image without a format becomes vx24RGB); nullptr when the
  // image cannot be held there. A vxboTOPLEFT image has its rows reordered
  // to vxboBOTTOMLEFT first, so that canvas row y is image row y.
  TCanvas* GetCanvas();
  TCanvas* Canvas() { return GetCanvas(); }
  // A drawing canvas (antialiased, through the drawing layer) over Canvas,
  // made on first use and kept until the storage goes; nullptr when there
  // is no canvas.
  TVXCanvas* GetVXCanvas();
  TVXCanvas* VXCanvas() { return GetVXCanvas(); }
  // Keeps canvas rows and image rows in step for the row order (see
  // GetCanvas); only with a platform bitmap.
  void AdjustCanvasOrientation();
  // The whole image onto DestCanvas, scaled into the rectangle (with
  // MaintainAR fitted into it, centred) by Filter, gamma-corrected unless
  // Gamma is 0 or 1. A vx24RGB image with a partly transparent alpha channel
  // is first blended over BackgroundColor, in place. Large results go out in
  // strips of at most 40 MiB and a quarter of MinFileSize.
  void RenderToCanvas(TCanvas* DestCanvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                      TResampleFilter Filter, double Gamma, TColor BackgroundColor, bool MaintainAR);
  void RenderToCanvas(TCanvas* DestCanvas, const TRect& DestRect, TResampleFilter Filter, double Gamma,
                      TColor BackgroundColor, bool MaintainAR);
  // RenderToCanvas at the image's size over white.
  void DrawToCanvas(TCanvas* DestCanvas, int32_t xDst, int32_t yDst);
  // The palette becomes 256 entries, the first Count read from Source's
  // colour table (the others black); calls Changed.
  void CopyPaletteFromTBitmap(TBitmap* Source, int32_t Count);

  // ---- events ----------------------------------------------------------------

  TNotifyEvent OnChanged;
  // Handed on to long operations.
  TVXProgressEvent OnProgress;
  // Supplies the pixels of a virtual bitmap one at a time.
  TVXRenderVirtualPixel OnRenderVirtualPixel;

protected:
  // Multiplies the 8-bit samples of an inclusive rectangle by Factor.
  void ScaleRectValues(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Factor);
  // Copies the palette into the platform bitmap's colour table at vxTBitmap.
  void UpdateTBitmapPalette();

  // Row renderers of RenderToTVXBitmap, one opaque and one blended per pixel
  // format, and two for virtual bitmaps; RenderToTVXBitmap is their only
  // caller.
  virtual void RenderRows_vx24RGB(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vx24RGB(const detail::RenderRowsArgs& Args);
  virtual void RenderRows_vx32RGB(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vx32RGB(const detail::RenderRowsArgs& Args);
  virtual void RenderRows_vx1g(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vx1g(const detail::RenderRowsArgs& Args);
  virtual void RenderRows_vx8g(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vx8g(const detail::RenderRowsArgs& Args);
  virtual void RenderRows_vx8p(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vx8p(const detail::RenderRowsArgs& Args);
  virtual void RenderRows_vx16g(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vx16g(const detail::RenderRowsArgs& Args);
  virtual void RenderRows_vx32f(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vx32f(const detail::RenderRowsArgs& Args);
  virtual void RenderRows_vxCMYK(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vxCMYK(const detail::RenderRowsArgs& Args);
  virtual void RenderRows_vxCIELab(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vxCIELab(const detail::RenderRowsArgs& Args);
  virtual void RenderRows_vx48RGB(const detail::RenderRowsArgs& Args);
  virtual void RenderRowsBlended_vx48RGB(const detail::RenderRowsArgs& Args);
  virtual void RenderVirtualRows(const detail::RenderRowsArgs& Args);
  virtual void RenderVirtualRowsBlended(const detail::RenderRowsArgs& Args);

private:
  // Storage helpers (bitmap_storage.cpp).
  bool obtainStorage();
  bool obtainFile(int64_t Size);
  bool obtainMemory(int64_t Size);
  bool obtainFragments(int64_t Size);
  bool obtainPlatformBitmap(int64_t Size);
  void releaseMemory() noexcept;
  void releaseFragments() noexcept;
  void releaseFileMappings();
  void releaseStorage() noexcept;
  void moveStorageFrom(TVXBitmap& Source) noexcept;
  void copySettingsTo(TVXBitmap& Target) const;
  std::unique_ptr<TVXBitmap> newStorage(int32_t NewWidth, int32_t NewHeight, TVXPixelFormat NewFormat,
                                        TVXLocation NewLocation, int32_t NewBitAlignment) const;
  bool copyCommonRowsTo(TVXBitmap& Target);
  bool resizeTo(int32_t NewWidth, int32_t NewHeight);
  bool resizePlatformBitmap(int32_t NewWidth, int32_t NewHeight);
  bool assignBitmap(TVXBitmap& Source, bool AssignParams = false);
  void copyDisplaySettingsFrom(TVXBitmap& Source, bool AssignParams);
  void copyRectFrom(TVXBitmap& Source, int32_t SrcX, int32_t SrcY, int32_t Width, int32_t Height);
  void assignRectFrom(TVXBitmap& Source, const TRect& SourceRect, bool AssignParams);
  void assignGraphic(TGraphic& Source);
  bool loadThroughFrontEnd(TIOParams* IOParams, bool PassWicFastLoading,
                           const std::function<bool(BitmapIOContext&)>& Load);
  bool saveThroughFrontEnd(TIOParams* IOParams, const std::function<bool(BitmapIOContext&)>& Save);
  void copyPixelsFrom(TVXBitmap& Source);
  void layOutPlatformBitmap();
  bool holdsPalettePlatformBitmap() const noexcept;

  // Row helpers (bitmap_rows.cpp).
  int32_t storageRow(int32_t Row) const noexcept { return fOrigin == vxboBOTTOMLEFT ? Row : fHeight - 1 - Row; }
  uint8_t* mapWorkingRow(int32_t StorageRow);
  void releaseWorkingMap();
  void* virtualRow(int32_t StorageRow, int32_t EventRow, int32_t Col, int32_t Count);
  void rebuildScanlineTable();
  void flipStoredRows();

  // Conversion helper (bitmap_conversion.cpp): the pixels of CopyAndConvertFormat
  // without the alpha channel.
  void convertPixelsFrom(TVXBitmap& Source);

  // Pixel helpers (bitmap_pixels.cpp).
  uint8_t* pixelRow(int32_t x, int32_t y);
  uint8_t* pixelSegment(int32_t x, int32_t y);
  TVXBitmap* alphaTarget();

  // Region of interest (bitmap_roi.cpp, bitmap_roi_canvas.cpp): the parent
  // this region writes itself back into, the region's rectangle there, and
  // the canvas made over the region (nullptr when none).
  TVXBitmap* fROIOriginalBitmap = nullptr;
  TRect fROIOriginalRect{};
  TVXCanvas* fROICanvas = nullptr;
  // Write-back step 1: resets the region canvas's transform and frees it.
  void releaseROICanvas();
  // Writes a region bitmap back into its parent (its destructor).
  void writeBackROI();

  std::unique_ptr<TVXFileBuffer> fmemmap;
  // The ScanLine mapping at vxFile, its storage row and the access it was
  // mapped with: asking for the same row with the same access again returns
  // it unchanged instead of writing it back and reading it again.
  void* fWorkingMap = nullptr;
  int32_t fWorkingRow = -1;
  TVXDataAccess fWorkingAccess;
  std::vector<TRGB> fRGBPalette;
  int32_t fPaletteUsed = 256;
  std::unique_ptr<TVXBitmap> fAlphaChannel;
  uint8_t* fMemory = nullptr;
  void* fRealMemory = nullptr;
  // How fRealMemory was obtained, so it is released the same way.
  TVXMemoryAllocator fRealMemoryAllocator = vxmaAuto;
  // The held platform bitmap; fOwnedBitmap holds it too unless it is
  // borrowed.
  TBitmap* fBitmap = nullptr;
  std::unique_ptr<TBitmap> fOwnedBitmap;
  TVXArrayOfPointer fBitmapScanlines;
  // The cached drawing canvas over the platform bitmap's canvas (a
  // TVXCanvas, held by its base); released with the storage.
  std::unique_ptr<TObject> fVXCanvas;
  void releaseVXCanvas() noexcept;
  std::vector<void*> fScanlinesToUnMapPtr;
  std::vector<int32_t> fScanlinesToUnMapRow;
  TVXBitmapOrigin fOrigin = vxboBOTTOMLEFT;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fBitCount = 0;
  int32_t fChannelCount = 0;
  int64_t fRowLen = 0;
  TVXPixelFormat fPixelFormat = vxnull;
  bool fIsAlpha = false;
  TVXLocation fLocation = vxFile;
  bool fFull = false;
  bool fEncapsulatedFromTBitmap = false;
  bool fEncapsulatedFromMemory = false;
  int64_t fMinFileSize = 0;
  TVXDitherMethod fDefaultDitherMethod = vxThreshold;
  int32_t fCanvasCurrentAlpha = -1;
  int32_t fBitAlignment = 32;
  TVXMemoryAllocator fMemoryAllocator = vxmaAuto;
  bool fFullReallocate = true;
  bool fModified = false;
  int32_t fFragmentsCount = 0;
  int32_t fRowsPerFragment = 0;
  std::vector<void*> fFragments;
  std::unique_ptr<TObject> fVirtualBitmapProvider;
  std::vector<uint8_t> fVirtualBitmapRowBuffer;
  std::vector<std::unique_ptr<TVXBitmap>> fSavedBitmaps;
  double fBlackValue = 0;
  double fWhiteValue = 0;
  std::array<int32_t, 4> fChannelOffset{};
  bool fEnableChannelOffset = false;
  int32_t fContrast = 0;
  std::unique_ptr<TVXICC> fColorProfile = std::make_unique<TVXICC>();
  IOParamsPtr fIOParams;
  // A TVXMask, held by its base so the header needs no mask definition.
  std::unique_ptr<TObject> fAdjustmentsMask;
  std::string fFilename;
  int32_t fFileType = 0;
  bool fIsResource = false;
  bool fWicFastLoading = false;
};

}  // namespace varnexa
