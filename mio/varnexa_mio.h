#pragma once
// TVarnexaMIO: loads every page or frame of a multi-page file as one image
// each into a multi-image container, and saves the container's images as
// one multi-page file, each image with its own parameter set.
//
// The target is an attached multi-image view (its own container holds the
// images) or a container, owned by the component (after construction and
// after a view was detached) or borrowed (VXMBitmap / AttachedVXMBitmap).
// Loads into a view insert before its selected image, or append when none
// is selected; loads into a container append. Every operation starts by
// clearing Aborting and ends with DoFinishWork unless it says otherwise;
// Aborting then tells the outcome. Codecs are reached through their
// registered descriptors, so a format whose codec registers later (TIFF)
// works through the same entry points; a format without a codec raises
// "<name> codec is not available yet" after setting Aborting.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "io/varnexa_io.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

namespace detail {
struct CodecDescriptor;
}  // namespace detail
class TBitmap;
class TCanvas;
class TFont;
class TPrinter;
class TIOMultiParams;
class TIOPrintPreviewParams;
class TVXFileFormatInfo;
class TIOParams;
class TStream;
class TVXBitmap;
class TVXCustomMultiBitmap;
class IVXMultiImageView;

// File types whose files hold several images for loading (saving).
VARNEXA_API bool VXIsMultiImageLoadFormat(int32_t FileType);
VARNEXA_API bool VXIsMultiImageSaveFormat(int32_t FileType);

class TVarnexaMIO;

class VARNEXA_API TVarnexaMIO : public TComponent {
public:
  explicit TVarnexaMIO(TComponent* Owner);
  ~TVarnexaMIO() override;
  TVarnexaMIO(const TVarnexaMIO&) = delete;
  TVarnexaMIO& operator=(const TVarnexaMIO&) = delete;
  // A component working on MBitmap, which stays the caller's.
  static std::unique_ptr<TVarnexaMIO> CreateFromVXMBitmap(TVXCustomMultiBitmap* MBitmap);

  // ---- target ----------------------------------------------------------------
  // With a view attached, the view's own container.
  TVXCustomMultiBitmap* VXMBitmap() const;
  // Frees an owned container; C is borrowed.
  void SetVXMBitmap(TVXCustomMultiBitmap* C);
  TVXCustomMultiBitmap* AttachedVXMBitmap() const { return VXMBitmap(); }
  // C set: C becomes the (borrowed) target and a view is detached. nullptr:
  // without a view the component has no target; with one the view stays
  // attached but its change callback is removed.
  void SetAttachedVXMBitmap(TVXCustomMultiBitmap* C);
  IVXMultiImageView* AttachedMView() const noexcept { return fMView; }
  // Attaching a view frees an owned container and follows the view until it
  // is destroyed; nullptr detaches it and gives the component a new owned
  // container.
  void SetAttachedMView(IVXMultiImageView* V);

  int32_t ParamsCount() const;
  // nullptr without a container or for an index outside the list.
  TIOParams* Params(int32_t idx) const;
  TIOParams* GetParams(int32_t idx) const { return Params(idx); }
  TIOMultiParams* ParamsList() const;
  void DuplicateCompressionInfo();
  void Update();

  bool Aborting() const noexcept { return fAborting; }
  // Also stops an acquisition in progress.
  void SetAborting(bool Value) {
    fAborting = Value;
    if (fAcquireParams) fAcquireParams->SetAborting(Value);
    if (fDCIMParams) fDCIMParams->SetAborting(Value);
  }
  bool AutoAdjustDPI() const noexcept { return fAutoAdjustDPI; }
  void SetAutoAdjustDPI(bool Value) noexcept { fAutoAdjustDPI = Value; }
  bool FilteredAdjustDPI() const noexcept { return fFilteredAdjustDPI; }
  void SetFilteredAdjustDPI(bool Value) noexcept { fFilteredAdjustDPI = Value; }
  bool NativePixelFormat() const noexcept { return fNativePixelFormat; }
  void SetNativePixelFormat(bool Value) noexcept { fNativePixelFormat = Value; }
  bool AllowMalformedPages() const noexcept { return fAllowMalformedPages; }
  void SetAllowMalformedPages(bool Value) noexcept { fAllowMalformedPages = Value; }
  TVXDitherMethod DefaultDitherMethod() const noexcept { return fDefaultDitherMethod; }
  void SetDefaultDitherMethod(TVXDitherMethod Value) noexcept { fDefaultDitherMethod = Value; }
  const std::string& LastFilename() const noexcept { return fLastFilename; }

