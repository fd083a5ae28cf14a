// The front end's file dialogs and its save-parameters preview: the set-up
// of the requests and the image handed to the form; the windows themselves
// come from the ready-made dialogs' module through IoDialogHooks.

#include <string>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "io/file_prompts.h"
#include "io/file_type_filters.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "io/varnexa_io_p.h"
#include "foundation/system_info.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa {

namespace {

// One set of hooks for the whole program. As a local static it is built on first use, so it can be
// installed or read during start-up regardless of the order in which source files are initialised.
IoDialogHooks& installedDialogHooks() noexcept {
  static IoDialogHooks hooks;
  return hooks;
}

// The platform dialogs' options on this path: no read-only box, resizable.
TOpenOptions plainDialogOptions() { return TOpenOptions{ofHideReadOnly, ofEnableSizing}; }

}  // namespace

// The plain platform dialog of UseWindowsOpenSaveDialogs (and of a program
// without the ready-made dialogs).
std::string runPlainFileDialog(const IoFileDialogRequest& Request) {
  // A filter given by the caller wins outright; the format choice, the type limit and the extended
  // filters count only when it is empty.
  const std::string filter =
      !Request.Filter.empty()
          ? Request.Filter
          : VXBuildDialogFilter(Request.Save, Request.ShowFormats, Request.LimitToFileType, Request.ExtendedFilters, 0);
  std::string result;
  bool confirmed;
  if (Request.Save) {
    confirmed = VXPromptToSave(filter, Request.Title, Request.InitialDir, std::string(), Request.FilterIndex,
                               Request.DefaultFilter, plainDialogOptions(), result);
  } else {
    TOpenOptions options = plainDialogOptions();
    // Multiple selection applies to opening only; a save request that sets it is shown as an
    // ordinary save dialog.
    if (Request.MultiSelect) options.Include(ofAllowMultiSelect);
    confirmed = VXPromptToOpen(filter, Request.Title, Request.InitialDir, Request.InitialFileName,
                               Request.FilterIndex, Request.DefaultFilter, options, nullptr, result);
  }
  // An empty string is how callers learn of a cancel, so text the prompt may have left in result
  // is dropped.
  return confirmed ? result : std::string();
}

// Gathers the arguments for both the open and the save dialog. Many neighbours share a type, so
// two swapped arguments still compile: keep the order in step with the callers. Fields without an
// argument here, such as MultiSelect, keep the request's defaults.
IoFileDialogRequest fileDialogRequest(bool Save, const std::string& InitialDir, const std::string& InitialFileName,
                                        bool AlwaysAnimate, int32_t FilterIndex, const std::string& ExtendedFilters,
                                        const std::string& Title, const std::string& Filter, int32_t DefaultFilter,
                                        int32_t LimitToFileType, TVXShowFormats ShowFormats, bool OverwritePrompt) {
  IoFileDialogRequest request;
  request.Save = Save;
  request.InitialDir = InitialDir;
  request.InitialFileName = InitialFileName;
  request.AlwaysAnimate = AlwaysAnimate;
  request.FilterIndex = FilterIndex;
  request.ExtendedFilters = ExtendedFilters;
  request.Title = Title;
  request.Filter = Filter;
  request.DefaultFilter = DefaultFilter;
  request.LimitToFileType = LimitToFileType;
  request.ShowFormats = ShowFormats;
  request.OverwritePrompt = OverwritePrompt;
  return request;
}

// Replaces the whole set, not single entries. To change one hook, copy the current set, alter it
// and install the copy. An entry left null falls back to the plain dialog for files and to a false
// result for the two preview forms.
void installIoDialogHooks(const IoDialogHooks& Hooks) noexcept { installedDialogHooks() = Hooks; }
// The reference stays valid for the life of the program and shows whatever is installed later.
const IoDialogHooks& ioDialogHooks() noexcept { return installedDialogHooks(); }

// Returns the chosen name without loading the file; an empty string means cancelled. The
// ready-made dialog can also report a frame, which goes into the parameters for the load that
// follows, while the plain dialog leaves the image index alone.
std::string TVarnexaIO::ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                          bool AlwaysAnimate, int32_t FilterIndex,
                                          const std::string& ExtendedFilters, const std::string& Title,
                                          const std::string& Filter, int32_t DefaultFilter,
                                          int32_t LimitToFileType, TVXShowFormats ShowFormats) {
  const IoFileDialogRequest request = fileDialogRequest(false, InitialDir, InitialFileName, AlwaysAnimate,
                                                          FilterIndex,
                                                    ExtendedFilters, Title, Filter, DefaultFilter, LimitToFileType,
                                                    ShowFormats, false);
  const IoDialogHooks& hooks = ioDialogHooks();
  // The global setting takes precedence over an installed hook; a program without the hook ends up
  // at the same plain dialog.
  if (VXGetGlobalSettings()->UseWindowsOpenSaveDialogs || hooks.RunFileDialog == nullptr)
    return runPlainFileDialog(request);
  std::string fileName;
  int32_t frame = 0;
  // Leaving before SetImageIndex keeps the current index when the user cancels. After a confirmed
  // choice the index becomes 0 unless the hook set another frame.
  if (!hooks.RunFileDialog(this, request, fileName, frame)) return std::string();
  Params()->SetImageIndex(frame);
  return fileName;
}

