#pragma once
// The resources of an executable or library file of the Windows platform
// (types, names, raw bytes and the frames of icon and cursor groups), read
// from the file itself without running it. The input/output front end loads
// images from resources through it.
//
// A numeric type or name is kept as "INTRESOURCE:" followed by its decimal
// number (the icon type is "INTRESOURCE:3"); a textual one as its UTF-8
// text. Type and name indices follow the order of the file's resource
// directory. Out-of-range indices read as nothing (empty text, 0, nullptr).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

namespace detail {
struct PEResourceType;
}

class VARNEXA_API TVXResourceBookmark : public TObject {
public:
  TVXResourceBookmark(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex)
      : m_TypeIndex(TypeIndex), m_NameIndex(NameIndex), m_FrameIndex(FrameIndex) {}

  int32_t TypeIndex() const noexcept { return m_TypeIndex; }
  int32_t NameIndex() const noexcept { return m_NameIndex; }
  // Below 0: the whole resource rather than a frame of a group.
  int32_t FrameIndex() const noexcept { return m_FrameIndex; }

private:
  int32_t m_TypeIndex;
  int32_t m_NameIndex;
  int32_t m_FrameIndex;
};

class VARNEXA_API TVXResourceExtractor : public TObject {
public:
  // Reads the file (a regular file of at most kMaxModuleFileSize bytes).
  // A file that cannot be read or is no PE image gives an invalid
  // extractor; nothing is raised.
  explicit TVXResourceExtractor(const std::string& Filename);
  // The same over a module's bytes already in memory.
  explicit TVXResourceExtractor(std::vector<uint8_t> ModuleBytes);
  ~TVXResourceExtractor() override;
  TVXResourceExtractor(const TVXResourceExtractor&) = delete;
  TVXResourceExtractor& operator=(const TVXResourceExtractor&) = delete;

  static constexpr int64_t kMaxModuleFileSize = int64_t{1} << 30;

  bool IsValid() const noexcept { return fValid; }
  int32_t TypesCount() const noexcept;
  std::string GetTypes(int32_t TypeIndex) const;
  // The standard numeric types 1..24 by name ("Icon", "GroupIcon", ...);
  // other types as stored.
  std::string GetFriendlyTypes(int32_t TypeIndex) const;
  // The stored type strings ignoring ASCII case first, then the friendly
  // names exactly; -1 when neither matches.
  int32_t IndexOfType(const std::string& TypeName) const;
  int32_t GetNamesCount(int32_t TypeIndex) const;
  std::string GetNames(int32_t TypeIndex, int32_t NameIndex) const;

  // "GroupIcon" or "GroupCursor".
  bool GetIsGroup(int32_t TypeIndex) const;
  // "Icon" or "Cursor": the members of groups.
  bool GetIsGrouped(int32_t TypeIndex) const;
  // The entry count of a group directory whose header matches its type;
  // 0 otherwise.
  int32_t GetGroupCountFrames(int32_t TypeIndex, int32_t NameIndex);
  // A frame outside the group, or an entry past the end of the group
  // resource, reads as 0 and as an empty name.
  int32_t GetGroupFrameWidth(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex);
  int32_t GetGroupFrameHeight(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex);
  int32_t GetGroupFrameDepth(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex);
  // "INTRESOURCE:" and the member's resource id.
  std::string GetGroupFrameName(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex);
  // For a single icon or cursor: the group type, and the group and frame
  // that name it. GroupIndex ends at the number of groups when none does.
  // Nothing is written for other types.
  void GetGroupAndFrame(int32_t TypeIndex, int32_t NameIndex, int32_t& GroupTypeIndex, int32_t& GroupIndex,
                        int32_t& GroupFrameIndex);

  // The bytes of a resource, valid while the extractor lives, never freed
  // by the caller. By index: nullptr and BufferLength 0 when missing. By
  // strings (type by IndexOfType's rules, name ignoring ASCII case):
  // nullptr and BufferLength unchanged when missing.
  const uint8_t* GetBuffer(int32_t TypeIndex, int32_t NameIndex, int32_t& BufferLength);
  const uint8_t* GetBuffer(const std::string& TypeStr, const std::string& NameStr, int32_t& BufferLength);
  // By index for a negative frame index, else the frame's bytes.
  const uint8_t* GetBuffer(TVXResourceBookmark* ResourceBookmark, int32_t& BufferLength);
  // The member resource of a group's frame: the icon (for an icon group)
  // or cursor of the frame's id, looked up by strings.
  const uint8_t* GetFrameBuffer(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex, int32_t& BufferLength);
  // A bookmark owned by the extractor, freed with it.
  TVXResourceBookmark* GetResourceBookmark(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex);

private:
  struct FrameEntry;
  void load(std::vector<uint8_t> bytes);
  const detail::PEResourceType* typeAt(int32_t TypeIndex) const noexcept;
  bool frameEntry(int32_t TypeIndex, int32_t NameIndex, int32_t FrameIndex, FrameEntry& entry);

  bool fValid = false;
  std::vector<uint8_t> m_hlib;
  std::vector<detail::PEResourceType> m_typesList;
  std::vector<std::unique_ptr<TVXResourceBookmark>> m_resourceBookmarks;
};

}  // namespace varnexa
