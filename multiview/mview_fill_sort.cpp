// Filling the grid from folders, lists, the mounted volumes and the pages of
// a multi-image file; moving and sorting entries; hiding entries by name.
//
// Every reordering is one permutation applied to the image list under the
// loader lock, after the background loading was cancelled: the loader
// addresses entries by index. The selection, the shown frame and the
// cursors follow their entries.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dir_content.h"
#include "foundation/file_routines.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/multi_frame_files.h"
#include "mio/multi_bitmap.h"
#include "multiview/mview_loader.h"
#include "multiview/varnexa_mview.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_utils.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// ---- names and patterns ------------------------------------------------------------------------

// The byte after the UTF-8 character that starts at i.
size_t mvfNextChar(std::string_view S, size_t i) {
  // The first step is unconditional, so callers advance even from a stray continuation byte. Bytes
  // of the form 10xxxxxx are then skipped: for "é" (C3 A9) at 0 the result is 2. For i below the
  // size, the result is at most the size.
  ++i;
  while (i < S.size() && (static_cast<unsigned char>(S[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// "*" any run, "?" one character, everything else itself (bytes compared as
// given: the caller folds the case).
bool mvfWildcardMatch(std::string_view Pattern, std::string_view Text) {
  // Greedy matching with one fallback: when a byte fails to match, the latest "*" takes one more
  // character and the rest of the pattern is tried again. Remembering the latest star is enough,
  // since whatever an earlier one matched stays good. "a*c" against "abcbc" first pairs c with
  // position 2, finds text left over, and lets the star grow until c meets position 4.
  size_t p = 0, t = 0;
  size_t starP = std::string_view::npos, starT = 0;
  while (t < Text.size()) {
    // The star is tested before the plain comparison, so a "*" that also stands in the text still
    // acts as a wildcard.
    if (p < Pattern.size() && Pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < Pattern.size() && Pattern[p] == '?') {
      ++p;
      t = mvfNextChar(Text, t);
    } else if (p < Pattern.size() && Pattern[p] == Text[t]) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      // The star's run grows by a whole UTF-8 character, so a retry does not begin in the middle
      // of one.
      p = starP + 1;
      starT = mvfNextChar(Text, starT);
      t = starT;
    } else {
      return false;
    }
  }
  while (p < Pattern.size() && Pattern[p] == '*') ++p;
  // Trailing stars may match nothing. An empty pattern therefore matches an empty text and no
  // other.
  return p == Pattern.size();
}

// The entries of a list separated by ";" or ",", trimmed, lower case.
std::vector<std::string> mvfSplitList(std::string_view List) {
  // Empty items are dropped, so "JPG; .png,," gives "jpg" and ".png", and an empty list gives no
  // items.
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= List.size()) {
    size_t end = List.find_first_of(";,", start);
    if (end == std::string_view::npos) end = List.size();
    std::string item = Trim(List.substr(start, end - start));
    if (!item.empty()) items.push_back(AnsiLowerCase(item));
    // After the last item end is the size, so start passes it and the loop ends.
    start = end + 1;
  }
  return items;
}

// Extension patterns ("jpg", ".jpg", "*.jpg", "*"): the part after "*." or ".".
std::vector<std::string> mvfExtensionPatterns(std::string_view List) {
  // "*.jpg", ".jpg" and "jpg" all become "jpg". A lone "*" is kept and matches every extension,
  // while "*." shrinks to an empty pattern that matches only an empty extension.
  std::vector<std::string> patterns = mvfSplitList(List);
  for (std::string& p : patterns) {
    if (p.rfind("*.", 0) == 0)
      p.erase(0, 2);
    else if (p.rfind('.', 0) == 0)
      p.erase(0, 1);
  }
  return patterns;
}

// LowerExt has to be in lower case and without its dot, as the patterns are. An empty list matches
// nothing, so a caller for whom "no list" means "everything" has to test for that first.
bool mvfExtensionListed(const std::vector<std::string>& Patterns, const std::string& LowerExt) {
  return std::any_of(Patterns.begin(), Patterns.end(),
                     [&](const std::string& p) { return mvfWildcardMatch(p, LowerExt); });
}

// A name the folder listing gave, used to build a path only when it names
// an entry of that folder and nothing else: no "." or "..", no delimiter,
// no control character.
bool mvfSafeListedName(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == "..") return false;
  return std::none_of(Name.begin(), Name.end(), [](char c) {
    // Where plain char is signed, the bytes of a UTF-8 name are negative and would count as
    // control characters; the cast keeps such names.
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || u < 0x20 || u == 0x7F;
  });
}

// ItemKind 2 is set on folders and 3 on mounted volumes by the fill methods below. Both are exempt
// from name filtering and sort ahead of the files.
bool mvfIsFolderKind(uint8_t Kind) { return Kind == 2 || Kind == 3; }

// ---- mounted volumes ---------------------------------------------------------------------------------

// The "\040"-style escapes of the mount table.
std::string mvfUnescapeMountField(const std::string& Field) {
  // "\040" gives 0*64 + 4*8 + 0 = 32, a space, so "/mnt/My\040Disk" becomes "/mnt/My Disk".
  // Anything that is not a backslash with three octal digits is copied as it stands.
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (size_t i = 0; i < Field.size(); ++i) {
    if (Field[i] == '\\' && i + 3 < Field.size() && octal(Field[i + 1]) && octal(Field[i + 2]) &&
        octal(Field[i + 3])) {
      const int value = (Field[i + 1] - '0') * 64 + (Field[i + 2] - '0') * 8 + (Field[i + 3] - '0');
      // Zero would put a terminator inside the path, and "\400" is 256 and does not fit a byte.
      // Such sequences fall through and are copied literally, beginning with the backslash.
      if (value > 0 && value < 256) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(Field[i]);
  }
  return out;
}

// The file-system types of volumes that live on another computer.
bool mvfIsNetworkFileSystem(const std::string& Type) {
  // The type is compared whole, so "fuse.sshfs" counts but another "fuse." type does not.
  static const char* const kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return Type == t; });
}

// A point is compared with the prefix itself or with the prefix and a slash, so "/devices" is not
// mistaken for something below "/dev".
bool mvfIsSystemMountPoint(const std::string& Point) {
  static const char* const kSystem[] = {"/proc", "/sys", "/dev", "/boot", "/snap", "/run"};
  for (const char* s : kSystem) {
    const std::string prefix = s;
    if (Point == prefix || Point.rfind(prefix + "/", 0) == 0) {
      // Removable media are mounted below /run/media.
      return !(prefix == "/run" && Point.rfind("/run/media/", 0) == 0);
    }
  }
  return false;
}

// The root first, then every folder on which a device-backed or network
// volume is mounted (the mount table of this process), each once.
std::vector<std::string> mvfMountedVolumes() {
  // The root is put in beforehand, so it is first and present even when the table cannot be
  // opened. Its own line in the table is then dropped by the duplicate test.
  std::vector<std::string> points{"/"};
  std::ifstream table("/proc/self/mounts");
  std::string line;
  while (std::getline(table, line)) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Only the device, the mount point and the type are needed, so splitting stops after three
    // fields. A space inside a field is written as an escape and does not split it.
    while (start < line.size() && fields.size() < 3) {
      // When no space is left, find returns npos and min turns it into the end of the line.
      const size_t end = std::min(line.find(' ', start), line.size());
      fields.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    if (fields.size() < 3) continue;
    const std::string device = mvfUnescapeMountField(fields[0]);
    const std::string point = mvfUnescapeMountField(fields[1]);
    const std::string& type = fields[2];
    // Squashfs images are commonly mounted through loop devices below /dev, so the device name
    // alone would let them in as volumes.
    const bool volume = (device.rfind("/dev/", 0) == 0 && type != "squashfs") || mvfIsNetworkFileSystem(type);
    // The cheap tests on the text come before VXIsFolder, so system mount points are dismissed
    // without a look at the file system.
    if (!volume || point.empty() || point[0] != '/' || mvfIsSystemMountPoint(point)) continue;
    if (std::find(points.begin(), points.end(), point) != points.end()) continue;
    // Single files bound into place are no volumes.
    if (!VXIsFolder(point)) continue;
    points.push_back(point);
  }
  return points;
}

// ---- sorting -------------------------------------------------------------------------------------------

// Runs of digits compare by their value (then the shorter run first), all
// else byte by byte.
int32_t mvfCompareNatural(std::string_view A, std::string_view B) {
  // "img2" comes before "img10" because its number has fewer digits, and "img2" before "img02"
  // because the value is equal and the run shorter. The result is -1, 0 or 1.
  size_t i = 0, j = 0;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < A.size() && j < B.size()) {
    if (digit(A[i]) && digit(B[j])) {
      // si and sj step over leading zeros; i and j keep the start of the whole run for the
      // tie-break on its length.
      size_t si = i, sj = j;
      while (si < A.size() && A[si] == '0') ++si;
      while (sj < B.size() && B[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < A.size() && digit(A[ei])) ++ei;
      while (ej < B.size() && digit(B[ej])) ++ej;
      // Without leading zeros the longer number is the larger one, and numbers of equal length
      // compare like text. Nothing is converted to an integer, so a run of digits of any length
      // cannot overflow.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      if (const int c = A.substr(si, ei - si).compare(B.substr(sj, ej - sj)); c != 0) return c < 0 ? -1 : 1;
      // This settles the order before the text behind the number is seen: "a01b" comes after
      // "a1c". For "0" and "00" the significant parts are both empty and the run lengths 1 and 2
      // decide.
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    // Compared as unsigned bytes, so non-ASCII UTF-8 text follows ASCII whether or not plain char
    // is signed.
    const auto ca = static_cast<unsigned char>(A[i]), cb = static_cast<unsigned char>(B[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  // At least one text is used up here. The one with less left comes first, so "a" precedes "ab".
  if (A.size() - i == B.size() - j) return 0;
  return A.size() - i < B.size() - j ? -1 : 1;
}

// std::string::compare may return any int. It is brought down to -1, 0 or 1 so both modes answer
// alike and Sort can negate the result without overflow.
int32_t mvfCompareText(const std::string& A, const std::string& B, bool Natural) {
  if (Natural) return mvfCompareNatural(A, B);
  const int c = A.compare(B);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Compared and not subtracted: the difference of two 64-bit sizes could overflow, and that of two
// dates would lose its fraction in an int32_t.
template <typename T>
int32_t mvfCompareValues(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

// What one entry is sorted by, read once before the sort.
struct MvfSortKey {
  // Sort fills only the members its order needs. The others keep their defaults, so they compare
  // as equal and do not disturb the result.
  bool folder = false;
  std::string text;
  // text2 and number2 break ties: the file name among equal extensions, the extension among equal
  // file types, the width among equal pixel counts.
  std::string text2;
  int64_t number = 0;
  int64_t number2 = 0;
  double date = 0;
};

// A stable merge sort that stays inside its arrays whatever Compare answers:
// the comparison is the caller's and need not be consistent.
std::vector<int32_t> mvfStableOrder(int32_t Count, const std::function<int32_t(int32_t, int32_t)>& Compare) {
  // Works bottom up on indexes: runs of 1 are merged into runs of 2, then 4, and so on. Every
  // index is copied exactly once per pass, so the result is a permutation even for a contradictory
  // comparison, which is what rearrangeEntries demands. A negative Count gives an empty order.
  std::vector<int32_t> order(static_cast<size_t>(std::max(Count, 0)));
  std::iota(order.begin(), order.end(), 0);
  std::vector<int32_t> scratch(order.size());
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
      // Both bounds are clamped to the array. With 5 entries and width 2, the last run starts at 4
      // and has mid = hi = 5, so it is simply copied.
      const size_t mid = std::min(lo + width, order.size()), hi = std::min(lo + 2 * width, order.size());
      // The right run's entry is taken only when it is strictly smaller. On a tie the left one
      // goes first, which makes the sort stable.
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) scratch[out++] = Compare(order[b], order[a]) < 0 ? order[b++] : order[a++];
      while (a < mid) scratch[out++] = order[a++];
      while (b < hi) scratch[out++] = order[b++];
    }
    // The merged runs are in scratch, so after the swap order holds the latest state for the next
    // pass or the return.
    order.swap(scratch);
  }
  return order;
}

// Holds the grid's refreshes back until it goes (the last unlock refreshes).
struct MvfUpdateLock {
  // The token is taken together with the lock. Handlers that run during a fill may destroy the
  // view, and the destructor then has to leave it alone.
  explicit MvfUpdateLock(TVXCustomMView& View) : view(View), alive(View.AliveToken()) { View.LockUpdate(); }
  ~MvfUpdateLock() {
    if (*alive) (void)view.UnlockUpdate();
  }
  // A copy would unlock a second time for a single LockUpdate.
  MvfUpdateLock(const MvfUpdateLock&) = delete;
  MvfUpdateLock& operator=(const MvfUpdateLock&) = delete;
  TVXCustomMView& view;
  std::shared_ptr<bool> alive;
};

}  // namespace

// ---- small operations ------------------------------------------------------------------------------

void TVXCustomMView::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount) {
  if (fImageList) fImageList->PrepareSpaceFor(Width, Height, Bitcount, ImageCount);
}

void TVXCustomMView::ProbeLastSort(TVXVarnexaMViewSortBy& OrderBy, bool& Ascending,
                                   bool& CaseSensitive) const noexcept {
  OrderBy = fLastSortBy;
  Ascending = fLastSortAscending;
  CaseSensitive = fLastSortCaseSensitive;
}

// A linear search by exact bytes, so names differing in case are different. Of several entries
// with the same name the first is returned, and -1 if there is none.
int32_t TVXCustomMView::FilenameToIndex(const std::string& sFilename) {
  for (int32_t i = 0; i < GetImageCount(); ++i)
    if (entry(i)->FileName == sFilename) return i;
  return -1;
}

// ---- filtering by name -------------------------------------------------------------------------------

bool TVXCustomMView::FilenameMatchesFilter(const std::string& FileName, const std::string& Filter) {
  // A filter without any item, such as "" or ";", lets everything pass. Only the part after the
  // last folder is compared, in lower case on both sides.
  const std::vector<std::string> patterns = mvfSplitList(Filter);
  if (patterns.empty()) return true;
  const std::string name = AnsiLowerCase(VXExtractFileName(FileName));
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
    // Without a wildcard the item may stand anywhere in the name: "cat" finds "Concat.png". With a
    // wildcard the whole name has to match, so "cat*" does not find it.
    if (p.find_first_of("*?") == std::string::npos) return name.find(p) != std::string::npos;
    return mvfWildcardMatch(p, name);
  });
}

