// The integer 3 x 3 filter on grey images and the filter presets.

#include "processing/filter_3x3.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "processing/filter_presets_p.h"

namespace varnexa {

namespace {

struct BuiltinPreset {
  const char* name;
  TGraphFilter filter;
};

const std::array<BuiltinPreset, 9>& builtinPresets() {
  static const std::array<BuiltinPreset, 9> presets{{
      {"None", {{{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, 0}},
      {"Blur", detail::kAverage3x3},
      {"Edges", {{{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}}, 1}},
      {"Emboss", {{{{-1, 0, 1}, {-1, 1, 1}, {-1, 0, 1}}}, 1}},
      {"High Pass 1", {{{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}}, 1}},
      {"High Pass 2", {{{{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}}}, 1}},
      {"High Pass 3", {{{{1, -2, 1}, {-2, 5, -2}, {1, -2, 1}}}, 1}},
      {"Low Pass 1", {{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 10}},
      {"Low Pass 2", {{{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}}, 16}},
  }};
  return presets;
}

// Each preset is allocated on its own, so a pointer handed out stays valid
// while presets are appended.
struct PresetList {
  std::vector<std::unique_ptr<TGraphFilter>> filters;
  std::vector<std::string> names;
};

PresetList& presetList() {
  static PresetList list;
  return list;
}

void checkIndex(int32_t Index) {
  if (Index < 0 || Index >= VXGetFilterPresetCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace

void VXApplyFilter3x3Gray(TVXBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2) {
  if (Bitmap == nullptr || Bitmap->PixelFormat() != vx8g || Bitmap->IsEmpty()) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width) - 1;
  y2 = std::min(y2, height) - 1;
  if (x2 < x1 || y2 < y1) return;
  const int32_t divisor = Filter.Divisor == 0 ? 1 : Filter.Divisor;

  // Nine product tables: every tap is a lookup.
  std::array<std::array<int32_t, 256>, 9> products;
  for (int32_t k = 0; k < 9; ++k)
    for (int32_t v = 0; v < 256; ++v) products[size_t(k)][size_t(v)] = Filter.Values[size_t(k / 3)][size_t(k % 3)] * v;

  // The source rows above, at and below the current one, copied (a
  // file-backed image keeps one row mapped at a time); results wait in Out
  // until every row has been read.
  const auto rowCount = size_t(y2 - y1 + 1), columnCount = size_t(x2 - x1 + 1);
  std::vector<uint8_t> out(rowCount * columnCount);
  std::array<std::vector<uint8_t>, 3> rows;
  for (auto& r : rows) r.resize(size_t(width));
  auto fetch = [&](std::vector<uint8_t>& Row, int32_t y) {
    const auto* line = static_cast<const uint8_t*>(Bitmap->ScanLine(std::clamp(y, 0, height - 1)));
    std::copy(line, line + width, Row.begin());
  };
  for (int32_t y = y1; y <= y2; ++y) {
    for (int32_t r = 0; r < 3; ++r) fetch(rows[size_t(r)], y - 1 + r);
    uint8_t* target = out.data() + size_t(y - y1) * columnCount;
    for (int32_t x = x1; x <= x2; ++x) {
      const std::array<int32_t, 3> columns{std::max(x - 1, 0), x, std::min(x + 1, width - 1)};
      int64_t sum = 0;
      for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) sum += products[r * 3 + c][rows[r][size_t(columns[c])]];
      target[x - x1] = uint8_t(std::clamp<int64_t>(std::llabs(sum) / divisor, 0, 255));
    }
  }
  for (int32_t y = y1; y <= y2; ++y) {
    auto* line = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    std::copy_n(out.data() + size_t(y - y1) * columnCount, columnCount, line + x1);
  }
}

int32_t VXAddFilterPreset(const TGraphFilter& Filter, const std::string& Name) {
  PresetList& list = presetList();
  list.filters.push_back(std::make_unique<TGraphFilter>(Filter));
  list.names.push_back(Name);
  return int32_t(list.filters.size()) - 1;
}

TGraphFilter* VXGetFilterPreset(int32_t Index) {
  checkIndex(Index);
  return presetList().filters[size_t(Index)].get();
}

std::string VXGetFilterPresetName(int32_t Index) {
  checkIndex(Index);
  return presetList().names[size_t(Index)];
}

int32_t VXGetFilterPresetCount() { return int32_t(presetList().filters.size()); }

void VXFilterPresetDefaultName(int32_t Index, std::string& Name) {
  const auto& presets = builtinPresets();
  Name = Index >= 0 && size_t(Index) < presets.size() ? presets[size_t(Index)].name : "";
}

void VXCreateFilterPresets() {
  VXFreeFilterPresets();
  for (const BuiltinPreset& preset : builtinPresets()) VXAddFilterPreset(preset.filter, preset.name);
}

void VXFreeFilterPresets() {
  PresetList& list = presetList();
  list.filters.clear();
  list.names.clear();
}

}  // namespace varnexa
