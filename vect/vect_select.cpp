// TVarnexaVect's selection, groups, lookup by name and ID, the drawing
// order and copying objects to another vector viewer.

#include <algorithm>

#include "foundation/colour_spaces.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

// The bounds every object must lie within for SelAllObjects.
constexpr int32_t kSelectAllLimit = 1000000;

// Kinds whose corners SelAllObjects puts in order before its bounds test. A line may run from (50,
// 10) to (5, 40), so x1 need not be the smaller value.
bool selectKindKeepsEndPoints(TVXVObjectKind Kind) noexcept {
  return Kind == vxkLINE || Kind == vxkRULER || Kind == vxkPOLYLINE || Kind == vxkANGLE || Kind == vxkLINELABEL;
}

}  // namespace

// ---------------------------------------------------------------------------
// selection

bool TVarnexaVect::IsSelObject(int32_t hobj) const noexcept {
  // A handle of -2 stands for the last record of the heap. With an empty heap it becomes -1, which
  // the next test turns away.
  if (hobj == -2) hobj = static_cast<int32_t>(fObjHeap.size()) - 1;
  if (hobj < 0) return false;
  return std::find(fSelObj.begin(), fSelObj.end(), hobj) != fSelObj.end();
}

// Adds to the selection only; the callers raise OnSelectObject and call Update. Group index 0
// means no group, so such an object comes alone even when withGroup is set.
void TVarnexaVect::selectOneObject(int32_t hobj, bool withGroup) {
  if (hobj == -2) hobj = static_cast<int32_t>(fObjHeap.size()) - 1;
  // Only live objects: a handle outside the drawing order addresses none.
  if (hobj < 0 || GetIndexFromObj(hobj) < 0) return;
  const TVXVObject& rec = fObjHeap[static_cast<size_t>(hobj)];
  if (!rec.Style.Contains(vxvsSelectable)) return;
  // The test keeps fSelObj free of duplicates, and its order stays the order of selection.
  if (!IsSelObject(hobj)) fSelObj.push_back(hobj);
  if (!withGroup || rec.GroupIndex == 0) return;
  const int32_t group = rec.GroupIndex;
  for (int32_t h : fObj) {
    const TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
    // Members that are not selectable stay out, even when the rest of their group is selected.
    if (o.GroupIndex == group && o.Style.Contains(vxvsSelectable) && !IsSelObject(h)) fSelObj.push_back(h);
  }
}

// Unlike selectOneObject this raises OnSelectObject itself, even when the object was not selected.
void TVarnexaVect::deselectOneObject(int32_t hobj, bool withGroup) {
  if (hobj == -2) hobj = static_cast<int32_t>(fObjHeap.size()) - 1;
  if (hobj < 0) return;
  int32_t group = 0;
  // A handle past the end of the heap leaves the group at 0, so the heap is not read out of range.
  if (withGroup && hobj < static_cast<int32_t>(fObjHeap.size())) group = fObjHeap[static_cast<size_t>(hobj)].GroupIndex;
  fSelObj.erase(std::remove(fSelObj.begin(), fSelObj.end(), hobj), fSelObj.end());
  if (group != 0)
    fSelObj.erase(std::remove_if(fSelObj.begin(), fSelObj.end(),
                                 [&](int32_t h) { return fObjHeap[static_cast<size_t>(h)].GroupIndex == group; }),
                  fSelObj.end());
  if (OnSelectObject) OnSelectObject(this);
}

// An object already selected causes neither an event nor a redraw.
void TVarnexaVect::AddSelObject(int32_t hobj) {
  if (IsSelObject(hobj)) return;
  selectOneObject(hobj, true);
  if (OnSelectObject) OnSelectObject(this);
  Update();
}

void TVarnexaVect::UnSelObject(int32_t hobj) {
  deselectOneObject(hobj, true);
  Update();
}

void TVarnexaVect::UnSelAllObjects() {
  fSelObj.clear();
  if (OnSelectObject) OnSelectObject(this);
  Update();
}

// The event comes twice, once for the emptied selection and once for the filled one.
void TVarnexaVect::SelAllObjects() {
  fSelObj.clear();
  if (OnSelectObject) OnSelectObject(this);
  for (int32_t h : fObj) {
    const TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
    int32_t x1 = o.x1, y1 = o.y1, x2 = o.x2, y2 = o.y2;
    if (selectKindKeepsEndPoints(o.Kind)) VXOrderCorners(x1, y1, x2, y2);
    // Both limits belong to the allowed range: an object at x1 = -1 is passed over, one ending at
    // 1000000 is taken. Groups are not followed here, since that would bring in members lying
    // outside the bounds.
    if (x1 >= 0 && y1 >= 0 && x2 <= kSelectAllLimit && y2 <= kSelectAllLimit) selectOneObject(h, false);
  }
  if (OnSelectObject) OnSelectObject(this);
  Update();
}

int32_t TVarnexaVect::GetSelObjects(int32_t idx) const noexcept {
  if (idx < 0 || idx >= SelObjectsCount()) return -1;
  return fSelObj[static_cast<size_t>(idx)];
}

// Puts the objects into one new group, taking them out of any group they had.
void TVarnexaVect::GroupObjects(bool bSelectedOnly) {
  const std::vector<int32_t>& concerned = bSelectedOnly ? fSelObj : fObj;
  if (concerned.empty()) return;
  int32_t largest = 0;
  // The search covers the whole drawing order even for a selection, so the new number differs from
  // those of objects left out. With no groups yet it is max(0 + 1, 1000) = 1000, and the next
  // group gets 1001.
  for (int32_t h : fObj) largest = std::max(largest, fObjHeap[static_cast<size_t>(h)].GroupIndex);
  const int32_t group = std::max(largest + 1, 1000);
  for (int32_t h : concerned) fObjHeap[static_cast<size_t>(h)].GroupIndex = group;
}