// "*" alone counts as no filter. An OnFilter handler makes the filter active even without a
// pattern.
bool TVXCustomMView::filterActive() const {
  return (!fFilenameFilter.empty() && fFilenameFilter != "*") || bool(OnFilter);
}

void TVXCustomMView::applyFilenameFilter() {
  if (fImageList == nullptr) return;
  // When the filter has just been switched off, the marks it left are cleared once. Later calls
  // without a filter leave the entries untouched.
  if (!filterActive()) {
    if (fFilterWasActive)
      for (int32_t i = 0; i < fImageList->Count(); ++i) entry(i)->Filtered = false;
    fFilterWasActive = false;
    return;
  }
  fFilterWasActive = true;
  const std::shared_ptr<bool> alive = fAlive;
  const bool byName = !fFilenameFilter.empty() && fFilenameFilter != "*";
  // The count is read anew in each round because OnFilter may add or delete entries.
  for (int32_t i = 0; i < GetImageCount(); ++i) {
    TVXImageInfo* info = entry(i);
    // Folders and drives stay, so that a filtered folder grid can still be
    // browsed.
    bool shown = mvfIsFolderKind(info->ItemKind) || !byName || FilenameMatchesFilter(info->FileName, fFilenameFilter);
    if (OnFilter) {
      // The handler gets a copy of the name, which stays valid if it deletes the entry.
      const std::string name = info->FileName;
      OnFilter(this, i, name, shown);
      if (!*alive) return;
      info = entry(i);  // the handler may have changed the list
      if (info == nullptr) break;
    }
    info->Filtered = !shown;
  }
}

