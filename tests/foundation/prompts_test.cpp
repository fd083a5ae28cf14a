/*
 * Runs the colour and font prompts against live Qt dialogs and checks what comes back to the
 * caller. A test first queues an answer, then calls the prompt, which blocks until the queued
 * callback accepts or rejects the dialog, and finally compares the returned flag, the caller's
 * variable and the stored custom-colour text. Queuing has to come first, since nothing else would
 * close the dialog. The custom-colour text lives in the global settings and is set afresh for each
 * test by the fixture.
 */
#include "foundation/prompts.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFontDialog>

#include <functional>
#include <string>

#include "foundation/vxsettings.h"
#include "platform/gui/graphics.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/application.h"

#include "tests/support/modal_dialogs.h"

namespace varnexa {
namespace {

// Seen is written while the prompt is running, so the caller's variable must outlive that call.
// Tests assert it afterwards, because a dialog that never opened would otherwise look the same as
// a cancelled one.
void answerColorDialog(std::function<void(QColorDialog&)> Answer, bool& Seen) {
  testing::answerModalDialog<QColorDialog>(std::move(Answer), Seen);
}

class ColorPrompt : public ::testing::Test {
protected:
  void SetUp() override {
    // A program that shows windows has the application object, and with it
    // the widget half's dialogs.
    Application()->Initialize();
    // Four of the sixteen slots get a line and the rest are left out, so the tests can tell a slot
    // read from the text from one that was filled in.
    VXGetGlobalSettings()->SetColorDialogCustomColors(
        "ColorA=0000FF\r\nColorB=00FF00\r\nColorC=FF0000\r\nColorD=123456");
  }
  void TearDown() override { VXGetGlobalSettings()->SetColorDialogCustomColors(""); }
};

std::string customLine(char Slot) {
  const std::string text = VXGetGlobalSettings()->ColorDialogCustomColors();
  const std::size_t at = text.find(std::string("Color") + Slot + "=");
  // A line is 13 characters long: seven for "ColorF=" and six hex digits. A slot without a line
  // gives an empty string.
  return at == std::string::npos ? std::string() : text.substr(at, 13);
}

TEST_F(ColorPrompt, ConfirmedDialogReturnsTheChosenColourAndStoresTheCustomColours) {
  bool seen = false;
  QColor started, customA, customD, customE;
  answerColorDialog(
      [&](QColorDialog& dialog) {
        started = dialog.currentColor();
        customA = QColorDialog::customColor(0);
        customD = QColorDialog::customColor(3);
        customE = QColorDialog::customColor(4);
        // Slots count from A at 0, so slot 5 is written back as ColorF, with its bytes in the
        // order blue, green, red: 11 22 33 becomes 332211.
        QColorDialog::setCustomColor(5, QColor(0x11, 0x22, 0x33));
        dialog.setCurrentColor(QColor(0x40, 0x80, 0xC0));
        dialog.accept();
      },
      seen);
  TColor color = 0x0000FF;  // red
  EXPECT_TRUE(VXPromptForColor(color));
  ASSERT_TRUE(seen);
  EXPECT_EQ(started, QColor(0xFF, 0, 0)) << "the dialog starts at the caller's colour";
  EXPECT_EQ(customA, QColor(0xFF, 0, 0)) << "ColorA=0000FF is BBGGRR: red";
  EXPECT_EQ(customD, QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(customE, QColor(0xFF, 0xFF, 0xFF)) << "slots the text leaves out are white";
  EXPECT_EQ(color, 0xC08040);
  EXPECT_EQ(customLine('F'), "ColorF=332211");
  EXPECT_EQ(customLine('A'), "ColorA=0000FF");
  EXPECT_EQ(customLine('P'), "ColorP=FFFFFF");
}

TEST_F(ColorPrompt, CancelledDialogKeepsTheColourButStillStoresTheCustomColours) {
  bool seen = false;
  answerColorDialog(
      [](QColorDialog& dialog) {
        // The custom colour is set before the dialog is rejected and must survive the rejection;
        // only the current colour is dropped.
        QColorDialog::setCustomColor(1, QColor(0x01, 0x02, 0x03));
        dialog.setCurrentColor(QColor(0x40, 0x80, 0xC0));
        dialog.reject();
      },
      seen);
  TColor color = 0x00FF00;
  EXPECT_FALSE(VXPromptForColor(color));
  ASSERT_TRUE(seen);
  EXPECT_EQ(color, 0x00FF00);
  EXPECT_EQ(customLine('B'), "ColorB=030201");
}

TEST_F(ColorPrompt, DialogOpensAtThePointKeptInsideTheMonitor) {
  const QRect monitor = QGuiApplication::primaryScreen()->geometry();
  struct Case {
    int32_t x, y;
    bool pulledRight, pulledDown;
  };
  const Case cases[] = {
      {monitor.left() + 5, monitor.top() + 7, false, false},
      {monitor.right(), monitor.top() + 7, true, false},
      {monitor.left() + 5, monitor.bottom(), false, true},
  };
  for (const Case& c : cases) {
    bool seen = false;
    QRect frame;
    answerColorDialog(
        [&frame](QColorDialog& dialog) {
          frame = dialog.frameGeometry();
          dialog.reject();
        },
        seen);
    TColor color = 0;
    EXPECT_FALSE(VXPromptForColor(color, c.x, c.y));
    ASSERT_TRUE(seen);
    // QRect's right() is left() + width() - 1, so the limit is built from left and width. With a
    // monitor from 0 to 799 and a frame 500 wide, a request for x = 799 opens at 300.
    const int wantX = c.pulledRight ? monitor.left() + monitor.width() - frame.width() : c.x;
    const int wantY = c.pulledDown ? monitor.top() + monitor.height() - frame.height() : c.y;
    EXPECT_EQ(frame.topLeft(), QPoint(wantX, wantY)) << c.x << "," << c.y;
  }
}

TEST_F(ColorPrompt, WithoutTheWidgetHalfNothingIsAskedOrStored) {
  // The hooks are shared by the whole process, so the saved set goes back in before the checks.
  const WidgetHalfHooks saved = widgetHalfHooks();
  WidgetHalfHooks withoutPrompts = saved;
  withoutPrompts.PromptForColor = nullptr;
  installWidgetHalfHooks(withoutPrompts);
  TColor color = 0x123456;
  const bool answered = VXPromptForColor(color, 10, 10);
  installWidgetHalfHooks(saved);
  EXPECT_FALSE(answered);
  EXPECT_EQ(color, 0x123456);
  EXPECT_EQ(customLine('A'), "ColorA=0000FF");
  EXPECT_EQ(customLine('E'), "");
}

void answerFontDialog(std::function<void(QFontDialog&)> Answer, bool& Seen) {
  testing::answerModalDialog<QFontDialog>(std::move(Answer), Seen);
}

TEST_F(ColorPrompt, FontPromptStartsFromTheFontAndAssignsTheChosenOne) {
  TFont font;
  font.SetSize(12);
  font.SetStyle(TFontStyles{fsBold});
  font.SetColor(0x123456);
  bool seen = false;
  int startSize = 0;
  QString family;
  answerFontDialog(
      [&](QFontDialog& dialog) {
        // The dialog shows only the styles the font database offers for the
        // family, so the starting style is not checked here.
        startSize = dialog.currentFont().pointSize();
        QFont wanted = dialog.currentFont();
        wanted.setPointSize(20);
        wanted.setBold(false);
        wanted.setItalic(true);
        dialog.setCurrentFont(wanted);
        // The family is read back from the dialog, because that is the one the prompt must hand
        // over, even where the dialog settled on another.
        family = dialog.currentFont().family();
        dialog.accept();
      },
      seen);
  EXPECT_TRUE(VXPromptForFont(&font, 30, 40));
  ASSERT_TRUE(seen);
  EXPECT_EQ(startSize, 12);
  EXPECT_EQ(font.Size(), 20);
  EXPECT_EQ(font.Style(), TFontStyles{fsItalic});
  EXPECT_EQ(font.Name(), family.toStdString());
  EXPECT_EQ(font.Color(), 0x123456) << "what the dialog does not choose stays";

  answerFontDialog(
      [](QFontDialog& dialog) {
        QFont other = dialog.currentFont();
        other.setPointSize(8);
        dialog.setCurrentFont(other);
        dialog.reject();
      },
      seen);
  EXPECT_FALSE(VXPromptForFont(&font));
  ASSERT_TRUE(seen);
  EXPECT_EQ(font.Size(), 20);
  // No answer is queued here, so a null font has to be refused before a dialog opens.
  EXPECT_FALSE(VXPromptForFont(nullptr));
}

}  // namespace
}  // namespace varnexa
