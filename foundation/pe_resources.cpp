/*
 * Lists the resources of a PE image held in memory, by type and name, with the place and size of
 * their data. readPEResources follows the headers to the section table and the resource root, then
 * hands both to ResourceTree, which walks down three directory levels: type, name and language.
 * Offsets are bounds-checked, by has() or by the locate functions, before ByteReader reads at
 * them. Broken headers make the call fail, while a broken branch of the tree is skipped and the
 * others are kept.
 */
#include "foundation/pe_resources.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "platform/rtl/codepages.h"
#include "platform/rtl/number_text.h"

namespace varnexa::detail {

namespace {

// Offsets of the on-disk structures.
constexpr uint64_t kDosHeaderSize = 64;
constexpr uint64_t kDosLfanewOffset = 0x3C;
constexpr uint64_t kFileHeaderSize = 20;
constexpr uint64_t kSectionHeaderSize = 40;
// The most sections the system's loader accepts; it also bounds the work of
// each address lookup.
constexpr uint16_t kMaxSections = 96;
constexpr uint16_t kMagicPE32 = 0x10B;
constexpr uint16_t kMagicPE32Plus = 0x20B;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint64_t kDataDirectorySize = 8;
constexpr uint64_t kResourceDirectoryHeaderSize = 16;
constexpr uint64_t kResourceEntrySize = 8;
constexpr uint64_t kResourceDataEntrySize = 16;
constexpr uint32_t kHighBit = 0x80000000u;

constexpr uint16_t kLangNeutral = 0x0000;
constexpr uint16_t kLangEnglishUS = 0x0409;

class ByteReader {
public:
  explicit ByteReader(std::span<const uint8_t> bytes) : fBytes(bytes) {}

  // Compares by subtraction, since offset + size could wrap around for large values and pass. An
  // offset equal to the length is accepted with size 0.
  bool has(uint64_t offset, uint64_t size) const noexcept {
    return offset <= fBytes.size() && size <= fBytes.size() - offset;
  }
  // Callers check has() first.
  uint16_t u16(uint64_t offset) const noexcept {
    return static_cast<uint16_t>(fBytes[offset] | (fBytes[offset + 1] << 8));
  }
  // Each byte is widened to unsigned first, so shifting a top byte of 0x80 or more by 24 never
  // touches the sign bit of an int.
  uint32_t u32(uint64_t offset) const noexcept {
    return static_cast<uint32_t>(fBytes[offset]) | (static_cast<uint32_t>(fBytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(fBytes[offset + 2]) << 16) | (static_cast<uint32_t>(fBytes[offset + 3]) << 24);
  }
  uint64_t size() const noexcept { return fBytes.size(); }

private:
  std::span<const uint8_t> fBytes;
};

struct Section {
  uint64_t virtualAddress;
  // Bytes of the section present in the file, from fileOffset on.
  uint64_t rawSize;
  uint64_t fileOffset;
};

// Good for one read() only: the visited set and the two budgets are not reset, so a second call
// would find the root already visited and add nothing. The ByteReader is held by reference and
// must outlive the tree.
class ResourceTree {
public:
  ResourceTree(const ByteReader& file, std::vector<Section> sections, uint64_t rootRva)
      : fFile(file), fSections(std::move(sections)), fRootRva(rootRva) {}

  // Failures drop only the branch they occur in. A type stays listed even when none of its
  // resources could be read, and a resource whose data cannot be located is added with its data
  // fields as constructed.
  void read(std::vector<PEResourceType>& types) {
    std::vector<Entry> typeEntries;
    if (!readDirectory(0, typeEntries)) return;
    for (const Entry& typeEntry : typeEntries) {
      if (!typeEntry.isDirectory) continue;
      std::vector<Entry> nameEntries;
      if (!readDirectory(typeEntry.target, nameEntries)) continue;
      PEResourceType type;
      if (!entryName(typeEntry, type.Name)) continue;
      for (const Entry& nameEntry : nameEntries) {
        if (!nameEntry.isDirectory) continue;
        PEResource resource;
        if (!entryName(nameEntry, resource.Name)) continue;
        std::vector<Entry> languages;
        if (!readDirectory(nameEntry.target, languages)) continue;
        const Entry* chosen = chooseLanguage(languages);
        if (chosen == nullptr) continue;
        readDataEntry(chosen->target, resource);
        type.Resources.push_back(std::move(resource));
      }
      types.push_back(std::move(type));
    }
  }

private:
  struct Entry {
    bool isNamed;
    uint32_t id;        // the number, or the name's offset from the root
    bool isDirectory;
    uint32_t target;    // offset from the root of a directory or data entry
  };