// Entries after the selected one are tried first, then those before it, nearest first. With 2
// selected, 2 and 3 hidden, 1 and 4 shown, the choice is 4. If everything is hidden, next stays -1
// and nothing is selected.
void TVXCustomMView::reselectIfFiltered() {
  const TVXImageInfo* selected = entry(fSelectedImage);
  if (selected == nullptr || !selected->Filtered) return;
  int32_t next = -1;
  for (int32_t i = fSelectedImage + 1; i < GetImageCount() && next < 0; ++i)
    if (!entry(i)->Filtered) next = i;
  for (int32_t i = fSelectedImage - 1; i >= 0 && next < 0; --i)
    if (!entry(i)->Filtered) next = i;
  SetSelectedImage(next);
}

// ---- reordering -----------------------------------------------------------------------------------------

void TVXCustomMView::rearrangeEntries(const std::vector<int32_t>& NewOrder) {
  // NewOrder[k] names, by its present index, the entry that shall stand at k. newIndex is the
  // inverse: {2, 0, 1} gives {1, 2, 0}, so the entry now at 0 moves to 1. A vector of the wrong
  // size or with a repeated or foreign index is ignored before anything has changed.
  const int32_t n = GetImageCount();
  if (static_cast<int32_t>(NewOrder.size()) != n) return;
  std::vector<int32_t> newIndex(static_cast<size_t>(n), -1);
  bool identity = true;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t old = NewOrder[static_cast<size_t>(k)];
    if (old < 0 || old >= n || newIndex[static_cast<size_t>(old)] != -1) return;  // not a permutation
    newIndex[static_cast<size_t>(old)] = k;
    identity = identity && old == k;
  }
  // An order that changes nothing returns before playback and loading are stopped, so no events
  // are raised either.
  if (identity) return;
  auto* list = dynamic_cast<TVXMultiBitmap*>(fImageList);
  if (list == nullptr) return;
  stopPlaying();
  CancelLoading();
  {
    // Held over all swaps and the notice to the loader, so code that takes this lock does not see
    // a half-sorted list.
    TCriticalSectionLock lock(loaderLock());
    // who[p]: the entry (by its index before) now at p; at[e]: where entry e is.
    std::vector<int32_t> who(static_cast<size_t>(n)), at(static_cast<size_t>(n));
    std::iota(who.begin(), who.end(), 0);
    std::iota(at.begin(), at.end(), 0);
    // Each step settles position k for good, so a wanted entry is found at k or later and n
    // entries need at most n - 1 swaps. For {2, 0, 1}: swapping 0 with 2 gives 2, 1, 0; swapping 1
    // with 2 gives 2, 0, 1; position 2 is then right already.
    for (int32_t k = 0; k < n; ++k) {
      const int32_t wanted = NewOrder[static_cast<size_t>(k)];
      const int32_t p = at[static_cast<size_t>(wanted)];
      if (p == k) continue;
      list->SwapImages(k, p);
      const int32_t displaced = who[static_cast<size_t>(k)];
      // who and at are inverse to each other and have to be updated together, or a later step
      // would swap the wrong image.
      who[static_cast<size_t>(k)] = wanted;
      who[static_cast<size_t>(p)] = displaced;
      at[static_cast<size_t>(wanted)] = k;
      at[static_cast<size_t>(displaced)] = p;
    }
    fLoader->EntriesRearranged();
  }
  // An index of -1 means "none" and is left as it is.
  const auto follow = [&](int32_t& idx) {
    if (idx >= 0 && idx < n) idx = newIndex[static_cast<size_t>(idx)];
  };
  follow(fSelectedImage);
  for (int32_t& s : fMultiSelectedImages) follow(s);
  follow(fVisibleFrame);
  follow(fSelectionAnchor);
  follow(fSelectedAtMouseDown);
  follow(fMouseDownThumbIndex);
  // These two belong to the place under the mouse and not to an entry. Another entry may lie there
  // now, so they are forgotten instead of carried along.
  fHoverIndex = -1;
  fLastMouseIndex = -1;
  const std::shared_ptr<bool> alive = fAlive;
  CallBitmapChangeEvents(vxctMViewContent);
  if (!*alive) return;
  UpdateEx(false, fSelectedImageAlwaysVisible);
  if (*alive) listChanged();
}

