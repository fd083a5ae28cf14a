#pragma once
// TVarnexaIO, the single-image input/output front end: a component working on
// one current image (its own TVXBitmap, a caller's TVXBitmap, a platform
// bitmap, an image control's bitmap or a viewer's current image) with its own
// parameter set. Every load, save, acquisition, document and print operation
// of the module is a method of it; this header holds what they all share: the
// attachment model, the parameter set in use, the progress, abort and
// end-of-work protocol, and the routines every load and save calls before
// and after the codec.
//
// Free notification: attaching to a viewer or an image control registers for
// its destruction, and the front end then lets go of its image (it takes a
// new empty image of its own). A caller's TVXBitmap or platform TBitmap
// cannot tell its end: the caller detaches (AttachedVXBitmap := nullptr,
// AttachedBitmap := nullptr, or another attachment) before freeing it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "io/format_registry.h"
#include "io/io_viewer.h"
#include "io/print_preview_params.h"
#include "platform/gui/colors.h"
#include "platform/gui/gdi_handles.h"
#include "platform/gui/handles.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;
class TCanvas;
class TPrinter;
class TCriticalSection;
class TEvent;
class TFont;
class TImage;
class TIOParams;
class TIOPrintPreviewParams;
class TMetafile;
class TStream;
class TThread;
class TVarnexaIO;
class TVXWideFileStream;
class TVXBitmap;
class TVXMask;
class TVXMetafile;

// Where the image lies on the printed page, and how large it is printed.
enum TVXVerticalPos : uint8_t { vxvpTop, vxvpCenter, vxvpBottom };
enum TVXHorizontalPos : uint8_t { vxhpLeft, vxhpCenter, vxhpRight };
enum TVXSize : uint8_t {
  vxsNormal,
  vxsFitToPage,
  vxsFitToPageStretch,
  vxsFillPage,
  vxsSpecifiedSize,
  vxsMultiplePages
};

// Text shortened from its end, ending in "...", until it is at most MaxWidth
// pixels wide with Canvas's font.
VARNEXA_API std::string VXFitTextToWidth(TCanvas* Canvas, std::string Text, int32_t MaxWidth);

enum TVXDialogsMeasureUnit : uint8_t { vxduInches, vxduCm, vxduSelectableDefInches, vxduSelectableDefCm };
// Where Seek moves in a multi-image file.
enum TVXCreateAVIFileResult : uint8_t {
  vxaviOK,
  vxaviNOCOMPRESSOR,
  vxaviMEMORY,
  vxaviUNSUPPORTED,
  vxaviUNKNOWNERROR
};

enum TVXIOSeekDestination : uint8_t { vxioSeekFirst, vxioSeekPrior, vxioSeekNext, vxioSeekLast };
// Text forms of an image for SaveToText and LoadFromText.
enum TVXTextFormat : uint8_t { vxtfPascal, vxtfHex, vxtfBase64, vxtfASCIIArt };
// What CaptureFromScreen takes: the whole virtual desktop, the primary
// monitor, a window (outer rectangle, client area, or its rectangle without
// the side frames taken from the desktop) that is the foreground one or a
// given one, or a given monitor.
enum TVXCSSource : uint8_t {
  vxcsScreen,
  vxcsPrimary,
  vxcsForegroundWindow,
  vxcsForegroundWindowClient,
  vxcsForegroundWindow2,
  vxcsSpecifiedWindow,
  vxcsSpecifiedWindowClient,
  vxcsSpecifiedWindow2,
  vxcsSpecifiedMonitor
};
// Options of the parameters preview dialog.
using TIOPreviewsParams = PreviewsParamsOptions;

using TVXAcquireBitmapEvent =
    std::function<void(TObject* Sender, TVXBitmap* ABitmap, int32_t DpiX, int32_t DpiY, bool& Handled)>;
using TVXDoPreviewsEvent = std::function<void(TObject* Sender, bool& Handled)>;
// PreviewForm is the dialog's form.
using TVXIOPreviewEvent = std::function<void(TObject* Sender, TObject* PreviewForm)>;
using TVXPrintPageEvent =
    std::function<void(TObject* Sender, int32_t Index, bool ThumbnailPrinting, int32_t DpiX, int32_t DpiY,
                       double PrintWidth, double PrintHeight, std::string& Heading, TFont* HeadingFont)>;

// ---- acquisition objects -------------------------------------------------------------------
// The acquisition front end, the TWAIN parameters and the camera-folder copier
// lie with the devices, above this module. The front end owns one of each
// through these interfaces and creates them with the factories the devices
// install (io/varnexa_io_hooks.h); without a factory the object is nullptr.
// An object made as a component owned by the front end is still freed by the
// front end (leaving its owner's list as it goes).

class VARNEXA_API IVXIOTwainParams {
public:
  virtual ~IVXIOTwainParams() = default;
};

class VARNEXA_API IVXIODcimAcquire {
public:
  virtual ~IVXIODcimAcquire() = default;
  virtual void SetAborting(bool Value) = 0;
};

// The WIA object of a front end, made on first use by the installed factory.
class VARNEXA_API IVXIOWia {
public:
  virtual ~IVXIOWia() = default;
};

// The units of a capture graph's Position and Duration; tfTime counts
// 100-nanosecond units.
enum TVXTimeFormat : uint8_t { tfNone, tfFrame, tfSample, tfField, tfByte, tfTime };

// The video-capture objects of a front end (a capture and playback graph, a
// source reader) lie with the devices, above this module; the front end and
// the viewer know them through these interfaces. The front end makes them
// with the factories the devices install (io/varnexa_io_hooks.h).
//
// A capture object posts its notifications to a window with itself (as a
// TObject) in the message's LParam; the window's thread then asks
// captureObjectAlive before it touches the object, since the object may have
// gone while the message waited.
class VARNEXA_API IVXIODirectShow {
public:
  virtual ~IVXIODirectShow() = default;
  // The window that gets a new-frame message per grabbed frame (while
  // AcceptNextFrame) and an event message per graph event.
  virtual void SetNotifyWindow(HWND WindowHandle, uint32_t NewFrameMessage, uint32_t EventMessage) = 0;
  virtual HWND NotifyWindow() const = 0;
  // A graph is built.
  virtual bool Connected() const = 0;
  virtual bool AcceptNextFrame() const = 0;
  virtual void SetAcceptNextFrame(bool Value) = 0;
  virtual bool EndOfStream() const = 0;
  virtual void SetEndOfStream(bool Value) = 0;
  // The next graph event's code without waiting; Event is left alone when
  // none waits.
  virtual void GetEventCode(int32_t& Event) = 0;

