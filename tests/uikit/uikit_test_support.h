#pragma once
// What the dialog tests share: the application and the format registry,
// the dialogs' hooks, and a user who answers the next dialog on screen.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "io/print_preview_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"

namespace varnexa::testing {

// Once a window holding the pack's file browser is on screen, hands the
// browser to Answer. Seen tells whether it came.
inline void answerPackFileDialog(std::function<void(QFileDialog&)> Answer, bool& Seen) {
  Seen = false;
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, Answer, &Seen] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      auto* browser = top->findChild<QFileDialog*>(QStringLiteral("FileBrowser"));
      if (browser == nullptr || !browser->isVisible()) continue;
      Seen = true;
      poll->stop();
      poll->deleteLater();
      Answer(*browser);
      return;
    }
  });
  poll->start();
}

// The toolkit widget behind one of the platform's controls.
inline QWidget* widgetOf(TWinControl* Control) { return static_cast<QWidget*>(detail::controlWidget(Control)); }

// Types Text into the edit as a user would (the edit's OnChange runs).
inline void typeInto(TEdit* Edit, const std::string& Text) {
  auto* line = static_cast<QLineEdit*>(widgetOf(Edit));
  line->selectAll();
  line->insert(QString::fromStdString(Text));
}

// The mouse pressed and released at (X, Y) of Control's window, as a user
// clicks.
inline void clickAt(TWinControl* Control, double X, double Y) {
  QWidget* w = widgetOf(Control);
  const QPointF at(X, Y);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// Types Text into the browser's name box as a user would.
inline void typeName(QFileDialog& Browser, const QString& Text) {
  auto* edit = Browser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(Text);
}

// The print-preview settings as their stored record, to compare whole.
inline std::string record(const TIOPrintPreviewParams& Params) {
  TMemoryStream stream;
  Params.SaveToStream(&stream);
  return std::string(static_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// A Width x Height colour image saved to File by the front end.
inline void writeImage(const std::string& File, int32_t Width, int32_t Height, int32_t FileType) {
  TVarnexaIO io(nullptr);
  TVXBitmap* image = io.VXBitmap();
  ASSERT_TRUE(image->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 5), uint8_t(y * 7), uint8_t((x ^ y) * 3)});
  io.SaveToFile(File, FileType);
}

}  // namespace varnexa::testing