  // (Sender, per): once per page, and 100 at the end of every operation.
  TVXProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  // OnProgress(100), then OnFinishWork.
  virtual void DoFinishWork();

  // ---- acquisition: one image per acquired page ------------------------------
  // The sources of the installed acquisition layer; none without it.
  bool SelectAcquireSource(TVXAcquireApis Apis);
  bool SetAcquireSource(TVXAcquireApi Api, const AcquireLocation& Location);
  TVXAcquireSource SelectedAcquireSource();
  // The acquisition settings, made on first use; nullptr without the
  // acquisition layer.
  IVXIOAcquireParams* AcquireParams();
  // The TWAIN settings and the camera-folder copier the acquisition uses;
  // nullptr without the acquisition layer.
  IVXIOTwainParams* TwainParams();
  IVXIODcimAcquire* DCIMParams();
  // The WIA object the acquisition uses (through the overridable
  // GetWIAParams); its progress goes to OnProgress, and Aborting stops it.
  // nullptr without the acquisition layer.
  IVXIOWia* WIAParams() { return GetWIAParams(); }
  // Every page of the selected source, inserted in scanning order before
  // the attached view's selected image, or at the end of the list when
  // AppendAtEnd is set, no view is attached or none is selected. False when
  // nothing was acquired or the acquisition failed.
  bool Acquire(bool AppendAtEnd);
  // Called for each page before it is stored; Handled keeps it out.
  TVXAcquireBitmapEvent OnAcquireBitmap;
  // (Sender, idx): the page is now image idx.
  std::function<void(TObject* Sender, int32_t idx)> OnAfterAcquireBitmap;
  // One acquired page: OnAcquireBitmap, then the page inserted at the next
  // insertion index with its resolution; IOParams refers to its parameters.
  virtual void DoAcquireBitmap(TVXBitmap* ABitmap, TObject*& IOParams, int32_t DpiX, int32_t DpiY);
  // The modeless TWAIN acquisition: pages arrive through DoAcquireBitmap,
  // in scanning order before the attached view's selected image (at the end
  // without a view or a selection), while the user works the scanner's
  // dialog; a view need not be attached.
  // False when one is open already or the TWAIN engine gives no handle.
  // While it is open Acquire does nothing and answers true.
  bool TwainAcquireOpen();
  bool AcquireOpen() { return TwainAcquireOpen(); }
  void TwainAcquireClose();
  void AcquireClose() { TwainAcquireClose(); }
  bool TwainAcquireIsOpen() const noexcept { return fgrec != nullptr; }
  // The modeless acquisition ended by itself: OnAcquireClose.
  virtual void DoAcquireClose();
  TNotifyEvent OnAcquireClose;

  // ---- printing (lengths in inches; a null canvas is the printer's) ---------
  TResampleFilter PrintingFilterOnSubsampling() const noexcept { return fPrintingFilterOnSubsampling; }
  void SetPrintingFilterOnSubsampling(TResampleFilter Value) noexcept { fPrintingFilterOnSubsampling = Value; }
  bool PrintingMaintainAR() const noexcept { return fPrintingMaintainAR; }
  void SetPrintingMaintainAR(bool Value) noexcept { fPrintingMaintainAR = Value; }
  TVXPrintPageEvent OnPrintPage;
  // The print-preview dialogs' settings, kept with the component.
  TIOPrintPreviewParams* PrintPreviewParams();

