#pragma once
// A grid on a form whose protected state the tests of the grid operations
// reach: the entries and the display cache.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/window.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"

namespace varnexa::testing {

class OpsMView : public TVarnexaMView {
public:
  using TVarnexaMView::TVarnexaMView;
  TVXImageInfo* info(int32_t idx) { return entry(idx); }
  // Puts a small image in the display cache as entry idx's.
  void* cacheImage(int32_t idx) {
    TVXBitmap picture(8, 8, TColor(0x00FF00), 255);
    void* handle = fDisplayCache->AddVXBitmap(&picture);
    entry(idx)->CacheImage = handle;
    return handle;
  }
  // Replaces the multi-selection list as a selection made by hand would.
  void setMultiSelection(std::vector<int32_t> List) { fMultiSelectedImages = std::move(List); }
  int32_t hoverIndex() const { return fHoverIndex; }
  void setHoverIndex(int32_t Value) { fHoverIndex = Value; }
  void hide(int32_t idx) {
    entry(idx)->Filtered = true;
    UpdateEx(false);
  }
};

class OpsOnForm {
public:
  OpsOnForm(int32_t Width, int32_t Height, int32_t Images = 0) : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, Width + 60, Height + 60);
    view = new OpsMView(form.get());
    view->SetScrollBars(ssNone);
    view->SetParent(form.get());
    view->SetBounds(0, 0, Width, Height);
    view->HandleNeeded();
    view->LockUpdate();
    for (int32_t i = 0; i < Images; ++i) view->InsertImageEx(view->ImageCount(), 0);
    view->UnlockUpdate();
  }
  ~OpsOnForm() { form.reset(); }

  LRESULT send(uint32_t Msg, WPARAM WParam = 0, LPARAM LParam = 0) { return view->Perform(Msg, WParam, LParam); }

  std::unique_ptr<TForm> form;
  OpsMView* view = nullptr;  // owned by the form
};

}  // namespace varnexa::testing
