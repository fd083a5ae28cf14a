#pragma once
// What the processing tests share: the processing services installed in the
// bitmap model, the settings they change put back, and small image builders.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bitmap/bitmap.h"
#include "procfront/proc_component.h"
#include "foundation/pixel_records.h"
#include "tests/support/restorer.h"

namespace varnexa::testing {

class ProcTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

private:
  Restorer fKept;
};

// A memory image of Width x Height in Format (contents as allocated).
std::unique_ptr<TVXBitmap> makeImage(int32_t Width, int32_t Height, TVXPixelFormat Format);
// A vx24RGB image with every pixel Colour.
std::unique_ptr<TVXBitmap> uniformRGB(int32_t Width, int32_t Height, const TRGB& Colour);
// The rows of a vx1g image as strings of '1' (white) and '0' (black).
std::vector<std::string> bitRows(TVXBitmap& Bitmap);
TRGB rgb(uint8_t r, uint8_t g, uint8_t b);
// A colour as an ordered (r, g, b) triple, for sets and comparisons of colours.
inline std::tuple<uint8_t, uint8_t, uint8_t> colourKey(const TRGB& c) { return std::make_tuple(c.r, c.g, c.b); }
// The bytes of pixel (x, y); for vx1g its bit as 0 or 1.
std::vector<uint8_t> pixelAt(TVXBitmap& Bitmap, int32_t x, int32_t y);
// Every byte of the used row length distinct by position (from Seed), so a
// pixel moved in parts shows.
void fillPattern(TVXBitmap& Bitmap, uint8_t Seed);

// Counts a processing component's end-of-work and undo-save events.
struct ProcEvents {
  int32_t finishes = 0;
  int32_t undoSaves = 0;
  void attach(TVarnexaProc& Proc);
};

// A component over Image that records its undo steps in memory; with
// Events, its events are counted there.
std::unique_ptr<TVarnexaProc> undoingProc(TVXBitmap& Image);
std::unique_ptr<TVarnexaProc> undoingProc(TVXBitmap& Image, ProcEvents& Events);

// Operation number and caption of the newest undo step.
struct UndoInfo {
  int32_t op = -1;
  std::string caption;
};
UndoInfo newestUndo(TVarnexaProc& Proc);

}  // namespace varnexa::testing