  // Reading the frames of a media file.
  virtual void SetFileInput(const std::string& Value) = 0;
  virtual void SetEnableSampleGrabber(bool Value) = 0;
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual void Pause() = 0;
  virtual void SetTimeFormat(TVXTimeFormat Value) = 0;
  // In TimeFormat units.
  virtual int64_t Duration() = 0;
  virtual void SetPosition(int64_t Value) = 0;
  // 100-nanosecond units; 0 when the frame rate is not known.
  virtual int64_t GetAverageTimePerFrame() = 0;
  virtual void GetCurrentVideoFormat(int32_t& width, int32_t& height, std::string& format) = 0;
  // The last grabbed frame into DestBitmap.
  virtual void GetSample(TVXBitmap* DestBitmap, bool resample) = 0;

  // The video window: frames drawn into the notify window (RenderVideo)
  // while the graph is not stopped; the rectangles are the frame's part
  // shown and where it goes in the window; RepaintVideo draws the last
  // frame there.
  virtual bool RenderVideo() const { return false; }
  virtual bool GraphStopped() const { return true; }
  virtual void SetVideoRenderRect(const TRect& /*SrcRect*/, const TRect& /*DstRect*/) {}
  virtual void GetVideoRenderNativeSize(int32_t& Width, int32_t& Height) { Width = Height = 0; }
  virtual void RepaintVideo(HWND /*hwnd*/, HDC /*hdc*/) {}
};

class VARNEXA_API IVXIOMediaFoundationSourceReader {
public:
  virtual ~IVXIOMediaFoundationSourceReader() = default;
  // Adds a receiver that posts each notification to WindowHandle as Message.
  virtual void PushWindowNotifyReceiver(HWND WindowHandle, uint32_t Message) = 0;
  virtual void ClearNotifyReceivers() = 0;
};

// Capture objects register themselves while they live (on the thread that
// owns them); captureObjectAlive tells whether one a message names is still
// there.
VARNEXA_API void registerCaptureObject(TObject* Object);
VARNEXA_API void unregisterCaptureObject(TObject* Object);
[[nodiscard]] VARNEXA_API bool captureObjectAlive(const TObject* Object);

// The acquisition APIs; a set of them names the sources to offer (an empty
// set means all three).
enum TVXAcquireApi : uint8_t { vxaTwain, vxaWIA, vxaDCIM, vxaNone };
using TVXAcquireApis = TSet<TVXAcquireApi, 3>;
// The kind of an acquisition source, for its icon.
enum TVXAcquireDeviceType : uint8_t { vxadUnknown, vxadScanner, vxadCamera, vxadDrive, vxadDevice };
// One source of one API: its index in that API's list (-1 for none) and its
// name. The empty source is (vxaNone, -1, "", vxadUnknown).
struct VARNEXA_API TVXAcquireSource {
  TVXAcquireApi Api = vxaNone;
  int32_t Location = -1;
  std::string Name;
  TVXAcquireDeviceType DeviceType = vxadUnknown;
  bool operator==(const TVXAcquireSource&) const = default;
};
// A source named by its index in the API's list or by its name; neither
// (monostate) lets the API take its default.
using AcquireLocation = std::variant<std::monostate, int32_t, std::string>;

class VARNEXA_API IVXIOAcquireParams {
public:
  virtual ~IVXIOAcquireParams() = default;
  virtual void SetAborting(bool Value) = 0;
  virtual void SetAttachedTwainParams(IVXIOTwainParams* Value) = 0;
  // The TWAIN settings in use (nullptr when none are attached).
  virtual IVXIOTwainParams* AttachedTwainParams() const noexcept { return nullptr; }
  virtual void SetAttachedDCIMParams(IVXIODcimAcquire* Value) = 0;
  // Lets the user choose a source of the APIs; true when one was chosen and
  // set. An object that knows no source has none to offer.
  virtual bool SelectSource(TVXAcquireApis Apis) {
    (void)Apis;
    return false;
  }
  // One image from the selected source into DestBitmap and DestIOParams;
  // false when nothing was acquired.
  virtual bool Acquire(TVXBitmap* DestBitmap, TIOParams* DestIOParams, bool NativePixelFormat) {
    (void)DestBitmap;
    (void)DestIOParams;
    (void)NativePixelFormat;
    return false;
  }
  // Selects a source without a dialog; true when it was set.
  virtual bool SetSource(TVXAcquireApi Api, const AcquireLocation& Location) {
    (void)Api;
    (void)Location;
    return false;
  }
  virtual TVXAcquireApi GetSelectedSourceApi() { return vxaNone; }
  virtual TVXAcquireSource GetSelectedSource() { return {}; }
  // Every page the selected source gives (a feeder's whole stack), each
  // handed to OnGetImage; false when nothing was acquired.
  virtual bool AcquirePages(TVXMultiCallBack OnGetImage, TVXProgressEvent OnProgress, bool NativePixelFormat) {
    (void)OnGetImage;
    (void)OnProgress;
    (void)NativePixelFormat;
    return false;
  }
};

// The file type a file name's extension gives (0 for none): the fixed
// extension lists first (the system-codec list WICFileTypes before all),
// ".avi" only with IncludeAVI, then with UseRegistry any registered format's
// extension.
VARNEXA_API int32_t VXFileTypeFromExtension(const std::string& FileName, bool IncludeAVI, bool UseRegistry);

// ---- the front end ----------------------------------------------------------------------------

class VARNEXA_API TVarnexaIO : public TComponent {
public:
  explicit TVarnexaIO(TComponent* Owner);
  // Without owner, attached to Bitmap.
  static std::unique_ptr<TVarnexaIO> CreateFromBitmap(TVXBitmap* Bitmap);
  static std::unique_ptr<TVarnexaIO> CreateFromBitmap(TBitmap* Bitmap);
  // Waits for every background thread first (WaitThreads(false)); so it must
  // not run in one of them (an OnFinishWork handler of a background load).
  ~TVarnexaIO() override;

  // ---- attachment ---------------------------------------------------------------------------
  // Exactly one source gives the current image: the own bitmap, a caller's
  // TVXBitmap, a platform bitmap, an image control or a viewer. An attached
  // platform bitmap or image control is wrapped by an image of the
  // component's own, never by a caller's or a viewer's. Setting nullptr for
  // a source that is not the current one changes nothing.

