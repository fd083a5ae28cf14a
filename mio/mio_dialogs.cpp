// The multi-image front end's dialogs: the file dialogs and the
// save-parameters preview through the single-image front end's, and the
// contact-sheet save form through the hooks of the ready-made dialogs.

#include <algorithm>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "mio/varnexa_mio_hooks.h"

namespace varnexa {

namespace {

// Keeps the one set of dialog hooks for the multi-image front end and runs its dialogs. The file
// dialogs pack their arguments into a request that goes to the installed hook or to the platform's
// dialog, and the chosen name comes back, empty when there is none. DoPreviews edits a copy of one
// image's parameters through a temporary single-image front end and copies them back on success.
// The print preview and save preview only fill a request for their hook and answer false when none
// is installed.
MioDialogHooks& installedMioHooks() noexcept {
  static MioDialogHooks hooks;
  return hooks;
}

}  // namespace

// Replaces the whole set at once, so a member left null in Hooks switches that dialog off even if
// it was installed before.
void installMioDialogHooks(const MioDialogHooks& Hooks) noexcept { installedMioHooks() = Hooks; }
const MioDialogHooks& mioDialogHooks() noexcept { return installedMioHooks(); }

namespace {

// The file dialog of Request: the pack's own (given a single-image front
// end carrying image 0's parameters, for the save dialog's format options)
// or the platform's.
std::string runFileDialog(const TVarnexaMIO& Owner, const IoFileDialogRequest& Request) {
  const IoDialogHooks& hooks = ioDialogHooks();
  // The global setting wins over an installed hook. The platform's dialog needs only the request,
  // so the front end below is not built for it.
  if (VXGetGlobalSettings()->UseWindowsOpenSaveDialogs || hooks.RunFileDialog == nullptr)
    return runPlainFileDialog(Request);
  TVarnexaIO io(nullptr);
  // A copy: whatever the dialog changes in these parameters ends with the local front end and does
  // not reach image 0. An empty list leaves the defaults.
  if (TIOParams* first = Owner.Params(0)) io.Params()->Assign(first);
  std::string fileName;
  int32_t frame = 0;
  // A dialog that was not confirmed gives an empty string, even if the hook had already written a
  // name.
  return hooks.RunFileDialog(&io, Request, fileName, frame) ? fileName : std::string();
}

}  // namespace

std::string TVarnexaMIO::ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                           bool AlwaysAnimate, int32_t FilterIndex,
                                           const std::string& ExtendedFilters, bool MultiSelect,
                                           const std::string& Title, const std::string& Filter,
                                           int32_t DefaultFilter, int32_t LimitToFileType,
                                           TVXShowFormats ShowFormats) {
  // The first argument asks for an open dialog and the last turns the overwrite prompt off, which
  // has a use only when saving.
  IoFileDialogRequest request = fileDialogRequest(false, InitialDir, InitialFileName, AlwaysAnimate, FilterIndex,
                                                    ExtendedFilters, Title, Filter, DefaultFilter, LimitToFileType,
                                                    ShowFormats, false);
  // Set on the finished request, since fileDialogRequest takes no such argument; the save dialog
  // leaves the field at its default.
  request.MultiSelect = MultiSelect;
  return runFileDialog(*this, request);
}

// Short form with another argument order: no starting folder or name, filter index 0 and no
// filters of the caller's own.
std::string TVarnexaMIO::ExecuteOpenDialog(const std::string& Title, int32_t DefaultFilter, int32_t LimitToFileType,
                                           bool AlwaysAnimate, bool MultiSelect, TVXShowFormats ShowFormats) {
  return ExecuteOpenDialog(std::string(), std::string(), AlwaysAnimate, 0, std::string(), MultiSelect, Title,
                           std::string(), DefaultFilter, LimitToFileType, ShowFormats);
}

std::string TVarnexaMIO::ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                           bool AlwaysAnimate, int32_t FilterIndex,
                                           const std::string& ExtendedFilters, const std::string& Title,
                                           const std::string& Filter, int32_t DefaultFilter,
                                           int32_t LimitToFileType, bool OverwritePrompt,
                                           TVXShowFormats ShowFormats) {
  const IoFileDialogRequest request =
      fileDialogRequest(true, InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtendedFilters, Title,
                          Filter, DefaultFilter, LimitToFileType, ShowFormats, OverwritePrompt);
  return runFileDialog(*this, request);
}

