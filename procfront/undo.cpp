// The undo and redo stores and the component's undo and redo operations.

#include "procfront/undo.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "foundation/temporary_file_stream.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_component.h"


namespace varnexa {

TVXUndoStore::~TVXUndoStore() { ClearAll(); }

void TVXUndoStore::Add(std::shared_ptr<TObject> Obj, TVXUndoSource Source, int32_t Operation, int32_t MViewIndex) {
  // The description is built before either list is touched, so a failed allocation leaves the
  // store as it was. Its LayerIndex stays -1 until SetLayerIndexes is called.
  auto info = std::make_unique<TVXUndoStoreInfo>();
  info->Source = Source;
  info->Operation = Operation;
  info->MViewIndex = MViewIndex;
  // Both lists grow together or not at all, so they never differ in length.
  fInfos.reserve(fInfos.size() + 1);
  fObjects.push_back(std::move(Obj));
  fInfos.push_back(std::move(info));
}

// Later steps move down by one, so a caller that removes several must go from the highest index to
// the lowest, as stepBack does.
void TVXUndoStore::ClearAt(int32_t idx, bool bFreeUndoImg) {
  if (!inRange(idx)) return;
  (void)bFreeUndoImg;  // shared ownership frees the object only when no store holds it any more
  fObjects.erase(fObjects.begin() + idx);
  fInfos.erase(fInfos.begin() + idx);
}

void TVXUndoStore::ClearAll() {
  fObjects.clear();
  fInfos.clear();
}

// The accessors check the index themselves, which lets callers pass Count() - 1 on an empty store:
// the resulting -1 reads as the neutral value.
std::string TVXUndoStore::Captions(int32_t idx) const { return inRange(idx) ? fInfos[idx]->Caption : std::string(); }
void TVXUndoStore::SetCaptions(int32_t idx, const std::string& Value) {
  if (inRange(idx)) fInfos[idx]->Caption = Value;
}
TVXUndoSource TVXUndoStore::UndoSources(int32_t idx) const { return inRange(idx) ? fInfos[idx]->Source : vxuUnknown; }
void TVXUndoStore::SetUndoSources(int32_t idx, TVXUndoSource Value) {
  if (inRange(idx)) fInfos[idx]->Source = Value;
}
int32_t TVXUndoStore::UndoOperations(int32_t idx) const { return inRange(idx) ? fInfos[idx]->Operation : 0; }
void TVXUndoStore::SetUndoOperations(int32_t idx, int32_t Value) {
  if (inRange(idx)) fInfos[idx]->Operation = Value;
}
int32_t TVXUndoStore::MViewIndexes(int32_t idx) const { return inRange(idx) ? fInfos[idx]->MViewIndex : -1; }
void TVXUndoStore::SetMViewIndexes(int32_t idx, int32_t Value) {
  if (inRange(idx)) fInfos[idx]->MViewIndex = Value;
}
int32_t TVXUndoStore::LayerIndexes(int32_t idx) const { return inRange(idx) ? fInfos[idx]->LayerIndex : -1; }
void TVXUndoStore::SetLayerIndexes(int32_t idx, int32_t Value) {
  if (inRange(idx)) fInfos[idx]->LayerIndex = Value;
}
// The plain pointer does not keep the object alive; use SharedUndoObject when the step may be
// removed while the object is in use.
TObject* TVXUndoStore::UndoObjects(int32_t idx) const { return inRange(idx) ? fObjects[idx].get() : nullptr; }
std::shared_ptr<TObject> TVXUndoStore::SharedUndoObject(int32_t idx) const {
  return inRange(idx) ? fObjects[idx] : nullptr;
}

}  // namespace varnexa

// ---- the component's undo and redo ---------------------------------------------------

