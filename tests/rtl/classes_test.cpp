/*
 * Checks the object and component base classes: class names, assignment errors, ownership,
 * notifications, naming, ordering and the tag. Most ownership tests build a small tree of probes
 * that write their destruction and the notifications they receive into one shared journal, then
 * compare the whole journal, so the order of events is tested along with the events. The journal
 * is usually cleared once the tree stands, because building it already causes insert entries. It
 * must outlive the probes that write to it, which is why it is declared before them.
 */
#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

// Records what happens to it in a journal shared by a test.
class TProbe : public TComponent {
public:
  // The label identifies the probe in its own entries, while entries about another component use
  // that one's Name. A test must therefore call SetName on a component it wants to recognise in a
  // notification. A null journal makes the probe silent.
  TProbe(TComponent* AOwner, std::string label, std::vector<std::string>* journal)
      : TComponent(AOwner), fLabel(std::move(label)), fJournal(journal) {}
  // Runs before the TComponent destructor, so the state seen here was set by someone else: an
  // owner marks its components before freeing them, while a plain delete of a child leaves no mark
  // yet.
  ~TProbe() override {
    if (fJournal != nullptr)
      fJournal->push_back("free " + fLabel + (ComponentState().Contains(csDestroying) ? " (destroying)" : ""));
  }

  // The component this one refers to; forgotten when it goes.
  TComponent* Peer = nullptr;
  // When false, the base class never sees the notification, as with a derived class that forgets
  // to pass it on.
  bool CallInherited = true;

protected:
  // A probe does not log notifications about itself. Peer is cleared on removal because the
  // pointer would otherwise dangle once the other component is gone.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (fJournal != nullptr && AComponent != this)
      fJournal->push_back(fLabel + (Operation == opInsert ? " +" : " -") + AComponent->Name());
    if (Operation == opRemove && AComponent == Peer) Peer = nullptr;
    if (CallInherited) TComponent::Notification(AComponent, Operation);
  }

private:
  std::string fLabel;
  std::vector<std::string>* fJournal;
};

// Adds no assignment support of its own, so Assign ends in the base class error.
class TOther : public TPersistent {};

TEST(Classes, ClassNameIsTheUnqualifiedClass) {
  TComponent plain(nullptr);
  TProbe probe(nullptr, "p", nullptr);
  EXPECT_EQ(plain.ClassName(), "TComponent");
  EXPECT_EQ(probe.ClassName(), "TProbe");
  // Even through a base reference the name comes from the object's real class.
  EXPECT_EQ(static_cast<TObject&>(probe).ClassName(), "TProbe");
}

TEST(Classes, AssignWithoutSupportNamesBothClasses) {
  TOther other;
  TComponent component(nullptr);
  ASSERT_TRUE(raises<EConvertError>([&] { other.Assign(&component); }, "Cannot assign a TComponent to a TOther"));
  ASSERT_TRUE(raises<EConvertError>([&] { other.Assign(nullptr); }, "Cannot assign a nil to a TOther"));
}

TEST(TComponent, OwnerFreesChildrenNewestFirstAndMarksThemDestroying) {
  std::vector<std::string> journal;
  auto* owner = new TProbe(nullptr, "owner", nullptr);
  auto* first = new TProbe(owner, "first", &journal);
  new TProbe(owner, "second", &journal);
  new TProbe(first, "grandchild", &journal);
  // Drops the insert entries, since first was told when second joined the same owner.
  journal.clear();
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), first);
  delete owner;
  // A derived destructor runs before the base one frees what it owns.
  EXPECT_EQ(journal, (std::vector<std::string>{"free second (destroying)", "free first (destroying)",
                                               "free grandchild (destroying)"}));
}

