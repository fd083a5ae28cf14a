// The multi-image front end's modeless TWAIN acquisition, driven by a
// scripted engine that calls back as a scanner's dialog would.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "fake_multi_view.h"
#include "multi_fixture.h"

namespace varnexa {
namespace {

// Acquisition settings with TWAIN settings attached, as the acquisition
// layer gives the multi-image front end.
class TwainOnlyAcquire : public IVXIOAcquireParams {
public:
  void SetAborting(bool) override {}
  void SetAttachedTwainParams(IVXIOTwainParams*) override {}
  void SetAttachedDCIMParams(IVXIODcimAcquire*) override {}
  IVXIOTwainParams* AttachedTwainParams() const noexcept override { return &fTwain; }
  // The scripted source's stack: one page of each width of Pages.
  bool AcquirePages(TVXMultiCallBack OnGetImage, TVXProgressEvent, bool) override {
    for (const int32_t width : Pages) {
      TVXBitmap page;
      if (!page.Allocate(width, 5, vx24RGB)) return false;
      TObject* target = nullptr;
      OnGetImage(&page, target, 0, 0);
    }
    return !Pages.empty();
  }
  static inline std::vector<int32_t> Pages;

private:
  mutable IVXIOTwainParams fTwain;
};

// What the scripted engine was handed; Handle is null to refuse opening.
struct Engine {
  static inline void* Handle = nullptr;
  static inline int Opened = 0;
  static inline int Closed = 0;
  static inline TIOParams* Params = nullptr;
  static inline std::function<void()> Close;
  static inline TVXMultiCallBack Page;
};

class MioModelessAcquire : public ::testing::Test {
protected:
  void SetUp() override {
    Engine::Handle = &Engine::Opened;
    Engine::Opened = Engine::Closed = 0;
    IoAcquisitionFactories factories;
    factories.CreateAcquireParamsFor = [](TComponent*) -> std::unique_ptr<IVXIOAcquireParams> {
      return std::make_unique<TwainOnlyAcquire>();
    };
    factories.OpenModelessTwain = [](IVXIOTwainParams*, TIOParams* Params, std::function<void()> Close,
                                     TVXMultiCallBack Page, bool) -> void* {
      if (Engine::Handle == nullptr) return nullptr;
      ++Engine::Opened;
      Engine::Params = Params;
      Engine::Close = std::move(Close);
      Engine::Page = std::move(Page);
      return Engine::Handle;
    };
    factories.CloseModelessTwain = [](void*) {
      ++Engine::Closed;
      Engine::Close();
    };
    installIoAcquisitionFactories(factories);
    fList.InsertImage(0);
  }
  void TearDown() override { installIoAcquisitionFactories({}); }

  // A page as the scanner delivers it; the engine writes its settings into
  // the parameters it was given, then hands the page over.
  void scan(int32_t Width) {
    TVXBitmap page;
    ASSERT_TRUE(page.Allocate(Width, 5, vx24RGB));
    Engine::Params->SetDpiX(150);
    TObject* target = nullptr;
    Engine::Page(&page, target, 300, 300);
  }

