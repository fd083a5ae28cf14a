/*
 * Answers questions about file names, file entries and file times. The name functions work on the
 * text alone and mostly build on VXExtractFileExtLower and the run-time library. The functions
 * that call stat, lstat or statx first pass the name through systemPath and report a failed call
 * as false or 0. Times travel from Unix seconds through fileTimeFromUnix to a 1601-based count,
 * and from there through VXFileTimeToDateTime to local time; VXDateTimeToFileTime goes the
 * opposite way. The local-time steps depend on the time zone of the process.
 */
#include "foundation/file_routines.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "foundation/vxsettings.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

namespace varnexa {

namespace {

// 1601-01-01 to 1970-01-01 in 100-nanosecond units.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000;
constexpr int64_t kTicksPerSecond = 10000000;

// A name with an embedded NUL would reach the system cut short and so
// denote another file; such a name denotes nothing.
bool systemPath(std::string_view name, std::string& path) {
  // On false, path keeps whatever it held, so callers must test the result before using it.
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  path.assign(name);
  return true;
}

// Follows links, so info describes the target; a dangling link fails like a missing file. When the
// result is false, info is not to be relied on.
bool statFollowing(std::string_view name, struct stat& info) {
  std::string path;
  return systemPath(name, path) && ::stat(path.c_str(), &info) == 0;
}

// Unix time 0 gives 116444736000000000. The seconds are checked before they are multiplied, since
// a far-off moment would overflow the signed product. 0 doubles as the answer for a moment out of
// range.
TFileTime fileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  // Beyond these bounds the count leaves 1601..30828, the range of the form.
  constexpr int64_t kFirst = -kUnixEpochAsFileTime / kTicksPerSecond;
  constexpr int64_t kLast = 910692730085LL;
  if (seconds < kFirst || seconds > kLast) return 0;
  const int64_t ticks = seconds * kTicksPerSecond + nanoseconds / 100 + kUnixEpochAsFileTime;
  return ticks < 0 ? 0 : static_cast<TFileTime>(ticks);
}

// Expects the fields as localtime_r leaves them: years counted from 1900 and months from 0, hence
// the two offsets. A date that cannot be encoded gives 0.
TDateTime localDateTime(const std::tm& local, int32_t msec) {
  TDateTime date = 0;
  TDateTime time = 0;
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return 0;
  // A leap second (tm_sec 60) has no place in a TDateTime; it reads as :59.
  if (!TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), msec, time)) return 0;
  // Before 1899-12-30 the time of day counts away from the day's integer.
  return date >= 0 ? date + time : date - time;
}

}  // namespace

std::string VXExtractFileExtLower(std::string_view FileName, bool WithDot) {
  std::string ext = AnsiLowerCase(ExtractFileExt(FileName));
  // ExtractFileExt returns the extension with its dot, so the dot is cut off here when it is not
  // wanted.
  if (!WithDot && !ext.empty() && ext.front() == '.') ext.erase(0, 1);
  return ext;
}

// Strings are UTF-8 throughout, so this needs no conversion and gives the same result as
// VXExtractFileExtLower.
std::string VXExtractFileExtLowerAnsi(std::string_view FileName, bool WithDot) {
  return VXExtractFileExtLower(FileName, WithDot);
}

std::u16string VXExtractFileExtLowerWide(std::u16string_view FileName, bool WithDot) {
  return Utf8ToUtf16(VXExtractFileExtLower(Utf16ToUtf8(FileName), WithDot));
}

// The comparison includes the dot: "A.JPG" matches ".jpg" but not "jpg". An empty Extension
// matches a name that has none.
bool VXIsExtension(std::string_view FileName, std::string_view Extension) {
  return VXExtractFileExtLower(FileName, true) == AnsiLowerCase(Extension);
}

bool VXExtensionInList(std::string_view Extension, std::string_view List) {
  std::string e = AnsiLowerCase(Extension);
  if (!e.empty() && e.front() != '.') e.insert(0, 1, '.');
  // Tested before the length check below, so that an empty extension passes too. "*.*" as one
  // entry among others is not a wildcard here.
  if (List == "*.*" || List == "*.*;") return true;
  // Stops an empty extension or a lone dot; the search for an empty one would be for ";" and would
  // hit any list. For "JPG", e is ".jpg" by now, and ".jpg;" is found in "*.bmp;*.jpg;", while
  // ".jp;" is not.
  if (e.size() < 2) return false;
  // Matching e + ";" inside the list + ";" finds the entry whatever precedes
  // its dot ("*", nothing, or the previous separator).
  const std::string list = AnsiLowerCase(List) + ";";
  return list.find(e + ";") != std::string::npos;
}

bool VXFileNameInExtList(std::string_view FileName, std::string_view List) {
  return VXExtensionInList(ExtractFileExt(FileName), List);
}

std::string VXIncludeTrailingPathDelimiter(std::string_view Folder) {
  if (Folder.empty()) return {};
  return IncludeTrailingPathDelimiter(Folder);
}

