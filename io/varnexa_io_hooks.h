#pragma once
// The hook tables of the single-image front end: the devices' acquisition
// factories, the pack's own file and print-preview dialogs, the SVG writer
// and the bitmap's Read and Write. Upper modules install them at start-up;
// only the code that installs or calls a hook includes this header, so the
// front end's public header stays free of them.

#include <functional>
#include <memory>
#include <string>

#include "io/varnexa_io.h"
#include "platform/rtl/export.h"

namespace varnexa {

// ---- acquisition objects -------------------------------------------------------------------
// The front end creates its acquisition front end, TWAIN parameters and
// camera-folder copier with the factories the devices install; without a
// factory the object is nullptr.

struct IoAcquisitionFactories {
  std::unique_ptr<IVXIOAcquireParams> (*CreateAcquireParams)(TVarnexaIO* Owner) = nullptr;
  std::unique_ptr<IVXIOTwainParams> (*CreateTwainParams)(TVarnexaIO* Owner) = nullptr;
  std::unique_ptr<IVXIODcimAcquire> (*CreateDCIMParams)(TVarnexaIO* Owner) = nullptr;
  // Made on the first read of WIAParams, not by the constructor.
  std::unique_ptr<IVXIOWia> (*CreateWIAParams)(TVarnexaIO* Owner) = nullptr;
  // The capture graph (DShowParams, and the private graph that reads the
  // frames of a media file) and the source reader, made on first use.
  std::unique_ptr<IVXIODirectShow> (*CreateDirectShow)() = nullptr;
  std::unique_ptr<IVXIOMediaFoundationSourceReader> (*CreateMediaFoundationReader)() = nullptr;
  // The modeless TWAIN acquisition: opens it (its handle, nullptr when it
  // cannot start) and closes it. Pages arrive through Page, the end through
  // Close (also after CloseModelessTwain).
  void* (*OpenModelessTwain)(IVXIOTwainParams* TwainParams, TIOParams* IOParams, std::function<void()> Close,
                             TVXMultiCallBack Page, bool NativePixelFormat) = nullptr;
  void (*CloseModelessTwain)(void* Handle) = nullptr;
  // Acquisition settings for another owner (the multi-image front end).
  std::unique_ptr<IVXIOAcquireParams> (*CreateAcquireParamsFor)(TComponent* Owner) = nullptr;
  // The camera-folder importer of another owner, attached to Params (the
  // settings CreateAcquireParamsFor made for it; nullptr attaches nothing).
  std::unique_ptr<IVXIODcimAcquire> (*CreateDCIMParamsFor)(TComponent* Owner, IVXIOAcquireParams* Params) = nullptr;
  // The WIA object settings made by CreateAcquireParamsFor use, with
  // OnProgress (percentage; false stops the transfer) as its progress
  // handler; nullptr when they have none.
  IVXIOWia* (*WIAParamsOf)(IVXIOAcquireParams* Params, std::function<bool(int32_t)> OnProgress) = nullptr;
};

// Replaces the installed factories (IoAcquisitionFactories{} removes
// them); done at start-up and finalisation. Front ends made before keep what
// they have.
VARNEXA_INTERNAL_API void installIoAcquisitionFactories(const IoAcquisitionFactories& Factories) noexcept;
VARNEXA_INTERNAL_API const IoAcquisitionFactories& ioAcquisitionFactories() noexcept;

// ---- the pack's own file dialogs and the save-parameters form -------------------------------
// The dialogs are windows, above this module; the ready-made dialogs' module
// installs these at start-up. Without them ExecuteOpenDialog and
// ExecuteSaveDialog use the platform's plain file dialogs and DoPreviews
// shows nothing and answers false.

// What ExecuteOpenDialog and ExecuteSaveDialog hand to the pack's dialog.
struct IoFileDialogRequest {
  bool Save = false;
  std::string InitialDir;
  std::string InitialFileName;
  bool AlwaysAnimate = false;
  int32_t FilterIndex = 0;
  std::string ExtendedFilters;
  std::string Title;
  std::string Filter;
  int32_t DefaultFilter = -1;
  int32_t LimitToFileType = -1;
  TVXShowFormats ShowFormats = vxsfImagesAndVideos;
  bool OverwritePrompt = false;
  // Opening several files at once: the chosen names come back joined by "|".
  bool MultiSelect = false;
};

// The request of the front ends' ExecuteOpenDialog and ExecuteSaveDialog.
IoFileDialogRequest fileDialogRequest(bool Save, const std::string& InitialDir, const std::string& InitialFileName,
                                        bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtendedFilters,
                                        const std::string& Title, const std::string& Filter, int32_t DefaultFilter,
                                        int32_t LimitToFileType, TVXShowFormats ShowFormats, bool OverwritePrompt);

// The plain platform dialog for Request (the one UseWindowsOpenSaveDialogs
// asks for): the chosen name, names joined by "|" for MultiSelect, or ""
// when cancelled.
std::string runPlainFileDialog(const IoFileDialogRequest& Request);

namespace detail {
// The print-preview dialogs' first step: the current printer's settings
// reloaded; when that fails the user is told that no printer is configured
// and the answer is false.
[[nodiscard]] bool resetPrinterForPreview();
}  // namespace detail

// What DoPrintPreviewDialog hands to the print-preview form.
struct IoPrintPreviewRequest {
  TVXDialogType DialogType = vxdtDialog;
  std::string TaskName;
  bool PrintAnnotations = false;
  bool PrintLayers = false;
  std::string Caption;
};

struct IoDialogHooks {
  // Runs the pack's open or save dialog owned by Owner; when confirmed, true
  // with the chosen name and the frame picked in the preview (0 when none).
  bool (*RunFileDialog)(TVarnexaIO* Owner, const IoFileDialogRequest& Request, std::string& FileName,
                        int32_t& SelectedFrame) = nullptr;
  // Makes the save-parameters form for Owner's current image and Pages,
  // shows it modally and frees it: true when it closed with OK; false
  // without showing anything when the form refuses Pages.
  bool (*RunPreviewsForm)(TVarnexaIO* Owner, TPreviewParams Pages) = nullptr;
  // Makes the print-preview form of Request.DialogType for Owner, hands it
  // the request (an empty TaskName becomes the program's name, an empty
  // Caption the word for "Print"), announces it (OnIOPreview, the viewer's
  // OnShowDialog), maximises it as PrintPreviewParams says, shows it
  // modally and frees it: true when it closed with OK (the user printed).
  bool (*RunPrintPreviewForm)(TVarnexaIO* Owner, const IoPrintPreviewRequest& Request) = nullptr;
};

// Replaces the installed hooks (IoDialogHooks{} removes them).
VARNEXA_INTERNAL_API void installIoDialogHooks(const IoDialogHooks& Hooks) noexcept;
const IoDialogHooks& ioDialogHooks() noexcept;

// Installs the bitmap's Read and Write (bitmap_io_hooks.h): each runs a
// temporary front end bound to the bitmap. uninstallFrontEndBitmapIo takes them
// out again; both leave the viewer's member of the hooks alone.
void installFrontEndBitmapIo() noexcept;
void uninstallFrontEndBitmapIo() noexcept;

// The SVG writer: the document of the viewer's layers (Viewer, or nullptr),
// else one image element of Image, to FileName when it is not empty,
// otherwise to Stream. The layers live above this module, so the formats
// module installs it at start-up (nullptr removes it); without one the SVG
// saves raise that the writer is not available.
using SVGWriter = void (*)(TStream* Stream, const std::string& FileName, IVXIOViewer* Viewer,
                              TVXBitmap* Image, int32_t ImageFormat, TProgressRec& Progress);
void installSVGWriter(SVGWriter Writer) noexcept;

}  // namespace varnexa