  // Image ImageIndex into a rectangle of the canvas.
  void PrintImagePos(int32_t ImageIndex, TCanvas* PrtCanvas, double x, double y, double Width, double Height,
                     double GammaCorrection, bool PrintAnnotations);
  // One image per printer page through the single-image page layout;
  // ImageIndex -7 prints all images, -9 those the attached view marks (the
  // frame shown in mdSingle display, else the selected images in index
  // order; image 0 without a view), any other that image. Each image after
  // the first starts a new printer page.
  void PrintImage(int32_t ImageIndex, TCanvas* PrtCanvas, double MarginLeft, double MarginTop, double MarginRight,
                  double MarginBottom, TVXVerticalPos VerticalPos, TVXHorizontalPos HorizontalPos, TVXSize Size,
                  double SpecWidth, double SpecHeight, double GammaCorrection, bool PrintAnnotations,
                  const std::string& Heading, int32_t HeadingHeight, TColor HeadingColor);
  // Contact sheets: Columns x Rows thumbnails a page, "###" in Heading
  // standing for the page number. PrintSelected with a view attached takes
  // the view's selected images, in selection order. DrawShadow gives each
  // thumbnail a soft shadow on BackgroundColor, through TVarnexaProc's
  // AddSoftShadow (EVXException without the processing module).
  void RenderContactSheet(TCanvas* Canvas, int32_t DpiX, int32_t DpiY, double PageWidth, double PageHeight,
                          bool OnlyOnePage, int32_t Columns, int32_t Rows, double HorizSpace, double VertSpace,
                          bool PrintSelected, double MarginLeft, double MarginTop, double MarginRight,
                          double MarginBottom, bool DrawBox, bool DrawText, bool DrawShadow, TColor BoxColor,
                          TColor BackgroundColor, const std::string& Heading, int32_t HeadingHeight,
                          TColor HeadingColor, int32_t PageNo);
  // All sheets on the current printer, new printer pages as they fill.
  void PrintImages(int32_t Columns, int32_t Rows, double HorizSpace, double VertSpace, bool PrintSelected,
                   double MarginLeft, double MarginTop, double MarginRight, double MarginBottom, bool DrawBox,
                   bool DrawText, bool DrawShadow, TColor BoxColor, const std::string& Heading,
                   int32_t HeadingHeight, TColor HeadingColor);
  void PreviewPrintImages(TBitmap* DestBitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight, TPrinter* PrinterObj,
                          int32_t Columns, int32_t Rows, double HorizSpace, double VertSpace, bool PrintSelected,
                          double MarginLeft, double MarginTop, double MarginRight, double MarginBottom, bool DrawBox,
                          bool DrawText, bool DrawShadow, TColor BoxColor, const std::string& Heading,
                          int32_t HeadingHeight, TColor HeadingColor, int32_t iPageNo);
  // The number of sheets; with Dest, sheet iPageNo drawn into it (pixels).
  int32_t PrintImagesToBitmap(TVXBitmap* Dest, int32_t iImageWidth, int32_t iImageHeight, int32_t iColumns,
                              int32_t iRows, int32_t iHorzSpace, int32_t iVertSpace, bool bPrintSelectedOnly,
                              int32_t iHorzMargin, int32_t iVertMargin, bool bDrawBox, bool bDrawText,
                              bool bDrawShadow, TColor BackgroundColor, TColor BoxColor, const std::string& Heading,
                              int32_t HeadingHeight, TColor HeadingColor, int32_t iPageNo);
  // Sheet iPageNo, or with iPageNo below 0 every sheet (photo.jpg,
  // photo_2.jpg, ...), saved by extension. EVXException "Unable to save to
  // <name>" when a file cannot be written.
  void PrintImagesToFile(const std::string& sFilename, int32_t iJpegQuality, int32_t iImageWidth,
                         int32_t iImageHeight, int32_t iColumns, int32_t iRows, int32_t iHorzSpace,
                         int32_t iVertSpace, bool bPrintSelectedOnly, int32_t iHorzMargin, int32_t iVertMargin,
                         bool bDrawBox, bool bDrawText, bool bDrawShadow, TColor BackgroundColor, TColor BoxColor,
                         const std::string& Heading, int32_t HeadingHeight, TColor HeadingColor, int32_t iPageNo);

