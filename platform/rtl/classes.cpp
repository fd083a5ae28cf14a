/*
 * Implements class names at run time, assignment between objects, and a tree of components in
 * which an owner deletes what it owns. Ownership is recorded twice, in the owner's list and in the
 * child's owner pointer, and insertChild and removeChild change both together. Insertions and
 * removals are broadcast down the tree through Notification. Components with different owners hear
 * of each other's end through mutual links made by FreeNotification, which are cut before either
 * side is gone. Destruction marks the subtree first, then informs linked partners, deletes the
 * children and finally leaves the owner.
 */
#include "platform/rtl/classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

bool isIdentStart(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Accepts ASCII letters, digits and underscores, with no digit in front: "Edit1" passes, "1Edit"
// and the empty string do not.
bool isValidIdent(const std::string& ident) noexcept {
  if (ident.empty() || !isIdentStart(ident[0])) return false;
  return std::all_of(ident.begin() + 1, ident.end(),
                     [](char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); });
}

char asciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool sameTextAscii(const std::string& a, const std::string& b) noexcept {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

[[noreturn]] void duplicateName(const std::string& name) {
  throw EComponentError("A component named " + name + " already exists");
}

std::string unqualifiedName(const char* mangled) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter. If it fails, the
  // mangled name is used as it is.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // Keep template arguments whole: only qualifiers before the first '<' go.
  const std::size_t templateStart = name.find('<');
  // Searches backwards from the '<', or from the end when there is none.
  // "varnexa::TList<varnexa::TObject>" has its '<' at 14, finds "::" at 7 and becomes
  // "TList<varnexa::TObject>".
  const std::size_t qualifierEnd = name.rfind("::", templateStart);
  if (qualifierEnd != std::string::npos) name.erase(0, qualifierEnd + 2);
  return name;
}

}  // namespace

std::string TObject::ClassName() const { return unqualifiedName(typeid(*this).name()); }

// ---------------------------------------------------------------------------

void TPersistent::Assign(TPersistent* Source) {
  // The target asks the source to do the copying; the AssignTo below hands the request back to the
  // target's AssignError, which throws EConvertError naming both classes.
  if (Source != nullptr)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  // Dest asked us because it did not know our class; neither side does.
  Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source) {
  const std::string sourceName = Source != nullptr ? Source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

// ---------------------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner) {
  // Runs before any derived constructor, so the owner's opInsert notification gets a component
  // whose derived part does not exist yet.
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The order matters: csDestroying has to be set before partners are told, so that none can link
  // to this component again, and the owner is left last. A child deleted by DestroyComponents is
  // already detached and skips that last step.
  Destroying();
  removeFreeNotifications();
  DestroyComponents();
  if (fOwner != nullptr) fOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fComponents[static_cast<std::size_t>(Index)];
}

int32_t TComponent::ComponentIndex() const noexcept {
  if (fOwner == nullptr) return -1;
  const auto& siblings = fOwner->fComponents;
  const auto it = std::find(siblings.begin(), siblings.end(), this);
  return it == siblings.end() ? -1 : static_cast<int32_t>(it - siblings.begin());
}

void TComponent::SetComponentIndex(int32_t Value) {
  const int32_t current = ComponentIndex();
  if (current < 0) return;
  auto& siblings = fOwner->fComponents;
  const int32_t last = static_cast<int32_t>(siblings.size()) - 1;
  // The limit is taken before the erase, and the last index is then exactly the end of the
  // shortened list. In A, B, C, D, moving A to 2 leaves B, C, D and inserts to give B, C, A, D.
  Value = std::clamp(Value, 0, last);
  if (Value == current) return;
  siblings.erase(siblings.begin() + current);
  siblings.insert(siblings.begin() + Value, this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  // Walks up the owners to prevent a cycle, which would make the recursive walks over the tree
  // endless. These checks come before the component leaves its old owner, so a refused insertion
  // leaves both owners as they were.
  for (const TComponent* node = this; node != nullptr; node = node->fOwner)
    if (node == AComponent) throw EComponentError("A component cannot own itself or one of its owners");
  if (AComponent->fOwner == this) return;
  AComponent->ValidateContainer(this);
  ValidateInsert(AComponent);
  // ValidateRename only checks components already owned here.
  if (FindComponent(AComponent->fName) != nullptr) duplicateName(AComponent->fName);
  ValidateRename(AComponent, std::string(), AComponent->fName);
  if (AComponent->fOwner != nullptr) AComponent->fOwner->RemoveComponent(AComponent);
  insertChild(AComponent);
  if (fComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  // Sent once the newcomer is listed, so it receives its own opInsert too.
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->fOwner != this) return;
  ValidateRename(AComponent, AComponent->fName, std::string());
  // Told while the component is still listed, so siblings can compare it
  // against what they hold.
  Notification(AComponent, opRemove);
  removeChild(AComponent);
}

// Searches direct children only, ignoring ASCII case. An empty name matches nothing, so an owner
// may hold many unnamed components.
TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* c : fComponents)
    if (sameTextAscii(c->fName, AName)) return c;
  return nullptr;
}