  IVXIOViewer* AttachedVarnexa() const noexcept;
  // nullptr: the component works on a new empty image of its own.
  void SetAttachedVarnexa(IVXIOViewer* Value);
  TVXBitmap* AttachedVXBitmap() const noexcept;
  // nullptr, with no viewer or image control attached, leaves the
  // component without a current image.
  void SetAttachedVXBitmap(TVXBitmap* Value);
  TBitmap* AttachedBitmap() const noexcept;
  // A device-dependent bitmap is switched to 24 bits first. nullptr lets go
  // of the platform bitmap's pixels.
  void SetAttachedBitmap(TBitmap* Value);
  TImage* AttachedTImage() const noexcept;
  // nullptr lets go of the control's bitmap and empties the image.
  void SetAttachedTImage(TImage* Value);
  // The current image (nullptr: none).
  TVXBitmap* VXBitmap() const noexcept;
  // Value becomes the current image, not owned; the attachment stays.
  void SetVXBitmap(TVXBitmap* Value);
  // The platform bitmap the current image lives in, else the attached one.
  TBitmap* Bitmap() { return GetBitmap(); }
  // Stores Value and makes the current image wrap it in place.
  void SetBitmap(TBitmap* Value);

  // ---- the parameter set in use -----------------------------------------------------------------

  // The current image's parameters when it carries its own, else the
  // component's. Every load and save reads and writes this set.
  TIOParams* Params() const noexcept;
  void GetParamsEx(TIOParams*& aParams) const noexcept { aParams = Params(); }
  // From a TVarnexaIO (its Params) or a TIOParams; other objects are ignored.
  void AssignParams(TObject* Source);

  // ---- probing and metadata injection ----------------------------------------------------------
  // The probes fill Params (size, bit depth, resolution, metadata, frame
  // count) by running the format's reader in preview mode; the current
  // image is never touched. Format 0 detects the format (a file by content,
  // then by extension). False, with FileType 0, for an unknown format, a
  // file that cannot be opened or data the reader refuses; they never raise,
  // except with the missing plug-in library message. Each ends with
  // DoFinishWork.
  [[nodiscard]] virtual bool ParamsFromFile(const std::string& FileName, int32_t Format = 0);
  // The extension's format with bUseExtension, else the content's.
  [[nodiscard]] virtual bool ParamsFromFile(const std::string& FileName, bool bUseExtension);
  [[nodiscard]] virtual bool ParamsFromFileFormat(const std::string& FileName, int32_t Format);
  // From the stream's position.
  [[nodiscard]] virtual bool ParamsFromStream(TStream* Stream, int32_t Format = 0);
  [[nodiscard]] virtual bool ParamsFromStreamFormat(TStream* Stream, int32_t Format);
  // No buffer or a size of 0: Aborting set, False, no DoFinishWork.
  [[nodiscard]] virtual bool ParamsFromBuffer(const void* Buffer, int32_t BufferSize, int32_t Format = 0);

  // The IPTC (EXIF) data of Params written into the JPEG file, or copied
  // from one stream to the other, without decoding the image. The file is
  // rewritten only when the copy succeeded. The file forms raise the file
  // stream's error when it cannot be opened and end with DoFinishWork; the
  // stream forms leave Aborting and the events alone.
  [[nodiscard]] bool InjectJpegIPTC(const std::string& FileName);
  [[nodiscard]] bool InjectJpegIPTCStream(TStream* InputStream, TStream* OutputStream);
  [[nodiscard]] bool InjectJpegEXIF(const std::string& FileName);
  [[nodiscard]] bool InjectJpegEXIFStream(TStream* InputStream, TStream* OutputStream);
  // The EXIF data of Params written into page pageIndex of a TIFF: the file
  // rewritten in place, another file written, or the input stream copied to
  // the output stream (the same stream is rewritten from where the TIFF
  // began). The page editor's failures arrive as exceptions.
  [[nodiscard]] bool InjectTIFFEXIF(const std::string& FileName, int32_t pageIndex);
  [[nodiscard]] bool InjectTIFFEXIF(const std::string& InputFileName, const std::string& OutputFileName,
                                    int32_t pageIndex);
  [[nodiscard]] bool InjectTIFFEXIF(TStream* InputStream, TStream* OutputStream, int32_t pageIndex);
  bool NativePixelFormat() const noexcept;
  void SetNativePixelFormat(bool Value) noexcept;

  // ---- properties ------------------------------------------------------------------------------

  // The attached viewer's background, else the component's own.
  TColor Background();
  // With a viewer: changes the viewer's background only when ChangeBackground
  // is set and the viewer is not a multi-image view.
  void SetBackground(TColor Value);
  bool ChangeBackground() const noexcept;
  void SetChangeBackground(bool Value) noexcept;
  bool StreamHeaders() const noexcept;
  void SetStreamHeaders(bool Value) noexcept;
  TFont* PreviewFont() const noexcept;
  // Copies Value into the component's font.
  void SetPreviewFont(TFont* Value);
  bool PreviewFontEnabled() const noexcept;
  void SetPreviewFontEnabled(bool Value) noexcept;
  TIOPreviewsParams PreviewsParams() const noexcept;
  void SetPreviewsParams(TIOPreviewsParams Value) noexcept;
  bool SimplifiedParamsDialogs() const noexcept;
  void SetSimplifiedParamsDialogs(bool Value) noexcept;
  TVXDialogsMeasureUnit DialogsMeasureUnit() const noexcept;
  void SetDialogsMeasureUnit(TVXDialogsMeasureUnit Value) noexcept;
  bool AutoAdjustDPI() const noexcept;
  void SetAutoAdjustDPI(bool Value) noexcept;
  bool FilteredAdjustDPI() const noexcept;
  void SetFilteredAdjustDPI(bool Value) noexcept;
  bool WicFastLoading() const noexcept;
  void SetWicFastLoading(bool Value) noexcept;
  std::string VarnexaVersion() const;
  void SetVarnexaVersion(const std::string&) noexcept {}

  // Safe from any thread. Another thread than the one doing the work sees
  // the flag as of the work's last progress report.
  bool Aborting() const noexcept;
  // Also passed to the acquisition front end and the camera-folder copier.
  // From another thread while background work runs, True cancels it: the
  // work in progress stops at its next progress report and the calls queued
  // behind it end without starting (as WaitThreads(True) does, without the
  // wait); False there only changes what the other threads see.
  void SetAborting(bool Value);
  TVXDitherMethod DefaultDitherMethod() const noexcept;
  // Also passed to the current image.
  void SetDefaultDitherMethod(TVXDitherMethod Value);
  // Loads, saves, captures and imports on an image the component does not
  // own run in background threads (io/io_thread.h).
  bool AsyncMode() const noexcept;
  void SetAsyncMode(bool Value) noexcept;
  // Running background threads, counted under the lock.
  int32_t AsyncRunning() const;
  int32_t ThreadsCount() const { return AsyncRunning(); }
  // Waits until no background thread of the component runs; AbortAll sets
  // Aborting (the flag only, also when none runs), which stops the work in
  // progress at its next progress report; every call queued behind it ends
  // without starting (Aborting set, the reason in the debug log, the end of
  // the work told; a save never opens its target). Suspended threads are
  // resumed first: they could never end otherwise. On the main thread the
  // calls the threads hand to it (TThread::Synchronize) are run while it
  // waits. From one of the component's own threads it does not wait (that
  // thread cannot end while it waits, and the threads after it only start
  // when it has ended); AbortAll still sets Aborting.
  void WaitThreads(bool AbortAll);
  // Holds the background threads running now, each at its next progress
  // report (or before its work starts), and returns once the one at work is
  // held; the platform cannot stop a thread at an arbitrary point. Threads
  // started later are not held. From one of the component's own threads it
  // returns at once and that thread is held at its next report.
  void SuspendThreads();
  // Lets every held thread go on.
  void ResumeThreads();