  // ---- dialogs -------------------------------------------------------------------
  // The file dialogs of the single-image front end (the pack's own, or the
  // platform's with the global UseWindowsOpenSaveDialogs). Opening with
  // MultiSelect gives every chosen name joined by "|", ready for
  // LoadFromFiles. "" when cancelled.
  std::string ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtendedFilters,
                                bool MultiSelect, const std::string& Title, const std::string& Filter,
                                int32_t DefaultFilter, int32_t LimitToFileType, TVXShowFormats ShowFormats);
  std::string ExecuteOpenDialog(const std::string& Title = std::string(), int32_t DefaultFilter = -1,
                                int32_t LimitToFileType = -1, bool AlwaysAnimate = false, bool MultiSelect = false,
                                TVXShowFormats ShowFormats = vxsfImagesAndVideos);
  std::string ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtendedFilters,
                                const std::string& Title, const std::string& Filter, int32_t DefaultFilter,
                                int32_t LimitToFileType, bool OverwritePrompt, TVXShowFormats ShowFormats);
  std::string ExecuteSaveDialog(const std::string& Title = std::string(), int32_t DefaultFilter = -1,
                                int32_t LimitToFileType = -1, bool AlwaysAnimate = false,
                                bool OverwritePrompt = true, TVXShowFormats ShowFormats = vxsfImagesAndVideos);
  // The save-parameters preview form for image idx (-7: all images, whose
  // compression settings then follow image 0's; -9, the view's current
  // image, needs a view and gives false without one). True when the user
  // confirmed. False without a form when an OnDoPreviews handler took over,
  // the list is empty or the image is missing.
  virtual bool DoPreviews(int32_t idx, TPreviewParams pp);
  TVXDoPreviewsEvent OnDoPreviews;
  // The print form for the list (each image on its page(s), or pages of
  // thumbnails): true when the user printed from it. ThumbnailPrinting
  // True starts it with thumbnails (False keeps the stored choice). With
  // ResetPrinter the printer's settings are reloaded first; when that fails
  // the user is told that no printer is configured and the result is
  // false. False without a form for an empty list.
  bool DoPrintPreviewDialog(const std::string& TaskName = std::string(), bool PrintAnnotations = false,
                            const std::string& Caption = std::string(), bool ThumbnailPrinting = false);
  bool ResetPrinter() const noexcept { return fResetPrinter; }
  void SetResetPrinter(bool Value) noexcept { fResetPrinter = Value; }
  TVXDialogsMeasureUnit DialogsMeasureUnit() const noexcept { return fDialogsMeasureUnit; }
  void SetDialogsMeasureUnit(TVXDialogsMeasureUnit Value) noexcept { fDialogsMeasureUnit = Value; }
  // The contact-sheet save form: true when the user saved sheets from it.
  bool DoSavePreviewDialog(const std::string& Caption = std::string(), const std::string& Heading = std::string());
  TIOPreviewsParams PreviewsParams() const noexcept { return fPreviewsParams; }
  void SetPreviewsParams(TIOPreviewsParams Value) noexcept { fPreviewsParams = Value; }
  bool SimplifiedParamsDialogs() const noexcept { return fSimplifiedParamsDialogs; }
  void SetSimplifiedParamsDialogs(bool Value) noexcept { fSimplifiedParamsDialogs = Value; }
  // The font of the print and contact-sheet forms when PreviewFontEnabled,
  // else the dialogs' shared font. Setting copies Value into the
  // component's font.
  TFont* PreviewFont() const noexcept { return fPreviewFont.get(); }
  void SetPreviewFont(TFont* Value);
  bool PreviewFontEnabled() const noexcept { return fPreviewFontEnabled; }
  void SetPreviewFontEnabled(bool Value) noexcept { fPreviewFontEnabled = Value; }

  // ---- settings --------------------------------------------------------------
  // The pack's version text; setting it does nothing.
  std::string VarnexaVersion() const;
  void SetVarnexaVersion(const std::string& Value) { (void)Value; }
  // The download proxy of LoadFromURL: the global settings of the same
  // names, of which the component keeps no copy.
  std::string ProxyAddress() const;
  void SetProxyAddress(const std::string& Value);
  std::string ProxyUser() const;
  void SetProxyUser(const std::string& Value);
  std::string ProxyPassword() const;
  void SetProxyPassword(const std::string& Value);

  // ---- loading: each adds the pages at the end of the container -------------
  // FileFormat 0 detects by content. An address (http, https, ftp) is
  // loaded by LoadFromURL, an AVI file by LoadFromFileAVI. Failure: false
  // with Aborting set.
  bool LoadFromFile(const std::string& FileName, int32_t FileFormat);
  bool LoadFromFileFormat(const std::string& FileName, int32_t FileFormat) {
    return LoadFromFile(FileName, FileFormat);
  }
  // The type by extension (PDF names included), and by content when that
  // fails and bCheckUnknown is set.
  bool LoadFromFile(const std::string& FileName, bool bCheckUnknown);
  bool LoadFromFileAuto(const std::string& FileName);
  bool LoadFromStream(TStream* Stream, int32_t FileFormat);
  bool LoadFromStreamFormat(TStream* Stream, int32_t FileFormat) { return LoadFromStream(Stream, FileFormat); }
  void LoadFromBuffer(const void* Buffer, int32_t BufferSize, int32_t Format);
  // Names separated by "|", each trimmed of blanks and control characters,
  // loaded one after the other (AutoDetect: by content, else by extension).
  // With a view attached, LoadWhenViewed only adds an entry at the end
  // naming frame 0 of the file (the view loads it when it is first shown),
  // and each file's first image shows the file's name below it. No
  // end-of-work call of its own.
  void LoadFromFiles(const std::string& FileName, bool AutoDetect, bool LoadWhenViewed);

  // Animated GIFs are composed frame by frame onto the logical screen
  // (disposal, position, transparency), each stored image the whole screen.
  bool LoadFromStreamGIF(TStream* Stream);
  bool LoadFromFileGIF(const std::string& FileName);
  bool LoadFromStreamTIFF(TStream* Stream);
  bool LoadFromFileTIFF(const std::string& FileName);
  bool LoadFromStreamICO(TStream* Stream);
  bool LoadFromFileICO(const std::string& FileName);
  bool LoadFromStreamCUR(TStream* Stream);
  bool LoadFromFileCUR(const std::string& FileName);
  bool LoadFromStreamDCX(TStream* Stream);
  bool LoadFromFileDCX(const std::string& FileName);
  bool LoadFromStreamDICOM(TStream* Stream);
  bool LoadFromFileDICOM(const std::string& FileName);
  // Every frame of the first video stream of an AVI file (uncompressed or
  // MJPEG), each with its delay (milliseconds per frame, also in
  // GIF_DelayTime of its parameters). A file that cannot be opened: Aborting
  // and false. A file whose video cannot be read (no video stream, frames
  // that do not decode) is handed to LoadFromMediaFile; the result is then
  // false and Aborting tells that load's outcome.
  bool LoadFromFileAVI(const std::string& FileName);
  // Every frame of a media file through the single-image front end's media
  // file reader, each with the frame duration (milliseconds, truncated) as
  // its delay. A file that reader cannot read (for now any but AVI files),
  // or one without frames: Aborting, no image, false.
  bool LoadFromMediaFile(const std::string& FileName);
  // Downloads the address (the proxy settings above, OnProgress, Aborting
  // cancels) and loads what came: GIF, TIFF, icon, cursor, DCX and DICOM
  // from memory, anything else through a temporary file named with the
  // extension of the content type. A failed download: Aborting,
  // DoFinishWork, false. LastFilename is not changed.
  bool LoadFromURL(const std::string& URL);
  // Pages are rendered by a PDF reader plug-in; without one Aborting and
  // false.
  bool LoadFromStreamPDF(TStream* Stream, int32_t Width, int32_t Height, const std::string& Password);
  bool LoadFromFilePDF(const std::string& FileName, int32_t Width, int32_t Height, const std::string& Password);

  // ---- parameter probing ----------------------------------------------------
  // The parameters of every page, read without loading the images, fill
  // ParamsList (allocated to the page count the first page tells). A page
  // that fails stops the run, keeps the entries read so far and sets
  // Aborting; only a complete run ends with DoFinishWork. Format 0 detects
  // the format.
  bool ParamsFromFile(const std::string& FileName, int32_t Format);
  // The type by extension with bUseExtension, else by content.
  bool ParamsFromFile(const std::string& FileName, bool bUseExtension);
  // Every page is read from position 0 of the stream.
  bool ParamsFromStream(TStream* Stream, int32_t Format);
  // No buffer or a size of 0: Aborting, false.
  bool ParamsFromBuffer(const void* Buffer, int32_t BufferSize, int32_t Format);

  // ---- saving: Aborting tells the outcome ------------------------------------
  // SelectedOnly with a view attached writes the view's selected images, in
  // selection order; otherwise every image is written.
  // FileFormat 0: by the extension of FileName, then of LastFilename, then
  // the FileType of image 0; a type that holds no several images becomes
  // TIFF. A given type is used as it is.
  void SaveToFile(const std::string& FileName, int32_t FileFormat, bool SelectedOnly);
  void SaveToFile(const std::string& FileName, bool SelectedOnly) { SaveToFile(FileName, 0, SelectedOnly); }
  void SaveToStream(TStream* Stream, int32_t FileFormat, bool SelectedOnly);
  void SaveToStreamGIF(TStream* Stream, bool SelectedOnly);
  void SaveToFileGIF(const std::string& FileName, bool SelectedOnly);
  void SaveToStreamTIFF(TStream* Stream, bool SelectedOnly);
  void SaveToFileTIFF(const std::string& FileName, bool SelectedOnly);
  void SaveToStreamDCX(TStream* Stream, bool SelectedOnly);
  void SaveToFileDCX(const std::string& FileName, bool SelectedOnly);
  // One icon holding every image at its own size (at most 256 x 256).
  void SaveToStreamICO(TStream* Stream, bool SelectedOnly);
  void SaveToFileICO(const std::string& FileName, bool SelectedOnly);
  // A multi-frame DICOM file: every image must have the first one's size
  // and pixel format (vx1g, vx8g, vx16g or vx24RGB), else EVXException,
  // the file then ended with the frames written before.
  void SaveToStreamDICOM(TStream* Stream, bool SelectedOnly);
  void SaveToFileDICOM(const std::string& FileName, bool SelectedOnly);
  // An AVI video at the rate of image 0's delay, every image the size of
  // image 0. No target or no image: nothing, and no end-of-work call.
  void SaveToFileAVI(const std::string& FileName, const std::string& Codec, bool SelectedOnly,
                     const std::string& WavFilename);
  void SaveToStreamPS(TStream* Stream, bool SelectedOnly);
  void SaveToFilePS(const std::string& FileName, bool SelectedOnly);
  void SaveToStreamPDF(TStream* Stream, bool SelectedOnly);
  void SaveToFilePDF(const std::string& FileName, bool SelectedOnly);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The getter of WIAParams: on the first call the acquisition's WIA object
  // gets this component's progress.
  virtual IVXIOWia* GetWIAParams();

