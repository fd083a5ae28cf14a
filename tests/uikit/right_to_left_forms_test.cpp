// The forms that place their controls themselves, built once in English and
// once in Arabic: right to left every control they place stands where it
// stands left to right, mirrored within its parent, so nothing overlaps or
// is cut off that is not so left to right. The Arabic interface gets the
// English words as the application's own, so that only the direction
// differs between the two.

#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/language_table.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "platform/widgets/group_box.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/restorer.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/contact_sheet_form.h"
#include "uikit/iopreviews.h"
#include "uikit/print_forms.h"
#include "uikit/vxopensavedlg.h"

namespace varnexa {
namespace {

using testing::widgetOf;

// Where a form put one control: its rectangle in its parent, the parent's
// width, and whether it is shown.
struct RtlPlaced {
  std::string parent;
  int left, top, width, height, parentWidth;
  bool visible;
};
using RtlPlacement = std::map<std::string, RtlPlaced>;

// The controls of the platform's on Container, and the toolkit's widgets
// the form itself puts on the form and on its panels. (A control whose
// window the toolkit's layouts hold elsewhere is placed by them.)
void rtlCollect(TWinControl* Container, const std::string& Path, RtlPlacement& Out) {
  QWidget* host = widgetOf(Container);
  std::set<QWidget*> windows;
  for (int32_t i = 0; i < Container->ControlCount(); ++i) {
    TControl* c = Container->Controls(i);
    auto* inner = dynamic_cast<TWinControl*>(c);
    if (inner != nullptr) windows.insert(widgetOf(inner));
    if (inner != nullptr && widgetOf(inner)->parentWidget() != host) continue;
    const std::string key = Path + "/" + (c->Name().empty() ? "#" + std::to_string(i) : c->Name());
    Out[key] = {Path, c->Left(), c->Top(), c->Width(), c->Height(), Container->ClientWidth(), c->Visible()};
    if (dynamic_cast<TPanel*>(inner) != nullptr || dynamic_cast<TGroupBox*>(inner) != nullptr)
      rtlCollect(inner, key, Out);
  }
  std::map<std::string, int> seen;
  for (QObject* child : host->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w == nullptr || windows.count(w) != 0 || w->isWindow()) continue;
    std::string name = w->objectName().toStdString();
    if (name.empty()) {
      const std::string kind = w->metaObject()->className();
      name = kind + "#" + std::to_string(seen[kind]++);
    }
    const QRect r = w->geometry();
    Out[Path + "/q:" + name] = {Path, r.x(), r.y(), r.width(), r.height(), host->width(), !w->isHidden()};
  }
}

RtlPlacement rtlPlacementOf(TForm& Form) {
  RtlPlacement out;
  rtlCollect(&Form, Form.Name(), out);
  return out;
}

// The shown controls that overlap a sibling or leave their parent.
std::set<std::string> rtlOverlapsAndClips(const RtlPlacement& P) {
  std::set<std::string> found;
  for (const auto& [key, a] : P) {
    if (!a.visible || a.width <= 0 || a.height <= 0) continue;
    if (a.left < 0 || a.left + a.width > a.parentWidth) found.insert(key + " leaves its parent");
    for (const auto& [other, b] : P)
      if (other > key && b.visible && b.parent == a.parent && a.left < b.left + b.width && b.left < a.left + a.width &&
          a.top < b.top + b.height && b.top < a.top + a.height)
        found.insert(key + " overlaps " + other);
  }
  return found;
}

// Shows the save-parameters form and takes its placement once on screen.
RtlPlacement rtlIOPreviewsPlacement() {
  TVarnexaIO io(nullptr);
  EXPECT_TRUE(io.VXBitmap()->Allocate(64, 48, vx24RGB));
  io.Params()->FileType = ioJPEG;
  io.SetSimplifiedParamsDialogs(false);
  VXGetGlobalSettings()->IOPreviewsDialogWidth = 0;
  VXGetGlobalSettings()->IOPreviewsDialogHeight = 0;
  RtlPlacement placement;
  io.OnIOPreview = [&](TObject*, TObject* PreviewForm) {
    auto* form = dynamic_cast<TfIOPreviews*>(PreviewForm);
    ASSERT_NE(form, nullptr);
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&, poll, form] {
      if (!widgetOf(form)->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      placement = rtlPlacementOf(*form);
      form->SetModalResult(mrCancel);
    });
    poll->start();
  };
  io.DoPreviews(TPreviewParams{ppALL});
  return placement;
}

