#pragma once
// The options of the platform's open and save dialogs. The dialogs honour
// ofAllowMultiSelect, ofOverwritePrompt and ofForceShowHidden; the others are
// accepted and have no counterpart here.

#include <cstdint>

#include "platform/rtl/tset.h"

namespace varnexa {

enum TOpenOption : uint8_t {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
  ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
  ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
  ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent,
  ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

// How a file dialog's name box takes the name: a plain edit box, or an edit
// box with a drop-down list of earlier names (the dialog's history list).
enum TFileEditStyle : uint8_t { fsEdit, fsComboBox };

}  // namespace varnexa
