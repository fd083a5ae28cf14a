#pragma once
// The hook through which the processing component opens its previews
// dialog. The dialog is a window, above this module; the ready-made
// dialogs' module installs the hook at start-up. Without it DoPreviews
// shows nothing and answers false.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"
#include "procfront/proc_component.h"

namespace varnexa {

class TVXBitmap;

// What DoPreviews hands to the dialog and takes back from it.
struct ProcPreviewsRequest {
  TPreviewEffects Effects;
  bool IsResizeable = true;
  // Above 0: the form's size; otherwise the remembered or the design size.
  int32_t FormWidth = -1;
  int32_t FormHeight = -1;
  // Either at 0 or more places the form there; otherwise it is centred.
  int32_t FormLeft = -1;
  int32_t FormTop = -1;
  // The image to process: a vx24RGB copy of the selection's box (of the
  // whole image without one). On OK the dialog leaves the result in it.
  TVXBitmap* Source = nullptr;
  // Out, on OK: the caption of the caller's undo step and the lock-preview
  // state the user left the dialog with.
  std::string UndoCaption;
  bool LockPreview = false;
};

struct ProcDialogHooks {
  // Makes the previews dialog owned by Owner for Request, shows it modally
  // and frees it (storing its size in Owner's IPDialogParams): true when it
  // closed with OK.
  bool (*RunPreviewsForm)(TVarnexaProc* Owner, ProcPreviewsRequest& Request) = nullptr;
};

// Replaces the installed hooks (ProcDialogHooks{} removes them).
VARNEXA_INTERNAL_API void installProcDialogHooks(const ProcDialogHooks& Hooks) noexcept;
const ProcDialogHooks& procDialogHooks() noexcept;

}  // namespace varnexa
