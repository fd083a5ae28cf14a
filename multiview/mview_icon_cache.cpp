// The grid's icon cache: icons by extension, the least recently used one
// dropped when the list is full.

#include <algorithm>

#include "bitmap/bitmap.h"
#include "multiview/mview_caches.h"
#include "platform/rtl/file_utils.h"

namespace varnexa {

namespace {

std::string cchAsciiLower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
  return Text;
}

}  // namespace

// ---- one icon -----------------------------------------------------------------------------

TVXCachedIcon::TVXCachedIcon(std::unique_ptr<TVXBitmap> aBmp, const std::string& sExt, TCachedIconType aType)
    : fBitmap(std::move(aBmp)), fExt(sExt), fType(aType) {}

TVXCachedIcon::~TVXCachedIcon() = default;

bool TVXCachedIcon::MatchesExt(const std::string& sExt) const { return cchAsciiLower(sExt) == cchAsciiLower(fExt); }

// ---- the list --------------------------------------------------------------------------------

TVXCachedIconList::TVXCachedIconList(TVXCustomMView* Owner, int32_t MaxIconCount)
    : fOwner(Owner), fMaxIconCount(std::max(0, MaxIconCount)) {}

TVXCachedIconList::~TVXCachedIconList() = default;

std::string TVXCachedIconList::keyOf(const std::string& sFilename, bool bIsFolder) {
  if (bIsFolder) return "/";
  // A name that ends in a dot has no extension either: its icon, like that
  // of a name without one, comes from the file's content.
  std::string ext = ExtractFileExt(sFilename);
  return ext.size() > 1 ? cchAsciiLower(std::move(ext)) : std::string();
}

bool TVXCachedIconList::RetrieveFromCache(TCachedIconType aType, const std::string& sFilename, bool bIsFolder,
                                          TVXBitmap*& Dest, bool bWantCopy) {
  if (!Enabled) return false;
  const std::string key = keyOf(sFilename, bIsFolder);
  if (key.empty()) return false;
  std::lock_guard<std::mutex> guard(fLock);
  const auto hit = std::find_if(fIcons.begin(), fIcons.end(), [&](const std::unique_ptr<TVXCachedIcon>& Icon) {
    return Icon->IconType() == aType && Icon->MatchesExt(key);
  });
  if (hit == fIcons.end()) return false;
  if (bWantCopy && !Dest) return false;
  std::rotate(fIcons.begin(), hit, hit + 1);
  TVXBitmap* icon = fIcons.front()->Bitmap();
  if (bWantCopy) {
    Dest->Assign(icon);
  } else {
    Dest = icon;
  }
  return true;
}

void TVXCachedIconList::SaveToCache(TVXBitmap* Image, TCachedIconType aType, const std::string& sFilename,
                                    bool bIsFolder) {
  if (!Enabled || !Image || Image->IsEmpty() || fMaxIconCount < 1) return;
  const std::string key = keyOf(sFilename, bIsFolder);
  if (key.empty()) return;
  // The copy is made before the lock is taken: the lock only guards the
  // list.
  auto copy = std::make_unique<TVXBitmap>();
  copy->Assign(Image);
  auto icon = std::make_unique<TVXCachedIcon>(std::move(copy), key, aType);
  std::lock_guard<std::mutex> guard(fLock);
  std::erase_if(fIcons, [&](const std::unique_ptr<TVXCachedIcon>& Icon) {
    return Icon->IconType() == aType && Icon->MatchesExt(key);
  });
  while (static_cast<int32_t>(fIcons.size()) >= fMaxIconCount) fIcons.pop_back();
  fIcons.insert(fIcons.begin(), std::move(icon));
}

void TVXCachedIconList::Clear() {
  std::vector<std::unique_ptr<TVXCachedIcon>> dropped;
  {
    std::lock_guard<std::mutex> guard(fLock);
    dropped.swap(fIcons);
  }
}

int32_t TVXCachedIconList::Count() const {
  std::lock_guard<std::mutex> guard(fLock);
  return static_cast<int32_t>(fIcons.size());
}

}  // namespace varnexa
