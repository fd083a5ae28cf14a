/*
 * Checks TList, which stores plain pointers, and TObjectList, which can also own the objects
 * behind them. The TList tests store small integers disguised as pointers and read them back
 * through contents, so order and gaps compare as simple numbers. The ownership tests store
 * TCounted objects, whose destructor raises a shared counter, so each deletion shows up at the
 * step that caused it.
 */
#include "platform/rtl/lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

std::vector<intptr_t> contents(const TList& list) {
  std::vector<intptr_t> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(reinterpret_cast<intptr_t>(list.Items(i)));
  return out;
}

// The results point at nothing and must not be dereferenced, so they belong only in lists that do
// not own their items.
void* ptr(intptr_t v) { return reinterpret_cast<void*>(v); }

// Reports its own destruction: the destructor raises the caller's counter, then runs the optional
// callback with the dying object. The counter and whatever the callback captures must outlive the
// object.
class TCounted : public TObject {
public:
  explicit TCounted(int* frees, std::function<void(TCounted*)> onFree = nullptr)
      : fFrees(frees), fOnFree(std::move(onFree)) {}
  ~TCounted() override {
    ++*fFrees;
    if (fOnFree) fOnFree(this);
  }

private:
  int* fFrees;
  std::function<void(TCounted*)> fOnFree;
};

TEST(Lists, IndexErrorsNameTheIndex) {
  TList list;
  list.Add(ptr(1));
  list.Add(ptr(2));
  // Each action is paired with the index its message must name. For Exchange(0, 5) that is 5, the
  // argument out of range, not the first one.
  const std::vector<std::pair<std::function<void()>, int32_t>> cases = {
      {[&] { list.Items(2); }, 2},         {[&] { list.Items(-1); }, -1},    {[&] { list.Delete(2); }, 2},
      {[&] { list.Insert(3, nullptr); }, 3}, {[&] { list.Exchange(0, 5); }, 5}, {[&] { list.Move(-2, 0); }, -2},
      {[&] { list.SetItems(7, nullptr); }, 7}};
  for (const auto& [action, index] : cases) {
    EXPECT_TRUE(raises<EListError>([&] { action(); }, "List index out of bounds (" + std::to_string(index) + ")"))
        << "index " << index;
  }
  TList empty;
  EXPECT_THROW(empty.First(), EListError);
  EXPECT_THROW(empty.Last(), EListError);
  // None of the refused calls changed the list.
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 2}));
}

TEST(Lists, EditingOperationsKeepOrder) {
  TList list;
  for (intptr_t v = 1; v <= 5; ++v) EXPECT_EQ(list.Add(ptr(v)), v - 1);
  list.Insert(0, ptr(9));           // 9 1 2 3 4 5
  list.Delete(3);                   // 9 1 2 4 5
  EXPECT_EQ(list.Remove(ptr(4)), 3);  // 9 1 2 5
  EXPECT_EQ(list.Remove(ptr(4)), -1);
  list.Exchange(0, 3);  // 5 1 2 9
  // The target is the position after the move: 5 leaves index 0, the others shift down, and 5
  // lands at index 2.
  list.Move(0, 2);      // 1 2 5 9
  list.Move(3, 0);      // 9 1 2 5
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{9, 1, 2, 5}));
  EXPECT_EQ(list.IndexOf(ptr(2)), 2);
  EXPECT_EQ(list.Extract(ptr(1)), ptr(1));
  // Extract returns the item itself, so an absent one gives null where Remove gives -1.
  EXPECT_EQ(list.Extract(ptr(1)), nullptr);
  EXPECT_EQ(list.First(), ptr(9));
  EXPECT_EQ(list.Last(), ptr(5));
}

TEST(Lists, CountCapacityAndPack) {
  TList list;
  list.Add(ptr(1));
  // Growing the count fills the new places with null; Pack later removes these and keeps the order
  // of the rest.
  list.SetCount(4);
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 0, 0, 0}));
  list.SetItems(2, ptr(3));
  list.Pack();
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 3}));
  list.SetCapacity(100);
  EXPECT_GE(list.Capacity(), 100);
  // Two items remain after Pack, so a capacity of 1 could not hold them.
  EXPECT_THROW(list.SetCapacity(1), EListError);
  EXPECT_THROW(list.SetCount(-1), EListError);
  EXPECT_THROW(list.SetCount(MaxListSize + 1), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(Lists, SortOrdersByCallbackAndSurvivesAnInconsistentOne) {
  TList list;
  for (intptr_t v : {5, 3, 9, 1, 7}) list.Add(ptr(v));
  list.Sort([](void* a, void* b) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b));
  });
  EXPECT_EQ(contents(list), (std::vector<intptr_t>{1, 3, 5, 7, 9}));

  for (intptr_t v = 0; v < 200; ++v) list.Add(ptr(v));
  int calls = 0;
  // The answers cycle through 0, 1 and -1 whatever the operands are. No order can satisfy them, so
  // only the count, 5 + 200, is checked.
  list.Sort([&](void*, void*) { return (++calls % 3) - 1; });  // answers at random
  EXPECT_EQ(list.Count(), 205);
}

TEST(Lists, ObjectListDeletesWhatItDrops) {
  int frees = 0;
  {
    TObjectList list;
    auto* kept = new TCounted(&frees);
    list.Add(new TCounted(&frees));
    list.Add(kept);
    list.Add(new TCounted(&frees));
    list.Add(new TCounted(&frees));
    list.Delete(0);
    EXPECT_EQ(frees, 1);
    // Extract hands the object back to the caller without deleting it, which is why the test
    // deletes it itself and the counter goes from 1 to 2.
    EXPECT_EQ(list.Extract(kept), kept);
    EXPECT_EQ(frees, 1);
    delete kept;
    list.SetItems(0, new TCounted(&frees));  // replaces and deletes the old one
    EXPECT_EQ(frees, 3);
    EXPECT_EQ(list.Remove(list.Items(0)), 0);
    EXPECT_EQ(frees, 4);
    EXPECT_EQ(list.Count(), 1);
  }
  // The last object goes with the list, which accounts for all five created.
  EXPECT_EQ(frees, 5);

  frees = 0;
  TCounted outside(&frees);
  {
    // Passing false makes a list that does not own its items. The object here is a local variable,
    // so deleting it through the list would be an error.
    TObjectList borrowed(false);
    borrowed.Add(&outside);
    borrowed.Clear();
  }
  EXPECT_EQ(frees, 0);
}

TEST(Lists, ObjectLeavesTheListBeforeItIsDeleted) {
  int frees = 0;
  TObjectList list;
  // A destructor that looks for itself must not find itself, nor free twice.
  for (int i = 0; i < 3; ++i)
    list.Add(new TCounted(&frees, [&](TCounted* self) {
      EXPECT_EQ(list.IndexOf(self), -1);
      EXPECT_EQ(list.Remove(self), -1);
    }));
  list.Delete(1);
  // Clearing here runs the remaining two destructors while the list can still answer their calls.
  list.Clear();
  EXPECT_EQ(frees, 3);
}

}  // namespace
}  // namespace varnexa
