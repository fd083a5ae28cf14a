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
#include "io/io_viewer.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "platform/widgets/application.h"
#include "tests/support/still_viewer.h"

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

using testing::StillViewer;

// A modeless acquisition that the test drives: its page and close callbacks
// are kept to be called as a source would.
struct ScriptedModeless {
  static inline int Opened = 0;
  static inline int Closed = 0;
  static inline std::function<void()> Close;
  static inline TVXMultiCallBack Page;
};

TEST(AcquireEntryPoints, ModelessTwainPagesBecomeTheImageUntilClosed) {
  IoAcquisitionFactories factories;
  factories.CreateAcquireParams = [](TVarnexaIO*) -> std::unique_ptr<IVXIOAcquireParams> {
    return std::make_unique<ScriptedAcquire>();
  };
  factories.CreateTwainParams = [](TVarnexaIO*) -> std::unique_ptr<IVXIOTwainParams> {
    return std::make_unique<IVXIOTwainParams>();
  };
  factories.OpenModelessTwain = [](IVXIOTwainParams*, TIOParams*, std::function<void()> Close,
                                   TVXMultiCallBack Page, bool) -> void* {
    ++ScriptedModeless::Opened;
    ScriptedModeless::Close = std::move(Close);
    ScriptedModeless::Page = std::move(Page);
    return &ScriptedModeless::Opened;
  };
  factories.CloseModelessTwain = [](void*) {
    ++ScriptedModeless::Closed;
    ScriptedModeless::Close();
  };
  installIoAcquisitionFactories(factories);
  {
    TVarnexaIO io(nullptr);
    // No viewer: nothing opens.
    EXPECT_FALSE(io.TwainAcquireOpen());
    TVXBitmap shown;
    StillViewer viewer(&shown);
    io.SetAttachedVarnexa(&viewer);
    int closes = 0;
    io.OnAcquireClose = [&](TObject*) { ++closes; };
    ASSERT_TRUE(io.TwainAcquireOpen());
    EXPECT_FALSE(io.AcquireOpen());
    EXPECT_EQ(ScriptedModeless::Opened, 1);
    // While open, Acquire does nothing and answers true.
    ScriptedAcquire::Answer = false;
    EXPECT_TRUE(io.Acquire(false));

    // A page the event leaves unhandled becomes the image, and the source
    // fills the front end's parameters.
    TVXBitmap page;
    ASSERT_TRUE(page.Allocate(7, 4, vx24RGB));
    TObject* target = nullptr;
    ScriptedModeless::Page(&page, target, 200, 200);
    EXPECT_EQ(target, io.Params());
    EXPECT_EQ(io.VXBitmap()->Width(), 7);
    // A handled page is the handler's.
    io.OnAcquireBitmap = [](TObject*, TVXBitmap*, int32_t, int32_t, bool& Handled) { Handled = true; };
    TVXBitmap other;
    ASSERT_TRUE(other.Allocate(3, 3, vx24RGB));
    target = nullptr;
    ScriptedModeless::Page(&other, target, 200, 200);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(io.VXBitmap()->Width(), 7);

    io.TwainAcquireClose();
    EXPECT_EQ(ScriptedModeless::Closed, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(io.Acquire(false));
    // The source ending by itself closes it as well; a front end destroyed
    // while one is open closes it first.
    ASSERT_TRUE(io.TwainAcquireOpen());
    ScriptedModeless::Close();
    EXPECT_EQ(closes, 2);
    ASSERT_TRUE(io.TwainAcquireOpen());
    io.SetAttachedVarnexa(nullptr);
  }
  EXPECT_EQ(ScriptedModeless::Closed, 2);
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
