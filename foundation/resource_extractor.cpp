/*
 * Holds a whole PE module in memory, has its resources listed by type and name, and answers
 * queries by index or by name. Type indices are checked in typeAt, and a module that cannot be
 * parsed shows no types. Buffers handed out point into m_hlib and are not copies, so they depend
 * on the extractor staying alive. The group methods read the directory inside an icon or cursor
 * group: an entry's id names the member resource that holds the frame, and GetGroupAndFrame
 * searches the other way, from member to group.
 */
#include "foundation/resource_extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <string_view>

#include "foundation/pe_resources.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

constexpr std::string_view kGroupIcon = "GroupIcon";
constexpr std::string_view kGroupCursor = "GroupCursor";
constexpr std::string_view kIcon = "Icon";
constexpr std::string_view kCursor = "Cursor";

// Names of the standard numeric types 1..24; the gaps (13, 15, 18) have none.
constexpr std::array<std::string_view, 25> kStandardTypes = {
    "",           "Cursor", "Bitmap",    "Icon",      "Menu",         "Dialog",   "String",
    "FontDir",    "Font",   "Accelerator", "RCData",  "MessageTable", "GroupCursor", "",
    "GroupIcon",  "",       "Version",   "DlgInclude", "",            "PlugPlay", "VXD",
    "AniCursor",  "AniIcon", "HTML",     "Manifest"};

// The group directory: a 6-byte header (reserved, type, count), then
// 14-byte entries.
constexpr int64_t kGroupHeaderSize = 6;
// Within an entry the code reads the size at offset 0, the colour depth at 6 and the id of the
// member resource at 12.
constexpr int64_t kGroupEntrySize = 14;
constexpr uint16_t kGroupTypeIcon = 1;
constexpr uint16_t kGroupTypeCursor = 2;
// These four are type names in their stored form, which IndexOfType finds in its first pass, ahead
// of the friendly names.
const std::string kIconType = std::string(detail::kIntResourcePrefix) + "3";
const std::string kCursorType = std::string(detail::kIntResourcePrefix) + "1";
const std::string kGroupIconType = std::string(detail::kIntResourcePrefix) + "14";
const std::string kGroupCursorType = std::string(detail::kIntResourcePrefix) + "12";
// 4,194,304 entries. A group's 16-bit count allows 65,535 frames, so this covers 64 completely
// full groups.
constexpr int64_t kMaxFramesSearched = int64_t{1} << 22;

