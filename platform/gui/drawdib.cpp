#include "platform/gui/drawdib.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/gui/gdi.h"

namespace varnexa {

struct TDrawDibState {};

namespace {

// Live handles, so that a closed or foreign handle answers false.
std::mutex& handlesLock() {
  static std::mutex m;
  return m;
}
std::unordered_set<HDRAWDIB>& handles() {
  static std::unordered_set<HDRAWDIB> set;
  return set;
}

bool isOpen(HDRAWDIB hdd) {
  std::lock_guard lock(handlesLock());
  return hdd != nullptr && handles().contains(hdd);
}

}  // namespace

HDRAWDIB DrawDibOpen() {
  auto* state = new TDrawDibState;
  std::lock_guard lock(handlesLock());
  handles().insert(state);
  return state;
}

bool DrawDibClose(HDRAWDIB hdd) {
  {
    std::lock_guard lock(handlesLock());
    if (hdd == nullptr || handles().erase(hdd) == 0) return false;
  }
  delete hdd;
  return true;
}

bool DrawDibDraw(HDRAWDIB hdd, HDC dc, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                 const BITMAPINFOHEADER* lpbi, const void* Bits, int32_t xSrc, int32_t ySrc, int32_t dxSrc,
                 int32_t dySrc, uint32_t /*wFlags*/) {
  if (!isOpen(hdd) || lpbi == nullptr || Bits == nullptr) return false;
  const int64_t width = lpbi->biWidth, height = std::llabs(int64_t{lpbi->biHeight});
  if (dxSrc <= 0 || dySrc <= 0 || xSrc < 0 || ySrc < 0 || xSrc + int64_t{dxSrc} > width ||
      ySrc + int64_t{dySrc} > height)
    return false;
  if (dxDst == -1) dxDst = dxSrc;
  if (dyDst == -1) dyDst = dySrc;
  if (dxDst == 0 || dyDst == 0) return false;

  // The colour table follows the header; copy only as many entries as the
  // format has, so a header alone is never read past.
  BITMAPINFO info;
  info.bmiHeader = *lpbi;
  std::size_t entries = 0;
  if (lpbi->biBitCount <= 8) {
    entries = lpbi->biClrUsed != 0 ? lpbi->biClrUsed : (std::size_t{1} << lpbi->biBitCount);
    if (entries > 256) return false;
  } else if (lpbi->biCompression == BI_BITFIELDS) {
    entries = 3;
  }
  // Headers run from 40 to 124 bytes; the masks of a bitfields DIB with a
  // larger header lie inside it, right after the first 40 bytes.
  if (lpbi->biSize < sizeof(BITMAPINFOHEADER) || lpbi->biSize > 124) return false;
  const bool masksInHeader = lpbi->biCompression == BI_BITFIELDS && lpbi->biBitCount > 8 && lpbi->biSize >= 52;
  const auto* table = reinterpret_cast<const uint8_t*>(lpbi) +
                      (masksInHeader ? sizeof(BITMAPINFOHEADER) : std::size_t{lpbi->biSize});
  std::memcpy(info.bmiColors, table, entries * sizeof(TRGBQuad));
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);

  // StretchDIBits counts ySrc of a bottom-up DIB from its last row.
  const int32_t y = lpbi->biHeight > 0 ? int32_t(height - ySrc - dySrc) : ySrc;
  const int32_t previousMode = SetStretchBltMode(dc, COLORONCOLOR);
  const int32_t rows = StretchDIBits(dc, xDst, yDst, dxDst, dyDst, xSrc, y, dxSrc, dySrc, Bits, &info,
                                     DIB_RGB_COLORS, SRCCOPY);
  if (previousMode != 0) SetStretchBltMode(dc, previousMode);
  return rows > 0;
}

uint32_t DrawDibRealize(HDRAWDIB /*hdd*/, HDC /*dc*/, bool /*Background*/) { return 0; }

}  // namespace varnexa
