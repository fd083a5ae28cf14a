#pragma once
// A thumbnail grid on a form for the tests: a real window on the offscreen
// platform, without scroll bars unless a test asks for them, so that the
// client size is the control's size.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <string>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/window.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"

namespace varnexa::testing {

class MViewOnForm {
public:
  MViewOnForm(int32_t Width, int32_t Height, int32_t Images = 0) : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, Width + 60, Height + 60);
    view = new TVarnexaMView(form.get());
    view->SetScrollBars(ssNone);
    view->SetParent(form.get());
    view->SetBounds(0, 0, Width, Height);
    view->HandleNeeded();
    addImages(Images);
  }
  ~MViewOnForm() { form.reset(); }

  // Appends Count entries without pixels and lays the grid out.
  void addImages(int32_t Count) {
    view->LockUpdate();
    for (int32_t i = 0; i < Count; ++i) view->InsertImageEx(view->ImageCount(), 0);
    view->UnlockUpdate();
  }

  // A scroll-bar message as the window receives it.
  void scroll(bool Horizontal, uint32_t Code, uint32_t Thumb = 0) {
    TMessage m;
    m.Msg = Horizontal ? WM_HSCROLL : WM_VSCROLL;
    m.WParam = WPARAM(Code | (Thumb << 16));
    view->WndProc(m);
  }

  std::unique_ptr<TForm> form;
  TVarnexaMView* view = nullptr;  // owned by the form
};

// Tests that read and write files: the front end with the pack's formats.
class MViewFormatsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Application()->Initialize();
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
  }
  static void TearDownTestSuite() { unregisterBuiltinFormats(); }
};

// Writes Image to Path in Format with the pack's writer.
inline void saveWithPack(TVXBitmap& Image, const std::string& Path, int32_t Format) {
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&Image);
  io.SaveToFile(Path, Format);
  io.SetAttachedVXBitmap(nullptr);
}

}  // namespace varnexa::testing
