#pragma once
// The ready-made dialogs' and button images' place in the pack's start-up:
// the input/output front ends reach the open and save dialogs and the
// save-parameters form through the hooks installed here, and the global
// settings build the popup menus' images through the builder installed here.

namespace varnexa {

// Installs the front ends' dialog hooks (IoDialogHooks, io/varnexa_io_hooks.h;
// MioDialogHooks), the view's layer dialogs and rich-text editor
// (LayerDialogHooks, RichTextEditorHooks, viewer/varnexa_view_hooks.h) and
// the text layers' Word import (installTextLayerWordImport, layers/text_layer.h).
void installUikitDialogHooks() noexcept;
// Removes them again.
void uninstallUikitDialogHooks() noexcept;

// Lets the global settings build the popup menus' image list from the
// built-in button images (SetButtonImageListBuilder, foundation/vxsettings.h).
void installButtonImageListBuilder() noexcept;
// Removes the builder again.
void uninstallButtonImageListBuilder() noexcept;

// Gives the viewer its hover toolbar and context-menu filler, and TVXEdit
// its automatic editing menu (viewer/varnexa_view_hooks.h,
// foundation/ui/vx_edit.h).
void installUikitToolbarHooks() noexcept;
// Removes them again.
void uninstallUikitToolbarHooks() noexcept;

}  // namespace varnexa
