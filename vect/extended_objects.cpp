// User-defined vector objects: the process-wide registry of their classes,
// the base class's cloning, repainting and font operations, and the
// viewer's ExtendedObjectToPut.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "bitmap/canvas.h"
#include "foundation/colour_spaces.h"
#include "foundation/definitions.h"
#include "layers/layer.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/gdi.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

struct ExtendedClassEntry {
  std::string name;
  TVXExtendedObjectClass cls;
};

// Created on first use, freed at shut-down with the other statics.
struct ExtendedClassRegistry {
  std::mutex lock;
  std::vector<ExtendedClassEntry> entries;
};

ExtendedClassRegistry& extendedClassRegistry() {
  static ExtendedClassRegistry registry;
  return registry;
}

// The platform font quality of each TVXFontQuality, in declaration order.
constexpr uint8_t kExtendedFontQuality[] = {4, 5, 6, 0, 1, 3, 2};

uint8_t extendedFontQualityOf(TVXFontQuality Quality) noexcept {
  return Quality < std::size(kExtendedFontQuality) ? kExtendedFontQuality[Quality] : 0;
}

// The class of the first entry whose class is Type.
bool extendedClassOfType(const std::type_index& Type, TVXExtendedObjectClass& Class) {
  ExtendedClassRegistry& reg = extendedClassRegistry();
  const std::lock_guard<std::mutex> guard(reg.lock);
  for (const ExtendedClassEntry& e : reg.entries) {
    if (e.cls.Type == Type) {
      Class = e.cls;
      return true;
    }
  }
  return false;
}

}  // namespace

void VXRegisterExtendedObjectClass(const std::string& Name, const TVXExtendedObjectClass& Class) {
  if (Name.empty()) throw EVXException("A user-defined object class needs a name");
  if (!Class.Create) throw EVXException("A user-defined object class needs a constructor");
  ExtendedClassRegistry& reg = extendedClassRegistry();
  const std::lock_guard<std::mutex> guard(reg.lock);
  reg.entries.push_back(ExtendedClassEntry{Name, Class});
}

bool VXFindExtendedObjectClass(const std::string& Name, TVXExtendedObjectClass& Class) {
  ExtendedClassRegistry& reg = extendedClassRegistry();
  const std::lock_guard<std::mutex> guard(reg.lock);
  for (const ExtendedClassEntry& e : reg.entries) {
    if (e.name == Name) {
      Class = e.cls;
      return true;
    }
  }
  return false;
}

std::string VXExtendedObjectClassName(const std::type_index& Type) {
  ExtendedClassRegistry& reg = extendedClassRegistry();
  const std::lock_guard<std::mutex> guard(reg.lock);
  for (const ExtendedClassEntry& e : reg.entries)
    if (e.cls.Type == Type) return e.name;
  return std::string();
}

std::unique_ptr<TVXExtendedObject> VXCreateExtendedObject(const std::string& Name) {
  TVXExtendedObjectClass cls;
  if (!VXFindExtendedObjectClass(Name, cls)) return nullptr;
  return cls.Create();
}

std::unique_ptr<TVXExtendedObject> TVXExtendedObject::Clone() const {
  const std::type_index type(typeid(*this));
  std::unique_ptr<TVXExtendedObject> copy;
  if (type == std::type_index(typeid(TVXExtendedObject))) {
    copy = std::make_unique<TVXExtendedObject>();
  } else {
    TVXExtendedObjectClass cls;
    // A class never registered cannot be made from here.
    if (!extendedClassOfType(type, cls)) return nullptr;
    copy = cls.Create();
    if (!copy) return nullptr;
  }
  copy->fParent = fParent;
  copy->Initialize();
  return copy;
}

void TVXExtendedObject::Repaint() {
  auto* viewer = dynamic_cast<TVarnexaVect*>(fParent);
  if (viewer == nullptr || fHOBJ < 0) return;
  TRect r{0, 0, 0, 0};
  viewer->GetObjRect(fHOBJ, r);
  VXOrderCorners(r.Left, r.Top, r.Right, r.Bottom);
  // Objects anchored to a layer are painted where that layer is shown.
  const int32_t layerIndex = viewer->GetObjLayer(fHOBJ);
  TVXLayer* layer = viewer->ObjAnchorToLayers() && layerIndex >= 0 && layerIndex < viewer->LayersCount()
                        ? viewer->Layer(layerIndex)
                        : nullptr;
  const auto mapX = [&](int32_t X) { return layer != nullptr ? layer->ConvXBmp2Scr(X) : viewer->XBmp2Scr(X); };
  const auto mapY = [&](int32_t Y) { return layer != nullptr ? layer->ConvYBmp2Scr(Y) : viewer->YBmp2Scr(Y); };
  // The far edge is where the pixel after the last one begins.
  const auto next = [](int32_t V) { return V < std::numeric_limits<int32_t>::max() ? V + 1 : V; };
  const TRect view{mapX(r.Left), mapY(r.Top), mapX(next(r.Right)), mapY(next(r.Bottom))};
  viewer->UpdateRect(view, false);
}

void TVXExtendedObject::CreateFont(TCanvas* Canvas, int32_t Height) {
  if (Canvas == nullptr || fObject == nullptr || !fObject->LogFont) return;
  LOGFONT lf = *fObject->LogFont;  // the stored height stays as it is
  lf.lfQuality = extendedFontQualityOf(fObject->FontQuality);
  lf.lfHeight = Height;
  HDC dc = Canvas->Handle();
  if (hfont != nullptr) DestroyFont(Canvas);
  hfont = CreateFontIndirect(&lf);
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Canvas->Font()->Color())));
  hpred = SelectObject(dc, hfont);
}

void TVXExtendedObject::CreateFont(TVXCanvas* Canvas, int32_t Height) {
  if (Canvas == nullptr) return;
  // What was drawn through the layer must reach the context first.
  Canvas->Flush();
  CreateFont(Canvas->GDICanvas(), Height);
}

void TVXExtendedObject::DestroyFont(TCanvas* Canvas) {
  if (Canvas != nullptr && hpred != nullptr) SelectObject(Canvas->Handle(), hpred);
  if (hfont != nullptr) DeleteObject(static_cast<HGDIOBJ>(hfont));
  hfont = nullptr;
  hpred = nullptr;
}

void TVXExtendedObject::DestroyFont(TVXCanvas* Canvas) {
  DestroyFont(Canvas != nullptr ? Canvas->GDICanvas() : nullptr);
}

void TVarnexaVect::SetExtendedObjectToPut(const std::string& Value) {
  fExtendedObjectToPut = Value;
  std::unique_ptr<TVXExtendedObject> made = VXCreateExtendedObject(Value);
  fNewObj.extendedObject.reset();
  if (!made) return;
  made->SetParent(this);
  made->SetObj(&fNewObj);
  made->Initialize();
  fNewObj.extendedObject.reset(made.release());
}

}  // namespace varnexa
