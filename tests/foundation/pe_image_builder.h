/*
 * Turns a flat list of resources into the bytes of an image file. buildImage works in two passes:
 * it groups the list into types, names and languages and gives every part an offset, then writes
 * headers, directories, entries, strings and data at those offsets. Both passes must walk the tree
 * in the same order, because the offsets sit in flat lists matched by position. The small put
 * helpers do the little-endian writing, groupDirectory encodes the contents of icon and cursor
 * groups, and sampleResources supplies a ready-made list.
 */
#pragma once
// Builds small Portable Executable images with a resource section, for the
// tests of the resource reader and for its fuzz seeds. The layout is the
// one linkers write: DOS header, "PE\0\0", file header, optional header,
// one ".rsrc" section at RVA 0x1000 holding the three-level directory tree,
// the data entries, the name strings and the data.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bytes.h"

namespace varnexa::testpe {

// A type or name, given by number or by text. Equality compares all three fields, so the unused
// one must keep its default; Id and Name take care of that. Id(3) and Name(u"3") are different
// keys.
struct Key {
  bool named = false;
  uint16_t id = 0;
  std::u16string name;
  friend bool operator==(const Key&, const Key&) = default;
};
inline Key Id(uint16_t id) { return Key{false, id, {}}; }
inline Key Name(std::u16string name) { return Key{true, 0, std::move(name)}; }

struct Resource {
  Key type;
  Key name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
};

inline constexpr uint32_t kRootFileOffset = 0x200;
inline constexpr uint32_t kRootRva = 0x1000;
inline constexpr uint32_t kLfanew = 0x40;

// Writes the low byte first and grows the buffer with zeros when the field lies past its end, so
// tables can be built by writing alone.
inline void putU16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  putU16(b, at, static_cast<uint16_t>(v));
  putU16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
// Does no range check: at + 4 must not exceed the size. The top byte is widened to unsigned first,
// because shifting a byte of 0x80 or more by 24 would run into the sign bit of an int.
inline uint32_t getU32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// File offsets of the fields a test may want to damage.
struct Layout {
  std::size_t optionalHeader = 0;
  std::size_t sectionHeader = 0;
  std::size_t root = kRootFileOffset;
  // Entry i of the root directory: root + 16 + 8 i.
  std::size_t rootEntry(std::size_t i) const { return root + 16 + 8 * i; }
};

inline std::vector<uint8_t> buildImage(const std::vector<Resource>& resources, bool pe32Plus = false,
                                       Layout* layout = nullptr) {
  // Group by type, then name, in order of first appearance.
  struct NameNode {
    Key name;
    std::vector<const Resource*> languages;
  };
  struct TypeNode {
    Key type;
    std::vector<NameNode> names;
  };
  std::vector<TypeNode> types;
  // Nothing is sorted or merged: the caller's order decides the order of entries, and two
  // resources with the same type, name and language both get one. The nodes keep pointers into the
  // caller's list.
  for (const Resource& r : resources) {
    TypeNode* t = nullptr;
    for (auto& candidate : types)
      if (candidate.type == r.type) t = &candidate;
    // The pointer is good only until types grows again, which happens at the earliest in the next
    // round.
    if (t == nullptr) t = &types.emplace_back(TypeNode{r.type, {}});
    NameNode* n = nullptr;
    for (auto& candidate : t->names)
      if (candidate.name == r.name) n = &candidate;
    if (n == nullptr) n = &t->names.emplace_back(NameNode{r.name, {}});
    n->languages.push_back(&r);
  }

  // Sizes of the tree's parts, offsets relative to the root.
  auto dirSize = [](std::size_t entries) { return 16 + 8 * entries; };
  // The root directory comes first, then one directory per type. With the seven types of
  // sampleResources the first type directory starts at 16 + 8 * 7 = 72; it holds three names, so
  // the next starts at 72 + 40 = 112.
  std::size_t cursor = dirSize(types.size());
  std::vector<std::size_t> typeDirs, nameDirs;
  for (const auto& t : types) {
    typeDirs.push_back(cursor);
    cursor += dirSize(t.names.size());
  }
  for (const auto& t : types)
    for (const auto& n : t.names) {
      // One flat list across all types; the writing pass takes the offsets out again in this order
      // through nameDirIndex.
      nameDirs.push_back(cursor);
      cursor += dirSize(n.languages.size());
    }
  std::vector<std::size_t> dataEntries;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // Entry i belongs to resources[i], in the caller's order and not in tree order.
    dataEntries.push_back(cursor);
    cursor += 16;
  }
  std::map<std::u16string, std::size_t> strings;
  auto addString = [&](const Key& k) {
    // Equal texts share one string, even between a type and a name. Each takes a 2-byte length and
    // 2 bytes per UTF-16 unit, so HELLO needs 12 bytes.
    if (k.named && !strings.count(k.name)) {
      strings[k.name] = cursor;
      cursor += 2 + 2 * k.name.size();
    }
  };
  for (const auto& t : types) {
    addString(t.type);
    for (const auto& n : t.names) addString(n.name);
  }
  std::map<const Resource*, std::size_t> blobs;
  for (const Resource& r : resources) {
    // Rounds up to a multiple of four, 13 to 16 for example. Empty data takes no space, so its
    // offset may equal that of the next resource.
    cursor = (cursor + 3) & ~std::size_t{3};
    blobs[&r] = cursor;
    cursor += r.data.size();
  }
  const std::size_t sectionSize = cursor;
  // Rounds the size in the file up to 0x200 bytes, so 0x201 becomes 0x400; sectionSize keeps the
  // exact length.
  const std::size_t rawSize = (sectionSize + 0x1FF) & ~std::size_t{0x1FF};

