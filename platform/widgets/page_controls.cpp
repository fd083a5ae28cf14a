// The page control: our own stack of sheets under the toolkit's tab bar.
// The sheets are ordinary windowed children placed below the bar, so the
// controls on them keep the positions they were given.

#include "platform/widgets/page_controls.h"

#include <QtWidgets/QTabBar>

#include <algorithm>

#include "platform/widgets/control_window_p.h"

namespace varnexa {
namespace {

// The tab row's height while the control has no window to measure it.
constexpr int32_t kDefaultTabRowHeight = 24;

// Only direct children are searched, so the tab bar of another page control lying on a sheet is
// not taken for this one. The result is null while there is no window, and callers must allow for
// that.
QTabBar* tabBarOf(detail::ControlWindow* Window) {
  return Window ? Window->widget()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

// ---- TTabSheet ---------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) { SetVisible(false); }

TTabSheet::~TTabSheet() {
  if (fPageControl) fPageControl->removePage(this);
}

// Setting the same control again returns early and keeps the sheet's place; otherwise it would
// move to the end. The sheet leaves its old control before it joins the new one, so it is never in
// two page lists.
void TTabSheet::SetPageControl(TPageControl* Value) {
  if (Value == fPageControl) return;
  if (fPageControl) fPageControl->removePage(this);
  if (Value) Value->insertPage(this);
}

int32_t TTabSheet::PageIndex() const {
  if (!fPageControl) return -1;
  const auto& pages = fPageControl->fPages;
  // The search finds the sheet because insertPage and removePage change the list and fPageControl
  // together.
  return int32_t(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool Value) {
  if (Value == fTabVisible) return;
  fTabVisible = Value;
  if (fPageControl) {
    fPageControl->syncTabs();
    // Needed besides syncTabs, which does nothing without a window and lays out the sheets only
    // when the whole row appears or disappears.
    fPageControl->layoutSheets();
  }
}

void TTabSheet::TextChanged() {
  TWinControl::TextChanged();
  if (fPageControl) fPageControl->syncTabs();
}

// ---- TPageControl ------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TPageControl::~TPageControl() {
  // Sheets may outlive the control. With the back pointer cleared, their destructors do not call
  // removePage on a control that is gone.
  for (TTabSheet* page : fPages) page->fPageControl = nullptr;
  fPages.clear();
  fActivePage = nullptr;
}

TTabSheet* TPageControl::Pages(int32_t Index) const {
  return Index >= 0 && Index < PageCount() ? fPages[size_t(Index)] : nullptr;
}

int32_t TPageControl::ActivePageIndex() const { return fActivePage ? fActivePage->PageIndex() : -1; }

// An index out of range gives nullptr from Pages, so it hides all sheets and leaves no active
// page.
void TPageControl::SetActivePageIndex(int32_t Value) { SetActivePage(Pages(Value)); }

// A sheet of another control is ignored. The active page is stored before syncTabs runs, because
// syncTabs reads it to mark the tab.
void TPageControl::SetActivePage(TTabSheet* Value) {
  if (Value && Value->fPageControl != this) return;
  fActivePage = Value;
  for (TTabSheet* page : fPages) page->SetVisible(page == fActivePage);
  syncTabs();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
  const int32_t count = PageCount();
  if (count == 0) return nullptr;
  int32_t start = CurPage ? CurPage->PageIndex() : -1;
  // The loop steps before it looks, so the start is one place short of the first candidate. With 3
  // pages and no CurPage, going forward starts at 2 and looks at (2 + 1) % 3 = 0; going back
  // starts at 0 and looks at (0 + 2) % 3 = 2.
  if (start < 0) start = GoForward ? count - 1 : 0;
  int32_t i = start;
  // With count steps the search comes back to CurPage last, so CurPage itself is returned when no
  // other page qualifies.
  for (int32_t n = 0; n < count; ++n) {
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    TTabSheet* page = fPages[size_t(i)];
    if (!CheckTabVisible || page->TabVisible()) return page;
  }
  return nullptr;
}

void TPageControl::SetStyle(TTabStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  if (QTabBar* bar = tabBarOf(platformWindow())) bar->setDrawBase(fStyle == tsTabs);
  layoutSheets();
}

void TPageControl::insertPage(TTabSheet* Page) {
  fPages.push_back(Page);
  // Must be set before SetActivePage, which refuses a sheet that does not point back to this
  // control.
  Page->fPageControl = this;
  Page->SetParent(this);
  Page->SetVisible(false);
  layoutSheets();
  if (!fActivePage) SetActivePage(Page);
  else syncTabs();
}

void TPageControl::removePage(TTabSheet* Page) {
  const auto it = std::find(fPages.begin(), fPages.end(), Page);
  if (it == fPages.end()) return;
  // The page is erased before a successor is picked, so it cannot be chosen again. The successor
  // is the first page left, even when its tab is hidden.
  fPages.erase(it);
  Page->fPageControl = nullptr;
  if (Page->Parent() == this && !Page->ComponentState().Contains(csDestroying)) Page->SetParent(nullptr);
  if (fActivePage == Page) {
    fActivePage = nullptr;
    if (!fPages.empty() && !ComponentState().Contains(csDestroying)) SetActivePage(fPages.front());
  }
  if (!ComponentState().Contains(csDestroying)) syncTabs();
}

int32_t TPageControl::tabRowHeight() const {
  // A row without a single tab to show takes no room.
  if (std::none_of(fPages.begin(), fPages.end(), [](const TTabSheet* p) { return p->TabVisible(); })) return 0;
  // At least 1, because syncTabs takes a height above 0 to mean that some tab shows.
  if (QTabBar* bar = tabBarOf(platformWindow())) return std::max(bar->sizeHint().height(), 1);
  return kDefaultTabRowHeight;
}

// The sheets keep a margin of 2 on each side. A control of 289 by 193 with a row of 24 puts them
// at (2, 26), 285 wide and 165 high. A control too small for this gives sheets of size 0, not a
// negative one.
void TPageControl::layoutSheets() {
  const int32_t top = tabRowHeight();
  for (TTabSheet* page : fPages) page->SetBounds(2, top + 2, std::max(0, Width() - 4), std::max(0, Height() - top - 4));
  if (QTabBar* bar = tabBarOf(platformWindow())) bar->setGeometry(0, 0, Width(), top);
}

void TPageControl::syncTabs() {
  QTabBar* bar = tabBarOf(platformWindow());
  if (!bar) return;
  // Adding, removing or selecting tabs makes the bar emit currentChanged, which ends in tabChosen.
  // The flag makes tabChosen ignore those signals, and Reset clears it on an exception too.
  fSyncing = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{fSyncing};
  while (bar->count() > PageCount()) bar->removeTab(bar->count() - 1);
  while (bar->count() < PageCount()) bar->addTab(QString());
  // Each page has a tab at the same index, hidden ones included; tabChosen relies on this to turn
  // a tab number into a page.
  for (int32_t i = 0; i < PageCount(); ++i) {
    bar->setTabText(i, QString::fromStdString(fPages[size_t(i)]->Caption()));
    bar->setTabVisible(i, fPages[size_t(i)]->TabVisible());
  }
  const int32_t active = ActivePageIndex();
  if (active >= 0 && fPages[size_t(active)]->TabVisible()) bar->setCurrentIndex(active);
  const bool anyTab = tabRowHeight() > 0;
  // Asks whether the bar would show if its parent did. A plain visibility test would be false
  // whenever the form itself is hidden.
  if (bar->isVisibleTo(bar->parentWidget()) != anyTab) {
    bar->setVisible(anyTab);
    layoutSheets();
  }
}

// The bar reports -1 when it has no current tab; Pages turns that into nullptr and nothing
// happens. OnChange runs last, so its handler sees the new active page.
void TPageControl::tabChosen(int32_t Tab) {
  if (fSyncing) return;
  TTabSheet* page = Pages(Tab);
  if (!page || page == fActivePage) return;
  SetActivePage(page);
  if (OnChange) OnChange(this);
}

detail::ControlWindow* TPageControl::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  detail::ControlWindow* window = detail::createGenericWindow(ParentWindow ? ParentWindow->widget() : nullptr, this);
  auto* bar = new QTabBar(window->widget());
  bar->setDrawBase(true);
  // The bar is the connection's context, so the connection ends with it. The control is asked for
  // at each signal, since the window may no longer have one.
  QObject::connect(bar, &QTabBar::currentChanged, bar, [window](int tab) {
    auto* control = static_cast<TPageControl*>(window->control());
    if (!control) return;
    try {
      control->tabChosen(tab);
    } catch (...) {
      detail::reportEventException(control);
    }
  });
  return window;
}

void TPageControl::CreateWnd() {
  TWinControl::CreateWnd();
  // The font comes before the layout because the row's height is taken from the bar's size hint.
  if (QTabBar* bar = tabBarOf(platformWindow())) bar->setFont(platformWindow()->widget()->font());
  syncTabs();
  layoutSheets();
}

void TPageControl::BoundsChanged() {
  TWinControl::BoundsChanged();
  layoutSheets();
}

}  // namespace varnexa
