#pragma once
// The view's layer property dialogs are ready-made dialogs, which lie above
// the viewer (both in the widget library); they reach the view through
// this table, which their module fills at start-up.

#include <cstdint>
#include <string>

namespace varnexa {

class TComponent;
class TForm;
class TVarnexaView;

// The layer property dialog is one of the ready-made dialogs above the
// viewer; their module installs these at start-up. Without them no dialog
// can confirm anything, and the view's layer dialogs answer as if cancelled.
struct LayerDialogHooks {
  // Runs the modal property dialog for View's layer LayerIdx; true when
  // changes were applied.
  bool (*ShowProperties)(TVarnexaView* View, int32_t LayerIdx) = nullptr;
  // Makes the property dialog (owned by Owner) for View's layer LayerIdx,
  // with Caption as its caption and its panel's heading; the caller shows it
  // modally and frees it.
  TForm* (*CreateDialog)(TComponent* Owner, TVarnexaView* View, int32_t LayerIdx, const std::string& Caption) =
      nullptr;
};
// Replaces the installed hooks; a default-constructed table removes them.
void installLayerDialogHooks(const LayerDialogHooks& Hooks) noexcept;

}  // namespace varnexa