// destination is the index the entry has afterwards. With 5 entries, moving 1 to 3 gives 0, 2, 3,
// 1, 4. A destination past the end means the last place.
void TVXCustomMView::moveEntry(int32_t idx, int32_t destination) {
  const int32_t n = GetImageCount();
  if (!validIndex(idx) || destination < 0) return;
  const int32_t to = std::min(destination, n - 1);
  if (to == idx) return;
  std::vector<int32_t> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  order.erase(order.begin() + idx);
  // One element is missing at this point, so begin() + to is at most end() and the insertion is
  // valid.
  order.insert(order.begin() + to, idx);
  rearrangeEntries(order);
}

void TVXCustomMView::sortByComparison(const std::function<int32_t(int32_t, int32_t)>& Compare) {
  // Compare is the caller's code and may destroy the view, so the token is taken before the first
  // call.
  const std::shared_ptr<bool> alive = fAlive;
  // Nothing is stored into the entries while they are compared.
  CancelLoading();
  const int32_t n = GetImageCount();
  // Compare sees the indexes from before the sort throughout, because no entry moves until the
  // whole order is known.
  std::vector<int32_t> order = mvfStableOrder(n, Compare);
  // A comparison that changed the list leaves its order as it is now.
  if (!*alive || GetImageCount() != n) return;
  rearrangeEntries(order);
}