  IVXIOAcquireParams* AcquireParams() const noexcept;
  // Lets the user choose the source of the next Acquire among the APIs (an
  // empty set: all of them) through the acquisition front end. Without one
  // (no device layer installed) the machine has no source to offer: the user
  // is told "No acquisition devices could be located on your computer." and
  // the result is false.
  bool SelectAcquireSource(TVXAcquireApis Apis = {});
  // One image from the selected source becomes the current image;
  // bResetParams resets Params to its defaults first. False when nothing was
  // acquired (cancelled, failed, or no acquisition front end). Follows the
  // background rule of the loads; Update and DoFinishWork run whatever the
  // result. No current image raises "Active layer does not contain bitmap".
  bool Acquire(bool bResetParams = true);
  // Selects a source without a dialog (an index or a name of the API's list).
  bool SetAcquireSource(TVXAcquireApi Api, const AcquireLocation& Location);
  // The acquisition front end's selected source; the empty source without one.
  TVXAcquireSource SelectedAcquireSource();
  // A modeless TWAIN acquisition of the selected TWAIN source: pages arrive
  // through DoAcquireBitmap until the source or TwainAcquireClose ends it.
  // False without an attached viewer, while one is open, or when it cannot
  // start (the reason is in the TWAIN parameters' LastError/LastErrorStr).
  bool TwainAcquireOpen();
  bool AcquireOpen() { return TwainAcquireOpen(); }
  void TwainAcquireClose();
  void AcquireClose() { TwainAcquireClose(); }
  // ---- media files and video capture ----
  // Frames of a media file one at a time: OpenMediaFile gives the number of
  // frames (ImageCount and MEDIAFILE_FrameCount of Params, the frame size in
  // Width/Height, FileType 0), or 0 with Aborting set when the file cannot
  // be read; a file already open is closed first. LoadFromMediaFile(i)
  // makes frame i the current image with MEDIAFILE_FrameDelayTime set to
  // the milliseconds per frame; false, nothing changed, when no file is open
  // or the frame does not decode (no current image raises "Active layer does
  // not contain bitmap"). It reports no progress and does not end the work:
  // LoadFromFile wraps it. AVI files (uncompressed or MJPEG video) are read
  // by the pack's own reader; other media files through a capture graph of
  // the installed factory (0 without one).
  int32_t OpenMediaFile(const std::string& FileName);
  [[nodiscard]] bool LoadFromMediaFile(int32_t FrameIndex);
  // Nothing when no media file is open.
  void CloseMediaFile();
  bool IsOpenMediaFile() const noexcept;
  // The capture objects, made on the first read by the installed factories
  // (nullptr without one) and kept until the component is destroyed. With a
  // viewer attached the capture graph notifies the viewer's window (new
  // frames 8026, graph events 8027) and the source reader has a window
  // receiver for it (8030); attaching another viewer moves them there.
  IVXIODirectShow* DShowParams() { return GetDShowParams(); }
  // The capture graph DShowParams made (nullptr before its first use).
  IVXIODirectShow* CaptureGraph() const noexcept;
  IVXIOMediaFoundationSourceReader* MediaFoundationSourceReader();
  // Called by the viewer after its window was re-created: the capture graph
  // is told the new window when it differs, the source reader's receivers
  // are replaced by one for the new window.
  void RecreatedTVarnexaViewHandle();
  //
  // The WIA object, made on the first call by the installed factory (nullptr
  // without one); it lives until the component is destroyed.
  IVXIOWia* WIAParams();
  // The WIA object's progress: the component's progress handler, and whether
  // to go on (not Aborting).
  bool WIAProgressCallback(int32_t percentage);
  IVXIOTwainParams* TwainParams() const noexcept;
  IVXIODcimAcquire* DCIMParams() const noexcept;

  TResampleFilter PrintingFilterOnSubsampling() const noexcept;
  void SetPrintingFilterOnSubsampling(TResampleFilter Value) noexcept;
  bool PrintingMaintainAR() const noexcept;
  void SetPrintingMaintainAR(bool Value) noexcept;
  bool ResetPrinter() const noexcept;
  void SetResetPrinter(bool Value) noexcept;

  // The download proxy of the global settings.
  std::string ProxyAddress() const;
  void SetProxyAddress(const std::string& Value);
  std::string ProxyUser() const;
  void SetProxyUser(const std::string& Value);
  std::string ProxyPassword() const;
  void SetProxyPassword(const std::string& Value);

  // The process's debug log, at the path the application chooses (see
  // SetDebugLogFile). An empty name closes the log. A name the
  // log refuses raises and leaves the log closed and the name empty.
  static std::string PrintLogFile();
  static void SetPrintLogFile(const std::string& Name);

  // ---- printing ------------------------------------------------------------------------------
  // Lengths in inches, resolutions in dots per inch. A null canvas is the
  // current printer's (Printer()). Starting and ending the print job is the
  // caller's; only the tiling of vxsMultiplePages starts new printer pages.