namespace varnexa {

namespace {

// A scratch stream for large layer steps at vxFile, a memory stream otherwise.
std::shared_ptr<TStream> layerStream(bool InFile) {
  if (InFile) return std::make_shared<TVXTemporaryFileStream>(VXGetTempFileName("UND", "", ""));
  return std::make_shared<TMemoryStream>();
}

// Copies the inclusive rectangle (x1..x2, y1..y2), already clipped to both,
// of Source to the same place of Dest, with alpha. Bitmaps of different
// formats are left alone: their bytes do not mean the same thing.
void copyRectInPlace(TVXBitmap& Source, TVXBitmap& Dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (Source.PixelFormat() != Dest.PixelFormat()) return;
  const int32_t bits = Source.BitCount();
  for (int32_t y = y1; y <= y2; ++y) {
    // Eight one-bit pixels share a byte, so copying bytes would also change neighbours outside
    // x1..x2; single pixels are copied instead.
    if (bits == 1) {
      for (int32_t x = x1; x <= x2; ++x) Dest.SetPixels_vx1g(x, y, Source.GetPixels_vx1g(x, y));
      continue;
    }
    const auto* src = static_cast<const uint8_t*>(Source.GetRow(y));
    auto* dst = static_cast<uint8_t*>(Dest.GetRow(y));
    if (src != nullptr && dst != nullptr) {
      // With 24 bits, x1 = 10 and x2 = 19 the copy starts at byte 30 and takes 30 bytes. The
      // 64-bit type keeps the products from overflowing.
      const int64_t bpp = bits / 8;
      std::memcpy(dst + x1 * bpp, src + x1 * bpp, static_cast<size_t>((x2 - x1 + 1) * bpp));
    }
    // Each row obtained with GetRow is given back before the next one is fetched, also when a
    // pointer came back null.
    Source.FreeRow(y);
    Dest.FreeRow(y);
  }
  // Alpha is held in a channel of its own, which the row copy above does not carry over.
  if (Source.HasAlphaChannel() || Dest.HasAlphaChannel()) {
    for (int32_t y = y1; y <= y2; ++y)
      for (int32_t x = x1; x <= x2; ++x) Dest.SetAlpha(x, y, Source.GetAlpha(x, y));
    Dest.AlphaChannel()->SyncFull();
  }
}

}  // namespace

// False means that the working image could not be prepared. True with an empty Obj means that
// there was nothing to store, for instance no attached view; SaveUndo treats the two cases
// differently.
bool TVarnexaProc::captureState(TVXUndoSource Source, std::shared_ptr<TObject>& Obj) {
  Obj.reset();
  IVXProcViewer* view = fAttachedVarnexa;
  switch (Source) {
    case vxuUnknown:
      break;
    case vxuImage: {
      if (!PrepareBitmap(TVXPixelFormatSet{}, false)) return false;
      // An image narrower or lower than 2 pixels is not worth a step: Obj stays empty, yet the
      // call succeeds.
      if (fWorkingBitmap->Width() < 2 || fWorkingBitmap->Height() < 2) break;
      auto copy = std::make_shared<TVXBitmap>();
      // A threshold of 0 sends every image to a temporary file, whatever its
      // location says; a memory step keeps the default threshold so that it
      // stays in memory unless it is too large to.
      if (fUndoLocation == vxFile) copy->SetMinFileSize(0);
      (void)copy->SetLocation(fUndoLocation);
      // The threshold and location are set before this so that they already apply when the copy
      // receives its pixels.
      copy->AssignEx(fWorkingBitmap, false);
      Obj = std::move(copy);
      break;
    }
    case vxuSelection:
      if (view != nullptr) {
        auto s = std::make_shared<TMemoryStream>();
        view->SaveSelectionToStream(s.get());
        Obj = std::move(s);
      }
      break;
    case vxuObject:
      if (view != nullptr && view->IsVectorView()) {
        auto s = std::make_shared<TMemoryStream>();
        view->SaveObjectsToStream(s.get());
        Obj = std::move(s);
      }
      break;
    case vxuLayer:
    case vxuFullLayer:
      if (view != nullptr) {
        const bool full = Source == vxuFullLayer;
        // Only a full layer step can go to a file; a plain vxuLayer step uses memory whatever the
        // undo location.
        auto s = layerStream(full && fUndoLocation == vxFile);
        const int32_t current = view->LayersCurrent();
        // Every layer gets a record, but only the current one can be asked for in full: with three
        // layers and layer 1 current, vxuFullLayer passes false, true, false. The records follow
        // each other without a count, and applyLayerRecords walks them by their lengths.
        for (int32_t i = 0; i < view->LayersCount(); ++i) view->SaveLayerRecord(i, s.get(), full && i == current);
        Obj = std::move(s);
      }
      break;
    case vxuObjectsAndLayers:
      // The kind of view decides which format is written, and applyStep makes the same choice when
      // it reads the stream back.
      if (view != nullptr && view->IsVectorView()) {
        auto s = std::make_shared<TMemoryStream>();
        view->SaveAllToStream(s.get());
        Obj = std::move(s);
      } else if (view != nullptr) {
        auto s = layerStream(fUndoLocation == vxFile);
        view->LayersSaveAll(s.get());
        Obj = std::move(s);
      }
      break;
  }
  return true;
}

// Drops the oldest steps until one more fits. With a limit of 3 and 5 steps stored, three go and
// the new one makes 3 again. The test for Count() > 0 ends the loop whatever the limit is.
void TVarnexaProc::pushStep(TVXUndoStore& Store, std::shared_ptr<TObject> Obj, TVXUndoSource Source,
                            int32_t Operation, const std::string& Caption) {
  while (Store.Count() > 0 && Store.Count() >= fUndoLimit) Store.ClearAt(0, true);
  Store.Add(std::move(Obj), Source, Operation, fMViewIndex);
  const int32_t last = Store.Count() - 1;
  if (!Caption.empty()) Store.SetCaptions(last, Caption);
  // Only image steps remember a layer. Where it stays -1, applyStep writes to the working bitmap.
  if (Source == vxuImage && fAttachedVarnexa != nullptr) Store.SetLayerIndexes(last, fAttachedVarnexa->LayersCurrent());
}

void TVarnexaProc::SaveUndo(TVXUndoSource Source, bool ClearRedo) { SaveUndo(std::string(), Source, ClearRedo, 0); }

void TVarnexaProc::SaveUndo(const std::string& Caption, TVXUndoSource Source, bool ClearRedo, int32_t Operation) {
  // A limit of 0 switches undo off altogether, including the OnSaveUndo event.
  if (fUndoLimit == 0) return;
  std::shared_ptr<TObject> obj;
  if (!captureState(Source, obj)) return;
  // The redo steps are dropped only once a new undo step is really stored; a capture that found
  // nothing leaves them usable.
  if (obj != nullptr) {
    pushStep(*fUndoStore, std::move(obj), Source, Operation, Caption);
    if (ClearRedo) fRedoStore->ClearAll();
  }
  // Raised even if there was nothing to store, but not after a failed capture.
  if (OnSaveUndo) OnSaveUndo(this, Source);
}

void TVarnexaProc::SaveRedo(TVXUndoSource Source) { SaveRedo(std::string(), Source); }

// Unlike SaveUndo, this raises no event and leaves the other store alone. The operation is 0 here;
// stepBack fills in the real one afterwards.
void TVarnexaProc::SaveRedo(const std::string& Caption, TVXUndoSource Source) {
  if (fUndoLimit == 0) return;
  std::shared_ptr<TObject> obj;
  if (!captureState(Source, obj)) return;
  if (obj != nullptr) pushStep(*fRedoStore, std::move(obj), Source, 0, Caption);
}

// Needs an attached view, which applyStep has checked. A record's length counts from its own
// start, header included: records of 60 and 40 bytes in a stream of 100 are read at 0 and 60.
void TVarnexaProc::applyLayerRecords(TStream* Stream) {
  const int64_t size = Stream->Size();
  int64_t pos = 0;
  while (pos < size) {
    Stream->SetPosition(pos);
    int64_t length = 0;
    int32_t uid = 0;
    // A record that does not move forward or claims more than is left
    // would loop or read past the data: the rest is not applied.
    if (!fAttachedVarnexa->ReadLayerRecordHeader(Stream, length, uid)) break;
    // Comparing with size - pos avoids the sum pos + length, which a damaged length could
    // overflow.
    if (length <= 0 || length > size - pos) break;
    // Layers are matched by their unique id, so a changed order does no harm; a record whose layer
    // is gone is skipped.
    const int32_t index = fAttachedVarnexa->FindLayerByUniqueID(uid);
    if (index >= 0) {
      // Reading the header moved the stream, and LoadLayerRecord expects to start at the beginning
      // of the record.
      Stream->SetPosition(pos);
      fAttachedVarnexa->LoadLayerRecord(index, Stream);
    }
    // The next position comes from the stated length, not from where loading happened to stop.
    pos += length;
  }
  fAttachedVarnexa->UpdateView();
}

void TVarnexaProc::applyStep(TVXUndoSource Source, TObject* Obj, int32_t LayerIndex) {
  IVXProcViewer* view = fAttachedVarnexa;
  // A step moved to the other store keeps the object it came with; an object
  // that is not of the kind its source says is not applied.
  if (Source == vxuImage) {
    auto* stored = dynamic_cast<TVXBitmap*>(Obj);
    if (stored == nullptr) return;
    TVXBitmap* target = fWorkingBitmap;
    // Layers may have been removed since the step was saved, so the index is clamped: a step from
    // layer 4 goes to layer 2 when three layers are left.
    if (view != nullptr && LayerIndex >= 0 && view->LayersCount() > 0)
      target = view->LayerBitmap(std::clamp(LayerIndex, 0, view->LayersCount() - 1));
    if (target != nullptr) target->AssignEx(stored, false);
    Update();
    return;
  }
  auto* stream = dynamic_cast<TStream*>(Obj);
  if (stream == nullptr) return;
  // Saving left the stream at its end, and a step that stays in its store can be applied again, so
  // reading starts from the front each time.
  stream->SetPosition(0);
  if (view == nullptr) return;
  switch (Source) {
    case vxuSelection:
      view->LoadSelectionFromStream(stream);
      break;
    case vxuObject:
      // The attached view may be of another kind than when the step was saved; objects are loaded
      // only into a vector view.
      if (view->IsVectorView()) view->LoadObjectsFromStream(stream);
      break;
    case vxuLayer:
    case vxuFullLayer:
      applyLayerRecords(stream);
      break;
    case vxuObjectsAndLayers:
      if (view->IsVectorView())
        view->LoadAllFromStream(stream);
      else
        view->LayersLoadAll(stream);
      break;
    default:
      break;
  }
}

// Serves both directions: the step is taken from one store and, with AutoMove, the way back is
// built up in the other. Without AutoMove the step is applied but stays where it is, and no
// counterpart is saved.
void TVarnexaProc::stepBack(bool IsUndo, int32_t Position, bool AutoMove) {
  if (!PrepareBitmap(TVXPixelFormatSet{}, false)) return;
  TVXUndoStore& from = storeOf(IsUndo);
  TVXUndoStore& to = storeOf(!IsUndo);
  const int32_t count = from.Count();
  if (count == 0 || Position < 0 || Position >= count) return;
  // Position counts from the newest step, the store from the oldest: with 5 steps, Position 1 is
  // index 3.
  const int32_t idx = count - 1 - Position;
  if (AutoMove) {
    // Steps move newest first. Say the undo store holds the states A, B, C and the image now shows
    // D. Undoing at Position 2 adds D, then C, then B to the redo store and applies A, so the
    // first redo finds B on top.
    for (int32_t k = count - 1; k >= idx; --k) {
      // On an empty store this is nullptr, which still differs from any object added below.
      const TObject* newestBefore = to.UndoObjects(to.Count() - 1);
      if (k == count - 1) {
        // The present state has to be captured before applyStep overwrites it. SaveUndo gets false
        // for ClearRedo because the redo store is the one being walked here.
        if (IsUndo)
          SaveRedo(from.UndoSources(k));
        else
          SaveUndo(from.UndoSources(k), false);
      } else {
        // The state after step k is what the newer step k + 1 saved.
        to.Add(from.SharedUndoObject(k + 1), from.UndoSources(k), 0, 0);
      }
      // Only a step that was really added takes the description over.
      if (k == count - 1 && to.UndoObjects(to.Count() - 1) == newestBefore) continue;
      const int32_t n = to.Count() - 1;
      // The moved step takes over the label, layer, operation and view index of the step it
      // reverses, replacing what was recorded when it was added.
      to.SetCaptions(n, from.Captions(k));
      to.SetLayerIndexes(n, from.LayerIndexes(k));
      to.SetUndoOperations(n, from.UndoOperations(k));
      to.SetMViewIndexes(n, from.MViewIndexes(k));
    }
  }
  const TVXUndoSource source = from.UndoSources(idx);
  // Held here so the object outlives its removal from the store below.
  const std::shared_ptr<TObject> obj = from.SharedUndoObject(idx);
  // These values are read now because finish may remove the step from the store.
  const int32_t layerIndex = from.LayerIndexes(idx);
  const int32_t mviewIndex = from.MViewIndexes(idx);
  // Runs on success and on failure alike, so a step whose application raised still leaves its
  // store and the view is still notified.
  auto finish = [&] {
    // Going downwards keeps the lower indexes valid while steps are erased.
    if (AutoMove)
      for (int32_t k = count - 1; k >= idx; --k) from.ClearAt(k, k == idx);
    if (fAttachedVarnexa != nullptr) fAttachedVarnexa->ImageChanged(2);
  };
  try {
    bool handled = false;
    if (OnUndoRedo) OnUndoRedo(this, IsUndo, source, obj.get(), mviewIndex, handled);
    // A handler that did the work itself ends the operation by an exception: applyStep is skipped,
    // finish runs in the catch block, and the EAbort travels on to whoever called Undo or Redo.
    if (handled) throw EAbort("Operation aborted");
    applyStep(source, obj.get(), layerIndex);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TVarnexaProc::Undo(bool AutoRedo) { UndoAt(0, AutoRedo); }
void TVarnexaProc::UndoAt(int32_t Position, bool AutoRedo) { stepBack(true, Position, AutoRedo); }
void TVarnexaProc::Redo(bool AutoUndo) { RedoAt(0, AutoUndo); }
void TVarnexaProc::RedoAt(int32_t Position, bool AutoUndo) { stepBack(false, Position, AutoUndo); }

// Restores only a rectangle from the newest undo step, which must be an image step. The step stays
// in the store and no redo step is made.
void TVarnexaProc::UndoRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!PrepareBitmap(TVXPixelFormatSet{}, false)) return;
  const int32_t count = fUndoStore->Count();
  if (count == 0 || fUndoStore->UndoSources(count - 1) != vxuImage) return;
  auto* stored = dynamic_cast<TVXBitmap*>(fUndoStore->UndoObjects(count - 1));
  if (stored == nullptr) return;
  // The corners may come in any order and are inclusive. On images of 40 x 30, (50, 10) and (-5,
  // 20) become x 0..39 and y 10..20.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min({x2, stored->Width() - 1, fWorkingBitmap->Width() - 1});
  y2 = std::min({y2, stored->Height() - 1, fWorkingBitmap->Height() - 1});
  // A rectangle wholly outside either image ends up with x1 > x2 or y1 > y2 and copies nothing.
  if (x1 <= x2 && y1 <= y2) copyRectInPlace(*stored, *fWorkingBitmap, x1, y1, x2, y2);
  Update();
}

// Removes just the newest step; ClearAllUndo empties the store.
void TVarnexaProc::ClearUndo() { ClearUndoAt(0); }

// Position 0 is the newest step, as in UndoAt; a position outside the store is ignored.
void TVarnexaProc::ClearUndoAt(int32_t Position) {
  const int32_t count = fUndoStore->Count();
  if (count > 0 && Position >= 0 && Position < count) fUndoStore->ClearAt(count - 1 - Position, true);
}

void TVarnexaProc::ClearRedo() { ClearRedoAt(0); }

void TVarnexaProc::ClearRedoAt(int32_t Position) {
  const int32_t count = fRedoStore->Count();
  if (count > 0 && Position >= 0 && Position < count) fRedoStore->ClearAt(count - 1 - Position, true);
}

void TVarnexaProc::ClearAllUndo() { fUndoStore->ClearAll(); }
void TVarnexaProc::ClearAllRedo() { fRedoStore->ClearAll(); }

void TVarnexaProc::SetUndoLocation(TVXLocation Value) {
  if (Value == fUndoLocation) return;
  ClearUndo();
  fUndoLocation = Value;
}

bool TVarnexaProc::GetCanUndo() { return fUndoStore->Count() > 0; }
bool TVarnexaProc::GetCanRedo() { return fRedoStore->Count() > 0; }
int32_t TVarnexaProc::GetUndoCount() { return fUndoStore->Count(); }
int32_t TVarnexaProc::GetRedoCount() { return fRedoStore->Count(); }

// Index 0 is the newest step. An index that is too large turns negative in the subtraction, and
// the store answers with an empty caption.
std::string TVarnexaProc::GetUndoCaptions(int32_t index) {
  return fUndoStore->Captions(fUndoStore->Count() - 1 - index);
}
std::string TVarnexaProc::GetRedoCaptions(int32_t index) {
  return fRedoStore->Captions(fRedoStore->Count() - 1 - index);
}
void TVarnexaProc::SetUndoCaptions(int32_t index, const std::string& Value) {
  fUndoStore->SetCaptions(fUndoStore->Count() - 1 - index, Value);
}

namespace {

// Describes the step at index, counted from the newest. Out of range, the caller gets vxuUnknown,
// 0, an empty caption and -1, not an error.
void stepInfo(const TVXUndoStore& Store, int32_t index, TVXUndoSource& Source, int32_t& Operation,
              std::string& Caption, int32_t& StepIndex) {
  Caption.clear();
  const int32_t i = Store.Count() - 1 - index;
  Source = Store.UndoSources(i);
  Operation = Store.UndoOperations(i);
  Caption = Store.Captions(i);
  // One number stands for either index: the view index if it is 0 or more, otherwise the layer
  // index. A step with view index -1 and layer index 2 reports 2.
  StepIndex = Store.MViewIndexes(i) >= 0 ? Store.MViewIndexes(i) : Store.LayerIndexes(i);
}

}  // namespace

void TVarnexaProc::GetUndoInfo(int32_t index, TVXUndoSource& Source, int32_t& Operation, std::string& Caption,
                               int32_t& UndoIndex) {
  stepInfo(*fUndoStore, index, Source, Operation, Caption, UndoIndex);
}
void TVarnexaProc::GetUndoInfo(int32_t index, TVXUndoSource& Source, int32_t& Operation) {
  std::string caption;
  int32_t stepIndex = 0;
  stepInfo(*fUndoStore, index, Source, Operation, caption, stepIndex);
}
void TVarnexaProc::GetRedoInfo(int32_t index, TVXUndoSource& Source, int32_t& Operation, std::string& Caption,
                               int32_t& RedoIndex) {
  stepInfo(*fRedoStore, index, Source, Operation, Caption, RedoIndex);
}
void TVarnexaProc::GetRedoInfo(int32_t index, TVXUndoSource& Source, int32_t& Operation) {
  std::string caption;
  int32_t stepIndex = 0;
  stepInfo(*fRedoStore, index, Source, Operation, caption, stepIndex);
}

}  // namespace varnexa