void TVarnexaMView::MoveImage(int32_t idx, int32_t destination) { moveEntry(idx, destination); }

// The group consists of the multi-selection without duplicates and invalid indexes, or of the
// selected image when that is empty. It keeps the order of selection unless UseDisplayOrder asks
// for the order in the grid.
void TVarnexaMView::MoveSelectedImagesTo(int32_t beforeImage, bool UseDisplayOrder) {
  const int32_t n = ImageCount();
  std::vector<int32_t> group;
  for (int32_t s : fMultiSelectedImages)
    if (validIndex(s) && std::find(group.begin(), group.end(), s) == group.end()) group.push_back(s);
  if (group.empty() && validIndex(fSelectedImage)) group.push_back(fSelectedImage);
  if (group.empty()) return;
  if (UseDisplayOrder) std::sort(group.begin(), group.end());
  std::vector<bool> moving(static_cast<size_t>(n), false);
  for (int32_t g : group) moving[static_cast<size_t>(g)] = true;
  // The group goes in front of the first entry at or after beforeImage that
  // stays where it is.
  int32_t anchor = -1;
  // A negative beforeImage, or one with only moving entries from there on, leaves the anchor at -1
  // and the group goes to the end.
  if (beforeImage >= 0)
    for (int32_t i = beforeImage; i < n && anchor < 0; ++i)
      if (!moving[static_cast<size_t>(i)]) anchor = i;
  // With 6 entries, group {1, 4} and beforeImage 4, entry 4 itself moves, so the anchor is 5. The
  // loop collects 0, 2, 3, then the group 1, 4, then 5.
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    if (i == anchor) order.insert(order.end(), group.begin(), group.end());
    if (!moving[static_cast<size_t>(i)]) order.push_back(i);
  }
  if (anchor < 0) order.insert(order.end(), group.begin(), group.end());
  rearrangeEntries(order);
}