  void PrintImage(TCanvas* PrtCanvas, double MarginLeft, double MarginTop, double MarginRight,
                  double MarginBottom, TVXVerticalPos VerticalPos, TVXHorizontalPos HorizontalPos, TVXSize Size,
                  double SpecWidth, double SpecHeight, double GammaCorrection, bool PrintAnnotations,
                  bool PrintLayers, const std::string& Heading, int32_t HeadingHeight, TColor HeadingColor);
  // The page layout of any bitmap. dpix, dpiy, pagewidth, pageheight of -1
  // come from the canvas's device. bPrinting False draws a preview of page
  // PreviewPage (tiling only; -1 is the first).
  void PrintImageEx(TVXBitmap* PrintBMP, TCanvas* PrtCanvas, int32_t dpix, int32_t dpiy, double pagewidth,
                    double pageheight, double MarginLeft, double MarginTop, double MarginRight,
                    double MarginBottom, TVXVerticalPos VerticalPos, TVXHorizontalPos HorizontalPos, TVXSize Size,
                    double SpecWidth, double SpecHeight, double GammaCorrection, std::string Heading,
                    int32_t HeadingHeight, TColor HeadingColor, bool bPrinting, int32_t PreviewPage);
  void PrintImagePos(TCanvas* PrtCanvas, double x, double y, double Width, double Height, double GammaCorrection,
                     bool PrintAnnotations, bool PrintLayers);
  void PrintImagePosEx(TVXBitmap* PrintBMP, TCanvas* PrtCanvas, int32_t dpix, int32_t dpiy, double x, double y,
                       double Width, double Height, double GammaCorrection);
  // The printed page drawn into DestBitmap (24 bits, at most MaxBitmapWidth
  // x MaxBitmapHeight), with a dotted silver frame at the margins. A null
  // PrinterObj is the current printer.
  void PreviewPrintImage(TBitmap* DestBitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight, TPrinter* PrinterObj,
                         double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                         TVXVerticalPos VerticalPos, TVXHorizontalPos HorizontalPos, TVXSize Size, double SpecWidth,
                         double SpecHeight, double GammaCorrection, bool PrintAnnotations, bool PrintLayers,
                         const std::string& Heading, int32_t HeadingHeight, TColor HeadingColor,
                         int32_t PreviewPage);
  void PreviewPrintImageEx(TVXBitmap* PrintBMP, TBitmap* DestBitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight,
                           TPrinter* PrinterObj, double MarginLeft, double MarginTop, double MarginRight,
                           double MarginBottom, TVXVerticalPos VerticalPos, TVXHorizontalPos HorizontalPos,
                           TVXSize Size, double SpecWidth, double SpecHeight, double GammaCorrection,
                           const std::string& Heading, int32_t HeadingHeight, TColor HeadingColor,
                           int32_t PreviewPage);
  // Makes the current image's pixels square from DpiX and DpiY of Params.
  void AdjustDPI();
  // The print-preview dialogs' settings, kept with the component.
  TIOPrintPreviewParams* PrintPreviewParams();
  // The page index OnPrintPage receives (0 after creation).
  int32_t PrintPageIndex() const noexcept;
  void SetPrintPageIndex(int32_t Value) noexcept;

  // ---- showing the image ---------------------------------------------------------------------

  // Shows the current image after a change: a platform bitmap loses the
  // alpha channel, a viewer is updated (by message from a background
  // thread), an unattached platform bitmap is marked modified.
  void Update();
  // Makes the attached viewer create its window; run on the main thread.
  void SyncGetHandle();

  // ---- routines of every load and save ---------------------------------------------------------

  // Whether the calling thread is one of this component's background threads.
  bool IsInsideAsyncThreads() const;
  // Work a background load leaves for the attached viewer (the layers a file
  // brought): the viewer's list belongs to its own thread, so the loading
  // thread keeps the work here and the viewer runs it once the background
  // work has ended (runViewerHandOvers, on the viewer's thread).
  void queueViewerHandOver(std::function<void(IVXIOViewer& Viewer)> HandOver);
  bool hasViewerHandOvers() const;
  void runViewerHandOvers();
  // EVXException "Active layer does not contain bitmap" when there is no
  // image to work on. A single-image viewer loading in the background is
  // waited for, and one whose current layer holds no image is switched to
  // layer 0 first.
  void CheckHasBitmap();
  // CheckHasBitmap, the platform bitmap wrapped again, then the format check
  // of the bitmap (converting when needed). False: the format is refused.
  [[nodiscard]] bool MakeConsistentBitmap(const TVXPixelFormatSet& AllowedFormats);
  // Clears the current image's Modified flag, and the single-image viewer's
  // when All is set or the viewer has one layer.
  void ClearModified(bool All);
  // Tells a viewer with a parent window that an image was loaded.
  void DoImageLoaded();
  // A resolution below 2 in Params becomes the global default.
  void ApplyDefaultDPI();
  // Sets the sample layout and colour spaces of Params from the current
  // image's pixel format for a save to FileType. Savers call it only when the
  // global AutoSetBitDepth is set.
  void ApplyAutoBitDepth(int32_t FileType);
  // A progress record for a codec: sent by this component through DoProgress,
  // stopping when Aborting is set.
  TProgressRec MakeProgress();
  // The synchronous body of a save: Aborting off, a progress record, the
  // image made consistent, ApplyAutoBitDepth(FileType) when AutoBitDepth and
  // the global AutoSetBitDepth are set, a format outside Keep (when Keep is
  // not empty) made vx24RGB, then Write; DoFinishWork whatever happened.
  void RunSaveBody(int32_t FileType, bool AutoBitDepth, const TVXPixelFormatSet& Keep,
                   const std::function<void(TProgressRec& Progress)>& Write);

  // ---- overridable operations -------------------------------------------------------------------

  // 100 percent through DoProgress, then OnFinishWork (by message to a
  // viewer with a parent window from a background thread). Every load, save
  // and acquisition ends with it, also after a failure or an abort.
  virtual void DoFinishWork();
  // OnAcquireBitmap with this component, when assigned.
  virtual void DoOnAcquireBitmap(TVXBitmap* ABitmap, int32_t DpiX, int32_t DpiY, bool& Handled);
  // One page of the modeless TWAIN acquisition: the acquire-bitmap event,
  // and unless it handled the page, the page becomes the current image and
  // IOParams refers to Params.
  virtual void DoAcquireBitmap(TVXBitmap* ABitmap, TObject*& IOParams, int32_t DpiX, int32_t DpiY);
  // The modeless TWAIN acquisition ended: OnAcquireClose.
  virtual void DoAcquireClose();
  // The getter of DShowParams.
  virtual IVXIODirectShow* GetDShowParams();
  virtual TBitmap* GetBitmap();
  // Nothing without OnProgress; from a background thread with a viewer that
  // has a parent window, a message to the viewer; otherwise OnProgress.
  virtual void DoProgress(TObject* Sender, int32_t per);

  // ---- load and save dispatch ----------------------------------------------------------------------
  // Failure is told by Aborting (and a False or -1 result), not by an
  // exception; every operation ends with DoFinishWork unless it says
  // otherwise. A format whose codec is not available raises EVXException
  // naming it, after Aborting was set and DoFinishWork ran. The file forms
  // raise the file stream's open or create error.