TEST(TComponent, DeletingAChildDetachesItAndTellsTheTree) {
  std::vector<std::string> journal;
  TProbe owner(nullptr, "owner", &journal);
  auto* sibling = new TProbe(&owner, "sibling", &journal);
  sibling->SetName("Sibling");
  auto* child = new TProbe(&owner, "child", &journal);
  child->SetName("Child");
  journal.clear();

  delete child;
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), sibling);
  EXPECT_EQ(owner.FindComponent("Child"), nullptr);
  // The owner and the remaining sibling hear of it; the dying child is told
  // through TComponent only.
  EXPECT_EQ(journal, (std::vector<std::string>{"free child", "owner -Child", "sibling -Child"}));
}

TEST(TComponent, OwnerAndItsComponentsHearInsertAndRemove) {
  std::vector<std::string> journal;
  TProbe owner(nullptr, "owner", &journal);
  new TProbe(&owner, "child", &journal);
  journal.clear();
  // Its null journal keeps the list to what the owner and its child hear. RemoveComponent only
  // ends the ownership; the component itself lives on.
  TProbe loose(nullptr, "loose", nullptr);
  loose.SetName("Loose");
  owner.InsertComponent(&loose);
  EXPECT_EQ(loose.Owner(), &owner);
  owner.RemoveComponent(&loose);
  EXPECT_EQ(loose.Owner(), nullptr);
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"owner +Loose", "child +Loose", "owner -Loose", "child -Loose"}));
}

TEST(TComponent, InsertMovesBetweenOwnersAndRefusesCycles) {
  TComponent a(nullptr);
  TComponent b(nullptr);
  auto* child = new TComponent(&a);
  // Inserting takes the child away from its current owner first, so it is never in two lists and
  // cannot be freed twice.
  b.InsertComponent(child);
  EXPECT_EQ(child->Owner(), &b);
  EXPECT_EQ(a.ComponentCount(), 0);
  EXPECT_EQ(b.ComponentCount(), 1);

  // b already owns child, so letting child own b would close a ring in which each would free the
  // other. A component owning itself is the shortest such ring.
  EXPECT_THROW(child->InsertComponent(&b), EComponentError);
  EXPECT_THROW(b.InsertComponent(&b), EComponentError);
  EXPECT_EQ(b.Owner(), nullptr);
}

TEST(TComponent, FreeNotificationWorksInBothDestructionOrders) {
  for (const bool watcherDiesFirst : {false, true}) {
    SCOPED_TRACE(watcherDiesFirst);
    auto* target = new TProbe(nullptr, "target", nullptr);
    auto* watcher = new TProbe(nullptr, "watcher", nullptr);
    watcher->Peer = target;
    target->Peer = watcher;
    // One request links both sides: whichever of the two dies first, the other is told. Neither
    // has an owner, so this link is the only way the news can travel.
    target->FreeNotification(watcher);
    if (watcherDiesFirst) {
      delete watcher;
      EXPECT_EQ(target->Peer, nullptr);
      delete target;  // must not tell the dead watcher
    } else {
      delete target;
      EXPECT_EQ(watcher->Peer, nullptr);
      delete watcher;
    }
  }
}

TEST(TComponent, FreeNotificationLinkIsCutEvenWithoutInheritedNotification) {
  auto* target = new TProbe(nullptr, "target", nullptr);
  auto* watcher = new TProbe(nullptr, "watcher", nullptr);
  // With both probes withholding the call, the link can be cut only if the destructor does it
  // without relying on TComponent::Notification.
  watcher->CallInherited = false;
  target->CallInherited = false;
  watcher->FreeNotification(target);
  watcher->FreeNotification(target);  // a second request adds no second link
  delete watcher;
  delete target;  // would reach the freed watcher if the link survived
}

TEST(TComponent, RemovedFreeNotificationIsNotDelivered) {
  std::vector<std::string> journal;
  auto* target = new TProbe(nullptr, "target", nullptr);
  target->SetName("Target");
  TProbe watcher(nullptr, "watcher", &journal);
  target->FreeNotification(&watcher);
  target->RemoveFreeNotification(&watcher);
  delete target;
  // The target was given a name and the watcher a journal, so a notification that still arrived
  // would leave "watcher -Target" here.
  EXPECT_TRUE(journal.empty());
}