  TVXMultiBitmap fList;
};

TEST_F(MioModelessAcquire, PagesAreAppendedInOrderUntilClosed) {
  auto mio = TVarnexaMIO::CreateFromVXMBitmap(&fList);
  int closes = 0;
  mio->OnAcquireClose = [&](TObject*) { ++closes; };
  ASSERT_TRUE(mio->TwainAcquireOpen());
  EXPECT_FALSE(mio->AcquireOpen());
  EXPECT_TRUE(mio->Acquire(false));
  scan(11);
  scan(12);
  ASSERT_EQ(fList.Count(), 3);
  EXPECT_EQ(fList.GetTVXBitmap(1)->Width(), 11);
  fList.ReleaseBitmap(1, false);
  EXPECT_EQ(fList.GetTVXBitmap(2)->Width(), 12);
  fList.ReleaseBitmap(2, false);
  EXPECT_EQ(mio->Params(2)->DpiX(), 300);
  mio->TwainAcquireClose();
  EXPECT_EQ(Engine::Closed, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(mio->TwainAcquireIsOpen());
  // The engine ending by itself closes it as well.
  ASSERT_TRUE(mio->TwainAcquireOpen());
  Engine::Close();
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(mio->TwainAcquireIsOpen());
}

TEST_F(MioModelessAcquire, NothingOpensWithoutAHandleOrATarget) {
  Engine::Handle = nullptr;
  auto mio = TVarnexaMIO::CreateFromVXMBitmap(&fList);
  EXPECT_FALSE(mio->TwainAcquireOpen());
  EXPECT_FALSE(mio->TwainAcquireIsOpen());
  Engine::Handle = &Engine::Opened;
  TVarnexaMIO empty(nullptr);
  empty.SetVXMBitmap(nullptr);
  EXPECT_FALSE(empty.TwainAcquireOpen());
  EXPECT_EQ(Engine::Opened, 0);
}

TEST_F(MioModelessAcquire, PagesGoBeforeTheSelectedImageUnlessAppended) {
  testing::FakeMultiView view;
  TVXCustomMultiBitmap& images = *view.VXMBitmap();
  for (int32_t i = 0; i < 3; ++i) {
    images.InsertImage(i);
    const auto image = testing::plainImage(i + 1, 2, TRGB{0, 0, 0});
    images.SetImage(i, static_cast<TVXBaseBitmap*>(image.get()));
  }
  TVarnexaMIO mio(nullptr);
  mio.SetAttachedMView(&view);
  TwainOnlyAcquire::Pages = {20, 21};
  view.selected = 1;
  ASSERT_TRUE(mio.Acquire(false));
  EXPECT_EQ(testing::widths(images), (std::vector<int32_t>{1, 20, 21, 2, 3}));
  ASSERT_TRUE(mio.Acquire(true));
  EXPECT_EQ(testing::widths(images), (std::vector<int32_t>{1, 20, 21, 2, 3, 20, 21}));
  view.selected = -1;
  TwainOnlyAcquire::Pages = {22};
  ASSERT_TRUE(mio.Acquire(false));
  EXPECT_EQ(testing::widths(images).back(), 22);
  // The modeless acquisition works with a view too, at its selection.
  view.selected = 0;
  ASSERT_TRUE(mio.TwainAcquireOpen());
  scan(30);
  scan(31);
  mio.TwainAcquireClose();
  EXPECT_EQ(testing::widths(images), (std::vector<int32_t>{30, 31, 1, 20, 21, 2, 3, 20, 21, 22}));
  TwainOnlyAcquire::Pages.clear();
}

// The WIA object is the acquisition's, asked for once, and reports to the
// component's progress, which Aborting stops.
TEST_F(MioModelessAcquire, AcquisitionObjectsComeFromTheAcquisitionLayer) {
  static IVXIOWia wia;
  static std::function<bool(int32_t)> progress;
  static int asked = 0;
  asked = 0;
  IoAcquisitionFactories factories = ioAcquisitionFactories();
  factories.WIAParamsOf = [](IVXIOAcquireParams*, std::function<bool(int32_t)> OnProgress) -> IVXIOWia* {
    ++asked;
    progress = std::move(OnProgress);
    return &wia;
  };
  TVarnexaMIO mio(nullptr);
  EXPECT_NE(mio.TwainParams(), nullptr);
  EXPECT_EQ(mio.WIAParams(), nullptr);
  installIoAcquisitionFactories(factories);
  int32_t reported = -1;
  mio.OnProgress = [&](TObject* Sender, int32_t per) {
    EXPECT_EQ(Sender, &mio);
    reported = per;
  };
  EXPECT_EQ(mio.WIAParams(), &wia);
  EXPECT_EQ(mio.WIAParams(), &wia);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(progress(30));
  EXPECT_EQ(reported, 30);
  mio.SetAborting(true);
  EXPECT_FALSE(progress(40));
  progress = nullptr;
}

// The parameters the engine writes into stay valid for every page, and a
// front end destroyed while the acquisition is open closes it first.
TEST_F(MioModelessAcquire, EngineParametersLiveAsLongAsTheAcquisition) {
  {
    auto mio = TVarnexaMIO::CreateFromVXMBitmap(&fList);
    ASSERT_TRUE(mio->TwainAcquireOpen());
    scan(4);
    scan(6);
    EXPECT_EQ(fList.Count(), 3);
  }
  EXPECT_EQ(Engine::Closed, 1);
}

}  // namespace
}  // namespace varnexa
