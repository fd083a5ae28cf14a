// The front end's acquisition entry points hand the work to the installed
// acquisition front end; without one there is no source to offer.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/widgets/application.h"

namespace varnexa {
namespace {

struct ScriptedAcquire : IVXIOAcquireParams {
  static inline TVXAcquireApis LastApis;
  static inline bool Answer = false;
  void SetAborting(bool) override {}
  void SetAttachedTwainParams(IVXIOTwainParams*) override {}
  void SetAttachedDCIMParams(IVXIODcimAcquire*) override {}
  bool SelectSource(TVXAcquireApis Apis) override {
    LastApis = Apis;
    return Answer;
  }
  bool Acquire(TVXBitmap* DestBitmap, TIOParams* DestIOParams, bool) override {
    if (!Answer) return false;
    DestIOParams->SetDpiX(150);
    return DestBitmap->Allocate(5, 3, vx24RGB);
  }
};

TEST(AcquireEntryPoints, ForwardToTheInstalledAcquisitionFrontEnd) {
  IoAcquisitionFactories factories;
  factories.CreateAcquireParams = [](TVarnexaIO*) -> std::unique_ptr<IVXIOAcquireParams> {
    return std::make_unique<ScriptedAcquire>();
  };
  installIoAcquisitionFactories(factories);
  {
    TVarnexaIO io(nullptr);
    for (bool answer : {false, true}) {
      ScriptedAcquire::Answer = answer;
      EXPECT_EQ(io.SelectAcquireSource(TVXAcquireApis{vxaTwain, vxaWIA}), answer);
      EXPECT_EQ(ScriptedAcquire::LastApis, (TVXAcquireApis{vxaTwain, vxaWIA}));
      io.Params()->SetDpiX(72);
      EXPECT_EQ(io.Acquire(false), answer);
      EXPECT_EQ(io.Params()->DpiX(), answer ? 150 : 72);
      EXPECT_EQ(io.VXBitmap()->Width(), answer ? 5 : 0);
    }
  }
  installIoAcquisitionFactories({});
}

TEST(AcquireEntryPoints, WithoutAnAcquisitionFrontEndTheUserHearsThereIsNoDevice) {
  Application()->Initialize();
  installIoAcquisitionFactories({});
  TVarnexaIO io(nullptr);
  std::string shown;
  QTimer::singleShot(50, [&shown] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        shown = box->text().toStdString();
        box->accept();
      }
  });
  EXPECT_FALSE(io.SelectAcquireSource());
  EXPECT_EQ(shown, "No acquisition devices could be located on your computer.");
  EXPECT_FALSE(io.Acquire());
}

}  // namespace
}  // namespace varnexa