private:
  // ---- the image list: through the attached view, else the container ----
  bool hasTarget() const;
  int32_t insertPosition() const;
  void insertImageAt(int32_t idx);
  void deleteImageAt(int32_t idx);
  void setImageAt(int32_t idx, TVXBitmap* Bitmap);
  void copyImageTo(int32_t idx, TVXBitmap* Bitmap);
  void doImageLoaded(int32_t idx);
  void lockUpdate();
  void unlockUpdate();
  // Frame j of the file (stream) into image idx through the target.
  bool loadFrameAt(int32_t idx, TStream* Stream, const std::string& FileName, int32_t j, int32_t FileFormat);
  // Where the next acquired page goes: before the attached view's selected
  // image unless AppendAtEnd, else at the end of the list.
  int32_t acquireInsertIndex(bool AppendAtEnd) const;
  // The images a save writes, in order.
  std::vector<int32_t> savedImages(bool SelectedOnly);
  void removeViewCallback();
  // Ends the free notification of the attached view's component.
  void forgetViewComponent();
  // A stream saver through the codec's page writer.
  void savePageWriterPages(TStream* Stream, int32_t FileType, bool SelectedOnly);
  // The pages as one file of the type, through its codec's page writer or
  // one save with insert per page (saveCodecPages).
  void saveCodecFile(TStream* Stream, int32_t FileType, bool SelectedOnly);

  struct PageLoad;
  // The shared page loop of the per-format loaders.
  bool loadPages(TStream* Stream, int32_t FileType, const std::string& Password, int32_t Width, int32_t Height);
  bool readPages(TVXCustomMultiBitmap& Target, TStream& Source, int32_t FileType,
                 const detail::CodecDescriptor* codec, const TVXFileFormatInfo* pdf, const std::string& Password,
                 int32_t Width, int32_t Height);
  bool loadFileWith(const std::string& FileName, const std::function<bool(TStream*)>& Load);
  // The frames of a format without a page loader of its own, one load each.
  bool loadFramesOf(TStream* Stream, const std::string& FileName, int32_t FileFormat);
  // The shared saving loop; Page writes image idx (page i) from the work
  // bitmap, Close ends the document.
  // Close(Failed) ends the document, also after a page raised; after a
  // failure it tells whether the stream now holds a complete file of the
  // pages before (fFailedSaveComplete).
  void savePages(TStream* Stream, bool SelectedOnly,
                 const std::function<void(int32_t i, int32_t idx, TVXBitmap& Work)>& Page,
                 const std::function<bool(bool Failed)>& Close);
  void saveCodecPages(TStream* Stream, int32_t FileType, bool SelectedOnly);
  void saveFileWith(const std::string& FileName, const std::function<void(TStream*)>& Save);
  int32_t resolveSaveType(int32_t FileFormat) const;
  void reportPage(int32_t i, int32_t n);
  TProgressRec nullProgress();

  IVXMultiImageView* fMView = nullptr;
  intptr_t fMViewBitmapChangeHandle = 0;
  // The attached view's component, for its free notification.
  TComponent* fMViewComponent = nullptr;
  TVXCustomMultiBitmap* fVXMBitmap = nullptr;
  std::unique_ptr<TVXCustomMultiBitmap> fOwnedVXMBitmap;
  bool fAutoAdjustDPI = false;
  bool fFilteredAdjustDPI = false;
  TVXDitherMethod fDefaultDitherMethod = vxThreshold;
  bool fNativePixelFormat = false;
  std::string fLoadingFileName;
  std::string fLastFilename;
  bool fAllowMalformedPages = false;
  bool fAborting = false;
  // The last save raised, but its writer ended the file with the pages
  // before the failure: the file is kept.
  bool fFailedSaveComplete = false;
  std::unique_ptr<IVXIOAcquireParams> fAcquireParams;
  std::unique_ptr<IVXIODcimAcquire> fDCIMParams;
  IVXIOWia* fWIA = nullptr;
  std::unique_ptr<TFont> fPreviewFont;
  bool fPreviewFontEnabled = false;
  int32_t fTwainNextToInsert = 0;
  // The open modeless TWAIN acquisition (nullptr when none) and the
  // parameters it writes each page's settings into, kept as long as it is
  // open.
  void* fgrec = nullptr;
  TIOPreviewsParams fPreviewsParams;
  bool fSimplifiedParamsDialogs = true;
  bool fResetPrinter = true;
  TVXDialogsMeasureUnit fDialogsMeasureUnit = vxduInches;
  std::unique_ptr<TIOParams> fgrecParams;
  std::unique_ptr<TIOPrintPreviewParams> fPrintPreviewParams;
  TResampleFilter fPrintingFilterOnSubsampling = rfFastLinear;
  bool fPrintingMaintainAR = true;
  // The pages the images (the view's selection with PrintSelected) fill.
  int32_t sheetCount(int32_t Columns, int32_t Rows, bool PrintSelected);
  void renderSheetToFile(const std::string& FileName, int32_t iJpegQuality, int32_t iImageWidth,
                         int32_t iImageHeight, int32_t iColumns, int32_t iRows, int32_t iHorzSpace,
                         int32_t iVertSpace, bool bPrintSelectedOnly, int32_t iHorzMargin, int32_t iVertMargin,
                         bool bDrawBox, bool bDrawText, bool bDrawShadow, TColor BackgroundColor, TColor BoxColor,
                         const std::string& Heading, int32_t HeadingHeight, TColor HeadingColor, int32_t PageNo);
};

}  // namespace varnexa