std::string TVarnexaMIO::ExecuteSaveDialog(const std::string& Title, int32_t DefaultFilter, int32_t LimitToFileType,
                                           bool AlwaysAnimate, bool OverwritePrompt, TVXShowFormats ShowFormats) {
  return ExecuteSaveDialog(std::string(), std::string(), AlwaysAnimate, 0, std::string(), Title, std::string(),
                           DefaultFilter, LimitToFileType, OverwritePrompt, ShowFormats);
}

// A non-negative idx edits that image alone. A negative one shows image 0 and, once confirmed,
// spreads its compression settings through DuplicateCompressionInfo. So 3 changes image 3 only,
// while -1 starts from image 0 and goes on to the list.
bool TVarnexaMIO::DoPreviews(int32_t idx, TPreviewParams pp) {
  bool handled = false;
  if (OnDoPreviews) OnDoPreviews(this, handled);
  // A handler that reports the request as handled has shown its own dialog, and the result is
  // false although nothing failed.
  if (handled || fVXMBitmap == nullptr || fVXMBitmap->Count() == 0) return false;
  // No view is attached to this front end: "the view's current image"
  // names none.
  if (idx == -9) return false;
  // From here -7 counts as -1, so it takes the path that ends in DuplicateCompressionInfo.
  if (idx == -7) idx = -1;
  const int32_t at = std::max(idx, 0);
  TIOParams* params = Params(at);
  if (params == nullptr) return false;
  // The form works on a copy of the image and of its parameters; the
  // parameters come back only when the user confirms.
  TVXBitmap copy;
  {
    TVXBitmap* image = fVXMBitmap->GetTVXBitmap(at);
    if (image == nullptr) return false;
    copy.Assign(image);
    // Pairs with GetTVXBitmap above and comes only after the pixels are copied, because image must
    // not be used once released.
    fVXMBitmap->ReleaseBitmap(at, false);
  }
  // The front end works on copy without owning it. copy is declared earlier and so is destroyed
  // after io.
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&copy);
  io->Params()->Assign(params);
  io->SetPreviewsParams(fPreviewsParams);
  io->SetSimplifiedParamsDialogs(fSimplifiedParamsDialogs);
  io->SetDefaultDitherMethod(fDefaultDitherMethod);
  const bool result = io->DoPreviews(pp);
  if (result) {
    // Reached only on confirmation; a cancelled form leaves the image's parameters as they were.
    params->Assign(io->Params());
    if (idx < 0) DuplicateCompressionInfo();
  }
  Update();
  return result;
}

bool TVarnexaMIO::DoPrintPreviewDialog(const std::string& TaskName, bool PrintAnnotations, const std::string& Caption,
                                       bool ThumbnailPrinting) {
  // Runs before the list is checked, so the printer is reset even when there turns out to be
  // nothing to print. A failed reset ends the call.
  if (fResetPrinter && !detail::resetPrinterForPreview()) return false;
  if (fVXMBitmap == nullptr || fVXMBitmap->Count() == 0) return false;
  // Written into the component's lasting print settings. Passing false does not clear it, so an
  // earlier choice of thumbnails stays in force.
  if (ThumbnailPrinting) PrintPreviewParams()->PrintThumbnails = true;
  const MioDialogHooks& hooks = mioDialogHooks();
  if (hooks.RunPrintPreviewForm == nullptr) return false;
  MioPrintPreviewRequest request;
  request.TaskName = TaskName;
  request.PrintAnnotations = PrintAnnotations;
  request.Caption = Caption;
  return hooks.RunPrintPreviewForm(this, request);
}

bool TVarnexaMIO::DoSavePreviewDialog(const std::string& Caption, const std::string& Heading) {
  const MioDialogHooks& hooks = mioDialogHooks();
  if (hooks.RunSavePreviewForm == nullptr) return false;
  MioSavePreviewRequest request;
  request.Caption = Caption;
  request.Heading = Heading;
  return hooks.RunSavePreviewForm(this, request);
}

}  // namespace varnexa