void TComponent::DestroyComponents() {
  while (!fComponents.empty()) {
    // Takes the last child anew on each pass, since notifications may change the list. Each child
    // is detached before the delete, so its destructor does not call back into this list.
    TComponent* instance = fComponents.back();
    if (instance->fComponentState.Contains(csFreeNotification)) {
      // Someone asked to hear about this component's end: tell the tree.
      RemoveComponent(instance);
      if (instance->fOwner == this) removeChild(instance);
    } else {
      removeChild(instance);
    }
    delete instance;
  }
}

void TComponent::SetName(const std::string& NewName) {
  if (fName == NewName) return;
  if (!NewName.empty() && !isValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (fOwner != nullptr)
    fOwner->ValidateRename(this, fName, NewName);
  else
    ValidateRename(nullptr, fName, NewName);
  fName = NewName;
}

// Names that differ only in case count as unchanged, so "edit1" can become "Edit1" without
// clashing with itself. A null or foreign component passes unchecked.
void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
  if (AComponent != nullptr && AComponent->fOwner == this && !sameTextAscii(CurName, NewName) &&
      FindComponent(NewName) != nullptr)
    duplicateName(NewName);
}

void TComponent::SetSubComponent(bool IsSubComponent) {
  if (IsSubComponent)
    fComponentStyle.Include(csSubComponent);
  else
    fComponentStyle.Exclude(csSubComponent);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  // A link to a dying component would outlive it.
  if (fComponentState.Contains(csDestroying) || AComponent->fComponentState.Contains(csDestroying)) return;
  // Siblings need no link: the owner's opRemove broadcast reaches them, and the flag set below
  // makes DestroyComponents send it.
  if (fOwner == nullptr || AComponent->fOwner != fOwner) {
    if (std::find(fFreeNotifies.begin(), fFreeNotifies.end(), AComponent) == fFreeNotifies.end()) {
      fFreeNotifies.push_back(AComponent);
      // Makes the link mutual. The partner calls back once more, finds itself already listed, and
      // the recursion ends there.
      AComponent->FreeNotification(this);
    }
  }
  fComponentState.Include(csFreeNotification);
}

// Cuts both directions but leaves csFreeNotification set, so a later DestroyComponents still
// broadcasts.
void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  dropNotificationLink(AComponent);
  AComponent->dropNotificationLink(this);
}

void TComponent::Destroying() {
  if (fComponentState.Contains(csDestroying)) return;
  fComponentState.Include(csDestroying);
  for (TComponent* c : fComponents) c->Destroying();
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
  // A receiver may insert or delete components while being told; walk down
  // from the end and re-clamp after every call.
  std::ptrdiff_t i = static_cast<std::ptrdiff_t>(fComponents.size()) - 1;
  while (i >= 0) {
    fComponents[static_cast<std::size_t>(i)]->Notification(AComponent, Operation);
    --i;
    // If three of five children vanish while the one at 4 is told, i is 3 and count 2, so the walk
    // goes on at 1.
    const auto count = static_cast<std::ptrdiff_t>(fComponents.size());
    if (i >= count) i = count - 1;
  }
}

void TComponent::Loaded() { fComponentState.Exclude(csLoading); }

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value)
    fComponentState.Include(csDesigning);
  else
    fComponentState.Exclude(csDesigning);
  if (SetChildren)
    for (TComponent* c : fComponents) c->SetDesigning(Value, true);
}

void TComponent::insertChild(TComponent* AComponent) {
  fComponents.push_back(AComponent);
  AComponent->fOwner = this;
}

// Clears the owner pointer only if it still points here, so a component that already has another
// owner keeps it.
void TComponent::removeChild(TComponent* AComponent) {
  const auto it = std::find(fComponents.begin(), fComponents.end(), AComponent);
  if (it != fComponents.end()) fComponents.erase(it);
  if (AComponent->fOwner == this) AComponent->fOwner = nullptr;
}

void TComponent::dropNotificationLink(TComponent* AComponent) {
  const auto it = std::find(fFreeNotifies.begin(), fFreeNotifies.end(), AComponent);
  if (it != fFreeNotifies.end()) fFreeNotifies.erase(it);
}

void TComponent::removeFreeNotifications() {
  // Both directions are cut before the partner hears of it, so a partner
  // whose Notification does not call the inherited one still forgets us.
  while (!fFreeNotifies.empty()) {
    // Each partner is popped before it is told, and FreeNotification refuses a component being
    // destroyed, so the list can only shrink and the loop ends.
    TComponent* partner = fFreeNotifies.back();
    fFreeNotifies.pop_back();
    partner->dropNotificationLink(this);
    partner->Notification(this, opRemove);
  }
}

}  // namespace varnexa