// Runs the open dialog and takes its placement once on screen.
RtlPlacement rtlOpenDialogPlacement() {
  TOpenVarnexaDialog dialog(nullptr);
  RtlPlacement placement;
  bool seen = false;
  testing::answerPackFileDialog(
      [&](QFileDialog& Browser) {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        placement = rtlPlacementOf(*dialog.DialogForm());
        Browser.reject();
      },
      seen);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(seen);
  return placement;
}

// A print form set up as the front end does, a unit label's caption changed
// after its layout (the label fits itself to the new caption).
template <class Form>
RtlPlacement rtlPrintFormPlacement() {
  TIOPrintPreviewParams params;
  Form form(nullptr);
  form.PrintPreviewParams = &params;
  form.InitializeForm();
  form.SetCentimetres(true);
  return rtlPlacementOf(form);
}

RtlPlacement rtlContactSheetPlacement() {
  TIOPrintPreviewParams params;
  TfvxPrnForm4 form(nullptr);
  form.PrintPreviewParams = &params;
  form.LoadParameters();
  // A resize moves what the constructor placed when it is mirrored.
  form.SetClientSize(form.ClientWidth() + 40, form.ClientHeight());
  return rtlPlacementOf(form);
}

TEST(RightToLeftForms, ArabicMirrorsEveryPlacedControl) {
  testing::Restorer restorer;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  restorer.keep(settings->IOPreviewsDialogWidth);
  restorer.keep(settings->IOPreviewsDialogHeight);
  restorer.keep(VXCustomWords());
  restorer.keep([settings] { return settings->MsgLanguage(); },
                [settings](TMsgLanguage Value) { settings->SetMsgLanguage(Value); });
  restorer.keep([] { return 0; }, [](int) { VXApplyCustomWords(); });
  settings->SetMsgLanguage(msEnglish);
  for (int32_t id = 0; id < kMsgWordCount; ++id)
    VXCustomWords().push_back({msArabic, TMsgLanguageWords(id), VXGetMsgWord(TMsgLanguageWords(id))});
  VXApplyCustomWords();

  const std::vector<std::pair<const char*, std::function<RtlPlacement()>>> forms = {
      {"print form 1", rtlPrintFormPlacement<TfvxPrnForm1>},
      {"print form 2", rtlPrintFormPlacement<TfvxPrnForm2>},
      {"print form 3", rtlPrintFormPlacement<TfvxPrnForm3>},
      {"contact sheets", rtlContactSheetPlacement},
      {"save parameters", rtlIOPreviewsPlacement},
      {"open dialog", rtlOpenDialogPlacement}};
  for (const auto& [name, build] : forms) {
    SCOPED_TRACE(name);
    settings->SetMsgLanguage(msEnglish);
    const RtlPlacement ltr = build();
    settings->SetMsgLanguage(msArabic);
    ASSERT_TRUE(VXLanguageIsRightToLeft(settings->CurrentMsgLanguage()));
    const RtlPlacement rtl = build();
    ASSERT_GT(ltr.size(), 5u);
    ASSERT_EQ(ltr.size(), rtl.size());
    for (const auto& [key, l] : ltr) {
      SCOPED_TRACE(key);
      const auto found = rtl.find(key);
      ASSERT_NE(found, rtl.end());
      const RtlPlaced& r = found->second;
      EXPECT_EQ(r.visible, l.visible);
      // (A hidden control may never have been placed.)
      if (!l.visible) continue;
      EXPECT_EQ(r.parentWidth, l.parentWidth);
      EXPECT_EQ(r.left, l.parentWidth - l.left - l.width);
      EXPECT_EQ(r.top, l.top);
      EXPECT_EQ(r.width, l.width);
      EXPECT_EQ(r.height, l.height);
    }
    EXPECT_EQ(rtlOverlapsAndClips(rtl), rtlOverlapsAndClips(ltr));
  }
}

}  // namespace
}  // namespace varnexa
