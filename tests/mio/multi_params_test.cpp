// The per-frame parameter list: lazy slots that inherit the compression of
// the frame before, and the edits that keep it parallel to a container.

#include "mio/multi_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "io/io_params.h"
#include "multi_fixture.h"
#include "platform/rtl/exceptions.h"

namespace varnexa::testing {
namespace {

class MultiParamsTest : public MultiBitmapTest {
protected:
  // Frames named by their page number: 1, 2, ... as named; -1 (the default)
  // for a set made after naming.
  static std::vector<int32_t> order(TIOMultiParams& Params) {
    // GetParams makes a missing set on the way, so reading the order fills the empty slots. A slot
    // made by an insert shows up as -1 for that reason.
    std::vector<int32_t> names;
    for (int32_t i = 0; i < Params.Count(); ++i) names.push_back(Params.GetParams(i)->TIFF_PageNumber);
    return names;
  }
  static void name(TIOMultiParams& Params, int32_t Count) {
    // Page numbers start at 1 and stay with their set when it moves, so the list read back by
    // order shows where each original frame went.
    Params.Allocate(Count);
    for (int32_t i = 0; i < Count; ++i) Params.GetParams(i)->TIFF_PageNumber = i + 1;
  }
};

TEST_F(MultiParamsTest, SlotsAreMadeOnRequestOnlyInsideTheList) {
  TIOMultiParams params;
  // An index outside the list gives nullptr and does not raise, even while the list is empty.
  EXPECT_EQ(params.GetParams(-1), nullptr);
  EXPECT_EQ(params.GetParams(0), nullptr);
  params.Allocate(3);
  EXPECT_EQ(params.Count(), 3);
  TIOParams* third = params.GetParams(2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(params.GetParams(2), third);
  EXPECT_EQ(params.GetParams(3), nullptr);
  // Allocate only grows the list: asking for 2 leaves the 3 slots in place.
  params.Allocate(2);
  EXPECT_EQ(params.Count(), 3);
}

TEST_F(MultiParamsTest, ANewFrameTakesTheCompressionOfTheFrameBefore) {
  TIOMultiParams params;
  params.Allocate(3);
  params.GetParams(0)->TIFF_Compression = ioTIFF_G4FAX;
  params.GetParams(0)->TIFF_PageName = "first";
  // The set of frame 1 is made by this very call, after frame 0 got its compression. Only the
  // compression is inherited; the page name stays empty.
  EXPECT_EQ(params.GetParams(1)->TIFF_Compression, ioTIFF_G4FAX);
  EXPECT_EQ(params.GetParams(1)->TIFF_PageName, "");

  // Frame 2 of a fresh list is made while frame 1 is still empty.
  TIOMultiParams fresh;
  fresh.Allocate(3);
  fresh.GetParams(0)->TIFF_Compression = ioTIFF_LZW;
  // Only the direct predecessor counts. Slot 1 has no set yet, so frame 2 starts uncompressed
  // although frame 0 uses LZW.
  EXPECT_EQ(fresh.GetParams(2)->TIFF_Compression, ioTIFF_UNCOMPRESSED);

  // Spreads the compression of frame 0 over the list, including frame 2, whose set already existed
  // with another value.
  fresh.DuplicateCompressionInfo();
  EXPECT_EQ(fresh.GetParams(1)->TIFF_Compression, ioTIFF_LZW);
  EXPECT_EQ(fresh.GetParams(2)->TIFF_Compression, ioTIFF_LZW);
}

TEST_F(MultiParamsTest, EditsKeepTheSlotsInStep) {
  struct Case {
    const char* what;
    int32_t operation, idx, extra;
    std::vector<int32_t> group;
    std::vector<int32_t> expected;
  };
  // The first number is the operation: 1 insert, 2 delete, 3 move, 4 swap, 5 move group, 7
  // allocate. A move takes the slot out first and counts the target in what is left: moving 3 to 1
  // turns 1, 2, 3, 4, 5 into 1, 2, 3, 5 and then 1, 4, 2, 3, 5. A group keeps its own order, so
  // {2, 0} puts 3 before 1.
  const Case cases[] = {
      {"insert at 1", 1, 1, -1, {}, {1, -1, 2, 3, 4, 5}},
      {"insert past the end", 1, 9, -1, {}, {1, 2, 3, 4, 5, -1}},
      {"delete 2", 2, 2, -1, {}, {1, 2, 4, 5}},
      {"delete past the end", 2, 7, -1, {}, {1, 2, 3, 4, 5}},
      {"move 0 to 3", 3, 0, 3, {}, {2, 3, 4, 1, 5}},
      {"move 3 to 1", 3, 3, 1, {}, {1, 4, 2, 3, 5}},
      {"move 1 past the end", 3, 1, 42, {}, {1, 3, 4, 5, 2}},
      {"move out of range", 3, 8, 1, {}, {1, 2, 3, 4, 5}},
      {"swap 0 and 4", 4, 0, 4, {}, {5, 2, 3, 4, 1}},
      {"move group 2, 0 to 0", 5, -1, 0, {2, 0}, {3, 1, 2, 4, 5}},
      {"move group 4 to 1", 5, -1, 1, {4}, {1, 5, 2, 3, 4}},
      {"allocate 7", 7, -1, 7, {}, {1, 2, 3, 4, 5, -1, -1}},
      {"unknown operation", 9, 0, 1, {}, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIOMultiParams params;
    name(params, 5);
    params.UpdateEx(c.operation, c.idx, c.extra, c.group);
    EXPECT_EQ(order(params), c.expected);
  }
  TIOMultiParams params;
  name(params, 3);
  // Operation 6 empties the list and stands apart because it needs no index.
  params.UpdateEx(6, -1, -1);
  EXPECT_EQ(params.Count(), 0);
}

TEST_F(MultiParamsTest, BadIndexesOfTheStrictEditsRaiseTheListError) {
  TIOMultiParams params;
  name(params, 3);
  // Insert and delete accept an index past the end, as the table above shows, but a negative one
  // raises. Swap is strict at the upper end too: 3 is one past the last of three slots.
  EXPECT_THROW(params.UpdateEx(1, -1, -1), EListError);
  EXPECT_THROW(params.UpdateEx(2, -1, -1), EListError);
  EXPECT_THROW(params.UpdateEx(4, 0, 3), EListError);
  const std::vector<int32_t> group{5};
  EXPECT_THROW(params.UpdateEx(5, -1, 0, group), EListError);
  // The order is checked once after all four errors, so none of the refused edits may have changed
  // the list.
  EXPECT_EQ(order(params), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(MultiParamsTest, AssignCopiesTheSourceFramesAndKeepsTheRest) {
  TIOMultiParams source;
  name(source, 2);
  source.GetParams(1)->TIFF_PageName = "copied";
  TIOMultiParams target;
  target.Allocate(5);
  for (int32_t i = 0; i < 5; ++i) target.GetParams(i)->TIFF_PageNumber = 10 + i;
  target.Assign(&source);
  // The two source frames replace the values 10 and 11; the target's longer tail 12, 13, 14 stays.
  EXPECT_EQ(order(target), (std::vector<int32_t>{1, 2, 12, 13, 14}));
  EXPECT_EQ(target.GetParams(1)->TIFF_PageName, "copied");
  // The sets are copied by value, so the two lists never share one object.
  EXPECT_NE(target.GetParams(1), source.GetParams(1));
  TObject other;
  // The inner handler checks the message and throws on, so that EXPECT_THROW still sees the
  // exception and checks its type.
  EXPECT_THROW(
      {
        try {
          target.Assign(&other);
        } catch (const EVXException& e) {
          EXPECT_EQ(e.Message(), "Not a TIOMultiParams");
          throw;
        }
      },
      EVXException);
}

}  // namespace
}  // namespace varnexa::testing
