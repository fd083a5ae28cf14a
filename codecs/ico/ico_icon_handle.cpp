// Platform icon handles as bitmaps with alpha: the icon's colour and mask
// bitmaps are laid out as a one-image icon file in memory, which the icon
// reader then reads like any other.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/ico/ico_codec.h"
#include "codecs/ico/ico_format_p.h"
#include "foundation/shell_routines.h"
#include "io/io_params.h"
#include "platform/gui/desktop_icons.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using namespace detail;

// The copies GetIconInfo hands out, freed when the scope ends.
class IconBitmaps {
public:
  // GetIconInfo creates new bitmaps that the caller owns, which is why this class holds them. Use
  // info() only after valid() has returned true.
  explicit IconBitmaps(HICON Icon) { fValid = GetIconInfo(Icon, &fInfo); }
  ~IconBitmaps() {
    // A monochrome icon has no colour bitmap, so each handle is tested by itself.
    if (fInfo.hbmMask != nullptr) DeleteObject(fInfo.hbmMask);
    if (fInfo.hbmColor != nullptr) DeleteObject(fInfo.hbmColor);
  }
  // A copy would delete the same two bitmaps a second time.
  IconBitmaps(const IconBitmaps&) = delete;
  IconBitmaps& operator=(const IconBitmaps&) = delete;
  bool valid() const noexcept { return fValid; }
  const ICONINFO& info() const noexcept { return fInfo; }

private:
  ICONINFO fInfo;
  bool fValid = false;
};

