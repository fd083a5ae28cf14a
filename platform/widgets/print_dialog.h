#pragma once
// The print dialog: the toolkit's dialog over the current printer
// (Printer()). It starts from the printer's choice, copies and orientation
// and, when confirmed, leaves the ones chosen in the printer.

#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TPrintDialog : public TComponent {
public:
  explicit TPrintDialog(TComponent* AOwner);

  // Runs the dialog modally; true when confirmed. A printer the dialog
  // names that the printer object does not know leaves the printer as it
  // was and answers false.
  bool Execute();
};

}  // namespace varnexa
