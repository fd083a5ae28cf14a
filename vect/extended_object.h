#pragma once
// TVXExtendedObject: the base of user-defined vector objects, the payload of
// a vxkEXTENDED object. An application derives a class, registers it under a
// name (VXRegisterExtendedObjectClass) and sets the viewer's
// ExtendedObjectToPut to that name. The vector viewer owns one instance per
// such object and one in its new-object template.
//
// Sources: extended_objects.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "platform/gui/gdi_handles.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class TCanvas;
class TStream;
class TVXBitmap;
class TVXCanvas;
class TVarnexaVect;
struct TVXVObject;
class TVXExtendedObject;

// A class reference: the class's identity and its virtual constructor.
struct VARNEXA_API TVXExtendedObjectClass {
  std::type_index Type = typeid(void);
  std::function<std::unique_ptr<TVXExtendedObject>()> Create;
};

// The class reference of T (a TVXExtendedObject descendant that can be made
// with T()).
template <class T>
TVXExtendedObjectClass VXExtendedObjectClassOf() {
  return TVXExtendedObjectClass{std::type_index(typeid(T)), [] { return std::unique_ptr<TVXExtendedObject>(new T()); }};
}

class VARNEXA_API TVXExtendedObject : public TObject {
public:
  // Parent nil, object nil, HOBJ -1, MouseOver false.
  TVXExtendedObject() = default;
  ~TVXExtendedObject() override = default;
  TVXExtendedObject(const TVXExtendedObject&) = delete;
  TVXExtendedObject& operator=(const TVXExtendedObject&) = delete;

  // ---- operations, in slot order; the base does what is said.
  // Nothing. Called after an instance was made by name and after Clone.
  virtual void Initialize() {}
  // Nothing.
  virtual void Finalize() {}
  // Keeps the handle of the object this instance now belongs to.
  virtual void Instance(int32_t AssignedHOBJ) { fHOBJ = AssignedHOBJ; }
  // Writes nothing.
  virtual void SaveToStream(TStream* Stream) { (void)Stream; }
  // Reads nothing; must read exactly what SaveToStream wrote.
  virtual bool LoadFromStream(TStream* Stream) {
    (void)Stream;
    return true;
  }
  // A new instance of the same class (through the class registered for it)
  // with the same Parent, Initialize called; HOBJ stays -1 until Instance.
  // Nil for a descendant whose class is not registered.
  virtual std::unique_ptr<TVXExtendedObject> Clone() const;
  // The mouse over the object (at distance 0 from it), in the viewer's
  // client pixels; the base does nothing but keep MouseOver.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
  }
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
  }
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y) { (void)Shift, (void)X, (void)Y; }
  virtual void MouseEnter() { fMouseOver = true; }
  virtual void MouseLeave() { fMouseOver = false; }
  virtual void KeyDown(uint16_t CharCode, TShiftState Shift) { (void)CharCode, (void)Shift; }
  virtual void Draw(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool isAlpha, double ZoomX,
                    double ZoomY) {
    (void)Bitmap, (void)x1, (void)y1, (void)x2, (void)y2, (void)isAlpha, (void)ZoomX, (void)ZoomY;
  }

  // ---- non-virtual operations
  // Asks the owning viewer to repaint the owning object's rectangle.
  void Repaint();
  // Selects into Canvas a font made from the owning object's LogFont with
  // the given height and the quality of its FontQuality, in the font colour
  // of Canvas; DestroyFont selects the previous font back and frees it.
  // Nothing happens without an owning object that has a font.
  void CreateFont(TCanvas* Canvas, int32_t Height);
  void CreateFont(TVXCanvas* Canvas, int32_t Height);
  void DestroyFont(TCanvas* Canvas);
  void DestroyFont(TVXCanvas* Canvas);

  // The owning viewer (a TVarnexaVect), nil when none.
  TObject* Parent() const noexcept { return fParent; }
  void SetParent(TObject* Value) noexcept { fParent = Value; }
  // The record this object is the payload of (nil while in no record).
  TVXVObject* Obj() const noexcept { return fObject; }
  void SetObj(TVXVObject* Value) noexcept { fObject = Value; }
  int32_t HOBJ() const noexcept { return fHOBJ; }
  bool MouseOver() const noexcept { return fMouseOver; }

protected:
  TObject* fParent = nullptr;
  TVXVObject* fObject = nullptr;
  int32_t fHOBJ = -1;
  HFONT hfont = nullptr;
  HFONT hpred = nullptr;
  bool fMouseOver = false;
};

// ---- the registry of user-defined object classes (one per process)
// Adds the entry (Name, Class); an earlier entry of the same name keeps
// answering lookups by name. EVXException for an empty name or a class
// without constructor.
VARNEXA_API void VXRegisterExtendedObjectClass(const std::string& Name, const TVXExtendedObjectClass& Class);
template <class T>
void VXRegisterExtendedObjectClass(const std::string& Name) {
  VXRegisterExtendedObjectClass(Name, VXExtendedObjectClassOf<T>());
}
// The class of the first entry named exactly Name; false when none.
[[nodiscard]] VARNEXA_API bool VXFindExtendedObjectClass(const std::string& Name, TVXExtendedObjectClass& Class);
// The name of the first entry whose class is Type; empty when none.
VARNEXA_API std::string VXExtendedObjectClassName(const std::type_index& Type);
// A new instance of the class registered under Name (made with its
// constructor, nothing else set); nil when no class has that name.
VARNEXA_API std::unique_ptr<TVXExtendedObject> VXCreateExtendedObject(const std::string& Name);

}  // namespace varnexa
