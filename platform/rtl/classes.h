#pragma once
// The object model the pack's classes share: TObject at the root, TPersistent
// for assignable objects and TComponent for the owner tree, names and free
// notification.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class VARNEXA_API TObject {
public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  // The unqualified C++ class name ("TStringList"); subclasses may override
  // when the stored or displayed name must differ. During destruction it names
  // the class whose destructor is running.
  virtual std::string ClassName() const;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class VARNEXA_API TPersistent : public TObject {
public:
  // Copies Source's state into this object. The default asks Source to do it
  // through AssignTo; when neither side knows the other, EConvertError
  // "Cannot assign a X to a Y" (X is "nil" for a null Source).
  virtual void Assign(TPersistent* Source);

protected:
  virtual void AssignTo(TPersistent* Dest);
  [[noreturn]] void AssignError(TPersistent* Source);
};

enum TOperation : uint8_t { opInsert, opRemove };

// Horizontal alignment of a text or a control's content.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

enum TComponentStateItem : uint8_t {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

enum TComponentStyleItem : uint8_t { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
using TComponentStyle = TSet<TComponentStyleItem>;

// A node of the owner tree. An owner deletes the components it owns (newest
// first) when it is destroyed, so owned components must live on the heap.
// Deleting an owned component detaches it from its owner first.
//
// Notifications about a component under construction or destruction carry a
// pointer whose most derived parts do not exist (opInsert from the
// constructor of a component created with an owner, opRemove from the
// destructor): receivers compare it with the pointers they keep, they do not
// call into it or cast it down.
class VARNEXA_API TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const noexcept { return fOwner; }
  int32_t ComponentCount() const noexcept { return static_cast<int32_t>(fComponents.size()); }
  // EListError "List index out of bounds (%d)" outside 0..ComponentCount-1.
  TComponent* Components(int32_t Index) const;
  // Position in the owner's list, -1 without owner.
  int32_t ComponentIndex() const noexcept;
  void SetComponentIndex(int32_t Value);

  // Takes AComponent over from its current owner. A duplicate name, or an
  // insertion that would make a component own itself or one of its owners,
  // raises EComponentError.
  void InsertComponent(TComponent* AComponent);
  // Does nothing for a component this one does not own.
  void RemoveComponent(TComponent* AComponent);
  // Case-insensitive (ASCII) search among the owned components; nullptr for
  // an empty name or no match.
  TComponent* FindComponent(const std::string& AName) const;
  void DestroyComponents();

  const std::string& Name() const noexcept { return fName; }
  // The name is empty or an identifier (a letter or '_', then letters, digits
  // or '_'), unique among the owner's components ignoring ASCII case.
  virtual void SetName(const std::string& NewName);

  intptr_t Tag() const noexcept { return fTag; }
  void SetTag(intptr_t Value) noexcept { fTag = Value; }

  TComponentState ComponentState() const noexcept { return fComponentState; }
  TComponentStyle ComponentStyle() const noexcept { return fComponentStyle; }
  void SetSubComponent(bool IsSubComponent);

  // Links this component and AComponent both ways so that each receives
  // Notification(other, opRemove) when the other is destroyed. Components of
  // the same owner are told through the owner instead. Ignored while either
  // side is being destroyed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Marks this component and everything it owns csDestroying.
  void Destroying();

protected:
  // Told about components inserted into or removed from the owner tree and
  // about free-notification partners going away. The default forgets the
  // partner and passes the news to every owned component, as owned
  // components often refer to their siblings.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Called after the component's properties were read; clears csLoading.
  virtual void Loaded();
  virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);
  virtual void ValidateInsert(TComponent* AComponent) {}
  virtual void ValidateContainer(TComponent* AComponent) {}
  void SetDesigning(bool Value, bool SetChildren = true);

  void includeState(TComponentStateItem Item) { fComponentState.Include(Item); }
  void excludeState(TComponentStateItem Item) { fComponentState.Exclude(Item); }

private:
  void insertChild(TComponent* AComponent);
  void removeChild(TComponent* AComponent);
  void dropNotificationLink(TComponent* AComponent);
  void removeFreeNotifications();

  TComponent* fOwner = nullptr;
  std::vector<TComponent*> fComponents;
  std::vector<TComponent*> fFreeNotifies;
  std::string fName;
  intptr_t fTag = 0;
  TComponentState fComponentState;
  TComponentStyle fComponentStyle{csInheritable};
};

}  // namespace varnexa
