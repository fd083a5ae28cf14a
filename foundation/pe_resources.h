#pragma once
// The resource tree of a Portable Executable (an .exe or .dll of the
// Windows platform), read from the file's bytes without loading or running
// anything. Every offset, size and count in the file is treated as hostile:
// each structure is checked against the file before it is read, a
// directory is read at most once (which stops loops and shared subtrees),
// and the whole tree is capped in entries and name text.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnexa::detail {

// The prefix under which numeric types and names are kept as text.
inline constexpr std::string_view kIntResourcePrefix = "INTRESOURCE:";

// Caps of one tree: more entries or name text than any real module has.
inline constexpr int64_t kMaxPEResourceEntries = 1 << 17;
inline constexpr int64_t kMaxPEResourceNameUnits = 1 << 22;

struct PEResource {
  // "INTRESOURCE:<id>" for a numeric name, else the name as UTF-8.
  std::string Name;
  // Where the bytes of the chosen language lie in the file; HasData is false
  // when the data entry points outside the file's sections.
  uint64_t Offset = 0;
  uint32_t Size = 0;
  bool HasData = false;
};

struct PEResourceType {
  std::string Name;
  std::vector<PEResource> Resources;
};

// The types in directory order, each with its resources in directory order.
// Of the languages of a resource, the neutral one is taken, else US English,
// else the first listed. False when the bytes are no PE image, or one with
// more sections than the loader accepts (96); types then stays empty. An
// image without resources gives true and no types.
// Damaged or hostile parts of the tree are left out.
[[nodiscard]] bool readPEResources(std::span<const uint8_t> image, std::vector<PEResourceType>& types);

}  // namespace varnexa::detail
