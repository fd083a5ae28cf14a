// The save-parameters preview form in languages other than English: the
// translated captions fit, and a language written right to left lays the
// form out mirrored.

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <algorithm>
#include <functional>
#include <string>

#include "foundation/language_table.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "tests/support/caption_fit_check.h"
#include "tests/support/restorer.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/iopreviews.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

// Runs once for each language in the Languages suite. SetUp prepares the image and settings, and
// the test body goes through whileShown, which checks the form while it is on screen.
class IOPreviewsLanguages : public ::testing::TestWithParam<TMsgLanguage> {
protected:
  void SetUp() override {
    TVXBitmap* image = io.VXBitmap();
    ASSERT_TRUE(image->Allocate(96, 64, vx24RGB));
    // A colour ramp that stays within a byte: the largest red is 95 * 2 = 190 and the largest
    // green 63 * 3 = 189.
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 96; ++x) image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 2), uint8_t(y * 3), 90});
    io.Params()->FileType = ioJPEG;
    // The full pages: every caption the form has.
    io.SetSimplifiedParamsDialogs(false);
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    // The settings are global to the process, so the old values are recorded before the lines
    // below overwrite them.
    restorer.keep(settings->IOPreviewsDialogWidth);
    restorer.keep(settings->IOPreviewsDialogHeight);
    restorer.keep([settings] { return settings->MsgLanguage(); },
                  [settings](TMsgLanguage Value) { settings->SetMsgLanguage(Value); });
    settings->IOPreviewsDialogWidth = 0;
    settings->IOPreviewsDialogHeight = 0;
    settings->SetMsgLanguage(GetParam());
  }

  // Shows the form with every page and hands it, once on screen, to Check.
  void whileShown(std::function<void(TfIOPreviews&, QWidget&)> Check) {
    bool seen = false;
    io.OnIOPreview = [&](TObject*, TObject* PreviewForm) {
      auto* form = dynamic_cast<TfIOPreviews*>(PreviewForm);
      ASSERT_NE(form, nullptr);
      auto* poll = new QTimer;
      poll->setInterval(10);
      // The callback returns before the timer first fires, so its locals poll and form are
      // captured by value. seen and Check belong to whileShown and are captured by reference,
      // which relies on DoPreviews not returning until the form has closed.
      QObject::connect(poll, &QTimer::timeout, [&, poll, form] {
        QWidget* window = testing::widgetOf(form);
        if (!window->isVisible()) return;
        seen = true;
        // Stopped before events are pumped, since another tick inside processEvents would run
        // Check a second time.
        poll->stop();
        poll->deleteLater();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        Check(*form, *window);
        // Reached even when an ASSERT in Check fails, because that returns from Check alone; the
        // form is still cancelled and DoPreviews can end.
        form->SetModalResult(mrCancel);
      });
      poll->start();
    };
    io.DoPreviews(TPreviewParams{ppALL});
    // Without this the test would pass with no checks run if the form never appeared.
    EXPECT_TRUE(seen);
  }

  testing::Restorer restorer;
  TVarnexaIO io{nullptr};
};

TEST_P(IOPreviewsLanguages, CaptionsFitAndRightToLeftMirrors) {
  whileShown([this](TfIOPreviews& Form, QWidget& Window) {
    EXPECT_EQ(Form.Caption(), VXGetMsgWord(VXMSG_PARAMETERSPREVIEW));
    auto* tabs = Window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    ASSERT_NE(tabs, nullptr);
    // Each page is made current and its pending events handled before its captions are measured;
    // clipped ones are collected as failures without ending the loop.
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QCoreApplication::processEvents();
      for (const std::string& clipped : testing::clippedCaptions(Form)) ADD_FAILURE() << "page " << i << ": " << clipped;
    }
    const bool rightToLeft = VXLanguageIsRightToLeft(GetParam());
    EXPECT_EQ(Form.UseRightToLeftAlignment(), rightToLeft);
    EXPECT_EQ(Window.layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // The buttons stand beside the page control on the side the language
    // starts from; the original is where reading starts.
    QWidget* ok = nullptr;
    for (QPushButton* b : Window.findChildren<QPushButton*>())
      if (b->text() == QString::fromStdString(VXGetMsgWord(VXMSG_OK)) && b->parentWidget() == &Window) ok = b;
    ASSERT_NE(ok, nullptr);
    const QRect source = testing::widgetOf(Form.vxnSource())->geometry();
    const QRect result = testing::widgetOf(Form.vxnPreview())->geometry();
    // Comparing the position test with rightToLeft covers both directions: for Arabic OK must lie
    // left of the pages, for German it must not.
    EXPECT_EQ(ok->geometry().center().x() < tabs->geometry().center().x(), rightToLeft);
    EXPECT_EQ(source.center().x() > result.center().x(), rightToLeft);
    EXPECT_GE(std::min({ok->geometry().left(), tabs->geometry().left(), source.left(), result.left()}), 0);
    EXPECT_LE(std::max({ok->geometry().right(), tabs->geometry().right(), source.right(), result.right()}),
              Window.width());
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, IOPreviewsLanguages, ::testing::Values(msGerman, msJapanese, msArabic, msFarsi),
                         [](const ::testing::TestParamInfo<TMsgLanguage>& Info) {
                           // Test names must be unique within the suite, so a language added to
                           // the values needs its own case; by default it would also be called
                           // Farsi.
                           switch (Info.param) {
                             case msGerman: return std::string("German");
                             case msJapanese: return std::string("Japanese");
                             case msArabic: return std::string("Arabic");
                             default: return std::string("Farsi");
                           }
                         });

}  // namespace
}  // namespace varnexa