std::string TVarnexaIO::ExecuteOpenDialog(const std::string& Title, int32_t DefaultFilter, int32_t LimitToFileType,
                                          bool AlwaysAnimate, TVXShowFormats ShowFormats) {
  // With no folder, name or filter text given, the plain dialog builds its filter from ShowFormats
  // and LimitToFileType.
  return ExecuteOpenDialog(std::string(), std::string(), AlwaysAnimate, 0, std::string(), Title, std::string(),
                           DefaultFilter, LimitToFileType, ShowFormats);
}

// Runs the same way as the open dialog, but the frame reported by the hook is dropped and the
// parameters are not changed, since a save has no page to pick. Nothing is written here; the
// caller saves under the returned name.
std::string TVarnexaIO::ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                          bool AlwaysAnimate, int32_t FilterIndex,
                                          const std::string& ExtendedFilters, const std::string& Title,
                                          const std::string& Filter, int32_t DefaultFilter,
                                          int32_t LimitToFileType, TVXShowFormats ShowFormats,
                                          bool OverwritePrompt) {
  const IoFileDialogRequest request = fileDialogRequest(true, InitialDir, InitialFileName, AlwaysAnimate,
                                                          FilterIndex,
                                                    ExtendedFilters, Title, Filter, DefaultFilter, LimitToFileType,
                                                    ShowFormats, OverwritePrompt);
  const IoDialogHooks& hooks = ioDialogHooks();
  if (VXGetGlobalSettings()->UseWindowsOpenSaveDialogs || hooks.RunFileDialog == nullptr)
    return runPlainFileDialog(request);
  std::string fileName;
  int32_t frame = 0;
  return hooks.RunFileDialog(this, request, fileName, frame) ? fileName : std::string();
}

std::string TVarnexaIO::ExecuteSaveDialog(const std::string& Title, int32_t DefaultFilter, int32_t LimitToFileType,
                                          bool AlwaysAnimate, TVXShowFormats ShowFormats, bool OverwritePrompt) {
  return ExecuteSaveDialog(std::string(), std::string(), AlwaysAnimate, 0, std::string(), Title, std::string(),
                           DefaultFilter, LimitToFileType, ShowFormats, OverwritePrompt);
}

// The event comes first and can replace the form entirely: once it reports handled, the result is
// true and the image is neither checked nor converted.
bool TVarnexaIO::DoPreviews(TPreviewParams pp) {
  bool handled = false;
  if (OnDoPreviews) OnDoPreviews(this, handled);
  if (handled) return true;
  if (!MakeConsistentBitmap(TVXPixelFormatSet{})) return false;
  const TVXPixelFormat format = fImpl->image.vxBitmap->PixelFormat();
  // The form is given a 24-bit or 1-bit image. Another format, such as 8-bit gray, is converted in
  // the image itself, so it stays 24-bit even if the form is then cancelled.
  if (format != vx24RGB && format != vx1g && !fImpl->image.vxBitmap->SetPixelFormat(vx24RGB)) return false;
  const IoDialogHooks& hooks = ioDialogHooks();
  bool result = false;
  try {
    // Without a form the result stays false, but the Update below still runs, because the image
    // may have been converted above.
    if (hooks.RunPreviewsForm != nullptr) result = hooks.RunPreviewsForm(this, pp);
  } catch (...) {
    // An exception does not undo what the form or the conversion did to the image, so it is
    // refreshed before the error goes on.
    Update();
    throw;
  }
  Update();
  return result;
}

// Turns a printer set-up failure into a message and a false result, so the preview is given up
// without an exception reaching the caller. Exceptions not derived from std::exception still pass
// through.
bool detail::resetPrinterForPreview() {
  try {
    VXResetPrinterDevMode();
  } catch (const std::exception&) {
    showMessageBox(
        "The Print Preview could not be displayed because a printer has not been configured on this computer.",
        std::string(), true);
    return false;
  }
  return true;
}

bool TVarnexaIO::DoPrintPreviewDialog(TVXDialogType DialogType, const std::string& TaskName, bool PrintAnnotations,
                                      const std::string& Caption, bool PrintLayers) {
  // Tested first, so that a missing printer ends the call before any print bitmap is built. The
  // printer is left as it is when resetPrinter is off.
  if (fImpl->printing.resetPrinter && !detail::resetPrinterForPreview()) return false;
  if (!MakeConsistentBitmap(TVXPixelFormatSet{})) return false;
  // Other dialog types are refused before the print bitmap exists, so this return has nothing to
  // release.
  if (DialogType != vxdtDialog && DialogType != vxdtMaxi) return false;
  fImpl->preparePrintBitmap(PrintAnnotations, PrintLayers);
  // Both sides must be at most one pixel for the image to count as blank: 1 x 1 is refused, while
  // a 1 x 500 line is still shown.
  if (fImpl->printing.bitmap->Width() <= 1 && fImpl->printing.bitmap->Height() <= 1) {
    fImpl->printing.releaseBitmap();
    return false;
  }
  const IoDialogHooks& hooks = ioDialogHooks();
  bool result = false;
  try {
    if (hooks.RunPrintPreviewForm != nullptr) {
      IoPrintPreviewRequest request;
      request.DialogType = DialogType;
      request.TaskName = TaskName;
      request.PrintAnnotations = PrintAnnotations;
      request.PrintLayers = PrintLayers;
      request.Caption = Caption;
      result = hooks.RunPrintPreviewForm(this, request);
    }
  } catch (...) {
    // From preparePrintBitmap on, each way out releases the print bitmap: the blank image, the
    // exception here and the normal end. A new return added in between has to do the same.
    fImpl->printing.releaseBitmap();
    throw;
  }
  fImpl->printing.releaseBitmap();
  return result;
}

}  // namespace varnexa
