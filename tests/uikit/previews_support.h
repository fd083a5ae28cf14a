#pragma once
// What the previews dialog tests share: a viewer holding a patterned image,
// the dialog caught once on screen, and grabs of it.

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "tests/support/files.h"
#include "platform/widgets/dialog_controls.h"
#include "procfront/dialog_params.h"
#include "procfront/proc_component.h"
#include "uikit/previews.h"
#include "viewer/varnexa_view.h"

namespace varnexa::testing {

inline QWidget* previewsWidget(TfPreviews& Form) { return static_cast<QWidget*>(detail::controlWidget(&Form)); }

// The dialog as it shows now, to prev-grabs/<Name>.png under the temporary folder.
inline void grabPreviews(TfPreviews& Form, const std::string& Name) {
  previewsWidget(Form)->grab().save(QString::fromStdString(testing::grabFolder("prev-grabs") + "/" + Name + ".png"));
}

// Once the dialog that Proc's OnPreview announced is on screen with its
// pages prepared, hands it to Answer, which must close it. Seen tells
// whether it came.
inline void whenPreviewsShown(TVarnexaProc* Proc, std::function<void(TfPreviews&)> Answer, bool& Seen) {
  Seen = false;
  Proc->OnPreview = [Answer, &Seen](TObject*, TObject* Form) {
    auto* form = dynamic_cast<TfPreviews*>(Form);
    ASSERT_NE(form, nullptr);
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, form, Answer, &Seen] {
      if (!previewsWidget(*form)->isVisible() || !form->fPrepared) return;
      Seen = true;
      poll->stop();
      poll->deleteLater();
      Answer(*form);
    });
    poll->start();
  };
}

// A colourful 120 x 90 image with smooth ramps and a few hard edges.
inline void fillPreviewsImage(TVXBitmap& Image) {
  ASSERT_TRUE(Image.Allocate(120, 90, vx24RGB));
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 120; ++x)
      Image.SetPixels_vx24RGB(x, y, TRGB{uint8_t(x * 2 + (y > 45 ? 30 : 0)), uint8_t(y * 2 + 20),
                                         uint8_t((x * y / 9) & 0xFF)});
}

// A viewer holding the patterned image, with a copy of it in original, the
// dialog parameters at their defaults and the dialog showing its Reset
// button.
class PreviewsOnView : public ::testing::Test {
protected:
  void SetUp() override {
    fillPreviewsImage(*view.GetVXBitmap());
    view.Update();
    original = std::make_unique<TVXBitmap>(view.GetVXBitmap());
    view.Proc()->IPDialogParams()->SetDefaultParams();
    view.Proc()->SetPreviewsParams(TPRPreviewsParams{prppShowResetButton, prppHardReset});
  }
  TVarnexaView view{nullptr};
  std::unique_ptr<TVXBitmap> original;
};

}  // namespace varnexa::testing
