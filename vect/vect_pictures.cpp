// TVarnexaVect's shared picture list: objects that show equal pictures share
// one entry (while ShareBitmaps is on), counted by its users; an entry whose
// last user went is emptied and reused by the next new picture.

#include "processing/image_statistics.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

// Keeps each object's picture as an index into fBitmaps, with -1 for none. setPicture drops the
// object's old entry, then joins an equal one or stores a new copy, while takeSharedPicture starts
// from an entry already in the list. Entries are emptied rather than erased, because erasing one
// would shift the indexes other objects hold.
TVXExtendedObjectHolder::~TVXExtendedObjectHolder() = default;

void TVarnexaVect::releasePicture(TVXVObject& Obj) {
  const int32_t idx = Obj.BitmapIdx;
  Obj.BitmapIdx = -1;
  if (idx < 0 || idx >= BitmapsCount()) return;
  TVXVBitmap& entry = fBitmaps[static_cast<size_t>(idx)];
  if (entry.fRefCount <= 1) {
    entry.fBitmap.reset();
    entry.fRefCount = 0;
  } else {
    --entry.fRefCount;
  }
}

int32_t TVarnexaVect::freePictureEntry() {
  // The lowest empty slot wins: with 0 and 2 filled, 1 is returned. Growing the list may move its
  // entries, so references taken earlier must not be used afterwards.
  for (int32_t i = 0; i < BitmapsCount(); ++i)
    if (!fBitmaps[static_cast<size_t>(i)].fBitmap) return i;
  fBitmaps.emplace_back();
  return BitmapsCount() - 1;
}

void TVarnexaVect::setPicture(TVXVObject& Obj, TVXBitmap* Picture) {
  // Releasing first lets a slot that only this object used take the new picture; a null Picture
  // then simply leaves the object without one.
  releasePicture(Obj);
  if (Picture == nullptr) return;
  if (fShareBitmaps) {
    for (int32_t i = BitmapsCount() - 1; i >= 0; --i) {
      TVXVBitmap& entry = fBitmaps[static_cast<size_t>(i)];
      if (entry.fBitmap && VXBitmapsEqual(entry.fBitmap.get(), Picture)) {
        ++entry.fRefCount;
        Obj.BitmapIdx = i;
        return;
      }
    }
  }
  auto copy = std::make_unique<TVXBitmap>();
  copy->AssignEx(Picture, true);
  const int32_t slot = freePictureEntry();
  fBitmaps[static_cast<size_t>(slot)].fBitmap = std::move(copy);
  fBitmaps[static_cast<size_t>(slot)].fRefCount = 1;
  Obj.BitmapIdx = slot;
}

void TVarnexaVect::takeSharedPicture(TVXVObject& Obj, int32_t Entry) {
  // The old index is overwritten without a release, so Obj must not hold a counted use here, or
  // that count would never drop.
  Obj.BitmapIdx = -1;
  if (Entry < 0 || Entry >= BitmapsCount() || !fBitmaps[static_cast<size_t>(Entry)].fBitmap) return;
  if (fShareBitmaps) {
    ++fBitmaps[static_cast<size_t>(Entry)].fRefCount;
    Obj.BitmapIdx = Entry;
    return;
  }
  auto copy = std::make_unique<TVXBitmap>();
  copy->AssignEx(fBitmaps[static_cast<size_t>(Entry)].fBitmap.get(), true);
  const int32_t slot = freePictureEntry();
  fBitmaps[static_cast<size_t>(slot)].fBitmap = std::move(copy);
  fBitmaps[static_cast<size_t>(slot)].fRefCount = 1;
  Obj.BitmapIdx = slot;
}

TVXBitmap* TVarnexaVect::GetObjBitmap(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || rec->BitmapIdx < 0 || rec->BitmapIdx >= BitmapsCount()) return nullptr;
  return fBitmaps[static_cast<size_t>(rec->BitmapIdx)].fBitmap.get();
}

void TVarnexaVect::SetObjBitmap(int32_t hobj, TVXBitmap* v) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  setPicture(*rec, v);
  // Changing the record -1 does not trigger an Update.
  if (hobj != -1) Update();
}

}  // namespace varnexa