// ---- sorting ------------------------------------------------------------------------------------------------

void TVarnexaMView::Sort(TVXVarnexaMViewSortBy OrderBy, TVXMSortOptions SortOptions) {
  const bool descending = SortOptions.Contains(vxsDescending);
  const bool caseSensitive = SortOptions.Contains(vxsCaseSensitive);
  const bool natural = SortOptions.Contains(vxsNaturalSorting);
  // Recorded before the return below, so ProbeLastSort also reports an order that has no built-in
  // key and moves nothing.
  fLastSortBy = OrderBy;
  fLastSortAscending = !descending;
  fLastSortCaseSensitive = caseSensitive;
  if (OrderBy == vxsbCustom || OrderBy == vxsbNone) return;
  // Nothing is stored into the entries while their keys are read.
  CancelLoading();
  const std::shared_ptr<bool> alive = fAlive;
  const int32_t n = ImageCount();
  const auto fold = [&](std::string Text) { return caseSensitive ? Text : AnsiLowerCase(Text); };
  // The keys are read once per entry, not once per comparison. They are addressed by the index
  // before the sort, which stays valid because entries move only after the order is complete.
  std::vector<MvfSortKey> keys(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    if (!validIndex(i)) return;  // a text handler changed the list
    MvfSortKey& k = keys[static_cast<size_t>(i)];
    const TVXImageInfo* info = entry(i);
    k.folder = mvfIsFolderKind(info->ItemKind);
    const std::string file = info->FileName;
    switch (OrderBy) {
      case vxsbFilename: k.text = fold(file); break;
      case vxsbTopText: k.text = fold(GetDisplayText(i, vxmtpTop)); break;
      case vxsbBottomText: k.text = fold(GetDisplayText(i, vxmtpBottom)); break;
      case vxsbInfoText: k.text = fold(GetDisplayText(i, vxmtpInfo)); break;
      case vxsbImageSize:
        // Widened before the multiplication: 60000 x 60000 is 3,600,000,000 and exceeds an
        // int32_t.
        k.number = int64_t(ImageOriginalWidth(i)) * ImageOriginalHeight(i);
        // 200 x 100 and 100 x 200 have the same 20,000 pixels; ascending, the one of width 100
        // comes first.
        k.number2 = ImageOriginalWidth(i);
        break;
      case vxsbFilenameWithoutPath: k.text = fold(VXExtractFileName(file)); break;
      case vxsbFileExtension:
        k.text = fold(VXExtractFileExtLower(VXExtractFileName(file), false));
        k.text2 = fold(VXExtractFileName(file));
        break;
      case vxsbFileSize: k.number = ImageFileSize(i); break;
      case vxsbCreateDate: k.date = ImageCreateDate(i); break;
      case vxsbEditDate: k.date = ImageEditDate(i); break;
      case vxsbFileType:
        k.text = fold(ImageFileType(i));
        k.text2 = fold(VXExtractFileExtLower(VXExtractFileName(file), false));
        break;
      default: break;
    }
    if (!*alive) return;
  }
  // If entries were added or removed while the keys were read, the keys no longer belong to the
  // indexes and the list stays as it is.
  if (ImageCount() != n) return;
  const auto compare = [&](int32_t a, int32_t b) -> int32_t {
    const MvfSortKey& x = keys[static_cast<size_t>(a)];
    const MvfSortKey& y = keys[static_cast<size_t>(b)];
    // Folders and drives come first in either direction.
    if (x.folder != y.folder) return x.folder ? -1 : 1;
    int32_t c = 0;
    switch (OrderBy) {
      case vxsbImageSize:
        c = mvfCompareValues(x.number, y.number);
        if (c == 0) c = mvfCompareValues(x.number2, y.number2);
        break;
      case vxsbFileSize: c = mvfCompareValues(x.number, y.number); break;
      case vxsbCreateDate:
      case vxsbEditDate: c = mvfCompareValues(x.date, y.date); break;
      // The orders by text. Natural comparison applies here alone; sizes and dates are compared as
      // numbers.
      default:
        c = mvfCompareText(x.text, y.text, natural);
        if (c == 0) c = mvfCompareText(x.text2, y.text2, natural);
        break;
    }
    // The result is negated and the finished order is not reversed. Entries that compare as equal
    // thus keep their order in both directions, and the folders above are not affected.
    return descending ? -c : c;
  };
  sortByComparison(compare);
}

// Translates the two flags into options. Natural sorting cannot be asked for here and is off.
void TVarnexaMView::Sort(TVXVarnexaMViewSortBy OrderBy, bool Ascending, bool CaseSensitive) {
  TVXMSortOptions options;
  if (!Ascending) options.Include(vxsDescending);
  if (CaseSensitive) options.Include(vxsCaseSensitive);
  Sort(OrderBy, options);
}