  // Why the last load or save failed, in the words the pack's debug log has
  // for it ("PNG: ..."); empty after one that succeeded, and after a failure
  // that gave no reason (a stop asked for by the user). Kept by the loads
  // and saves of the registered codecs, by LoadFromFile (where the first
  // reason of its tries stands) and by the pages added to an open document;
  // work handed to a background thread keeps it when that work ends.
  std::string LastFailure() const;

  // FileFormat 0 detects the format from the content. False, without any
  // event, when the component has no image.
  [[nodiscard]] virtual bool LoadFromFile(const std::string& FileName, int32_t FileFormat = 0);
  // The format of the extension; with bCheckUnknown the content decides when
  // that fails or the extension gives none.
  [[nodiscard]] virtual bool LoadFromFile(const std::string& FileName, bool bCheckUnknown);
  // The content's format, the extension's when the content tells none.
  [[nodiscard]] virtual bool LoadFromFileAuto(const std::string& FileName);
  // Downloads an http, https or ftp address (VXDownloadURL, with the global
  // proxy settings and this component's progress and abort flag) and loads
  // it: the content's format, else the address's extension. A failed
  // download (also an HTTP error status): Aborting set, DoFinishWork, False.
  // In the background mode True at once.
  [[nodiscard]] bool LoadFromURL(const std::string& URL);

  // ---- AVI files ----
  // Reading: OpenAVIFile gives the number of frames (0 and Aborting on
  // failure), LoadFromAVI one frame (uncompressed or MJPEG). Writing:
  // CreateAVIFile with the frame size of Params, SaveToAVI per frame,
  // CloseAVIFile. Codec: empty or "DIB " uncompressed, "MJPG" JPEG frames;
  // any other gives vxaviNOCOMPRESSOR. WavFilename must be a ".wav" file or
  // empty. The file of that name is untouched until CloseAVIFile puts the
  // whole video in its place; a close that cannot raises EVXException
  // ("Unable to write output file: <code>", or the sound's messages) and
  // keeps the video open with its frames, so that it can be closed again.
  int32_t OpenAVIFile(const std::string& FileName);
  bool IsOpenAVI() const noexcept;
  [[nodiscard]] bool LoadFromAVI(int32_t FrameIndex);
  TVXCreateAVIFileResult CreateAVIFile(const std::string& FileName, double Rate, const std::string& Codec = {},
                                       const std::string& WavFilename = {});
  void SaveToAVI();
  void CloseAVIFile();
  // FileFormat 0 is refused (Aborting set, False).
  [[nodiscard]] virtual bool LoadFromFileFormat(const std::string& FileName, int32_t FileFormat);
  // From the stream's position; FileFormat 0 detects the format there.
  [[nodiscard]] virtual bool LoadFromStream(TStream* Stream, int32_t FileFormat = 0);
  [[nodiscard]] virtual bool LoadFromStreamFormat(TStream* Stream, int32_t FileFormat);
  // No buffer or a size of 0: Aborting set, False.
  [[nodiscard]] virtual bool LoadFromBuffer(const void* Buffer, int32_t BufferSize, int32_t Format = 0);
  // The named resource of the named type in the module file at ModulePath,
  // loaded as a resource (IsResource set for the load).
  [[nodiscard]] bool LoadFromResource(const std::string& ModulePath, const std::string& ResourceType,
                        const std::string& ResourceName, int32_t Format);
  // ImageFormat 0 or below: the extension's format, else FileType of
  // Params, else JPEG. An empty name does nothing.
  virtual void SaveToFile(const std::string& FileName, int32_t ImageFormat = -1);
  // FileType 0: FileType of Params, else JPEG.
  virtual void SaveToStream(TStream* Stream, int32_t FileType);
  // The image saved in ImageFormat as text (Pascal constant, hexadecimal
  // list, Base64 lines) or drawn as characters (ASCII art).
  virtual void SaveToText(const std::string& FileName, int32_t ImageFormat, TVXTextFormat TextFormat);
  virtual void SaveToText(TStream* Stream, int32_t ImageFormat, TVXTextFormat TextFormat);
  // Only Base64 text can be read back (the format is detected); Pascal,
  // hexadecimal and ASCII art raise EVXException "Unsupported text format".
  void LoadFromText(const std::string& FileName, TVXTextFormat TextFormat);
  void LoadFromText(TStream* Stream, TVXTextFormat TextFormat);
  // Loads another image of a multi-image file (FileName empty: the file of
  // Params); the new image index, or -1.
  int32_t Seek(TVXIOSeekDestination Destination, const std::string& FileName = std::string());
  int32_t Seek(TVXIOSeekDestination Destination, TStream* Stream, int32_t FileFormat);

  // ---- per-format loads and saves ----------------------------------------------------------------
  // Each wraps one codec in the protocol above. Loaders return True when the
  // image was read; the file forms open the file for reading (others may
  // read) and the savers create it. Streams are used from their position.

