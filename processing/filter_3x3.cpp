// The integer 3 x 3 filter, the filter presets and the filter files.

#include "processing/filter_3x3.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "processing/filter_presets_p.h"
#include "processing/pixel_area_p.h"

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

// Weight x level for the nine taps, in 64 bits so that no weight overflows.
using ProductTables = std::array<std::array<int64_t, 256>, 9>;

ProductTables productTables(const TGraphFilter& Filter) {
  ProductTables products;
  for (size_t k = 0; k < 9; ++k)
    for (size_t v = 0; v < 256; ++v) products[k][v] = int64_t{Filter.Values[k / 3][k % 3]} * int64_t(v);
  return products;
}

// The filter over an area of a bitmap of Channels bytes per pixel. The
// three source rows around the current one are kept as copies, each with
// the pixel beyond either end of the area's columns (the edge pixel where
// the image ends), so a result row can go straight into the image: the
// rows still to be read below it are untouched, and those above are read
// from the copies.
template <int Channels>
void filterArea(TVXBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                TProgressRec* Progress) {
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  const int64_t divisor = Filter.Divisor == 0 ? 1 : Filter.Divisor;
  const ProductTables products = productTables(Filter);

  const auto columns = static_cast<size_t>(area.columns());
  const size_t padded = (columns + 2) * Channels;
  std::array<std::vector<uint8_t>, 3> rows;
  for (auto& r : rows) r.resize(padded);
  std::vector<uint8_t> out(columns * Channels);
  const int32_t left = std::max(area.x1 - 1, 0);
  const int32_t right = std::min(area.x2 + 1, width - 1);
  // False when the row cannot be had (a file-backed row that fails to map).
  auto fetch = [&](std::vector<uint8_t>& Row, int32_t y) {
    const auto* line = static_cast<const uint8_t*>(Bitmap->ScanLine(std::clamp(y, 0, height - 1)));
    if (line == nullptr) return false;
    std::memcpy(Row.data(), line + int64_t{left} * Channels, Channels);
    std::memcpy(Row.data() + Channels, line + int64_t{area.x1} * Channels, columns * Channels);
    std::memcpy(Row.data() + (columns + 1) * Channels, line + int64_t{right} * Channels, Channels);
    return true;
  };
  if (!fetch(rows[0], area.y1 - 1) || !fetch(rows[1], area.y1) || !fetch(rows[2], area.y1 + 1)) return;

  double per1 = 0.0;
  int32_t last = -1;
  if (Progress) {
    per1 = 100.0 / ((area.y2 - area.y1) + 0.5);
    Progress->per1 = per1;
  }
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    const uint8_t* above = rows[0].data();
    const uint8_t* at = rows[1].data();
    const uint8_t* below = rows[2].data();
    for (size_t i = 0; i < columns * Channels; ++i) {
      // Byte i of the result lines up with byte i + Channels of the copies.
      const int64_t sum = products[0][above[i]] + products[1][above[i + Channels]] +
                          products[2][above[i + 2 * Channels]] + products[3][at[i]] +
                          products[4][at[i + Channels]] + products[5][at[i + 2 * Channels]] +
                          products[6][below[i]] + products[7][below[i + Channels]] +
                          products[8][below[i + 2 * Channels]];
      out[i] = detail::clampByte64((sum < 0 ? -sum : sum) / divisor);
    }
    uint8_t* line = detail::rowAt(Bitmap, y, int64_t{area.x1} * Channels);
    if (line == nullptr) return;
    std::memcpy(line, out.data(), out.size());
    if (Progress && Progress->fOnProgress) {
      const auto now = static_cast<int32_t>(Trunc((y - area.y1 + 1) * per1));
      if (now != last) {
        last = now;
        Progress->fOnProgress(Progress->Sender, now);
      }
    }
    if (y == area.y2) break;
    // The row two below is still unfiltered: every row written so far lies
    // above it, and a row clamped to the last one is the row below.
    std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    if (!fetch(rows[2], y + 2)) return;
  }
  Bitmap->Changed();
}

}  // namespace

void VXApplyFilter3x3(TVXBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      TProgressRec& Progress) {
  if (Bitmap == nullptr || Bitmap->PixelFormat() != vx24RGB) return;
  filterArea<3>(Bitmap, Filter, x1, y1, x2, y2, &Progress);
}

void VXApplyFilter3x3Gray(TVXBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2) {
  if (Bitmap == nullptr || Bitmap->PixelFormat() != vx8g) return;
  filterArea<1>(Bitmap, Filter, x1, y1, x2, y2, nullptr);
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

// ---- filter files ---------------------------------------------------------------

namespace {

constexpr std::array<uint8_t, 3> kFilterFileHeader{1, 3, 3};
constexpr size_t kFilterRecordSize = 40;

}  // namespace

bool VXLoadFilterFromFile(const std::string& FileName, TGraphFilter& Filter) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  std::array<uint8_t, 3> header{};
  for (uint8_t& b : header)
    if (file.Read(&b, 1) != 1) return false;
  if (header != kFilterFileHeader) return false;
  std::array<uint8_t, kFilterRecordSize> record{};
  if (file.Read(record.data(), int64_t{kFilterRecordSize}) != int64_t{kFilterRecordSize}) return false;
  const auto value = [&record](size_t Index) {
    const uint8_t* p = record.data() + Index * 4;
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
  };
  TGraphFilter loaded;
  for (size_t k = 0; k < 9; ++k) loaded.Values[k / 3][k % 3] = value(k);
  loaded.Divisor = value(9);
  Filter = loaded;
  return true;
}

void VXSaveFilterToFile(const std::string& FileName, const TGraphFilter& Filter) {
  std::array<uint8_t, kFilterFileHeader.size() + kFilterRecordSize> bytes{};
  std::copy(kFilterFileHeader.begin(), kFilterFileHeader.end(), bytes.begin());
  const auto put = [&bytes](size_t Index, int32_t Value) {
    uint8_t* p = bytes.data() + kFilterFileHeader.size() + Index * 4;
    const auto v = static_cast<uint32_t>(Value);
    for (size_t i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  };
  for (size_t k = 0; k < 9; ++k) put(k, Filter.Values[k / 3][k % 3]);
  put(9, Filter.Divisor);
  TSaveFileStream file(FileName);
  file.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  file.Commit();
}

void VXFilterToText(const TGraphFilter& Filter, std::string& Text) {
  const std::string divisor = "/" + std::to_string(Filter.Divisor);
  Text.clear();
  for (const auto& row : Filter.Values)
    for (const int32_t v : row) Text += std::to_string(v) + divisor;
}

}  // namespace varnexa