// The comparison decides alone: folders are not put first as they are by the built-in orders. It
// receives the indexes of two entries and answers negative, zero or positive.
void TVarnexaMView::Sort(TVXVarnexaMViewSortCompare Compare) {
  if (Compare == nullptr) return;
  fLastSortBy = vxsbCustom;
  fLastSortAscending = true;
  sortByComparison([Compare](int32_t a, int32_t b) { return Compare(a, b); });
}

void TVarnexaMView::Sort(TVXVarnexaMViewSortCompareEx CompareEx) {
  if (!CompareEx) return;
  fLastSortBy = vxsbCustom;
  fLastSortAscending = true;
  sortByComparison(CompareEx);
}

// ---- filling --------------------------------------------------------------------------------------------------

void TVarnexaMView::FillFromDirectory(const std::string& Directory, TVXFolderFileTypes FileTypes,
                                      const std::string& FilterMask, bool LoadOnDemand,
                                      TVXVarnexaMViewDefaultText DefaultTopText,
                                      TVXVarnexaMViewDefaultText DefaultInfoText,
                                      TVXVarnexaMViewDefaultText DefaultBottomText, bool bShowHiddenFiles,
                                      bool bShowFolders) {
  // FilterMask counts only for vxfCustom. All files and the custom type admit unknown formats, the
  // other types go by known extensions, and there is neither a limit nor a look into the content.
  const bool custom = FileTypes == vxfCustom;
  FillFromDirectory(Directory, -1, FileTypes == vxfAllFiles || custom, std::string(), false,
                    custom ? FilterMask : std::string(), FileTypes == vxfAllImagesAndVideos, LoadOnDemand,
                    DefaultTopText, DefaultInfoText, DefaultBottomText, bShowHiddenFiles, bShowFolders,
                    std::string());
}

void TVarnexaMView::FillFromDirectory(const std::string& Directory, int32_t Limit, bool AllowUnknownFormats,
                                      const std::string& ExcludeExtensions, bool DetectFileFormat,
                                      const std::string& FilterMask, bool IncludeVideoFiles, bool LoadOnDemand,
                                      TVXVarnexaMViewDefaultText DefaultTopText,
                                      TVXVarnexaMViewDefaultText DefaultInfoText,
                                      TVXVarnexaMViewDefaultText DefaultBottomText, bool bShowHiddenFiles,
                                      bool bShowFolders, const std::string& FilenameFilter) {
  CancelLoading();
  if (Directory.empty()) return;
  const std::string folder = VXIncludeTrailingPathDelimiter(Directory);
  const std::vector<std::string> excluded = mvfExtensionPatterns(ExcludeExtensions);
  const std::vector<std::string> wanted = mvfExtensionPatterns(FilterMask);
  const bool byName = !FilenameFilter.empty() && FilenameFilter != "*";

  // The folder is read completely before the first entry is added. That puts folders ahead of
  // files and keeps handlers from running in the middle of the listing.
  struct Candidate {
    std::string path;
    bool folder;
    bool hidden;
    int64_t size;
    TDateTime created;
    TDateTime edited;
  };
  std::vector<Candidate> folders, files;
  TVXDirContent listing(folder + "*.*", false);
  std::string name;
  while (listing.GetItem(name, true, bShowFolders, bShowHiddenFiles)) {
    if (!mvfSafeListedName(name)) continue;
    Candidate c{folder + name,         listing.IsFolder(),  listing.IsHiddenFile(),
                listing.FileSizeBytes(), listing.CreateDate(), listing.EditDate()};
    // Folders bypass the extension and name filters, which apply to files.
    if (c.folder) {
      folders.push_back(std::move(c));
      continue;
    }
    const std::string ext = VXExtractFileExtLower(name, false);
    // An excluded extension loses even when FilterMask asks for it.
    if (mvfExtensionListed(excluded, ext)) continue;
    if (!wanted.empty() && !mvfExtensionListed(wanted, ext)) continue;
    if (byName && !FilenameMatchesFilter(name, FilenameFilter)) continue;
    bool known = AllowUnknownFormats || VXIsKnownImageFile(c.path, IncludeVideoFiles);
    // The content is examined only if the extension did not already decide. A file whose
    // examination throws is left out and the listing goes on.
    if (!known && DetectFileFormat) {
      try {
        // Content that turns out to be a video counts only with the videos.
        const int32_t found = VXDetectFileFormat(c.path, 0);
        const bool video = found == ioAVI || found == ioWMV || found == ioMPEG;
        known = found != ioNone && (!video || IncludeVideoFiles);
      } catch (const std::exception&) {
        known = false;
      }
    }
    if (known) files.push_back(std::move(c));
  }

  const std::shared_ptr<bool> alive = fAlive;
  MvfUpdateLock lock(*this);
  int32_t appendedFiles = 0;
  const auto add = [&](const Candidate& c) {
    // Limit counts files that were really added: a file refused by OnImageAdd uses up no place,
    // and folders are not counted. -1 means no limit, 0 no files.
    if (!c.folder && Limit > -1 && appendedFiles >= Limit) return;
    const int32_t idx = ImageCount();
    if (OnImageAdd) {
      bool allow = true;
      OnImageAdd(this, idx, c.path, c.folder, c.hidden, c.size, c.created, c.edited, allow);
      if (!*alive || !allow) return;
    }
    // A folder has no image to load.
    InsertImage(idx, c.path, LoadOnDemand || c.folder, DefaultTopText, DefaultInfoText, DefaultBottomText, false);
    if (!*alive) return;
    TVXImageInfo* info = entry(idx);
    // The insertion may run handlers that change the list. The details are stored only if the
    // entry at idx is still the one just added.
    if (info == nullptr || info->FileName != c.path) return;
    if (c.folder) info->ItemKind = 2;
    info->FileSize = c.size;
    info->CreateDate = c.created;
    info->EditDate = c.edited;
    if (!c.folder) ++appendedFiles;
  };
  for (const Candidate& c : folders) {
    add(c);
    if (!*alive) return;
  }
  for (const Candidate& c : files) {
    if (Limit > -1 && appendedFiles >= Limit) break;
    add(c);
    if (!*alive) return;
  }
}

