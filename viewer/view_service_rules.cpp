/*
 * Helpers of four independent kinds: converting a measured length to a scale, packing two sides
 * into one integer, stepping through a ring of slots, and reading mouse modes from old stored
 * sets. For the last, legacySetMembers splits the text into names, and a name's checksum is the
 * key that legacyMouseModeByChecksum looks up. The checksum table is computed and tested during
 * compilation, and the functions share no state that changes.
 */
#include "viewer/view_service_rules.h"

#include <array>
#include <cmath>

#include "foundation/definitions.h"
#include "foundation/measure_units.h"

namespace varnexa::detail {

double unitsPerInch(TVXUnits Units) {
  // Ordinals above vxuMiles are refused, so a unit appended after it needs this bound moved.
  if (Units == vxuPixels || Units > vxuMiles) throw EVXException("Invalid TVXUnit");
  return varnexa::unitsPerInch(Units, 0);
}

std::optional<double> measuringScale(int32_t Pixels, double Value, int32_t Dpi, double UnitsPerInch) {
  // With 300 pixels, a value of 2, 96 dpi and 1 unit per inch, the span is 192 and the scale 300 /
  // 192 = 1.5625. The division comes before the tests: a zero UnitsPerInch gives an infinity or
  // NaN, which isfinite rejects.
  const double span = static_cast<double>(Dpi) * Value / UnitsPerInch;
  if (Dpi == 0 || Value == 0.0 || !std::isfinite(span) || span == 0.0) return std::nullopt;
  const double scale = static_cast<double>(Pixels) / span;
  if (!std::isfinite(scale)) return std::nullopt;
  return scale;
}

ZoneCursorExtent unpackZoneCursorSize(int32_t Value) {
  if (Value < 10000) return {Value, Value};
  // 320048 gives 32 by 48.
  return {Value / 10000, Value % 10000};
}

int32_t packZoneCursorSize(int32_t Width, int32_t Height) {
  if (Width == Height) return Width;
  // Multiplying in 64 bits keeps the product from overflowing before the cast. A pair survives
  // unpacking only while both sides lie within 1 to 9999, since a larger height would carry into
  // the width's digits.
  return static_cast<int32_t>(static_cast<int64_t>(Width) * 10000 + Height);
}

int32_t postFramesRingSize(int32_t Delay, int32_t Interval) {
  // The division rounds down: a delay of 100 at an interval of 30 gives 3 + 2 = 5 slots.
  return Delay / Interval + 2;
}

int32_t postFramesNextIndex(int32_t Index, int32_t RingSize) {
  ++Index;
  // In a ring of 5 the positions run 0, 1, 2, 3 and then 0 again; slot 4 is never returned.
  return Index >= RingSize - 1 ? 0 : Index;
}

namespace {

struct LegacyName {
  std::string_view Name;
  LegacyMouseMode Mode;
};

// Older stored forms kept the image and the layer mouse modes in one set.
// The twenty image modes and twelve layer modes it could hold, each with the
// ordinal of the mode it now is.
constexpr std::array<LegacyName, 32> kLegacyNames{{
    {"miZoom", {false, 0}},
    {"miScroll", {false, 1}},
    {"miMovingScroll", {false, 2}},
    {"miSelect", {false, 3}},
    {"miSelectPolygon", {false, 4}},
    {"miSelectCircle", {false, 5}},
    {"miSelectZoom", {false, 6}},
    {"miSelectMagicWand", {false, 7}},
    {"miSelectLasso", {false, 8}},
    {"miSelectChromaKey", {false, 9}},
    {"miCropTool", {false, 10}},
    {"miBrushTool", {false, 11}},
    {"miCloneTool", {false, 12}},
    {"miRotateTool", {false, 13}},
    {"miColorFill", {false, 14}},
    {"miAlphaFill", {false, 15}},
    {"miMeasureLength", {false, 16}},
    {"miMeasureRect", {false, 17}},
    {"miMeasureEllipse", {false, 18}},
    {"miMeasureAngle", {false, 19}},
    {"miMoveLayers", {true, 0}},
    {"miResizeLayers", {true, 1}},
    {"miRotateLayers", {true, 2}},
    {"miCreateImageLayers", {true, 3}},
    {"miCreateShapeLayers", {true, 4}},
    {"miCreateLineLayers", {true, 5}},
    {"miCreatePolylineLayers", {true, 6}},
    {"miCreateAngleLayers", {true, 7}},
    {"miCreateTextLayers", {true, 8}},
    {"miClickCreateLineLayers", {true, 9}},
    {"miClickCreatePolylineLayers", {true, 10}},
    {"miDrawCreatePolylineLayers", {true, 11}},
}};

struct ChecksumEntry {
  int32_t Checksum;
  LegacyMouseMode Mode;
};

constexpr std::array<ChecksumEntry, 32> makeChecksumTable() {
  std::array<ChecksumEntry, 32> table{};
  for (std::size_t i = 0; i < kLegacyNames.size(); ++i)
    table[i] = {legacyNameChecksum(kLegacyNames[i].Name), kLegacyNames[i].Mode};
  return table;
}

constexpr std::array<ChecksumEntry, 32> kLegacyChecksums = makeChecksumTable();

// Stored names are matched by checksum alone, so no two may share one.
constexpr bool checksumsDistinct() {
  // Compares each pair once. A new name whose sum equals another's stops the build instead of
  // being read as the wrong mode.
  for (std::size_t i = 0; i < kLegacyChecksums.size(); ++i)
    for (std::size_t j = i + 1; j < kLegacyChecksums.size(); ++j)
      if (kLegacyChecksums[i].Checksum == kLegacyChecksums[j].Checksum) return false;
  return true;
}
static_assert(checksumsDistinct(), "two legacy mouse-mode names share a checksum");

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<LegacyMouseMode> legacyMouseModeByChecksum(int32_t Checksum) {
  // Distinct checksums mean at most one entry can match, so the order of the table does not affect
  // the result.
  for (const ChecksumEntry& e : kLegacyChecksums)
    if (e.Checksum == Checksum) return e.Mode;
  return std::nullopt;
}

// Commas and blanks both end a name, and empty names are dropped: "[a b,,c]" gives a, b and c, and
// "[]" gives an empty list.
std::vector<std::string> legacySetMembers(std::string_view Text) {
  std::size_t i = 0;
  while (i < Text.size() && isBlank(Text[i])) ++i;
  if (i == Text.size() || Text[i] != '[') throw EVXException("Not a set");
  ++i;
  std::vector<std::string> members;
  std::string name;
  bool closed = false;
  for (; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == ',' || c == ']' || isBlank(c)) {
      if (!name.empty()) members.push_back(std::move(name));
      // A moved-from string has an unspecified value, so it is cleared before the next name is
      // collected.
      name.clear();
      if (c == ']') {
        closed = true;
        // The break skips the loop's own increment; without this step the check of the tail would
        // start on the bracket and reject every set.
        ++i;
        break;
      }
      continue;
    }
    name += c;
  }
  // A set without its closing bracket, or with more than blanks after it, is
  // not one: the stored text was cut off or is something else.
  while (i < Text.size() && isBlank(Text[i])) ++i;
  if (!closed || i != Text.size()) throw EVXException("Not a set");
  return members;
}

}  // namespace varnexa::detail
