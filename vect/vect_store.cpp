// TVarnexaVect's object store: record lookup by handle, adding a copy of a
// record, releasing a record's owned data, and the creation, removal and
// lookup operations built on them.

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "foundation/colour_spaces.h"
#include "foundation/fitting.h"
#include "vect/varnexa_vect.h"
#include "vect/vect_store_p.h"

namespace varnexa {

namespace {

// The heap moves its records when it grows; a record that could only be
// copied would lose its user-defined object on the way.
static_assert(std::is_nothrow_move_constructible_v<TVXVObject>);

// Kinds whose rectangle holds two end points, kept as given.
bool storeKindKeepsEndPoints(TVXVObjectKind Kind) noexcept {
  // addObjectCopy leaves the corners of these kinds unsorted, so a line drawn from right to left
  // keeps its direction.
  return Kind == vxkLINE || Kind == vxkRULER || Kind == vxkPOLYLINE || Kind == vxkLINELABEL;
}

// Kinds that need both a text and a font. Memos are handled apart because they carry formatting
// too.
bool storeKindHasText(TVXVObjectKind Kind) noexcept {
  return Kind == vxkTEXT || Kind == vxkLINELABEL || Kind == vxkEXTENDED;
}

// Room for one more entry: at a multiple of the growth step, or when full
// (a list that lost entries may be full at any count), the room becomes
// count + step + slack.
template <typename T>
void storeReserveForOneMore(std::vector<T>& List) {
  // An empty list gets room for 0 + 512 + 10 = 522 entries. At 512 entries the room grows to 1034,
  // although ten places were still free.
  const size_t count = List.size();
  if (count % vectdetail::kStoreGrowthStep == 0 || count == List.capacity())
    List.reserve(count + vectdetail::kStoreGrowthStep + vectdetail::kStoreGrowthSlack);
}

}  // namespace

// Turns a handle into a record: -1 is the template for new objects, -2 the last record, and -3 and
// -4 give null. The pointer holds only until the heap grows or is replaced. A removed object
// inside the heap still yields its emptied record.
TVXVObject* TVarnexaVect::GetObjRecord(int32_t hobj) {
  if (hobj == -4 || hobj == -3) return nullptr;
  if (hobj == -1) return &fNewObj;
  // True before the first object is added and again after RemoveAllObjects.
  if (!fObjHeapExists) throw EVXException("Invalid Object Heap");
  const int32_t count = static_cast<int32_t>(fObjHeap.size());
  if (hobj == -2) {
    if (count < 1) throw EVXException("Invalid object index");
    return &fObjHeap.back();
  }
  if (hobj < 0 || hobj >= count) throw EVXException("Invalid object index");
  return &fObjHeap[static_cast<size_t>(hobj)];
}

// Makes room in both lists, so the two push_back calls in addObjectCopy neither allocate nor move
// records.
void TVarnexaVect::growStore() {
  storeReserveForOneMore(fObj);
  const TVXVObject* before = fObjHeap.data();
  storeReserveForOneMore(fObjHeap);
  fObjHeapExists = true;
  // The records moved: the user-defined objects follow their records.
  if (fObjHeap.data() != before)
    for (TVXVObject& o : fObjHeap)
      if (o.extendedObject) o.extendedObject->SetObj(&o);
}

int32_t TVarnexaVect::addObjectCopy(const TVXVObject& Source) {
  // The record is made complete on a local copy first and the store grows
  // only then: Source may be a record of this heap, which growing moves.
  // The counts are raised only once the record is in place.
  TVXVObject rec = Source;
  // Kept aside because the copy stays without a picture until takeSharedPicture is called with
  // this index.
  const int32_t sourcePicture = Source.BitmapIdx;
  rec.BitmapIdx = -1;
  rec.Text.reset();
  rec.LogFont.reset();
  rec.TextFormatRef.reset();
  rec.TextFormat.reset();
  rec.CurvedPos.clear();
  rec.CurvedLen = 0;
  rec.DrawnPoints.clear();
  rec.DrawnPointsCount = 0;
  rec.DrawnPointsAllocated = 0;
  // User data is not carried over. releaseObjectData frees that block, so two records sharing it
  // would free it twice.
  rec.UserData = nullptr;
  rec.UserDataLength = 0;
  // The copy gets a shadow object of its own, with default settings when the source has none.
  rec.softShadow.emplace();
  if (Source.softShadow) rec.softShadow->Assign(*Source.softShadow);

  // Copying a record does not bring its user-defined object along, so that object is cloned
  // explicitly.
  if (rec.Kind == vxkEXTENDED && Source.extendedObject)
    rec.extendedObject.reset(Source.extendedObject->Clone().release());
  if (storeKindHasText(rec.Kind)) {
    // A missing text becomes an empty one; drawTextObject passes over objects without a text.
    rec.Text = Source.Text.value_or(std::u16string());
    rec.LogFont = Source.LogFont;
    if (Source.CurvedLen > 0) {
      // The smaller of the two counts is taken, so CurvedLen does not exceed the points really
      // stored.
      const size_t n = std::min(Source.CurvedPos.size(), static_cast<size_t>(Source.CurvedLen));
      rec.CurvedPos.assign(Source.CurvedPos.begin(), Source.CurvedPos.begin() + static_cast<ptrdiff_t>(n));
      rec.CurvedLen = static_cast<int32_t>(n);
    }
  } else if (rec.Kind == vxkMEMO) {
    rec.Text = Source.Text;
    rec.LogFont = Source.LogFont;
    // The format per character is kept only together with the list it refers to.
    if (Source.TextFormatRef) {
      rec.TextFormatRef = Source.TextFormatRef;
      rec.TextFormat = Source.TextFormat.value_or(std::vector<TVXCharInfo>());
    }
  } else if (rec.Kind == vxkRULER || rec.Kind == vxkANGLE) {
    rec.LogFont = Source.LogFont;
  }
  rec.Name = Source.Name.value_or(std::string());
  if (!storeKindKeepsEndPoints(rec.Kind)) VXOrderCorners(rec.x1, rec.y1, rec.x2, rec.y2);
  if (rec.Kind == vxkPOLYLINE) {
    // A negative count is taken as 0, and a count of 5 with 3 points stored becomes 3.
    const size_t n = std::min(Source.PolyPoints.size(), static_cast<size_t>(std::max(Source.PolyPointsCount, 0)));
    rec.PolyPoints.assign(Source.PolyPoints.begin(), Source.PolyPoints.begin() + static_cast<ptrdiff_t>(n));
    rec.PolyPointsCount = static_cast<int32_t>(n);
    rec.PolyPointsAllocated = static_cast<int32_t>(n);
  } else {
    rec.PolyPoints.clear();
    rec.PolyPointsCount = 0;
    rec.PolyPointsAllocated = 0;
    rec.PolyBaseX1 = rec.PolyBaseY1 = rec.PolyBaseX2 = rec.PolyBaseY2 = 0;
    rec.PolyClosed = false;
  }
  growStore();
  // The picture last, so that a failure before it leaves no count raised.
  if (rec.Kind == vxkBITMAP || (rec.Kind == vxkMEMO && rec.MemoHasBitmap)) takeSharedPicture(rec, sourcePicture);

  // The handle is the record's index in the heap, taken before the record is appended.
  const int32_t hobj = static_cast<int32_t>(fObjHeap.size());
  fObjHeap.push_back(std::move(rec));
  fObj.push_back(hobj);
  TVXVObject& placed = fObjHeap.back();
  // Done after the record is in place, because only then is its address in the heap settled.
  if (placed.extendedObject) {
    placed.extendedObject->SetParent(this);
    placed.extendedObject->SetObj(&placed);
    placed.extendedObject->Instance(hobj);
  }
  return hobj;
}

// Empties a record but leaves its slot in the heap. The picture is released first, while BitmapIdx
// still tells which one it is.
void TVarnexaVect::releaseObjectData(TVXVObject& Obj) {
  releasePicture(Obj);
  Obj.BitmapIdx = -1;
  Obj.Name.reset();
  Obj.LogFont.reset();
  Obj.Text.reset();
  Obj.TextFormatRef.reset();
  Obj.TextFormat.reset();
  Obj.CurvedPos.clear();
  Obj.CurvedLen = 0;
  Obj.PolyPoints.clear();
  Obj.PolyPointsCount = 0;
  Obj.PolyPointsAllocated = 0;
  Obj.PolyBaseX1 = Obj.PolyBaseY1 = Obj.PolyBaseX2 = Obj.PolyBaseY2 = 0;
  Obj.DrawnPoints.clear();
  Obj.DrawnPointsCount = 0;
  Obj.DrawnPointsAllocated = 0;
  Obj.softShadow.reset();
  Obj.extendedObject.reset();
  // A length above 0 marks a block owned by the record. It is released with free, so it must come
  // from the C allocation functions.
  if (Obj.UserDataLength > 0) {
    std::free(Obj.UserData);
    Obj.UserData = nullptr;
    Obj.UserDataLength = 0;
  }
}

// The new object is a copy of the template fNewObj. Without bDefaultProps the template keeps its
// settings for the next object.
int32_t TVarnexaVect::AddNewObject(bool bDefaultProps) {
  const int32_t hobj = addObjectCopy(fNewObj);
  if (bDefaultProps) fillObjectDefaults(fNewObj);
  DoVectorialChanged();
  Update();
  return hobj;
}

int32_t TVarnexaVect::AddNewObject(TVXVObjectKind Kind, const TRect& Rect, TColor Color, bool bDefaultProps) {
  const int32_t hobj = addObjectCopy(fNewObj);
  if (bDefaultProps) fillObjectDefaults(fNewObj);
  // SetObjKind supplies the font and text that a template of another kind did not pass on. The
  // setters called here redraw by themselves.
  SetObjKind(hobj, Kind);
  SetObjRect(hobj, Rect, false);
  SetObjPenColor(hobj, Color);
  DoVectorialChanged();
  return hobj;
}

void TVarnexaVect::removeOneObject(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || rec == &fNewObj) return;
  // Taken from the record's address, so that -2 also becomes a real index for the lists.
  const int32_t index = static_cast<int32_t>(rec - fObjHeap.data());
  fSelObj.erase(std::remove(fSelObj.begin(), fSelObj.end(), index), fSelObj.end());
  releaseObjectData(*rec);
  fObj.erase(std::remove(fObj.begin(), fObj.end(), index), fObj.end());
  // Only a record at the end of the heap is dropped. Removing handle 2 of 0 to 4 leaves an emptied
  // slot, because closing the gap would change handles 3 and 4.
  if (index == static_cast<int32_t>(fObjHeap.size()) - 1) fObjHeap.pop_back();
  DoVectorialChanged();
}