  // The file offset of size bytes at an address relative to the resource
  // root, when they lie wholly in the file data of one section.
  std::optional<uint64_t> locate(uint64_t relative, uint64_t size) const noexcept {
    // Both operands are 32-bit values widened to 64 bits, so the sum cannot wrap back to a low
    // address.
    return locateRva(fRootRva + relative, size);
  }

  // With a section at address 0x3000, 0x200 bytes at file offset 0x1000, address 0x3010 gives
  // 0x1010. An address past a section's file bytes may still match a later section, but a range
  // that starts inside one and runs over its end is refused at once.
  std::optional<uint64_t> locateRva(uint64_t rva, uint64_t size) const noexcept {
    for (const Section& s : fSections) {
      if (rva < s.virtualAddress) continue;
      const uint64_t inSection = rva - s.virtualAddress;
      if (inSection >= s.rawSize) continue;
      if (size > s.rawSize - inSection) return std::nullopt;
      return s.fileOffset + inSection;
    }
    return std::nullopt;
  }

  // Reads a directory's entries. A directory met before (a loop, or a
  // subtree shared by several entries) or one beyond the caps is refused.
  bool readDirectory(uint32_t relative, std::vector<Entry>& entries) {
    // Marked before anything is checked, so a directory that turns out to be unreadable is not
    // tried again either.
    if (!fVisited.insert(relative).second) return false;
    const auto header = locate(relative, kResourceDirectoryHeaderSize);
    if (!header) return false;
    // Named and numbered entries are counted separately but stored in one table, one after the
    // other.
    const uint64_t count = uint64_t{fFile.u16(*header + 12)} + fFile.u16(*header + 14);
    // The budget covers the whole tree. Going over it sets it to zero, so later directories that
    // hold entries are refused too and the walk ends quickly.
    if (count > static_cast<uint64_t>(fEntriesLeft)) {
      fEntriesLeft = 0;
      return false;
    }
    const auto table = locate(uint64_t{relative} + kResourceDirectoryHeaderSize, count * kResourceEntrySize);
    if (!table) return false;
    fEntriesLeft -= static_cast<int64_t>(count);
    entries.reserve(static_cast<std::size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t at = *table + i * kResourceEntrySize;
      const uint32_t nameField = fFile.u32(at);
      const uint32_t dataField = fFile.u32(at + 4);
      // The high bits are flags, not part of the offsets: a data field of 0x80000030 means a
      // subdirectory 0x30 bytes from the root, and 0x30 alone a data entry there.
      entries.push_back(Entry{(nameField & kHighBit) != 0, nameField & ~kHighBit, (dataField & kHighBit) != 0,
                              dataField & ~kHighBit});
    }
    return true;
  }