std::string VXExtractFileDrive(std::string_view Path) {
  if (Path.size() >= 2 && Path[1] == ':') return std::string(Path.substr(0, 2));
  if (Path.size() >= 2 && Path[0] == '\\' && Path[1] == '\\') {
    const std::size_t serverEnd = Path.find('\\', 2);
    if (serverEnd == std::string_view::npos) return std::string(Path);
    const std::size_t shareEnd = Path.find('\\', serverEnd + 1);
    // In "\\srv\share\dir" serverEnd is 5 and shareEnd 11, so the first 11 characters remain. With
    // nothing after the share, shareEnd is npos and substr keeps the whole text.
    return std::string(Path.substr(0, shareEnd));
  }
  return {};
}

std::string VXExtractFilePath(std::string_view FileName) { return ExtractFilePath(FileName); }

std::string VXExtractFileName(std::string_view FileName) { return ExtractFileName(FileName); }

// The folder is removed first, so a dot in a folder name cannot count as the start of an
// extension. "archive.tar.gz" gives "archive.tar".
std::string VXExtractFileNameNoExt(std::string_view FileName) {
  const std::string name = ExtractFileName(FileName);
  return name.substr(0, name.size() - ExtractFileExt(name).size());
}

bool VXFileExists(std::string_view FileName) {
  if (VXGetGlobalSettings()->UseDefaultFileExists) return FileExists(FileName);
  std::string path;
  if (!systemPath(FileName, path)) return false;
  struct stat entry {};
  // lstat looks at the link itself, which is what lets a dangling link count as existing. The
  // second call, below, follows the link to rule out one that leads to a folder.
  if (::lstat(path.c_str(), &entry) != 0) return false;
  if (S_ISDIR(entry.st_mode)) return false;
  struct stat target {};
  return !(S_ISLNK(entry.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
}

bool VXFileExistsWide(std::u16string_view FileName) { return VXFileExists(Utf16ToUtf8(FileName)); }

// 0 can mean an empty file as well as a failure, so it does not tell whether the file exists.
int64_t VXGetFileSize(std::string_view FileName) {
  struct stat info {};
  if (!statFollowing(FileName, info) || !S_ISREG(info.st_mode)) return 0;
  return static_cast<int64_t>(info.st_size);
}

bool VXIsFolder(std::string_view Path) {
  struct stat info {};
  return statFollowing(Path, info) && S_ISDIR(info.st_mode);
}

bool VXGetFileInfo(std::string_view FileName, int64_t& Size, TDateTime& Created, TDateTime& Modified) {
  Size = 0;
  Created = 0;
  Modified = 0;
  std::string path;
  if (!systemPath(FileName, path)) return false;
  struct statx info {};
  // Flags of 0 make statx follow links. It is used in place of stat because stat has no birth
  // time.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return false;

  Size = S_ISREG(info.stx_mode) ? static_cast<int64_t>(info.stx_size) : 0;
  Modified = VXFileTimeToDateTime(fileTimeFromUnix(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec));
  // The returned mask tells whether the file system supplied a birth time; without that bit the
  // field holds no usable value.
  Created = (info.stx_mask & STATX_BTIME) != 0
                ? VXFileTimeToDateTime(fileTimeFromUnix(info.stx_btime.tv_sec, info.stx_btime.tv_nsec))
                : 0;
  // Also covers a birth time that is present but converted to 0.
  if (Created == 0) Created = Modified;
  return true;
}

TDateTime VXFileTimeToDateTime(TFileTime FileTime) {
  if (FileTime == 0) return 0;
  // The count is unsigned in storage; above the signed range it names no
  // moment that a TDateTime can hold.
  if (FileTime > static_cast<TFileTime>(INT64_MAX)) return 0;
  const int64_t sinceUnix = static_cast<int64_t>(FileTime) - kUnixEpochAsFileTime;
  int64_t seconds = sinceUnix / kTicksPerSecond;
  int64_t ticks = sinceUnix % kTicksPerSecond;
  // Division rounds toward zero, so a moment before 1970 leaves a negative remainder. One tick
  // before 1970 gives seconds 0 and ticks -1, which become -1 and 9999999, that is 23:59:59.999
  // UTC of the day before.
  if (ticks < 0) {
    ticks += kTicksPerSecond;
    --seconds;
  }
  const std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&moment, &local) == nullptr) return 0;
  return localDateTime(local, static_cast<int32_t>(ticks / 10000));
}

TFileTime VXDateTimeToFileTime(TDateTime DateTime) {
  if (!std::isfinite(DateTime)) return 0;
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(DateTime, year, month, day);
  if (year == 0) return 0;
  DecodeTime(DateTime, hour, minute, second, msec);
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 leaves it to mktime to decide whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  // mktime does not clear errno on success, so an older error would otherwise look like its
  // failure.
  errno = 0;
  const std::time_t moment = std::mktime(&local);
  // -1 is also 1969-12-31 23:59:59 UTC; mktime marks a failure only by errno
  // and by leaving the fields unnormalised, so the day read back decides.
  if (moment == static_cast<std::time_t>(-1) && (errno != 0 || local.tm_mday != day)) return 0;
  return fileTimeFromUnix(static_cast<int64_t>(moment), static_cast<int64_t>(msec) * 1000000);
}

// The shift is done on an unsigned 64-bit value, as shifting a 32-bit one by 32 is undefined. High
// 1 and Low 2 give 4294967298; a High with its top bit set gives a negative result.
int64_t VXMakeInt64(uint32_t High, uint32_t Low) {
  return static_cast<int64_t>((static_cast<uint64_t>(High) << 32) | Low);
}

}  // namespace varnexa
