/*
 * Gives the processing tests a known start and small tools to build, fill and read images. SetUp
 * installs the processing services and keeps five global settings, which TearDown puts back. A
 * fixture that overrides either has to call the base version as well. The component helpers work
 * on an image the caller owns and must keep alive.
 */
#include "procfront_fixture.h"

#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {

void ProcTest::SetUp() {
  installProcessingServices();
  auto* s = VXGetGlobalSettings();
  // Kept before the test body can change them. A test that alters any other setting has to put it
  // back itself.
  fKept.keep(s->ColorReductionAlgorithm);
  fKept.keep(s->ColorReductionQuality);
  fKept.keep(s->RedToGrayCoef);
  fKept.keep(s->GreenToGrayCoef);
  fKept.keep(s->BlueToGrayCoef);
}

void ProcTest::TearDown() { fKept.restore(); }

std::unique_ptr<TVXBitmap> makeImage(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one.
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

std::unique_ptr<TVXBitmap> uniformRGB(int32_t Width, int32_t Height, const TRGB& Colour) {
  auto b = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx24RGB(x, y, Colour);
  return b;
}

std::vector<std::string> bitRows(TVXBitmap& Bitmap) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < Bitmap.Width(); ++x) row += Bitmap.GetPixels_vx1g(x, y) ? '1' : '0';
    rows.push_back(row);
  }
  return rows;
}

// Takes red first, while TRGB's fields start with blue.
TRGB rgb(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }

std::vector<uint8_t> pixelAt(TVXBitmap& Bitmap, int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
  // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted by 5. Handled apart
  // because 1 bit / 8 would give a size of 0 bytes.
  if (Bitmap.GetPixelFormat() == vx1g) return {static_cast<uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1)};
  const int32_t bytes = VXBitsPerPixelOf(Bitmap.GetPixelFormat()) / 8;
  return std::vector<uint8_t>(row + static_cast<ptrdiff_t>(x) * bytes, row + static_cast<ptrdiff_t>(x + 1) * bytes);
}

void fillPattern(TVXBitmap& Bitmap, uint8_t Seed) {
  const int64_t bits = int64_t{Bitmap.GetWidth()} * VXBitsPerPixelOf(Bitmap.GetPixelFormat());
  // Rounds up to whole bytes, so 10 one-bit pixels use 2; padding beyond them is not written.
  const auto used = static_cast<size_t>((bits + 7) / 8);
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    for (size_t i = 0; i < used; ++i) row[i] = static_cast<uint8_t>(Seed + 37 * y + 11 * i + (i * i) % 7);
  }
}

void ProcEvents::attach(TVarnexaProc& Proc) {
  // The handlers hold this object's address, so it must outlive their last call and not move.
  Proc.OnFinishWork = [this](TObject*) { ++finishes; };
  Proc.OnSaveUndo = [this](TObject*, TVXUndoSource) { ++undoSaves; };
}

std::unique_ptr<TVarnexaProc> undoingProc(TVXBitmap& Image) {
  auto proc = TVarnexaProc::CreateFromBitmap(&Image);
  proc->SetAutoUndo(true);
  proc->SetUndoLocation(vxMemory);
  return proc;
}

std::unique_ptr<TVarnexaProc> undoingProc(TVXBitmap& Image, ProcEvents& Events) {
  auto proc = undoingProc(Image);
  Events.attach(*proc);
  return proc;
}

UndoInfo newestUndo(TVarnexaProc& Proc) {
  // op stays -1 and caption empty unless GetUndoInfo fills them; source and index are only there
  // to satisfy the call.
  UndoInfo info;
  TVXUndoSource source = vxuUnknown;
  int32_t index = 0;
  Proc.GetUndoInfo(0, source, info.op, info.caption, index);
  return info;
}

}  // namespace varnexa::testing