  // The buffer has its full size from the start, so the writes below never grow it. The headers
  // end before 0x200 in both formats: 88 + 240 + 40 = 368 bytes at most.
  std::vector<uint8_t> b(kRootFileOffset + rawSize, 0);
  b[0] = 'M';
  b[1] = 'Z';
  putU32(b, 0x3C, kLfanew);
  putU32(b, kLfanew, 0x00004550);
  const std::size_t fileHeader = kLfanew + 4;
  // The 16 directory slots of 8 bytes take 128 bytes, after 96 bytes of fixed fields in PE32 and
  // 112 in PE32+.
  const uint16_t optionalSize = pe32Plus ? 240 : 224;
  putU16(b, fileHeader, pe32Plus ? 0x8664 : 0x014C);
  putU16(b, fileHeader + 2, 1);
  putU16(b, fileHeader + 16, optionalSize);
  putU16(b, fileHeader + 18, 0x2102);
  const std::size_t opt = fileHeader + 20;
  putU16(b, opt, pe32Plus ? 0x20B : 0x10B);
  // Section alignment in memory, followed by the alignment in the file; the roundings of the image
  // size and of rawSize must agree with them.
  putU32(b, opt + 32, 0x1000);
  putU32(b, opt + 36, 0x200);
  // Headers and section together, rounded up to whole 0x1000 pages: a 16-byte section gives
  // 0x2000.
  putU32(b, opt + 56, static_cast<uint32_t>(kRootRva + ((sectionSize + 0xFFF) & ~std::size_t{0xFFF})));
  putU32(b, opt + 60, kRootFileOffset);
  putU16(b, opt + 68, 2);
  const std::size_t rvaCount = opt + (pe32Plus ? 108 : 92);
  putU32(b, rvaCount, 16);
  // The resource table is slot 2 of the data directories, hence 2 * 8 = 16 bytes past their start.
  const std::size_t resourceDir = opt + (pe32Plus ? 112 : 96) + 16;
  putU32(b, resourceDir, kRootRva);
  putU32(b, resourceDir + 4, static_cast<uint32_t>(sectionSize));
  const std::size_t section = opt + optionalSize;
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  for (int i = 0; i < 8; ++i) b[section + i] = static_cast<uint8_t>(name[i]);
  // The exact size in memory, while the size in the file below is the padded one.
  putU32(b, section + 8, static_cast<uint32_t>(sectionSize));
  putU32(b, section + 12, kRootRva);
  putU32(b, section + 16, static_cast<uint32_t>(rawSize));
  putU32(b, section + 20, kRootFileOffset);
  putU32(b, section + 36, 0x40000040);