// Little-endian whatever the host, and with no need for alignment: the bytes 34 12 (hex) give
// 0x1234.
uint16_t readU16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The number of an "INTRESOURCE:<n>" string, or -1.
int32_t intResourceNumber(std::string_view s) {
  if (!s.starts_with(detail::kIntResourcePrefix)) return -1;
  s.remove_prefix(detail::kIntResourcePrefix.size());
  // Five digits hold every 16-bit id and keep n at 99999 or less, so the sum below cannot
  // overflow.
  if (s.empty() || s.size() > 5) return -1;
  int32_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// "INTRESOURCE:3" becomes "Icon". A number without a standard name, such as 13, and a textual name
// come back as stored.
std::string friendlyName(const std::string& stored) {
  const int32_t n = intResourceNumber(stored);
  if (n >= 1 && n < static_cast<int32_t>(kStandardTypes.size()) && !kStandardTypes[static_cast<std::size_t>(n)].empty())
    return std::string(kStandardTypes[static_cast<std::size_t>(n)]);
  return stored;
}

// The whole of a regular file, or false. Opened without blocking and
// checked to be a regular file first, so that a FIFO or a device never
// stalls or floods the reader.
bool readModuleFile(const std::string& name, std::vector<uint8_t>& bytes) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  bool ok = false;
  struct stat st{};
  // The size limit is tested before the resize, so an oversized file costs no memory.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      st.st_size <= TVXResourceExtractor::kMaxModuleFileSize) {
    try {
      bytes.resize(static_cast<std::size_t>(st.st_size));
      std::size_t done = 0;
      // One read may deliver less than was asked for, hence the loop. It ends at the size fstat
      // gave, so bytes appended meanwhile are not read.
      while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      // A file that shrank while being read is taken as far as it went.
      bytes.resize(done);
      ok = true;
    } catch (const std::bad_alloc&) {
      // Caught here so that the descriptor is still closed below; ok stays false and the caller
      // loads nothing.
      bytes.clear();
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

// One directory entry found by frameEntry. p points into the module's bytes, and cursor tells
// which layout the size fields have: 16-bit words for a cursor, single bytes for an icon.
struct TVXResourceExtractor::FrameEntry {
  bool cursor = false;
  const uint8_t* p = nullptr;
};

TVXResourceExtractor::TVXResourceExtractor(const std::string& Filename) {
  std::vector<uint8_t> bytes;
  if (readModuleFile(Filename, bytes)) load(std::move(bytes));
}

TVXResourceExtractor::TVXResourceExtractor(std::vector<uint8_t> ModuleBytes) { load(std::move(ModuleBytes)); }

TVXResourceExtractor::~TVXResourceExtractor() = default;

// The bytes move into m_hlib before parsing, because GetBuffer later adds the resource offsets to
// that same buffer. After a failed parse fValid is false, which makes typeAt refuse every index
// whatever the list holds.
void TVXResourceExtractor::load(std::vector<uint8_t> bytes) {
  m_hlib = std::move(bytes);
  fValid = detail::readPEResources(m_hlib, m_typesList);
  if (!fValid) m_hlib.clear();
}

// The gate for type indices: null for an index out of range, including the -1 of a failed
// IndexOfType, which the callers turn into an empty string, 0 or null.
const detail::PEResourceType* TVXResourceExtractor::typeAt(int32_t TypeIndex) const noexcept {
  if (!fValid || TypeIndex < 0 || TypeIndex >= static_cast<int32_t>(m_typesList.size())) return nullptr;
  return &m_typesList[static_cast<std::size_t>(TypeIndex)];
}

int32_t TVXResourceExtractor::TypesCount() const noexcept {
  return fValid ? static_cast<int32_t>(m_typesList.size()) : 0;
}

std::string TVXResourceExtractor::GetTypes(int32_t TypeIndex) const {
  const auto* type = typeAt(TypeIndex);
  return type != nullptr ? type->Name : std::string();
}

std::string TVXResourceExtractor::GetFriendlyTypes(int32_t TypeIndex) const {
  const auto* type = typeAt(TypeIndex);
  return type != nullptr ? friendlyName(type->Name) : std::string();
}

// Stored names are tried first, over all types and ignoring case; friendly names come second and
// must match exactly. "Icon" therefore finds type 3 only when no type is stored under that text,
// and "icon" does not match the friendly name.
int32_t TVXResourceExtractor::IndexOfType(const std::string& TypeName) const {
  const int32_t count = TypesCount();
  for (int32_t i = 0; i < count; ++i)
    if (SameText(m_typesList[static_cast<std::size_t>(i)].Name, TypeName)) return i;
  for (int32_t i = 0; i < count; ++i)
    if (friendlyName(m_typesList[static_cast<std::size_t>(i)].Name) == TypeName) return i;
  return -1;
}

int32_t TVXResourceExtractor::GetNamesCount(int32_t TypeIndex) const {
  const auto* type = typeAt(TypeIndex);
  return type != nullptr ? static_cast<int32_t>(type->Resources.size()) : 0;
}

std::string TVXResourceExtractor::GetNames(int32_t TypeIndex, int32_t NameIndex) const {
  const auto* type = typeAt(TypeIndex);
  if (type == nullptr || NameIndex < 0 || NameIndex >= static_cast<int32_t>(type->Resources.size())) return {};
  return type->Resources[static_cast<std::size_t>(NameIndex)].Name;
}

// Decided by the friendly name, so a type stored as the text "GroupIcon" counts as well as number
// 14.
bool TVXResourceExtractor::GetIsGroup(int32_t TypeIndex) const {
  const std::string name = GetFriendlyTypes(TypeIndex);
  return name == kGroupIcon || name == kGroupCursor;
}

bool TVXResourceExtractor::GetIsGrouped(int32_t TypeIndex) const {
  const std::string name = GetFriendlyTypes(TypeIndex);
  return name == kIcon || name == kCursor;
}

// BufferLength is cleared first, so every null answer comes with length 0. The pointer belongs to
// the extractor and must not be freed.
const uint8_t* TVXResourceExtractor::GetBuffer(int32_t TypeIndex, int32_t NameIndex, int32_t& BufferLength) {
  BufferLength = 0;
  const auto* type = typeAt(TypeIndex);
  if (type == nullptr || NameIndex < 0 || NameIndex >= static_cast<int32_t>(type->Resources.size())) return nullptr;
  const detail::PEResource& resource = type->Resources[static_cast<std::size_t>(NameIndex)];
  if (!resource.HasData) return nullptr;
  // The file is at most 1 GiB, so every size in it fits.
  BufferLength = static_cast<int32_t>(resource.Size);
  return m_hlib.data() + resource.Offset;
}

const uint8_t* TVXResourceExtractor::GetBuffer(const std::string& TypeStr, const std::string& NameStr,
                                               int32_t& BufferLength) {
  const int32_t typeIndex = IndexOfType(TypeStr);
  const auto* type = typeAt(typeIndex);
  if (type == nullptr) return nullptr;
  // The first name that matches, ignoring case, wins.
  for (std::size_t i = 0; i < type->Resources.size(); ++i)
    if (SameText(type->Resources[i].Name, NameStr)) return GetBuffer(typeIndex, static_cast<int32_t>(i), BufferLength);
  return nullptr;
}

const uint8_t* TVXResourceExtractor::GetBuffer(TVXResourceBookmark* ResourceBookmark, int32_t& BufferLength) {
  if (ResourceBookmark == nullptr) {
    BufferLength = 0;
    return nullptr;
  }
  // A negative frame index marks a bookmark of the whole resource; 0 and up select the member
  // resource behind that frame of a group.
  if (ResourceBookmark->FrameIndex() < 0)
    return GetBuffer(ResourceBookmark->TypeIndex(), ResourceBookmark->NameIndex(), BufferLength);
  return GetFrameBuffer(ResourceBookmark->TypeIndex(), ResourceBookmark->NameIndex(), ResourceBookmark->FrameIndex(),
                        BufferLength);
}

// Returns the count stated in the header, which may exceed the entries the buffer really holds.
// Code that goes on to read entries must check the length itself, as frameEntry and
// GetGroupAndFrame do.
int32_t TVXResourceExtractor::GetGroupCountFrames(int32_t TypeIndex, int32_t NameIndex) {
  const std::string type = GetFriendlyTypes(TypeIndex);
  uint16_t expected;
  if (type == kGroupIcon)
    expected = kGroupTypeIcon;
  else if (type == kGroupCursor)
    expected = kGroupTypeCursor;
  else
    return 0;
  int32_t length = 0;
  const uint8_t* group = GetBuffer(TypeIndex, NameIndex, length);
  if (group == nullptr || length < kGroupHeaderSize) return 0;
  // The type word has to agree with the resource's own type: an icon group whose header says 2 has
  // no frames.
  if (readU16(group) != 0 || readU16(group + 2) != expected) return 0;
  return readU16(group + 4);
}

// Finds the entry of one frame and fills it only on success. Frame 2 starts at 6 + 14 * 2 = 34, so
// the group must be at least 48 bytes long, whatever count its header states.
bool TVXResourceExtractor::frameEntry(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex, FrameEntry& entry) {
  if (!GetIsGroup(TypeIndex)) return false;
  const int32_t count = GetGroupCountFrames(TypeIndex, NameIndex);
  if (FrameIndex < 0 || FrameIndex >= count) return false;
  int32_t length = 0;
  const uint8_t* group = GetBuffer(TypeIndex, NameIndex, length);
  const int64_t at = kGroupHeaderSize + kGroupEntrySize * int64_t{FrameIndex};
  if (group == nullptr || at + kGroupEntrySize > length) return false;
  entry.cursor = GetFriendlyTypes(TypeIndex) == kGroupCursor;
  entry.p = group + at;
  return true;
}

int32_t TVXResourceExtractor::GetGroupFrameWidth(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex) {
  FrameEntry e;
  if (!frameEntry(TypeIndex, NameIndex, FrameIndex, e)) return 0;
  if (e.cursor) return readU16(e.p);
  // A byte cannot hold 256, so the icon format writes that size as 0.
  return e.p[0] == 0 ? 256 : e.p[0];
}

int32_t TVXResourceExtractor::GetGroupFrameHeight(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex) {
  FrameEntry e;
  if (!frameEntry(TypeIndex, NameIndex, FrameIndex, e)) return 0;
  // A cursor's height counts the image and its mask.
  if (e.cursor) return readU16(e.p + 2) / 2;
  return e.p[1] == 0 ? 256 : e.p[1];
}

int32_t TVXResourceExtractor::GetGroupFrameDepth(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex) {
  FrameEntry e;
  if (!frameEntry(TypeIndex, NameIndex, FrameIndex, e)) return 0;
  return readU16(e.p + 6);
}

// Builds the stored name of the member resource from the entry's id: id 7 gives "INTRESOURCE:7".
// Empty when there is no such frame.
std::string TVXResourceExtractor::GetGroupFrameName(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex) {
  FrameEntry e;
  if (!frameEntry(TypeIndex, NameIndex, FrameIndex, e)) return {};
  return std::string(detail::kIntResourcePrefix) + IntToStr(readU16(e.p + 12));
}

const uint8_t* TVXResourceExtractor::GetFrameBuffer(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex,
                                                    int32_t& BufferLength) {
  // The member type is named by its number: looked up by "Icon", a textual
  // type "ICON" of the same file would match first, ignoring case, and hide
  // the frames.
  const std::string member = GetFriendlyTypes(TypeIndex) == kGroupIcon ? kIconType : kCursorType;
  return GetBuffer(member, GetGroupFrameName(TypeIndex, NameIndex, FrameIndex), BufferLength);
}

// Finds the first group with a frame that names the given icon or cursor. The outputs stay
// untouched for other types. When nothing matches, GroupIndex ends at the number of groups, so
// compare it with GetNamesCount(GroupTypeIndex) before using the result.
void TVXResourceExtractor::GetGroupAndFrame(int32_t TypeIndex, int32_t NameIndex, int32_t& GroupTypeIndex,
                                            int32_t& GroupIndex, int32_t& GroupFrameIndex) {
  const std::string type = GetFriendlyTypes(TypeIndex);
  if (type != kIcon && type != kCursor) return;
  GroupTypeIndex = IndexOfType(type == kIcon ? kGroupIconType : kGroupCursorType);
  // Frame names are always "INTRESOURCE:<id>", so the search compares ids;
  // a name of another form is named by no frame.
  const std::string name = GetNames(TypeIndex, NameIndex);
  int32_t wanted = intResourceNumber(name);
  // Only the plain spelling can match: "INTRESOURCE:007" parses as 7, but a frame with that id is
  // named "INTRESOURCE:7".
  if (wanted >= 0 && name != std::string(detail::kIntResourcePrefix) + IntToStr(wanted)) wanted = -1;
  const int32_t groups = GetNamesCount(GroupTypeIndex);
  // Hostile files can make many groups overlap the same large block of
  // entries; the search gives up after more entries than real modules hold.
  int64_t budget = kMaxFramesSearched;
  for (GroupIndex = 0; GroupIndex < groups; ++GroupIndex) {
    const int32_t frames = GetGroupCountFrames(GroupTypeIndex, GroupIndex);
    GroupFrameIndex = frames;
    // Skips the group but keeps the loop going, so that a search that gives up leaves the same
    // outputs as one that finds nothing.
    if (frames == 0 || wanted < 0 || budget <= 0) continue;
    int32_t length = 0;
    const uint8_t* group = GetBuffer(GroupTypeIndex, GroupIndex, length);
    // The smallest of the stated count, the entries that fit and the remaining budget. A 48-byte
    // group claiming 10 frames has (48 - 6) / 14 = 3 entries to read. The group pointer is not
    // null here, since a frame count above 0 needed the same buffer.
    const int64_t present =
        std::min<int64_t>({frames, (length - kGroupHeaderSize) / kGroupEntrySize, budget});
    budget -= present;
    for (int32_t f = 0; f < present; ++f) {
      if (readU16(group + kGroupHeaderSize + kGroupEntrySize * f + 12) == wanted) {
        GroupFrameIndex = f;
        return;
      }
    }
  }
}

// Each call adds a bookmark, also for indices already marked, and the extractor owns it. The
// vector holds unique_ptrs, so earlier pointers survive its growth. The indices are not checked
// here but when GetBuffer uses the bookmark.
TVXResourceBookmark* TVXResourceExtractor::GetResourceBookmark(int32_t TypeIndex, int32_t NameIndex,
                                                              int32_t FrameIndex) {
  m_resourceBookmarks.push_back(std::make_unique<TVXResourceBookmark>(TypeIndex, NameIndex, FrameIndex));
  return m_resourceBookmarks.back().get();
}

}  // namespace varnexa
