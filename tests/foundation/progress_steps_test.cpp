#include "foundation/progress_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnexa {
namespace {

struct StepRecord {
  TProgressRec rec;
  std::vector<int32_t> told;
  StepRecord() {
    rec.fOnProgress = [this](TObject*, int32_t per) { told.push_back(per); };
  }
};

TEST(ProgressSteps, TellsEachWholePercentageOnce) {
  struct Case {
    int64_t steps;
    std::vector<int64_t> reached;  // the positions a loop reports, in order
    std::vector<int32_t> told;
  };
  for (const Case& c : {
           // Reported after each step.
           Case{4, {1, 2, 3, 4}, {25, 50, 75, 100}},
           Case{3, {1, 2, 3}, {33, 66, 100}},
           // Reported before each step: the last step is never told as 100.
           Case{4, {0, 1, 2, 3}, {0, 25, 50, 75}},
           // More steps than percentages: repeated values are told once.
           Case{400, {1, 2, 3, 4, 5, 8}, {0, 1, 2}},
           // Tiles may run past the image: the count stops at the end.
           Case{10, {8, 16}, {80, 100}},
           Case{0, {0, 1}, {}},
       }) {
    StepRecord r;
    ProgressSteps progress(r.rec, c.steps);
    for (const int64_t done : c.reached) progress.reached(done);
    EXPECT_EQ(r.told, c.told) << c.steps << " steps";
  }
}

TEST(ProgressSteps, EveryRunEndsAtAHundred) {
  // 100 / 97 in floating point times 97 falls short of 100; whole numbers
  // do not.
  for (const int64_t steps : {97, 161, 167, 193, 1000, 4097}) {
    StepRecord r;
    ProgressSteps progress(r.rec, steps);
    for (int64_t i = 0; i < steps; ++i) progress.advance();
    ASSERT_FALSE(r.told.empty());
    EXPECT_EQ(r.told.back(), 100) << steps << " steps";
    EXPECT_EQ(r.rec.val, steps);
  }
}

TEST(ProgressSteps, CountsStepsWithoutAHandler) {
  TProgressRec rec;
  rec.val = 7;
  ProgressSteps progress(rec, 8);
  EXPECT_EQ(rec.val, 0);
  EXPECT_DOUBLE_EQ(rec.per1, 12.5);
  progress.advance(3);
  progress.advance();
  EXPECT_EQ(rec.val, 4);
}

TEST(ProgressSteps, AbortingFollowsTheCallersFlag) {
  TProgressRec rec;
  ProgressSteps progress(rec, 2);
  EXPECT_FALSE(progress.aborting()) << "a record without a flag";
  bool flag = false;
  rec.Aborting = &flag;
  EXPECT_FALSE(isAborting(rec));
  flag = true;
  EXPECT_TRUE(isAborting(rec));
  EXPECT_TRUE(progress.aborting());
}

}  // namespace
}  // namespace varnexa