void TVarnexaVect::RemoveObject(int32_t hobj) {
  // Ending an edit and saving the undo step tell the application, which
  // may free this viewer.
  const std::shared_ptr<bool> alive = AliveToken();
  CancelInteracts();
  if (!*alive) return;
  autoUndoStep();
  if (!*alive) return;
  // -9 removes the selection. removeOneObject takes its handle out of fSelObj, so the list shrinks
  // until the loop ends.
  if (hobj == -9) {
    while (!fSelObj.empty()) removeOneObject(fSelObj.front());
  } else {
    removeOneObject(hobj);
  }
  Update();
}

void TVarnexaVect::RemoveAllObjects() {
  const std::shared_ptr<bool> alive = AliveToken();
  CancelInteracts();
  if (!*alive) return;
  autoUndoStep();
  if (!*alive) return;
  for (int32_t h : fObj) releaseObjectData(fObjHeap[static_cast<size_t>(h)]);
  // Assigning new lists gives their memory back, which clear() would not do.
  fObj = std::vector<int32_t>();
  fSelObj.clear();
  fObjHeap = std::vector<TVXVObject>();
  // From here GetObjRecord raises for ordinary handles until growStore sets the flag again.
  fObjHeapExists = false;
  // The template's picture is the only one kept: it becomes entry 0 of a
  // fresh list.
  std::vector<TVXVBitmap> fresh;
  if (fNewObj.BitmapIdx >= 0 && fNewObj.BitmapIdx < BitmapsCount()) {
    fresh.push_back(std::move(fBitmaps[static_cast<size_t>(fNewObj.BitmapIdx)]));
    fNewObj.BitmapIdx = 0;
  } else {
    fNewObj.BitmapIdx = -1;
  }
  fBitmaps = std::move(fresh);
  DoVectorialChanged();
  Update();
}

