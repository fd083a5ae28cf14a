// TWAIN acquisitions in a running application: the modeless one delivers
// its pages from the event loop, the modal one keeps the other forms
// disabled while the source is enabled.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "acquisition/acquisition_module.h"
#include "acquisition/vxtwain.h"
#include "acquisition/vxxAcquire.h"
#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "io/io_viewer.h"
#include "io/varnexa_io.h"
#include "platform/devices/twain_manager.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/acquire_frontend/front_end_fixture.h"
#include "tests/acquire_frontend/sane_environment.h"
#include "tests/support/event_loop.h"
#include "tests/support/still_viewer.h"

namespace varnexa {
namespace {

using testing::StillViewer;

class TwainInTheApplication : public testing::FrontEndTest<> {
protected:
  void SetUp() override {
    VXGetGlobalSettings()->IsInsideTwain = false;
    testing::FrontEndTest<>::SetUp();
    io = std::make_unique<TVarnexaIO>(nullptr);
    params = dynamic_cast<TVXAcquireParams*>(io->AcquireParams());
    ASSERT_NE(params, nullptr);
    ASSERT_TRUE(params->SetSource(vxaTwain, AcquireLocation{int32_t{0}}));
    params->SetVisibleDialog(false);
    params->SetXResolution(30);
    params->SetYResolution(30);
    twain = dynamic_cast<TVXTwainParams*>(io->TwainParams());
    ASSERT_NE(twain, nullptr);
  }
  std::unique_ptr<TVarnexaIO> io;
  TVXAcquireParams* params = nullptr;
  TVXTwainParams* twain = nullptr;
};

TEST_F(TwainInTheApplication, ModelessPagesArriveFromTheEventLoopAndTheSourceClosesAfterwards) {
  TVXBitmap shown;
  StillViewer viewer(&shown);
  io->SetAttachedVarnexa(&viewer);
  twain->SetFeederEnabled(true);
  twain->SetAcceptedImages(2);
  std::vector<int32_t> widths;
  std::vector<int> closesBefore;  // per page, the closes seen before it
  int closes = 0;
  io->OnAcquireBitmap = [&](TObject* Sender, TVXBitmap* Page, int32_t DpiX, int32_t DpiY, bool&) {
    EXPECT_EQ(Sender, io.get());
    closesBefore.push_back(closes);
    EXPECT_EQ(DpiX, 30);
    EXPECT_EQ(DpiY, 30);
    widths.push_back(Page->Width());
  };
  io->OnAcquireClose = [&](TObject*) { ++closes; };

  ASSERT_TRUE(io->TwainAcquireOpen());
  // Nothing is delivered inside the call: the pages wait for the loop.
  EXPECT_TRUE(widths.empty());
  ASSERT_TRUE(testing::processEventsUntil([&] { return closes > 0; }));
  testing::processPending();
  EXPECT_EQ(closes, 1);
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_NEAR(widths[0], 80 / 25.4 * 30, 1.0);
  // The last page is the front end's image.
  EXPECT_EQ(io->VXBitmap()->Width(), widths[1]);
  // The connection is gone: the manager is unloaded, nothing waits, and the
  // device opens again for the next acquisition.
  EXPECT_EQ(twain->TwainShared.hDSMLib, nullptr);
  TwainWindowMessage left;
  EXPECT_FALSE(twainPeekMessage(left));
  ASSERT_TRUE(io->TwainAcquireOpen());
  ASSERT_TRUE(testing::processEventsUntil([&] { return closes > 1; }));
  EXPECT_EQ(widths.size(), 4u);
  EXPECT_EQ(closesBefore, (std::vector<int>{0, 0, 1, 1}));
  io->SetAttachedVarnexa(nullptr);
}

TEST_F(TwainInTheApplication, ModalAcquisitionDisablesTheOtherFormsUntilTheSourceIsDone) {
  TForm other(nullptr);
  TForm main(nullptr);
  other.Show();
  main.Show();
  ASSERT_TRUE(testing::processEventsUntil([&] { return activeCustomForm() == &main; }));
  const HWND mainWindow = main.Handle();

  struct Case {
    const char* name;
    bool pageThrows;
  };
  for (const Case& c : {Case{"pages taken", false}, Case{"a page handler that raises", true}}) {
    SCOPED_TRACE(c.name);
    int pages = 0;
    bool otherEnabled = true, mainEnabled = false;
    TForm popup(nullptr);
    auto page = [&](TVXBitmap*, TObject*&, int32_t, int32_t) {
      ++pages;
      otherEnabled = other.Enabled();
      mainEnabled = main.Enabled();
      // A window opened meanwhile takes the activation from the caller's.
      popup.Show();
      EXPECT_TRUE(testing::processEventsUntil([&] { return activeCustomForm() == &popup; }, 2000));
      if (c.pageThrows) throw std::runtime_error("page refused");
    };
    try {
      (void)params->Acquire(page, nullptr, false);
    } catch (const std::runtime_error&) {
      // The handler's exception may reach the caller; the windows below
      // must be back either way.
    }
    EXPECT_EQ(pages, 1);
    // While the source was enabled only the active form took input.
    EXPECT_FALSE(otherEnabled);
    EXPECT_TRUE(mainEnabled);
    // Afterwards every form is enabled and the caller's form is active again.
    EXPECT_TRUE(other.Enabled());
    EXPECT_TRUE(main.Enabled());
    EXPECT_TRUE(popup.Enabled());
    EXPECT_TRUE(testing::processEventsUntil([&] { return activeCustomForm() == &main; }));
    EXPECT_EQ(activeFormWindow(), mainWindow);
    EXPECT_FALSE(VXGetGlobalSettings()->IsInsideTwain);
  }
}

}  // namespace
}  // namespace varnexa
