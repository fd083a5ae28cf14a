#pragma once
// The ready-made dialogs' place in the pack's start-up: the input/output
// front ends reach the open and save dialogs and the save-parameters form
// through the hooks installed here.

namespace varnexa {

// Installs the front end's dialog hooks (IoDialogHooks, io/varnexa_io_hooks.h).
void installUikitDialogHooks() noexcept;
// Removes them again.
void uninstallUikitDialogHooks() noexcept;

}  // namespace varnexa
