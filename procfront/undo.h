#pragma once
// The undo and redo stores of the processing component: two parallel lists,
// the stored objects (a bitmap copy or a stream) and one description per
// step, index 0 being the oldest step.
//
// Stored objects are shared so that a step can move from one store to the
// other while the store it leaves still lists it; an object is freed when
// the last store lets go of it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

// What a step holds.
enum TVXUndoSource : uint8_t {
  vxuUnknown,
  vxuImage,
  vxuSelection,
  vxuObject,
  vxuLayer,
  vxuFullLayer,
  vxuObjectsAndLayers
};

class VARNEXA_API TVXUndoStoreInfo : public TObject {
public:
  std::string Caption;
  TVXUndoSource Source = vxuUnknown;
  int32_t Operation = 0;
  int32_t MViewIndex = 0;
  int32_t LayerIndex = -1;
};

class VARNEXA_API TVXUndoStore : public TObject {
public:
  TVXUndoStore() = default;
  ~TVXUndoStore() override;
  TVXUndoStore(const TVXUndoStore&) = delete;
  TVXUndoStore& operator=(const TVXUndoStore&) = delete;

  void Add(std::shared_ptr<TObject> Obj, TVXUndoSource Source, int32_t Operation, int32_t MViewIndex);
  // Out-of-range indexes are ignored. Without bFreeUndoImg the store only
  // forgets the object: whoever else shares it keeps it alive.
  void ClearAt(int32_t idx, bool bFreeUndoImg);
  void ClearAll();
  int32_t Count() const noexcept { return static_cast<int32_t>(fObjects.size()); }

  // Reads out of range give "", vxuUnknown, 0, -1, -1 and nullptr; writes out
  // of range are ignored.
  std::string Captions(int32_t idx) const;
  void SetCaptions(int32_t idx, const std::string& Value);
  TVXUndoSource UndoSources(int32_t idx) const;
  void SetUndoSources(int32_t idx, TVXUndoSource Value);
  int32_t UndoOperations(int32_t idx) const;
  void SetUndoOperations(int32_t idx, int32_t Value);
  int32_t MViewIndexes(int32_t idx) const;
  void SetMViewIndexes(int32_t idx, int32_t Value);
  int32_t LayerIndexes(int32_t idx) const;
  void SetLayerIndexes(int32_t idx, int32_t Value);
  TObject* UndoObjects(int32_t idx) const;
  // The stored object with shared ownership, for moving a step to the other
  // store; nullptr out of range.
  std::shared_ptr<TObject> SharedUndoObject(int32_t idx) const;

private:
  bool inRange(int32_t idx) const noexcept { return idx >= 0 && idx < Count(); }

  std::vector<std::shared_ptr<TObject>> fObjects;
  std::vector<std::unique_ptr<TVXUndoStoreInfo>> fInfos;
};

}  // namespace varnexa