  bool entryName(const Entry& entry, std::string& name) {
    if (!entry.isNamed) {
      // Numeric ids are 16-bit; the high half of the field is not part of
      // the number.
      name = std::string(kIntResourcePrefix) + IntToStr(entry.id & 0xFFFF);
      return true;
    }
    const auto lengthAt = locate(entry.id, 2);
    if (!lengthAt) return false;
    // The length counts UTF-16 units, not bytes, hence the doubling when the text is located.
    const uint16_t length = fFile.u16(*lengthAt);
    // Works like the entry budget: one name that is too long uses up what is left for all later
    // ones.
    if (length > fNameUnitsLeft) {
      fNameUnitsLeft = 0;
      return false;
    }
    const auto textAt = locate(uint64_t{entry.id} + 2, uint64_t{length} * 2);
    if (!textAt) return false;
    fNameUnitsLeft -= length;
    std::u16string text(length, u'\0');
    for (uint16_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(fFile.u16(*textAt + 2ull * i));
    name = Utf16ToUtf8(text);
    return true;
  }

  // Neutral wins wherever it stands, then US English, then the first data entry: 0x0407 followed
  // by 0x0409 picks 0x0409. The result points into the vector, and is null when there are only
  // subdirectories.
  static const Entry* chooseLanguage(const std::vector<Entry>& languages) {
    const Entry* first = nullptr;
    const Entry* english = nullptr;
    for (const Entry& e : languages) {
      if (e.isDirectory) continue;
      if (!e.isNamed && e.id == kLangNeutral) return &e;
      if (!e.isNamed && e.id == kLangEnglishUS && english == nullptr) english = &e;
      if (first == nullptr) first = &e;
    }
    return english != nullptr ? english : first;
  }

  void readDataEntry(uint32_t relative, PEResource& resource) const {
    const auto entry = locate(relative, kResourceDataEntrySize);
    if (!entry) return;
    const uint32_t dataRva = fFile.u32(*entry);
    const uint32_t size = fFile.u32(*entry + 4);
    // The data address is relative to the image, unlike the offsets inside the tree, so the root
    // address must not be added here.
    const auto data = locateRva(dataRva, size);
    if (!data) return;
    resource.Offset = *data;
    resource.Size = size;
    resource.HasData = true;
  }

  const ByteReader& fFile;
  std::vector<Section> fSections;
  uint64_t fRootRva;
  std::unordered_set<uint32_t> fVisited;
  int64_t fEntriesLeft = kMaxPEResourceEntries;
  int64_t fNameUnitsLeft = kMaxPEResourceNameUnits;
};

}  // namespace

// Returns false only for headers that cannot be used; true with an empty list means no resources
// were found. The offsets handed out index into image.
bool readPEResources(std::span<const uint8_t> image, std::vector<PEResourceType>& types) {
  types.clear();
  const ByteReader file(image);
  if (!file.has(0, kDosHeaderSize) || file.u16(0) != 0x5A4D) return false;  // "MZ"
  const uint64_t nt = file.u32(kDosLfanewOffset);
  if (!file.has(nt, 4 + kFileHeaderSize) || file.u32(nt) != 0x00004550) return false;  // "PE\0\0"
  const uint64_t fileHeader = nt + 4;
  const uint16_t sectionCount = file.u16(fileHeader + 2);
  const uint16_t optionalSize = file.u16(fileHeader + 16);
  const uint64_t optional = fileHeader + kFileHeaderSize;
  // The two bytes required here hold the magic number read next.
  if (!file.has(optional, optionalSize) || optionalSize < 2) return false;

  uint64_t rvaCountAt;
  uint64_t directoriesAt;
  switch (file.u16(optional)) {
    case kMagicPE32:
      rvaCountAt = 92;
      directoriesAt = 96;
      break;
    case kMagicPE32Plus:
      rvaCountAt = 108;
      directoriesAt = 112;
      break;
    default:
      return false;
  }
  // Ensures that the four-byte directory count lies inside the optional header before it is read.
  if (optionalSize < rvaCountAt + 4) return false;

  if (sectionCount > kMaxSections) return false;
  // The table starts after the declared size of the optional header, which may differ from the
  // usual one.
  const uint64_t sectionTable = optional + optionalSize;
  if (!file.has(sectionTable, uint64_t{sectionCount} * kSectionHeaderSize)) return false;
  std::vector<Section> sections;
  sections.reserve(sectionCount);
  for (uint64_t i = 0; i < sectionCount; ++i) {
    const uint64_t at = sectionTable + i * kSectionHeaderSize;
    const uint64_t rawSize = file.u32(at + 16);
    const uint64_t fileOffset = file.u32(at + 20);
    // Skipping such sections also keeps the subtraction below from wrapping. A section that runs
    // past the end is cut: 0x400 bytes at 0xE00 in a file of 0x1000 count as 0x200.
    if (fileOffset >= file.size()) continue;
    sections.push_back(Section{file.u32(at + 12), std::min(rawSize, file.size() - fileOffset), fileOffset});
  }

  // A PE image without a resource directory is valid and has no resources.
  const uint64_t rvaCount = file.u32(optional + rvaCountAt);
  const uint64_t resourceDirectory = directoriesAt + kResourceDirectoryIndex * kDataDirectorySize;
  // For PE32 the slot is at 96 + 2 * 8 = 112, so the optional header needs at least 120 bytes to
  // hold it.
  if (rvaCount <= kResourceDirectoryIndex || optionalSize < resourceDirectory + kDataDirectorySize) return true;
  const uint32_t rootRva = file.u32(optional + resourceDirectory);
  if (rootRva == 0) return true;

  ResourceTree tree(file, std::move(sections), rootRva);
  tree.read(types);
  return true;
}

}  // namespace varnexa::detail