void TVarnexaVect::UngroupObjects(bool bSelectedOnly) {
  const std::vector<int32_t>& concerned = bSelectedOnly ? fSelObj : fObj;
  for (int32_t h : concerned) fObjHeap[static_cast<size_t>(h)].GroupIndex = 0;
}

// ---------------------------------------------------------------------------
// lookup

int32_t TVarnexaVect::GetObjFromName(const std::string& Name) const {
  // The loop runs on after a match, so among objects of the same name the one nearest the front
  // wins; -1 means none.
  int32_t found = -1;
  for (int32_t h : fObj) {
    const TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
    if (o.Name && *o.Name == Name) found = h;
  }
  return found;
}

int32_t TVarnexaVect::GetObjFromID(int32_t ID) const {
  // As with names, the frontmost of several objects with the same ID is returned.
  int32_t found = -1;
  for (int32_t h : fObj)
    if (fObjHeap[static_cast<size_t>(h)].ID == ID) found = h;
  return found;
}

// ---------------------------------------------------------------------------
// drawing order

void TVarnexaVect::orderOneFrontOf(int32_t hobj, int32_t refobj) {
  // The end of fObj is the front. An object missing from the order, such as a removed one, is left
  // alone.
  const int32_t pos = GetIndexFromObj(hobj);
  if (pos < 0) return;
  // -2 means one step forward: in {4, 7, 9}, moving 4 takes 7 as its reference and gives {7, 4,
  // 9}.
  if (refobj == -2) refobj = pos + 1 < ObjectsCount() ? fObj[static_cast<size_t>(pos + 1)] : -1;
  // Without this test the object would not be found after its own removal and would jump to the
  // front.
  if (refobj == hobj) return;
  fObj.erase(fObj.begin() + pos);
  // Looked up only after the erase, which shifts later positions down by one.
  const int32_t refPos = refobj >= 0 ? GetIndexFromObj(refobj) : -1;
  if (refPos >= 0)
    fObj.insert(fObj.begin() + refPos + 1, hobj);
  else
    fObj.push_back(hobj);
}

void TVarnexaVect::orderOneBackTo(int32_t hobj, int32_t refobj) {
  const int32_t pos = GetIndexFromObj(hobj);
  if (pos < 0) return;
  // -2 means one step back: in {4, 7, 9}, moving 9 takes 7 as its reference and gives {4, 9, 7}.
  if (refobj == -2) refobj = pos > 0 ? fObj[static_cast<size_t>(pos - 1)] : -1;
  if (refobj == hobj) return;
  fObj.erase(fObj.begin() + pos);
  const int32_t refPos = refobj >= 0 ? GetIndexFromObj(refobj) : -1;
  // A missing reference gives -1, raised to 0 here, which places the object at the very back.
  fObj.insert(fObj.begin() + std::max(refPos, 0), hobj);
}

// -9 stands for the whole selection. With a fixed reference each object lands directly in front of
// it, so the last one selected ends up nearest to the reference.
void TVarnexaVect::SetObjFrontOf(int32_t hobj, int32_t refobj) {
  if (hobj == -9) {
    const std::vector<int32_t> sel = fSelObj;
    for (int32_t h : sel) orderOneFrontOf(h, refobj);
  } else {
    GetObjRecord(hobj);  // invalid handles raise
    if (hobj == -2) hobj = static_cast<int32_t>(fObjHeap.size()) - 1;
    orderOneFrontOf(hobj, refobj);
  }
  Update();
}

void TVarnexaVect::SetObjBackTo(int32_t hobj, int32_t refobj) {
  if (hobj == -9) {
    const std::vector<int32_t> sel = fSelObj;
    for (int32_t h : sel) orderOneBackTo(h, refobj);
  } else {
    GetObjRecord(hobj);
    // Resolved after the check above, so the heap is known to hold at least one record.
    if (hobj == -2) hobj = static_cast<int32_t>(fObjHeap.size()) - 1;
    orderOneBackTo(hobj, refobj);
  }
  Update();
}

// ---------------------------------------------------------------------------
// copying

int32_t TVarnexaVect::CopyObjectTo(int32_t hobj, TVarnexaVect* Dest) {
  // A missing destination raises here, while CopySelectedObjectsTo quietly returns.
  if (Dest == nullptr) throw EVXException("Invalid destination");
  TVXVObject* src = GetObjRecord(hobj);
  if (src == nullptr || src == &fNewObj) return -1;
  // The record goes without its picture; the destination gets its own copy.
  // Copying into this viewer moves the heap: src is not used after adding.
  TVXVObject plain = *src;
  const int32_t picture = src->BitmapIdx;
  const bool hasPicture = src->Kind == vxkBITMAP || (src->Kind == vxkMEMO && src->MemoHasBitmap);
  // The index counts in this viewer's picture list and would mean a different picture in the
  // destination's.
  plain.BitmapIdx = -1;
  const int32_t copy = Dest->addObjectCopy(plain);
  if (hasPicture && picture >= 0 && picture < BitmapsCount())
    Dest->setPicture(Dest->fObjHeap[static_cast<size_t>(copy)], fBitmaps[static_cast<size_t>(picture)].fBitmap.get());
  Dest->Update();
  return copy;
}

void TVarnexaVect::CopySelectedObjectsTo(TVarnexaVect* Dest) {
  if (Dest == nullptr) return;
  // Copying into this viewer adds to the store: walk a copy of the list.
  const std::vector<int32_t> sel = fSelObj;
  for (int32_t h : sel) CopyObjectTo(h, Dest);
  Dest->Update();
}

}  // namespace varnexa