// Turns a position in the drawing order into a handle. The two differ once objects are reordered
// or removed.
int32_t TVarnexaVect::GetObjFromIndex(int32_t idx) const noexcept {
  if (idx < 0 || idx >= ObjectsCount()) return -1;
  return fObj[static_cast<size_t>(idx)];
}

int32_t TVarnexaVect::GetIndexFromObj(int32_t hobj) const noexcept {
  const auto it = std::find(fObj.begin(), fObj.end(), hobj);
  return it == fObj.end() ? -1 : static_cast<int32_t>(it - fObj.begin());
}

TVXVObjectKind TVarnexaVect::GetObjKind(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->Kind : vxkNONE;
}

// A font or text already there is kept, also when the new kind has no use for it.
void TVarnexaVect::SetObjKind(int32_t hobj, TVXVObjectKind v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  rec->Kind = v;
  if (storeKindHasText(v)) {
    if (!rec->LogFont) rec->LogFont = fNewObj.LogFont;
    if (!rec->Text) rec->Text = std::u16string();
  } else if (v == vxkRULER || v == vxkANGLE || v == vxkMEMO) {
    if (!rec->LogFont) rec->LogFont = fNewObj.LogFont;
  }
  // Changing the template alters nothing on screen, so no redraw is needed.
  if (hobj != -1) Update();
}