// A memory device context for GetDIBits, deleted when the scope ends. get() is null when none
// could be created, which iconFile checks before reading rows.
class MemoryDC {
public:
  MemoryDC() : fDC(CreateCompatibleDC(nullptr)) {}
  ~MemoryDC() {
    if (fDC != nullptr) DeleteDC(fDC);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC get() const noexcept { return fDC; }

private:
  HDC fDC;
};

// Lines [First, First + Count) of Bitmap, counted from the bottom, at
// BitCount bits (bottom-up rows padded to 32 bits); Info receives the
// header and colour table. Empty when the bitmap cannot deliver them.
std::vector<uint8_t> dibLines(HDC DC, HBITMAP Bitmap, int32_t Width, uint32_t First, uint32_t Count,
                              uint16_t BitCount, BITMAPINFO& Info) {
  Info = BITMAPINFO{};
  Info.bmiHeader.biBitCount = BitCount;
  // The positive sign asks for bottom-up rows, the order an icon file stores; how many lines are
  // read is set by Count.
  Info.bmiHeader.biHeight = 1;
  std::vector<uint8_t> bits(static_cast<size_t>(dibRowLength(Width, BitCount) * Count));
  // A partial read counts as a failure, so a non-empty result holds all the lines asked for.
  if (GetDIBits(DC, Bitmap, First, Count, bits.data(), &Info, DIB_RGB_COLORS) != static_cast<int32_t>(Count))
    return {};
  return bits;
}

// The one-image icon file of the icon's bitmaps; empty when they cannot be
// read.
std::vector<uint8_t> iconFile(const ICONINFO& Info) {
  BITMAP mask;
  // The mask gives the icon's size because colour and mask-only icons both have one.
  if (GetObject(Info.hbmMask, sizeof mask, &mask) == 0 || mask.bmWidth <= 0) return {};
  const int32_t width = mask.bmWidth;
  int32_t height = mask.bmHeight;
  uint16_t bitCount = 1;
  if (Info.hbmColor != nullptr) {
    BITMAP color;
    if (GetObject(Info.hbmColor, sizeof color, &color) == 0) return {};
    // 1, 4 and 8 bits keep their palette; 16 bits widen to 24.
    bitCount = color.bmBitsPixel <= 8 ? color.bmBitsPixel : color.bmBitsPixel == 32 ? 32 : 24;
  } else {
    // A 32 x 32 mask-only icon comes with a 32 x 64 mask bitmap, so 64 becomes 32 here.
    height /= 2;  // the AND half on top of the XOR half
  }
  if (height <= 0) return {};

  MemoryDC dc;
  if (dc.get() == nullptr) return {};
  // The colour table returned in colorInfo becomes the file's palette; maskInfo is filled by the
  // call but not used afterwards.
  BITMAPINFO colorInfo;
  BITMAPINFO maskInfo;
  // Bottom-up, the colour rows of a mask-only icon are the lower half.
  const std::vector<uint8_t> colors =
      Info.hbmColor != nullptr
          ? dibLines(dc.get(), Info.hbmColor, width, 0, static_cast<uint32_t>(height), bitCount, colorInfo)
          : dibLines(dc.get(), Info.hbmMask, width, 0, static_cast<uint32_t>(height), 1, colorInfo);
  const std::vector<uint8_t> andMask =
      dibLines(dc.get(), Info.hbmMask, width, Info.hbmColor != nullptr ? 0 : static_cast<uint32_t>(height),
               static_cast<uint32_t>(height), 1, maskInfo);
  if (colors.empty() || andMask.empty()) return {};

  const int32_t paletteCount = bitCount <= 8 ? 1 << bitCount : 0;
  // Added up in 64 bits so that the limit is tested before the size is narrowed to the entry's
  // 32-bit field. A 32 x 32 icon at 4 bits takes 40 + 64 + 512 + 128 = 744 bytes.
  const int64_t imageSize = kIcoInfoHeaderSize + 4 * int64_t{paletteCount} + static_cast<int64_t>(colors.size()) +
                            static_cast<int64_t>(andMask.size());
  if (imageSize > UINT32_MAX) return {};
  std::vector<uint8_t> file(static_cast<size_t>(kIcoHeaderSize + kIcoEntrySize), 0);
  icoPut16(&file[2], kIcoTypeIcon);
  icoPut16(&file[4], 1);
  // This points into the vector, so the entry must be finished before the insertions below, which
  // may move the storage.
  uint8_t* entry = &file[kIcoHeaderSize];
  entry[0] = static_cast<uint8_t>(width);  // 256 and wider: 0, the header tells
  entry[1] = static_cast<uint8_t>(height);
  // 256 colours do not fit the byte and are stored as 0, as are the depths without a palette.
  entry[2] = static_cast<uint8_t>(paletteCount > 255 ? 0 : paletteCount);
  icoPut16(entry + 4, 1);
  icoPut16(entry + 6, bitCount);
  icoPut32(entry + 8, static_cast<uint32_t>(imageSize));
  icoPut32(entry + 12, static_cast<uint32_t>(kIcoHeaderSize + kIcoEntrySize));

  uint8_t header[kIcoInfoHeaderSize] = {};
  icoPut32(header, kIcoInfoHeaderSize);
  icoPut32(header + 4, static_cast<uint32_t>(width));
  // The header height counts colour rows and mask rows together; readIcon halves it again.
  icoPut32(header + 8, static_cast<uint32_t>(height) * 2);
  icoPut16(header + 12, 1);
  icoPut16(header + 14, bitCount);
  file.insert(file.end(), header, header + kIcoInfoHeaderSize);
  for (int32_t i = 0; i < paletteCount; ++i) {
    const TRGBQuad& q = colorInfo.bmiColors[i];
    file.insert(file.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  // Both blocks are already bottom-up with padded rows, so they are appended unchanged, colours
  // first because the decoder reads them in that order.
  file.insert(file.end(), colors.begin(), colors.end());
  file.insert(file.end(), andMask.begin(), andMask.end());
  return file;
}

}  // namespace

void VXIconToBitmap(HICON Icon, TVXBitmap& Bitmap, int32_t Check256) {
  const IconBitmaps bitmaps(Icon);
  // An icon whose bitmaps cannot be had leaves Bitmap as it was.
  if (!bitmaps.valid()) return;
  std::vector<uint8_t> file = iconFile(bitmaps.info());
  if (file.empty()) return;
  TBytesStream stream(std::move(file));
  TIOParams params(nullptr);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  std::unique_ptr<TVXMask> alpha;
  // The reader drops a mask that turns out fully opaque, so a null alpha afterwards means that the
  // bitmap needs no alpha channel.
  VXReadICOStream(&stream, &Bitmap, params, false, progress, alpha, false, Check256);
  if (alpha)
    Bitmap.AlphaChannel()->CopyFromTVXMask(alpha.get());
  else
    Bitmap.RemoveAlphaChannel(false, clWhite);
}

// The caller owns the handle and must free it with DestroyIcon, as VXFileIconToBitmap does.
HICON VXGetFileIcon(const std::string& FileName) { return detail::desktopFileIcon(FileName, 32); }

bool VXFileIconToBitmap(const std::string& FileName, TVXBitmap& Bitmap) {
  HICON icon = VXGetFileIcon(FileName);
  if (icon == nullptr) return false;
  try {
    VXIconToBitmap(icon, Bitmap, 0);
  } catch (...) {
    // The handle is freed here as well, before the exception goes on to the caller.
    DestroyIcon(icon);
    throw;
  }
  DestroyIcon(icon);
  return true;
}

bool VXGetShellFileIcon(const std::string& FileName, TVXBitmap& Bitmap, int32_t ImageListSize) {
  // Indexed by the SHIL_ value, so the range check below must come before the lookup: SHIL_LARGE
  // (0) gives 32 and SHIL_JUMBO (4) gives 256.
  static constexpr int32_t kSides[] = {32, 16, 48, 16, 256};
  if (ImageListSize < SHIL_LARGE || ImageListSize > SHIL_JUMBO) return false;
  HICON icon = detail::desktopFileIcon(FileName, kSides[ImageListSize]);
  if (icon == nullptr) return false;
  try {
    VXIconToBitmap(icon, Bitmap, 0);
  } catch (...) {
    DestroyIcon(icon);
    return false;  // the icon routines never raise
  }
  DestroyIcon(icon);
  // A result 10 pixels wide or less is reported as no icon.
  return Bitmap.Width() > 10;
}

namespace {

// Shared by the stock icons and the computer icon; exceptions become false here, so callers need
// no handler for them.
bool themedIconToBitmap(const std::string& name, TVXBitmap& Bitmap) {
  HICON icon = detail::desktopThemedIcon(name, 256);
  if (icon == nullptr) return false;
  try {
    VXIconToBitmap(icon, Bitmap, 0);
  } catch (...) {
    DestroyIcon(icon);
    return false;
  }
  DestroyIcon(icon);
  return Bitmap.Width() > 10;
}

}  // namespace

bool VXGetShellStockIcon(int32_t StockIconId, TVXBitmap& Bitmap) {
  static const std::pair<int32_t, const char*> kNames[] = {
      {SIID_DOCNOASSOC, "application-x-generic"}, {SIID_DOCASSOC, "text-x-generic"},
      {SIID_APPLICATION, "application-x-executable"}, {SIID_FOLDER, "folder"},
      {SIID_FOLDEROPEN, "folder-open"}, {SIID_DRIVEREMOVE, "drive-removable-media"},
      {SIID_DRIVEFIXED, "drive-harddisk"}, {SIID_DRIVENET, "folder-remote"},
      {SIID_DRIVECD, "drive-optical"}, {SIID_DESKTOPPC, "computer"},
      {SIID_RECYCLER, "user-trash"}, {SIID_RECYCLERFULL, "user-trash-full"}};
  // An id that is not in the table falls through to false and leaves Bitmap untouched.
  for (const auto& [id, name] : kNames)
    if (id == StockIconId) return themedIconToBitmap(name, Bitmap);
  return false;
}

bool VXGetThisPCInfo(TVXBitmap* Bitmap, std::string& Name) {
  VXGetThisPCDisplayName(Name);
  // With no Bitmap the caller wants just the name, and that counts as success; Name is requested
  // in either case.
  return Bitmap == nullptr || themedIconToBitmap("computer", *Bitmap);
}

}  // namespace varnexa