  const std::size_t base = kRootFileOffset;
  // Fills in only the two entry counts of a directory header, named entries first; its other
  // fields stay zero.
  auto writeDir = [&](std::size_t at, std::size_t named, std::size_t ids) {
    putU16(b, base + at + 12, static_cast<uint16_t>(named));
    putU16(b, base + at + 14, static_cast<uint16_t>(ids));
  };
  // The high bit marks a text key and the remaining bits give the string's offset from the root: a
  // string at 0x200 yields 0x80000200, while Id(3) yields plain 3.
  auto keyField = [&](const Key& k) -> uint32_t {
    return k.named ? 0x80000000u | static_cast<uint32_t>(strings.at(k.name)) : k.id;
  };
  auto countNamed = [](const auto& keys) {
    std::size_t n = 0;
    for (const Key& k : keys) n += k.named;
    return n;
  };

  std::vector<Key> typeKeys;
  for (const auto& t : types) typeKeys.push_back(t.type);
  writeDir(0, countNamed(typeKeys), types.size() - countNamed(typeKeys));
  std::size_t nameDirIndex = 0;
  // The tree groups resources, so a leaf finds its data entry through the resource's address and
  // not through a running index.
  std::map<const Resource*, std::size_t> entryOf;
  for (std::size_t i = 0; i < resources.size(); ++i) entryOf[&resources[i]] = dataEntries[i];
  for (std::size_t ti = 0; ti < types.size(); ++ti) {
    putU32(b, base + 16 + 8 * ti, keyField(types[ti].type));
    // Here the high bit says that the offset leads to another directory.
    putU32(b, base + 16 + 8 * ti + 4, 0x80000000u | static_cast<uint32_t>(typeDirs[ti]));
    std::vector<Key> nameKeys;
    for (const auto& n : types[ti].names) nameKeys.push_back(n.name);
    writeDir(typeDirs[ti], countNamed(nameKeys), nameKeys.size() - countNamed(nameKeys));
    for (std::size_t ni = 0; ni < types[ti].names.size(); ++ni) {
      const NameNode& n = types[ti].names[ni];
      const std::size_t entry = base + typeDirs[ti] + 16 + 8 * ni;
      const std::size_t langDir = nameDirs[nameDirIndex++];
      putU32(b, entry, keyField(n.name));
      putU32(b, entry + 4, 0x80000000u | static_cast<uint32_t>(langDir));
      writeDir(langDir, 0, n.languages.size());
      for (std::size_t li = 0; li < n.languages.size(); ++li) {
        const Resource* r = n.languages[li];
        putU32(b, base + langDir + 16 + 8 * li, r->language);
        // No high bit: the offset leads to a data entry, which ends the descent.
        putU32(b, base + langDir + 16 + 8 * li + 4, static_cast<uint32_t>(entryOf[r]));
      }
    }
  }
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    // A data entry holds an RVA, unlike the offsets in the tree, which count from the root. The
    // byte at section offset 0x300 has RVA 0x1300 and file offset 0x500.
    putU32(b, base + dataEntries[i], static_cast<uint32_t>(kRootRva + blobs[&r]));
    putU32(b, base + dataEntries[i] + 4, static_cast<uint32_t>(r.data.size()));
    for (std::size_t k = 0; k < r.data.size(); ++k) b[base + blobs[&r] + k] = r.data[k];
  }
  for (const auto& [text, at] : strings) {
    // The length counts UTF-16 units, and no terminator follows.
    putU16(b, base + at, static_cast<uint16_t>(text.size()));
    for (std::size_t k = 0; k < text.size(); ++k) putU16(b, base + at + 2 + 2 * k, text[k]);
  }
  if (layout != nullptr) {
    layout->optionalHeader = opt;
    layout->sectionHeader = section;
    layout->root = base;
  }
  return b;
}