void TVarnexaMView::FillFromList(TStrings* ssFiles, const std::string& Directory, bool LoadOnDemand,
                                 TVXVarnexaMViewDefaultText DefaultTopText, TVXVarnexaMViewDefaultText DefaultInfoText,
                                 TVXVarnexaMViewDefaultText DefaultBottomText, bool GetFileInfo) {
  if (ssFiles == nullptr) return;
  CancelLoading();
  const std::string folder = Directory.empty() ? std::string() : VXIncludeTrailingPathDelimiter(Directory);
  const std::shared_ptr<bool> alive = fAlive;
  MvfUpdateLock lock(*this);
  // The count is read in each round, so a list that a handler shortens is not read past its end.
  for (int32_t i = 0; i < ssFiles->Count(); ++i) {
    const std::string name = ssFiles->Strings(i);
    if (name.empty()) continue;
    // An absolute name ignores Directory. With "/x", "b.jpg" becomes "/x/b.jpg"; without a
    // Directory it stays relative.
    const std::string path = name[0] == '/' ? name : folder + name;
    const int32_t idx = ImageCount();
    InsertImage(idx, path, LoadOnDemand, DefaultTopText, DefaultInfoText, DefaultBottomText, false);
    if (!*alive) return;
    if (TVXImageInfo* info = entry(idx); info != nullptr && GetFileInfo) readFileInfo(*info);
  }
}

bool TVarnexaMView::FillWithDrives() {
  CancelLoading();
  const std::shared_ptr<bool> alive = fAlive;
  MvfUpdateLock lock(*this);
  // Turns true with the first volume that arrived in the grid, so the result tells whether
  // anything was added.
  bool added = false;
  for (const std::string& point : mvfMountedVolumes()) {
    const int32_t idx = ImageCount();
    // Inserted for loading on demand, as a mount point has no image of its own to load.
    InsertImage(idx, point, true, vxdtNone, vxdtNone, vxdtNone, false);
    if (!*alive) return added;
    if (TVXImageInfo* info = entry(idx); info != nullptr && info->FileName == point) {
      info->ItemKind = 3;
      added = true;
    }
  }
  return added;
}

void TVarnexaMView::LoadFromFileOnDemand(const std::string& FileName, bool Append) {
  // With Append the pages follow the present entries, otherwise the grid is emptied first. A file
  // whose pages cannot be counted adds nothing.
  const std::shared_ptr<bool> alive = fAlive;
  if (!Append)
    Clear();
  else
    CancelLoading();
  if (!*alive) return;
  int32_t pages = 0;
  try {
    pages = VXFileImageCount(FileName);
  } catch (const std::exception&) {
    pages = 0;
  }
  if (pages <= 0) return;
  MvfUpdateLock lock(*this);
  for (int32_t page = 0; page < pages; ++page) {
    const int32_t idx = ImageCount();
    // The entry is created blank and named afterwards. Pages count from 0, so a file of three
    // pages gives the names "::0", "::1" and "::2".
    InsertImageEx(idx, imsAuto);
    if (!*alive) return;
    // The loader reads page n of "file::n" when the entry is shown.
    SetImageFileName(idx, FileName + "::" + std::to_string(page));
    listAdded(idx);
    if (!*alive) return;
  }
  listChanged();
}

}  // namespace varnexa
