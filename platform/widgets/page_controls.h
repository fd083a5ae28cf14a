#pragma once
// A page control: a row of tabs above a stack of tab sheets, one sheet shown
// at a time. A sheet joins the control through SetPageControl and lies below
// the tab row, filling the rest of the control; the controls placed on a
// sheet are positioned within it. A sheet whose tab is hidden stays a page
// of the control and can still be made the active page by the program.

#include <cstdint>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class TPageControl;

// How the tab row looks: tabs, or buttons (flat or raised).
enum TTabStyle : uint8_t { tsTabs, tsButtons, tsFlatButtons };

class VARNEXA_API TTabSheet : public TWinControl {
public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  TPageControl* PageControl() const noexcept { return fPageControl; }
  // Makes the sheet the last page of Value (and a child of it), taking it
  // out of the control it was in; nullptr takes it out.
  void SetPageControl(TPageControl* Value);
  // The sheet's place among its control's pages, -1 without one.
  int32_t PageIndex() const;
  bool TabVisible() const noexcept { return fTabVisible; }
  void SetTabVisible(bool Value);

protected:
  void TextChanged() override;

private:
  friend class TPageControl;
  TPageControl* fPageControl = nullptr;
  bool fTabVisible = true;
};

class VARNEXA_API TPageControl : public TWinControl {
public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  int32_t PageCount() const noexcept { return int32_t(fPages.size()); }
  // nullptr outside 0..PageCount-1.
  TTabSheet* Pages(int32_t Index) const;
  TTabSheet* ActivePage() const noexcept { return fActivePage; }
  // Shows Value (one of the pages, or nullptr for none) and hides the
  // others; the tab row follows.
  void SetActivePage(TTabSheet* Value);
  int32_t ActivePageIndex() const;
  void SetActivePageIndex(int32_t Value);
  // The page after (GoForward) or before CurPage, wrapping around; with
  // CheckTabVisible only pages whose tab shows count. From nullptr the
  // search starts at the first (or last) page. nullptr when none is found.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
  TTabStyle Style() const noexcept { return fStyle; }
  void SetStyle(TTabStyle Value);
  // Tabs light up under the pointer.
  bool HotTrack() const noexcept { return fHotTrack; }
  void SetHotTrack(bool Value) { fHotTrack = Value; }

  // The user chose another page (not run when the program sets ActivePage).
  TNotifyEvent OnChange;

protected:
  detail::ControlWindow* CreatePlatformWindow(detail::ControlWindow* ParentWindow) override;
  void CreateWnd() override;
  void BoundsChanged() override;

private:
  friend class TTabSheet;
  void insertPage(TTabSheet* Page);
  void removePage(TTabSheet* Page);
  // The tab row shows the pages with visible tabs and marks the active one.
  void syncTabs();
  void layoutSheets();
  int32_t tabRowHeight() const;
  void tabChosen(int32_t Tab);

  std::vector<TTabSheet*> fPages;
  TTabSheet* fActivePage = nullptr;
  bool fSyncing = false;
  TTabStyle fStyle = tsTabs;
  bool fHotTrack = false;
};

}  // namespace varnexa
