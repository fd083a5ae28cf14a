/*
 * Lists the entries of one folder that match a name pattern and a set of filters. The constructor
 * splits the path into folder and pattern and opens the folder; GetItem then reads forward to the
 * next entry that passes, filling the fields the properties return. fHandle stays null when the
 * path cannot be listed, and GetItem then fails at once. PopulateStrings and VXFindFirstFile are
 * short uses of such a listing.
 */
#include "foundation/dir_content.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "foundation/file_routines.h"
#include "foundation/shell_routines.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/utf8_detail.h"

namespace varnexa {

namespace {

// Seconds between 1601-01-01 and 1970-01-01, the epochs of file times and
// of the system clock.
constexpr int64_t kFileTimeEpochSeconds = 11644473600;

// File times count steps of 100 nanoseconds from 1601: the Unix time 0 becomes 11644473600
// seconds, or 116444736000000000 steps. A time before 1601 would be negative, so it yields 0.
TDateTime localDate(const struct statx_timestamp& t) {
  const int64_t seconds = t.tv_sec + kFileTimeEpochSeconds;
  if (seconds < 0) return 0;
  return VXFileTimeToDateTime(static_cast<TFileTime>(seconds) * 10000000u + t.tv_nsec / 100u);
}

// One element per code point rather than byte, so "?" matches a letter that UTF-8 stores in two
// bytes.
std::vector<char32_t> foldedCodePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(detail::lowerCodePoint(detail::utf8Next(text, pos)));
  return out;
}

// Wildcard match with one level of backtracking to the last "*": linear in
// practice, quadratic at worst in the lengths of a name and a pattern.
bool wildcardMatch(const std::vector<char32_t>& name, const std::vector<char32_t>& pattern) {
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t starP = std::string::npos;
  std::size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      // On a mismatch the last "*" takes one more character and matching restarts behind it. With
      // "*.jpg" and "a.jpg.jpg" the first ".jpg" fits but leaves text over, so starN moves on
      // until it is 5 and the second one ends the name.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

}  // namespace

struct TVXDirContent::Search {
  DIR* dir = nullptr;
  std::vector<char32_t> pattern;

  ~Search() {
    if (dir != nullptr) ::closedir(dir);
  }

  bool matches(std::string_view name) const { return wildcardMatch(foldedCodePoints(name), pattern); }
};

TVXDirContent::TVXDirContent(const std::string& dir, bool CheckDirLinks)
    : fDirectory(dir), fCheckLinks(CheckDirLinks) {
  std::string folder = VXExtractFilePath(dir);
  const std::string pattern = VXExtractFileName(dir);
  if (pattern.empty()) return;
  // A bare pattern such as "*.jpg" lists the current folder.
  if (folder.empty()) folder = ".";
  auto search = std::make_unique<Search>();
  search->dir = ::opendir(folder.c_str());
  if (search->dir == nullptr) return;
  // "*.*" is every name, those without a dot included.
  search->pattern = foldedCodePoints(pattern == "*.*" ? std::string_view("*") : std::string_view(pattern));
  fHandle = std::move(search);
}

// Defaulted here because destroying fHandle needs the complete Search type, which the header only
// declares.
TVXDirContent::~TVXDirContent() = default;

bool TVXDirContent::GetItem(std::string& sFilename, bool bGetFiles, bool bGetDirs, bool bGetHidden) {
  sFilename.clear();
  fFileSizeBytes = 0;
  fCreateDate = fEditDate = fAccessDate = 0;
  if (!fHandle || (!bGetFiles && !bGetDirs)) return false;
  const int folderFd = ::dirfd(fHandle->dir);
  // Null means the end or a read error; both end the listing.
  while (const dirent* entry = ::readdir(fHandle->dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (!fHandle->matches(name)) continue;
    const bool hidden = name.front() == '.';
    if (hidden && !bGetHidden) continue;
    struct statx info{};
    constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    // A link is what it points to; a dangling one is taken as itself.
    if (::statx(folderFd, entry->d_name, AT_STATX_SYNC_AS_STAT, kWanted, &info) != 0 &&
        ::statx(folderFd, entry->d_name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, kWanted, &info) != 0)
      continue;  // gone since it was listed
    // Anything that is not a folder counts as a file, devices and sockets included.
    const bool isDir = S_ISDIR(info.stx_mode);
    if (isDir ? !bGetDirs : !bGetFiles) continue;

    // Copied now, as name points into entry, which the next readdir may overwrite.
    sFilename = std::string(name);
    fIsDir = isDir;
    fIsHidden = hidden;
    fFileSizeBytes = isDir ? 0 : static_cast<int64_t>(info.stx_size);
    fEditDate = localDate(info.stx_mtime);
    fAccessDate = localDate(info.stx_atime);
    // statx reports in stx_mask which fields it filled, and not every file system records a birth
    // time.
    fCreateDate = (info.stx_mask & STATX_BTIME) != 0 ? localDate(info.stx_btime) : fEditDate;
    // A desktop link counts as a folder exactly when its target is one.
    if (fCheckLinks && VXIsExtension(sFilename, ".desktop"))
      fIsDir = VXIsFolder(VXResolveShortcut(VXIncludeTrailingPathDelimiter(VXExtractFilePath(fDirectory)) + sFilename));
    return true;
  }
  return false;
}

void TVXDirContent::PopulateStrings(const std::string& path, TStrings* strings, bool bGetFiles, bool bGetDirs,
                                    bool bGetHidden, bool IncludePath) {
  if (strings == nullptr) return;
  strings->Clear();
  TVXDirContent content(path, false);
  const std::string prefix = IncludePath ? VXIncludeTrailingPathDelimiter(VXExtractFilePath(path)) : std::string();
  std::string name;
  while (content.GetItem(name, bGetFiles, bGetDirs, bGetHidden)) strings->Add(prefix + name);
}

// First means first in the file system's order, not by name.
std::string VXFindFirstFile(const std::string& path, bool bGetFiles, bool bGetDirs, bool bGetHidden) {
  TVXDirContent content(path, false);
  std::string name;
  if (!content.GetItem(name, bGetFiles, bGetDirs, bGetHidden)) return {};
  return VXIncludeTrailingPathDelimiter(VXExtractFilePath(path)) + name;
}

}  // namespace varnexa