void TVarnexaVect::GetObjRect(int32_t hobj, TRect& Rect) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  Rect = TRect{rec->x1, rec->y1, rec->x2, rec->y2};
}

void TVarnexaVect::SetObjRect(int32_t hobj, const TRect& Rect, bool bMaintainAspectRatio) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  TRect r = Rect;
  TVXBitmap* picture = rec->Kind == vxkBITMAP ? GetObjBitmap(hobj) : nullptr;
  // Only a bitmap object whose picture has a real size is fitted into Rect; other objects take
  // Rect as given.
  if (bMaintainAspectRatio && picture != nullptr && picture->GetWidth() > 0 && picture->GetHeight() > 0)
    r = VXFitRectInRect(picture->GetWidth(), picture->GetHeight(), Rect, true, true, true, true, 0, false);
  rec->x1 = r.Left;
  rec->y1 = r.Top;
  rec->x2 = r.Right;
  rec->y2 = r.Bottom;
  if (hobj != -1) Update();
}

TColor TVarnexaVect::GetObjPenColor(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  return rec != nullptr ? rec->PenColor : clNone;
}

void TVarnexaVect::SetObjPenColor(int32_t hobj, TColor v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  rec->PenColor = v;
  if (hobj != -1) Update();
}

// Another vector viewer receives the objects themselves, in drawing order; any other view gets
// them through copyObjectsToLayers.
void TVarnexaVect::CopyAllObjectsTo(TVarnexaView* Dest) {
  if (Dest == nullptr) return;
  auto* dest = dynamic_cast<TVarnexaVect*>(Dest);
  if (dest == nullptr) {
    copyObjectsToLayers(Dest);
    return;
  }
  // Copying into itself would lengthen fObj while the loop below walks it.
  if (dest == this) return;
  for (int32_t h : fObj) {
    const TVXVObject& src = fObjHeap[static_cast<size_t>(h)];
    TVXVObject plain = src;
    plain.BitmapIdx = -1;
    const int32_t copy = dest->addObjectCopy(plain);
    if (src.BitmapIdx >= 0 && src.BitmapIdx < BitmapsCount() &&
        (src.Kind == vxkBITMAP || (src.Kind == vxkMEMO && src.MemoHasBitmap)))
      dest->setPicture(dest->fObjHeap[static_cast<size_t>(copy)], fBitmaps[static_cast<size_t>(src.BitmapIdx)].fBitmap.get());
  }
  dest->DoVectorialChanged();
  dest->Update();
}

}  // namespace varnexa
