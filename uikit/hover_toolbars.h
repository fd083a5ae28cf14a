#pragma once
// Hover toolbars: small borderless windows that float over a viewer and
// carry a ready-made toolbar for it, above or below the image, the
// selection or the selected layer as the global settings' parameter set of
// the toolbar's mode asks (Position, Alignment). The window never takes the
// focus; a 100 ms timer keeps it in place while the viewer scrolls, zooms
// or moves. The viewer creates, shows and frees its hover toolbar itself
// (AutoToolbars); the UI kit's module hands it the maker.
//
// Incomplete: the rich-text editor's hover toolbar (TVXRichEditHoverToolbar)
// waits for the pack's rich-text editor control and its toolbar, which have
// not landed.

#include <cstdint>
#include <memory>

#include "foundation/settings_types.h"
#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"
#include "viewer/view_hover_toolbar.h"

namespace varnexa {

class TTimer;
class TVarnexaView;

namespace detail {
class HoverViewToolbar;
}

class VARNEXA_API TVarnexaViewHoverToolbar : public TForm, public IVXViewHoverToolbar {
public:
  // A hidden, borderless, stay-on-top window that never becomes active.
  // With StartLocked 1 the inner toolbar stays locked (no buttons) until
  // LockUpdate is released; otherwise it builds at once.
  TVarnexaViewHoverToolbar(TComponent* AOwner, int32_t StartLocked);
  explicit TVarnexaViewHoverToolbar(TComponent* AOwner) : TVarnexaViewHoverToolbar(AOwner, 0) {}
  ~TVarnexaViewHoverToolbar() override;

  // Forwarded to the inner toolbar.
  TVarnexaView* AttachedVarnexaView() const noexcept;
  void SetAttachedVarnexaView(TVarnexaView* Value);
  TVXViewMode ButtonMode() const override;
  void SetButtonMode(TVXViewMode Value) override;
  bool LockUpdate() const noexcept;
  void SetLockUpdate(bool Value) override;
  // The kind of the selected layer at the inner toolbar's last build, -1
  // without one.
  int32_t CurrentLayerKind() const override;
  // The groups the inner toolbar shows: its own set, else the settings' set
  // of its mode.
  TVarnexaViewButtons CurrentVarnexaViewButtons() const override;

  // The inner toolbar (owned): a tool bar whose buttons carry ButtonIDs in
  // their Tag.
  TWinControl* InnerToolbar() const noexcept;
  // Runs the placement now (the timer runs it every 100 ms while shown).
  void PlaceNow();

  // IVXViewHoverToolbar.
  TVarnexaViewHoverToolbar* HoverToolbar() noexcept override { return this; }
  bool ToolbarVisible() const override { return Visible(); }
  void SetToolbarVisible(bool Value) override { SetVisible(Value); }
  bool ToolbarHasFocus() const override;

protected:
  void DoShow() override;
  void DoHide() override;
  // The inner toolbar freed elsewhere (the global settings free the
  // toolbars still registered when they go) is forgotten.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void place();
  // The window takes the toolbar's size plus its one-pixel frame.
  void fitToToolbar();

  std::unique_ptr<TTimer> fTimer;
  detail::HoverViewToolbar* fToolbar = nullptr;
};

// Where a hover toolbar of inner size W x H and border BW goes for the
// target rectangle Target (screen coordinates) inside the work area Work,
// by Position and Alignment; the result is the window's bounds. Limit
// keeps it inside the work area on every side (the viewer's toolbar).
VARNEXA_INTERNAL_API TRect VXHoverToolbarBounds(const TRect& Target, const TRect& Work, int32_t W, int32_t H, int32_t BW,
                                                TVXToolbarPosition Position, TAlignment Alignment);

}  // namespace varnexa
