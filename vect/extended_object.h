#pragma once
// TVXExtendedObject: the base of user-defined vector objects, the payload of
// a vxkEXTENDED object. The vector viewer owns one per such object and one
// in its new-object template.

#include <cstdint>
#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVarnexaVect;
struct TVXVObject;

// Incomplete: the registry of user-defined object classes by name, the
// drawing, the stream reading and writing and the property editing of the
// user-defined objects are not built; what is here is what the object store
// calls when it creates, copies and frees them.
class VARNEXA_API TVXExtendedObject : public TObject {
public:
  TVXExtendedObject() = default;
  ~TVXExtendedObject() override = default;

  // A new object of the same class with the same settings; the copy has no
  // parent and no record until the store gives it them.
  virtual std::unique_ptr<TVXExtendedObject> Clone() const;
  // Called once after the object was created for a viewer.
  virtual void Initialize() {}
  // Called when the object became the payload of the record with handle hobj.
  virtual void Instance(int32_t hobj) { (void)hobj; }

  TVarnexaVect* Parent() const noexcept { return fParent; }
  void SetParent(TVarnexaVect* Value) noexcept { fParent = Value; }
  // The record this object is the payload of (nil while in no record).
  TVXVObject* Obj() const noexcept { return fObj; }
  void SetObj(TVXVObject* Value) noexcept { fObj = Value; }

private:
  TVarnexaVect* fParent = nullptr;
  TVXVObject* fObj = nullptr;
};

}  // namespace varnexa
