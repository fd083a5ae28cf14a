#pragma once
// What the pack's ready-made dialogs (uikit/) need of the widget half beyond
// its controls: their file browser, option lists and sliders are built with
// the toolkit directly inside their own sources and placed on a form of
// ours, beside pack controls such as the viewers.

namespace varnexa {

class TWinControl;

namespace detail {

// The toolkit widget (a QWidget*) that is the window of Control, made now
// when it has none yet. Code that builds toolkit widgets of its own parents
// them to it; the pointer stays valid until the control's window is
// destroyed. Kept untyped so that this header names no toolkit type.
void* controlWidget(TWinControl* Control);

}  // namespace detail
}  // namespace varnexa
