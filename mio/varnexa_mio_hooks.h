#pragma once
// The multi-image front end's forms are windows, which the ready-made
// dialogs' module (in the widget library, above this one) lends it through
// this table at start-up.

#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class TVarnexaMIO;

// What DoSavePreviewDialog hands to the contact-sheet form.
struct MioSavePreviewRequest {
  std::string Caption;
  std::string Heading;
};

// The multi-image front end's forms, installed by the ready-made dialogs'
// module (the forms are windows, above this module). Without them
// DoSavePreviewDialog shows nothing and answers false.
// What DoPrintPreviewDialog hands to the multi-image print form.
struct MioPrintPreviewRequest {
  std::string TaskName;
  bool PrintAnnotations = false;
  std::string Caption;
};

struct MioDialogHooks {
  // Makes the multi-image print form for Owner, hands it the request (an
  // empty TaskName becomes the program's title, an empty Caption the word
  // for "Print"), maximises it as PrintPreviewParams says, shows it
  // modally and frees it: true when it closed with OK (the user printed).
  bool (*RunPrintPreviewForm)(TVarnexaMIO* Owner, const MioPrintPreviewRequest& Request) = nullptr;
  // Makes the contact-sheet save form for Owner, hands it the request (an
  // empty Caption becomes the words for "Save Contact Sheets"), maximises it
  // as PrintPreviewParams says, shows it modally and frees it: true when it
  // closed with OK (the sheets were saved).
  bool (*RunSavePreviewForm)(TVarnexaMIO* Owner, const MioSavePreviewRequest& Request) = nullptr;
};
VARNEXA_INTERNAL_API void installMioDialogHooks(const MioDialogHooks& Hooks) noexcept;
const MioDialogHooks& mioDialogHooks() noexcept;

}  // namespace varnexa
