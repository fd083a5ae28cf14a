#pragma once
// A grid on a form for the selection and mouse tests: real window messages
// at the cells' client points, and a log of the selection events in the
// order they came.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "multiview/varnexa_mview.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"

namespace varnexa::testing {

class SelMView : public TVarnexaMView {
public:
  using TVarnexaMView::TVarnexaMView;
  // The keys as KeyDown hands them on, with a chosen shift state.
  bool key(uint16_t Key, TShiftState Shift = TShiftState()) { return keyboardNavigation(Key, Shift); }
  void hide(int32_t idx) {
    entry(idx)->Filtered = true;
    UpdateEx(false);
  }
  void unhide(int32_t idx) {
    entry(idx)->Filtered = false;
    UpdateEx(false);
  }
  std::vector<TVXMTextPos> headerClicks;
  // The posted request to edit a text in place, counted and not acted on.
  int32_t delayedEdits = 0;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == kMsgDelayedEdit) {
      ++delayedEdits;
      return;
    }
    TVarnexaMView::WndProc(Message);
  }

protected:
  void DoColumnHeaderClick(TVXMTextPos Col) override { headerClicks.push_back(Col); }
};

class SelOnForm {
public:
  SelOnForm(int32_t Width, int32_t Height, int32_t Images, bool Multi = true)
      : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, Width + 60, Height + 60);
    view = new SelMView(form.get());
    view->SetScrollBars(ssNone);
    view->SetParent(form.get());
    view->SetBounds(0, 0, Width, Height);
    view->HandleNeeded();
    view->SetEnableMultiSelect(Multi);
    view->LockUpdate();
    for (int32_t i = 0; i < Images; ++i) view->InsertImageEx(view->ImageCount(), 0);
    view->UnlockUpdate();
    view->OnSelectionChanging = [this](TObject*, int32_t Idx, bool& Allow) {
      log.push_back("changing " + std::to_string(Idx));
      if (Idx == refused) Allow = false;
    };
    view->OnImageSelect = [this](TObject*, int32_t Idx) { log.push_back("select " + std::to_string(Idx)); };
    view->OnImageDeselect = [this](TObject*, int32_t Idx) { log.push_back("deselect " + std::to_string(Idx)); };
    view->OnSelectionChanged = [this](TObject*) { log.push_back("changed"); };
  }
  ~SelOnForm() { form.reset(); }

  LRESULT send(uint32_t Msg, WPARAM WParam = 0, LPARAM LParam = 0) { return view->Perform(Msg, WParam, LParam); }

  // The client point at the middle of image idx's cell, moved by (dx, dy).
  TPoint at(int32_t idx, int32_t dx = 0, int32_t dy = 0) {
    const TPoint cell = view->ThumbSizeInfo(itsCell);
    return TPoint{view->ImageX(idx) - view->ViewX() + cell.X / 2 + dx,
                  view->ImageY(idx) - view->ViewY() + cell.Y / 2 + dy};
  }
  static LPARAM lp(const TPoint& P) { return MAKELPARAM(uint32_t(uint16_t(P.X)), uint32_t(uint16_t(P.Y))); }
  void press(const TPoint& P, WPARAM Keys = 0) { send(WM_LBUTTONDOWN, MK_LBUTTON | Keys, lp(P)); }
  void release(const TPoint& P, WPARAM Keys = 0) { send(WM_LBUTTONUP, Keys, lp(P)); }
  void move(const TPoint& P, WPARAM Keys = MK_LBUTTON) { send(WM_MOUSEMOVE, Keys, lp(P)); }
  void click(const TPoint& P, WPARAM Keys = 0) {
    press(P, Keys);
    release(P, Keys);
  }
  void clickImage(int32_t idx, WPARAM Keys = 0) { click(at(idx), Keys); }

  std::vector<int32_t> selection() { return view->MultiSelectedImagesList(); }
  std::vector<std::string> takeLog() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  std::unique_ptr<TForm> form;
  SelMView* view = nullptr;  // owned by the form
  std::vector<std::string> log;
  int32_t refused = -2;
};

using Log = std::vector<std::string>;
using Ints = std::vector<int32_t>;

}  // namespace varnexa::testing