// A group directory: header (0, type, count) and one 14-byte entry per frame.
struct GroupFrame {
  uint16_t width;   // icons: a byte, 0 for 256
  uint16_t height;  // cursors: twice the height
  uint16_t bitCount;
  uint32_t bytes;
  uint16_t id;
};

inline std::vector<uint8_t> groupDirectory(uint16_t type, const std::vector<GroupFrame>& frames) {
  std::vector<uint8_t> g;
  putU16(g, 0, 0);
  putU16(g, 2, type);
  putU16(g, 4, static_cast<uint16_t>(frames.size()));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The header takes 6 bytes, so the second frame starts at 6 + 14 = 20.
    const std::size_t at = 6 + 14 * i;
    const GroupFrame& f = frames[i];
    if (type == 1) {
      // Makes room for the whole entry, so the two bytes after the one-byte sizes are zero without
      // being written. A width of 256 is cut to 0 by the cast.
      g.resize(at + 14, 0);
      g[at] = static_cast<uint8_t>(f.width);
      g[at + 1] = static_cast<uint8_t>(f.height);
    } else {
      // Any type other than 1 gets the cursor form with 16-bit sizes.
      putU16(g, at, f.width);
      putU16(g, at + 2, f.height);
    }
    putU16(g, at + 4, 1);
    putU16(g, at + 6, f.bitCount);
    putU32(g, at + 8, f.bytes);
    putU16(g, at + 12, f.id);
  }
  return g;
}

using testing::bytesOf;

// The image the tests and the fuzz seeds share: three icons in a group,
// a cursor in a group, a text type "ICON", and data in several languages.
inline std::vector<Resource> sampleResources() {
  // The frames in a group must match the resources they refer to: frame 2 below names icon 2 and
  // states 12 bytes, the length of "icon-256-png".
  std::vector<Resource> r;
  r.push_back({Id(3), Id(1), 0x409, bytesOf("icon-16")});
  r.push_back({Id(3), Id(2), 0x409, bytesOf("icon-256-png")});
  r.push_back({Id(3), Id(3), 0x409, bytesOf("icon-48")});
  r.push_back({Id(14), Name(u"MAINICON"), 0x409,
               groupDirectory(1, {{16, 16, 32, 7, 1}, {0, 0, 32, 12, 2}, {48, 48, 8, 7, 3}})});
  r.push_back({Id(1), Id(7), 0x409, bytesOf("cursor-32")});
  r.push_back({Id(12), Id(100), 0x409, groupDirectory(2, {{32, 64, 1, 9, 7}})});
  // Shares its meaning with no number: the text type ICON stays apart from the icons stored under
  // type 3.
  r.push_back({Name(u"ICON"), Name(u"X"), 0, bytesOf("text-type")});
  r.push_back({Id(10), Name(u"HELLO"), 0x407, bytesOf("Hallo")});
  r.push_back({Id(10), Name(u"HELLO"), 0x409, bytesOf("Hello")});
  // Here the neutral language 0 comes after 0x409, so picking the first entry and picking the
  // neutral one give different data.
  r.push_back({Id(10), Name(u"NEUTRAL"), 0x409, bytesOf("english")});
  r.push_back({Id(10), Name(u"NEUTRAL"), 0, bytesOf("neutral")});
  r.push_back({Id(10), Id(5), 0x407, bytesOf("nur deutsch")});
  // Empty data: the entry exists and states a size of 0.
  r.push_back({Id(99), Id(1), 0, {}});
  return r;
}

}  // namespace varnexa::testpe
