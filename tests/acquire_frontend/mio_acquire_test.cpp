// Acquiring into the multi-image front end: the virtual scanner's feeder
// pages arrive as images of the list, in scanning order.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "acquisition/acquisition_module.h"
#include "acquisition/vxxAcquire.h"
#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/widgets/application.h"
#include "tests/acquire_frontend/front_end_fixture.h"
#include "tests/acquire_frontend/sane_environment.h"

namespace varnexa {
namespace {

// Acquires scanner pages into a multi-image list through its front end and checks how many arrive,
// where they land and which the caller can keep out. The fixture selects a scanner source by index
// 0, turns the dialog off and the feeder on, and sets 30 dpi both ways. The feeder tests acquire
// once before counting, because that first run only takes what the feeder had left; the next run
// then gives ten pages.
class MultiAcquire : public testing::FrontEndTest<> {
protected:
  void SetUp() override {
    testing::FrontEndTest<>::SetUp();
    params = dynamic_cast<TVXAcquireParams*>(io->AcquireParams());
    ASSERT_NE(params, nullptr);
    ASSERT_TRUE(io->SetAcquireSource(vxaWIA, AcquireLocation{int32_t{0}}));
    params->SetVisibleDialog(false);
    params->SetFeederEnabled(true);
    params->SetXResolution(30);
    params->SetYResolution(30);
  }
  // The front end is given this list's address, so the list is declared first and destroyed last.
  TVXMultiBitmap list;
  std::unique_ptr<TVarnexaMIO> io = TVarnexaMIO::CreateFromVXMBitmap(&list);
  TVXAcquireParams* params = nullptr;
};

TEST_F(MultiAcquire, FeederPagesArriveAsImagesInScanningOrder) {
  // The virtual feeder first gives what it has left, then its full stack.
  ASSERT_TRUE(io->Acquire(true));
  const int32_t before = list.Count();
  ASSERT_GE(before, 1);
  std::vector<int32_t> stored;
  io->OnAfterAcquireBitmap = [&](TObject* Sender, int32_t idx) {
    EXPECT_EQ(Sender, io.get());
    stored.push_back(idx);
  };
  ASSERT_TRUE(io->Acquire(false));
  ASSERT_EQ(list.Count(), before + 10);
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(stored[size_t(i)], before + i);
    TVXBitmap* page = list.GetTVXBitmap(before + i);
    ASSERT_NE(page, nullptr);
    EXPECT_GT(page->Width(), 0);
    list.ReleaseBitmap(before + i, false);
    EXPECT_EQ(io->Params(before + i)->DpiX(), 30);
  }
}

TEST_F(MultiAcquire, HandledPagesAreNotStored) {
  ASSERT_TRUE(io->Acquire(true));
  const int32_t before = list.Count();
  int offered = 0;
  // Offers 0 to 9 pass through here; the odd ones are marked handled, so five of the ten are
  // stored.
  io->OnAcquireBitmap = [&](TObject*, TVXBitmap*, int32_t, int32_t, bool& Handled) { Handled = offered++ % 2 == 1; };
  ASSERT_TRUE(io->Acquire(true));
  EXPECT_EQ(offered, 10);
  EXPECT_EQ(list.Count(), before + 5);
}

TEST(MultiAcquireWithoutDevices, AcquiresNothing) {
  TVXMultiBitmap list;
  auto io = TVarnexaMIO::CreateFromVXMBitmap(&list);
  EXPECT_EQ(io->AcquireParams(), nullptr);
  EXPECT_FALSE(io->Acquire(true));
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace varnexa