TEST(TComponent, SiblingsHearOfEachOtherWhileTheOwnerIsDestroyed) {
  std::vector<std::string> journal;
  auto* owner = new TComponent(nullptr);
  auto* watcher = new TProbe(owner, "watcher", &journal);
  auto* target = new TProbe(owner, "target", &journal);
  target->SetName("Target");
  watcher->Peer = target;
  target->FreeNotification(watcher);  // same owner: told through the owner
  journal.clear();
  delete owner;
  // The watcher hears of the target before the target's own destructor writes its line, so it can
  // drop its Peer while the target is still whole. The target is the newer of the two and is freed
  // first.
  EXPECT_EQ(journal, (std::vector<std::string>{"watcher -Target", "free target (destroying)",
                                               "free watcher (destroying)"}));
}

TEST(TComponent, NamesAreIdentifiersUniqueIgnoringCase) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Button1");

  struct Case {
    const char* name;
    bool valid;
  };
  // The empty string is valid and means unnamed. The name with bytes above 127 shows that only
  // ASCII letters count.
  for (const Case& c : {Case{"_x9", true}, {"x", true}, {"", true}, {"9lives", false}, {"two words", false},
                        {"dash-ed", false}, {"caf\xC3\xA9", false}, {"a.b", false}}) {
    SCOPED_TRACE(c.name);
    if (c.valid) {
      EXPECT_NO_THROW(b->SetName(c.name));
      EXPECT_EQ(b->Name(), c.name);
    } else {
      ASSERT_TRUE(raises<EComponentError>([&] { b->SetName(c.name); },
                                          std::string("'") + c.name + "' is not a valid component name"));
    }
  }

  ASSERT_TRUE(raises<EComponentError>([&] { b->SetName("BUTTON1"); }, "A component named BUTTON1 already exists"));
  EXPECT_NO_THROW(a->SetName("button1"));  // its own name in another case
  EXPECT_EQ(owner.FindComponent("BUTTON1"), a);
  // An empty name finds nothing, even though unnamed components may be present.
  EXPECT_EQ(owner.FindComponent(""), nullptr);

  // Inserting a component whose name is taken is refused, and leaves it alone.
  TComponent stray(nullptr);
  // The owner's component is now called "button1", so this clash too exists only when case is
  // ignored.
  stray.SetName("Button1");
  EXPECT_THROW(owner.InsertComponent(&stray), EComponentError);
  EXPECT_EQ(stray.Owner(), nullptr);
}

TEST(TComponent, IndexErrorsAndReordering) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  auto* c = new TComponent(&owner);
  ASSERT_TRUE(raises<EListError>([&] { owner.Components(3); }, "List index out of bounds (3)"));
  EXPECT_THROW(owner.Components(-1), EListError);

  // Starting from a, b, c, moving c to 0 gives c, a, b; moving a to the end then gives c, b, a,
  // which leaves b at index 1.
  c->SetComponentIndex(0);
  EXPECT_EQ(owner.Components(0), c);
  EXPECT_EQ(owner.Components(1), a);
  a->SetComponentIndex(99);  // clamped to the end
  EXPECT_EQ(owner.Components(2), a);
  EXPECT_EQ(b->ComponentIndex(), 1);
  // A component without an owner has no position, shown as -1.
  EXPECT_EQ(owner.ComponentIndex(), -1);
}

TEST(TComponent, TagHoldsAPointer) {
  TComponent component(nullptr);
  int anchor = 0;
  // The tag must be as wide as a pointer; a 32-bit integer would cut the address on a 64-bit
  // platform.
  component.SetTag(reinterpret_cast<intptr_t>(&anchor));
  EXPECT_EQ(reinterpret_cast<int*>(component.Tag()), &anchor);
}

}  // namespace
}  // namespace varnexa