  [[nodiscard]] bool LoadFromFileBMP(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamBMP(TStream* Stream);
  // BMP_HandleTransparency of Params chooses whether the alpha channel is
  // read and written.
  void SaveToFileBMP(const std::string& FileName);
  void SaveToStreamBMP(TStream* Stream);
  // Raw pixel data: the current image gives size and pixel format, the
  // BMPRAW_ fields of Params the layout.
  [[nodiscard]] bool LoadFromFileBMPRAW(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamBMPRAW(TStream* Stream);
  // An empty file name does nothing.
  void SaveToFileBMPRAW(const std::string& FileName);
  void SaveToStreamBMPRAW(TStream* Stream);
  [[nodiscard]] bool LoadFromFilePCX(const std::string& FileName);
  // With StreamHeaders the image is framed by the 12-byte stream header.
  [[nodiscard]] bool LoadFromStreamPCX(TStream* Stream);
  void SaveToFilePCX(const std::string& FileName);
  void SaveToStreamPCX(TStream* Stream);
  // Page DCX_ImageIndex of Params.
  [[nodiscard]] bool LoadFromFileDCX(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamDCX(TStream* Stream);
  void SaveToFileDCX(const std::string& FileName);
  // The stream is emptied first: it holds one single-page DCX afterwards.
  void SaveToStreamDCX(TStream* Stream);
  // Adds the image to an existing DCX file as page DCX_ImageIndex.
  void InsertToFileDCX(const std::string& FileName);
  [[nodiscard]] bool LoadFromFileTGA(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamTGA(TStream* Stream);
  void SaveToFileTGA(const std::string& FileName);
  void SaveToStreamTGA(TStream* Stream);
  [[nodiscard]] bool LoadFromFilePXM(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamPXM(TStream* Stream);
  // The file form keeps 48-bit images, the stream form writes 8 bits per
  // sample.
  void SaveToFilePXM(const std::string& FileName);
  void SaveToStreamPXM(TStream* Stream);
  [[nodiscard]] bool LoadFromFileWBMP(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamWBMP(TStream* Stream);
  void SaveToFileWBMP(const std::string& FileName);
  void SaveToStreamWBMP(TStream* Stream);

  // The formats below have no codec in this build yet: each raises
  // EVXException naming the format (Aborting set, DoFinishWork run).
  // While the attached single-image view plays an animation, the file is
  // read and composed once into a cache of all its frames, and each call
  // with the same file name takes frame GIF_ImageIndex from there (its
  // parameters too) without opening the file again; the result is then the
  // cached frame count, with Aborting set when the file gave no frame or the
  // index names none. Otherwise the cache is freed first, as it is by every
  // LoadFromStreamGIF.
  int32_t LoadFromFileGIF(const std::string& FileName);
  int32_t LoadFromStreamGIF(TStream* Stream);
  // Frees the frames cached for a playing view; the view calls it when its
  // playing starts or stops.
  void freeGifFrameCache() noexcept;
  void SaveToFileGIF(const std::string& FileName);
  void SaveToStreamGIF(TStream* Stream);
  int32_t InsertToFileGIF(const std::string& FileName);
  int32_t ReplaceFileGIF(const std::string& FileName);
  int32_t LoadFromFileTIFF(const std::string& FileName);
  int32_t LoadFromStreamTIFF(TStream* Stream);
  void SaveToFileTIFF(const std::string& FileName);
  void SaveToStreamTIFF(TStream* Stream);
  int32_t InsertToFileTIFF(const std::string& FileName);
  int32_t ReplaceFileTIFF(const std::string& FileName);
  int32_t InsertToStreamTIFF(TStream* Stream);
  int32_t ReplaceStreamTIFF(TStream* Stream);
  [[nodiscard]] bool LoadFromFileJpeg(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamJpeg(TStream* Stream);
  void SaveToFileJpeg(const std::string& FileName);
  void SaveToStreamJpeg(TStream* Stream);
  [[nodiscard]] bool LoadFromFilePNG(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamPNG(TStream* Stream);
  void SaveToFilePNG(const std::string& FileName);
  void SaveToStreamPNG(TStream* Stream);
  [[nodiscard]] bool LoadFromFileDICOM(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamDICOM(TStream* Stream);
  void SaveToFileDICOM(const std::string& FileName);
  void SaveToStreamDICOM(TStream* Stream);
  [[nodiscard]] bool LoadFromFileICO(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamICO(TStream* Stream);
  void SaveToFileICO(const std::string& FileName);
  void SaveToStreamICO(TStream* Stream);
  [[nodiscard]] bool LoadFromFileCUR(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamCUR(TStream* Stream);
  [[nodiscard]] bool LoadFromFileJP2(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamJP2(TStream* Stream);
  void SaveToFileJP2(const std::string& FileName);
  void SaveToStreamJP2(TStream* Stream);
  [[nodiscard]] bool LoadFromFileJ2K(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamJ2K(TStream* Stream);
  void SaveToFileJ2K(const std::string& FileName);
  void SaveToStreamJ2K(TStream* Stream);
  [[nodiscard]] bool LoadFromFilePSD(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamPSD(TStream* Stream);
  void SaveToFilePSD(const std::string& FileName);
  void SaveToStreamPSD(TStream* Stream);
  [[nodiscard]] bool LoadFromFileRAW(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamRAW(TStream* Stream);
  [[nodiscard]] bool LoadFromFileHDP(const std::string& FileName);
  [[nodiscard]] bool LoadFromStreamHDP(TStream* Stream);
  void SaveToFileHDP(const std::string& FileName);
  void SaveToStreamHDP(TStream* Stream);
  void SaveToFileSVG(const std::string& FileName);
  void SaveToStreamSVG(TStream* Stream);
  // FileFormat 0 detects the format.
  [[nodiscard]] bool LoadFromFileWIC(const std::string& FileName, int32_t FileFormat);
  [[nodiscard]] bool LoadFromStreamWIC(TStream* Stream, int32_t FileFormat);
  void SaveToFileWIC(const std::string& FileName, int32_t FileFormat);
  void SaveToStreamWIC(TStream* Stream, int32_t FileFormat);
  [[nodiscard]] bool LoadFromFileVXN(const std::string& FileName, bool Append);
  [[nodiscard]] bool LoadFromStreamVXN(TStream* Stream, bool Append);
  void SaveToFileVXN(const std::string& FileName);
  void SaveToStreamVXN(TStream* Stream);
  // ---- PDF and PostScript documents ----
  // A multi-page document: created, one page per SaveToPDF / SaveToPS (the
  // current image, or the layers of an attached view with more than one
  // layer), completed by the Close call, which alone puts the document in
  // the place of the file of that name. Creating raises EFCreateError when
  // that file cannot be replaced.
  // Pages are vx1g or vx24RGB: any other image is converted to vx24RGB in
  // place first. A PDF and a PostScript document can be open at once.
  // Creating a document while one of its kind is open completes the open
  // one first; adding a page with none open raises EVXException.
  void CreatePDFFile(const std::string& FileName);
  void SaveToPDF();
  // Writes the document to its file and closes it. When writing fails the
  // error is raised, the file keeps what it had and the document stays open
  // with its pages, so that a later close can write it. Nothing open:
  // nothing happens.
  void ClosePDFFile();
  void CreatePSFile(const std::string& FileName);
  void SaveToPS();
  // Writes the trailer and puts the document in place; a failure as for
  // ClosePDFFile.
  void ClosePSFile();
  bool PDFFileOpen() const noexcept;
  bool PSFileOpen() const noexcept;
  // One-page documents (file types 18 and 17); they leave the multi-page
  // documents alone. A save that fails leaves the file as it was.
  void SaveToStreamPDF(TStream* Stream);
  void SaveToFilePDF(const std::string& FileName);
  void SaveToStreamPS(TStream* Stream);
  void SaveToFilePS(const std::string& FileName);
  [[nodiscard]] bool LoadFromFilePDF(const std::string& FileName, int32_t Width, int32_t Height, const std::string& Password);
  [[nodiscard]] bool LoadFromStreamPDF(TStream* Stream, int32_t Width, int32_t Height, const std::string& Password);

  // ---- metafiles, the screen, shell thumbnails and CRW previews ----------------------------------
  // The current image made from something that is not a raster file.

  // A metafile drawn into a new image. Width and Height: a positive value
  // is a size in pixels, a negative one follows the aspect ratio, -1 and -1
  // the metafile's own size; the result is kept within the settings'
  // MaxImageEMFSize (side) and MaxImageEMFMatrixSize (pixels). WithAlpha:
  // what the metafile does not paint becomes transparent. BackgroundFill
  // clNone: the settings' DefEMFBackgroundColor, else Background. An empty
  // metafile sets Aborting and leaves the image as it was.
  // The platform metafile takes the computed size as its own; Width or
  // Height 0 returns False at once.
  [[nodiscard]] bool ImportMetafile(TMetafile* meta, int32_t Width, int32_t Height, bool WithAlpha,
                                    TColor BackgroundFill);
  // Both Width and Height 0 return False at once; one of them 0 keeps the
  // metafile's own size.
  [[nodiscard]] bool ImportMetafile(TVXMetafile* meta, int32_t Width, int32_t Height, bool WithAlpha,
                                    TColor BackgroundFill);
  // The metafile of a file (raises the file stream's error when it cannot be
  // opened) or of a stream from its position; FileName of Params is the
  // file's name, empty for a stream. DoImageLoaded and DoFinishWork run
  // whatever happened.
  [[nodiscard]] bool ImportMetafile(const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha,
                                    TColor BackgroundFill);
  [[nodiscard]] bool ImportMetafile(TStream* Stream, int32_t Width, int32_t Height, bool WithAlpha,
                                    TColor BackgroundFill);
  // Draws the metafile of a file over the image's area at (x, y), sized as
  // ImportMetafile sizes it (negative: aspect ratio; both negative: its own
  // size) and at most 16000 pixels a side. Only a vx24RGB image is drawn on;
  // the part outside the image is dropped. Params stays as it was.
  void MergeMetafile(const std::string& FileName, int32_t x, int32_t y, int32_t Width, int32_t Height);
  // The screen, a monitor or a window as a vx24RGB image at the system
  // resolution. Window: with the window sources a window handle (an HWND as
  // an integer), with vxcsSpecifiedMonitor the monitor's index. MouseCursor
  // other than -1 draws the arrow pointer where the pointer is. False, with
  // the image unchanged and the reason in the debug log, when the window or
  // monitor is missing or the desktop gives no pixels.
  [[nodiscard]] bool CaptureFromScreen(TVXCSSource Source = vxcsScreen, int16_t MouseCursor = -1,
                                       uintptr_t Window = 0);
  // The desktop's cached thumbnail of the file (each side at least 12),
  // with its alpha. No thumbnail: Aborting set, False.
  [[nodiscard]] bool LoadThumbnailFromExplorer(const std::string& FileName, int32_t DesiredWidth,
                                               int32_t DesiredHeight);
  // The JPEG preview inside a Canon CRW file (VXExtractCRWJpeg). An empty
  // name returns False at once; a file that cannot be opened raises.
  [[nodiscard]] bool LoadJpegFromFileCRW(const std::string& FileName);

  // ---- dialogs -----------------------------------------------------------------------------------
  // The chosen file name, empty when cancelled. The pack's dialog (or, with
  // the global UseWindowsOpenSaveDialogs, the platform's) offers Filter, or
  // when it is empty the filter of ShowFormats, LimitToFileType and
  // ExtendedFilters. Confirming the pack's open dialog sets Params's
  // ImageIndex to the frame picked in its preview.
  std::string ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtendedFilters,
                                const std::string& Title, const std::string& Filter, int32_t DefaultFilter,
                                int32_t LimitToFileType, TVXShowFormats ShowFormats);
  std::string ExecuteOpenDialog(const std::string& Title = std::string(), int32_t DefaultFilter = -1,
                                int32_t LimitToFileType = -1, bool AlwaysAnimate = false,
                                TVXShowFormats ShowFormats = vxsfImagesAndVideos);
  std::string ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtendedFilters,
                                const std::string& Title, const std::string& Filter, int32_t DefaultFilter,
                                int32_t LimitToFileType, TVXShowFormats ShowFormats, bool OverwritePrompt);
  std::string ExecuteSaveDialog(const std::string& Title = std::string(), int32_t DefaultFilter = -1,
                                int32_t LimitToFileType = -1, bool AlwaysAnimate = false,
                                TVXShowFormats ShowFormats = vxsfImagesAndVideos, bool OverwritePrompt = true);
  // The save-parameters preview form with the pages pp: true when the user
  // confirmed it (or an OnDoPreviews handler took over). A current image
  // that is neither vx24RGB nor vx1g becomes vx24RGB first.
  virtual bool DoPreviews(TPreviewParams pp);
  // The print-preview form (the dialog-sized one for vxdtDialog, the
  // full-size one for vxdtMaxi) for the current image: true when the user
  // printed from it. Its settings live in PrintPreviewParams. With
  // ResetPrinter the printer's settings are reloaded first; when that
  // fails the user is told that no printer is configured and the result is
  // false. False without a form for an image of at most 1 x 1 pixels.
  bool DoPrintPreviewDialog(TVXDialogType DialogType = vxdtDialog, const std::string& TaskName = std::string(),
                            bool PrintAnnotations = false, const std::string& Caption = std::string(),
                            bool PrintLayers = false);

  // ---- background threads ------------------------------------------------------------------------
  // The running background threads: touched only under AsyncThreadsCS; the
  // finish event (auto-reset, not signalled at first) is signalled when the
  // last one leaves the list.

  TCriticalSection& AsyncThreadsCS() const noexcept;
  std::vector<TThread*>& AsyncThreads() noexcept;
  TEvent& AsyncThreadsFinishEvent() const noexcept;

  // ---- events ----------------------------------------------------------------------------------

  TVXProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  TVXAcquireBitmapEvent OnAcquireBitmap;
  TNotifyEvent OnAcquireClose;
  TVXPrintPageEvent OnPrintPage;
  TVXDoPreviewsEvent OnDoPreviews;
  TVXIOPreviewEvent OnIOPreview;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TVXIOThread;
  // The vector-object files (ioVXV) and the vector advanced files (ioALL)
  // that LoadFromFile and LoadFromStream dispatch to; any other type
  // returns false without loading. With a vector viewer attached the file
  // loads into it; otherwise its objects are drawn into the current image.
  // A damaged or cut file leaves the image and the viewer as they were.
  // Both set FileType of Params (the file form FileName too), also when
  // the load failed.
  [[nodiscard]] bool LoadFromFileVect(const std::string& FileName, int32_t FileType);
  [[nodiscard]] bool LoadFromStreamVect(TStream* Stream, int32_t FileType);

  struct Impl;
  const std::unique_ptr<Impl> fImpl;
};

}  // namespace varnexa
