#pragma once
// The view's layer property dialogs are ready-made dialogs, which lie above
// the viewer (both in the widget library); they reach the view through
// this table, which their module fills at start-up.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/settings_types.h"

namespace varnexa {

class IVXViewHoverToolbar;
class TComponent;
class TCustomRichEdit;
class TForm;
class TPopupMenu;
class TStream;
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

// The brush properties dialog is another of them, installed the same way.
// Without it BrushShowPropertiesDialog answers as if cancelled.
struct BrushDialogHooks {
  // Runs the modal dialog for View's painting tool (all three with
  // ApplyAll); true when the user confirmed it.
  bool (*ShowProperties)(TVarnexaView* View, bool ApplyAll) = nullptr;
};
// Replaces the installed hooks; a default-constructed table removes them.
void installBrushDialogHooks(const BrushDialogHooks& Hooks) noexcept;

// The pack's rich-text editor is a small control above the viewer; the
// view edits a formatted text layer in one made through these, which the
// control's module installs at start-up. Without them the view uses the
// platform's rich-edit control, which has no floating formatting toolbar.
struct RichTextEditorHooks {
  // A new editor owned by Owner.
  TCustomRichEdit* (*Create)(TComponent* Owner) = nullptr;
  // Shows or hides the editor's floating formatting toolbar.
  void (*SetAutoToolbar)(TCustomRichEdit* Editor, bool Value) = nullptr;
};
// Replaces the installed hooks; a default-constructed table removes them.
void installRichTextEditorHooks(const RichTextEditorHooks& Hooks) noexcept;

// The vector viewer descends from the view and lies above it; a view that
// imports vector files as layers makes a temporary one through these, which
// the vector-object module installs at start-up. Without them LayersImport
// fails (-1).
struct VectorViewerHooks {
  // A vector viewer without owner or window.
  std::unique_ptr<TVarnexaView> (*Create)() = nullptr;
  // Loads a vector-object file (25, not appending), a vector advanced file
  // (27) or, from a file only, a DXF drawing (9001) into Vector: from Stream
  // when it is given, else from FileName. False for any other type or when
  // the load reports failure.
  bool (*Load)(TVarnexaView& Vector, const std::string& FileName, TStream* Stream, int32_t FileFormat) = nullptr;
  // Vector's objects become layers of Dest, in drawing order.
  void (*CopyObjectsTo)(TVarnexaView& Vector, TVarnexaView& Dest) = nullptr;
};
// Replaces the installed hooks; a default-constructed table removes them.
void installVectorViewerHooks(const VectorViewerHooks& Hooks) noexcept;

// The view's floating toolbar and the contents of its context menu are the
// UI kit's; its module installs these at start-up. Without them the view
// shows no toolbar and no context menu of its own.
struct ViewToolbarHooks {
  // A hover toolbar for View: hidden, its buttons locked (the view sets the
  // mode and releases the lock), attached to View; the caller frees it.
  std::unique_ptr<IVXViewHoverToolbar> (*CreateHoverToolbar)(TVarnexaView* View) = nullptr;
  // Clears Menu and fills it with the ready-made commands of Buttons for
  // View; ToolbarID goes to the settings' veto of each item.
  void (*FillPopupMenu)(TPopupMenu* Menu, TVarnexaView* View, const TVarnexaViewButtons& Buttons,
                        int32_t ToolbarID) = nullptr;
};
// Replaces the installed hooks; a default-constructed table removes them.
void installViewToolbarHooks(const ViewToolbarHooks& Hooks) noexcept;

}  // namespace varnexa
