// Reading TIFF pages into TVXTIFFHandler.

#include <algorithm>
#include <set>

#include "foundation/file_routines.h"
#include "foundation/wide_file_stream.h"
#include "io/tiff_handler.h"
#include "io/tiff_handler_p.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace detail {
namespace {

constexpr uint16_t kTiffHandlerReadCompression = 259;
constexpr uint16_t kBitsPerSample = 258;
constexpr uint16_t kOldJpegTables[] = {519, 520, 521};
// Sub-directories nest EXIF -> interoperability; deeper nesting is not TIFF.
constexpr int kMaxSubdirDepth = 4;

// One read of a TIFF structure. Offsets count from the header's position.
// Every directory entry and data block read is charged to a budget of a few
// times the stream's size, so overlapping directories or strips that point
// at the same bytes again and again cannot make the read take unbounded time
// or memory.
class PageReader {
public:
  PageReader(TStream& Stream, int64_t Base, bool BigEndian, uint16_t Version)
      : fStream(Stream), fBase(Base), fSize(Stream.Size() - Base), fBig(BigEndian), fVersion(Version),
        fBudget(2 * std::max<int64_t>(fSize, 0) + (1 << 20)) {}

  // Reads the chain of pages from Offset into Pages; false when the data
  // ran out of budget (a hostile file).
  bool readChain(uint32_t Offset, std::vector<std::unique_ptr<TiffPage>>& Pages) {
    std::set<int64_t> visited;
    int64_t offset = Offset;
    while (offset != 0 && offset < fSize && visited.insert(offset).second) {
      auto page = std::make_unique<TiffPage>();
      uint32_t next = 0;
      if (!readDirectory(offset, 0, *page, next)) return false;
      if (!stripPass(*page)) return false;
      dropOldJpeg(*page);
      page->sortByTag();
      // A directory without entries describes no image (a TIFF without pages
      // is written as one): it is passed over, its link still followed.
      if (!page->entries.empty()) Pages.push_back(std::move(page));
      offset = next;
    }
    return true;
  }

private:
  bool charge(int64_t Bytes) {
    fBudget -= Bytes;
    return fBudget >= 0;
  }

  // Count bytes at Offset into a zero-filled block; bytes past the stream's
  // end stay zero.
  std::vector<uint8_t> readBlock(int64_t Offset, int64_t Count) {
    std::vector<uint8_t> block(static_cast<size_t>(Count), 0);
    if (Offset >= 0 && Offset < fSize) {
      const int64_t available = std::min(Count, fSize - Offset);
      fStream.SetPosition(fBase + Offset);
      fStream.Read(block.data(), available);
    }
    return block;
  }

  bool readDirectory(int64_t Offset, int Depth, TiffPage& Page, uint32_t& Next) {
    Next = 0;
    if (Offset + 2 > fSize) return true;
    uint8_t word[2];
    fStream.SetPosition(fBase + Offset);
    if (fStream.Read(word, 2) != 2) return true;
    const uint32_t n = loadU16(word, fBig);
    if (!charge(12 * static_cast<int64_t>(n) + 6)) return false;
    bool whole = true;
    for (uint32_t i = 0; i < n; ++i) {
      const int64_t at = Offset + 2 + 12 * static_cast<int64_t>(i);
      uint8_t raw[12];
      fStream.SetPosition(fBase + at);
      if (at + 12 > fSize || fStream.Read(raw, 12) != 12) {
        whole = false;
        break;
      }
      TiffEntry entry;
      entry.tag = loadU16(raw, fBig);
      entry.type = loadU16(raw + 2, fBig);
      entry.count = loadU32(raw + 4, fBig);
      std::copy(raw + 8, raw + 12, entry.field.begin());
      const uint64_t length = uint64_t{VXTIFFTypeSize(entry.type)} * entry.count;
      if (length > 4) {
        // A length the stream cannot hold is a damaged entry: the directory
        // ends here, keeping what was read.
        if (length >= static_cast<uint64_t>(fSize)) {
          whole = false;
          break;
        }
        if (!charge(static_cast<int64_t>(length))) return false;
        entry.data = readBlock(loadU32(entry.field.data(), fBig), static_cast<int64_t>(length));
        entry.field = {};
      } else if (isSubdirTag(entry.tag)) {
        const int64_t subOffset = loadU32(entry.field.data(), fBig);
        if (Depth >= kMaxSubdirDepth || subOffset == Offset || subOffset < 8 || subOffset >= fSize) continue;
        entry.sub = std::make_unique<TiffPage>();
        uint32_t ignored = 0;
        if (!readDirectory(subOffset, Depth + 1, *entry.sub, ignored)) return false;
        entry.sub->sortByTag();
        entry.kind = TiffEntry::subdir;
        entry.field = {};
      }
      Page.entries.push_back(std::move(entry));
    }
    if (whole) {
      const int64_t at = Offset + 2 + 12 * static_cast<int64_t>(n);
      uint8_t link[4];
      fStream.SetPosition(fBase + at);
      if (at + 4 <= fSize && fStream.Read(link, 4) == 4) Next = loadU32(link, fBig);
    }
    return true;
  }

  // Strip, tile and JPEG interchange offsets become the blocks they point at.
  bool stripPass(TiffPage& Page) {
    for (TiffEntry& entry : Page.entries) {
      const uint16_t countsTag = countsTagOf(entry.tag, fVersion);
      if (countsTag == 0 || entry.kind != TiffEntry::plain) continue;
      const int32_t countsIndex = Page.find(countsTag);
      const TiffEntry* counts = countsIndex >= 0 ? &Page.entries[static_cast<size_t>(countsIndex)] : nullptr;
      // Each block costs its offset's four bytes whatever its length: the
      // count is charged before anything is reserved for it.
      if (!charge(4 * static_cast<int64_t>(entry.count))) return false;
      std::vector<std::vector<uint8_t>> blocks;
      blocks.reserve(entry.count);
      for (uint32_t j = 0; j < entry.count; ++j) {
        const int64_t offset = unsignedElement(entry, j, fBig);
        int64_t length = counts != nullptr ? unsignedElement(*counts, j, fBig) : 0;
        length = offset < fSize ? std::min(length, fSize - offset) : 0;
        if (!charge(length)) return false;
        blocks.push_back(readBlock(offset, length));
      }
      entry.blocks = std::move(blocks);
      entry.kind = TiffEntry::offsets;
      entry.type = 4;
      entry.data.clear();
      entry.field = {};
    }
    return true;
  }

  // Old-style JPEG pages whose whole JPEG stream sits under tag 513 lose
  // their strip offsets and table offsets: the writer points a new strip
  // offset into the stream it writes.
  void dropOldJpeg(TiffPage& Page) const {
    const int32_t compression = Page.find(kTiffHandlerReadCompression);
    if (compression < 0 || Page.find(kStripOffsets) < 0 || Page.find(kJpegInterchange) < 0) return;
    if (unsignedElement(Page.entries[static_cast<size_t>(compression)], 0, fBig) != 6) return;
    auto drop = [&](uint16_t Tag) {
      for (int32_t i = Page.find(Tag); i >= 0; i = Page.find(Tag)) Page.entries.erase(Page.entries.begin() + i);
    };
    drop(kStripOffsets);
    for (uint16_t tag : kOldJpegTables) drop(tag);
  }

  TStream& fStream;
  int64_t fBase;
  int64_t fSize;
  bool fBig;
  uint16_t fVersion;
  int64_t fBudget;
};

bool widestSampleAbove8(const TiffPage& Page, bool BigEndian) {
  const int32_t bits = Page.find(kBitsPerSample);
  if (bits < 0) return false;
  const TiffEntry& entry = Page.entries[static_cast<size_t>(bits)];
  for (uint32_t i = 0; i < entry.count; ++i)
    if (unsignedElement(entry, i, BigEndian) > 8) return true;
  return false;
}

}  // namespace

// Reads the header and every page of the TIFF at the stream's position.
bool readTiffPages(TStream& Stream, bool& BigEndian, uint16_t& Version,
                   std::vector<std::unique_ptr<TiffPage>>& Pages) {
  const int64_t base = Stream.Position();
  uint8_t header[8];
  if (Stream.Read(header, 8) != 8) return false;
  const bool ii = header[0] == 'I' && header[1] == 'I';
  const bool mm = header[0] == 'M' && header[1] == 'M';
  if (!ii && !mm) return false;
  BigEndian = mm;
  Version = loadU16(header + 2, mm);
  PageReader reader(Stream, base, mm, Version);
  const size_t first = Pages.size();
  if (!reader.readChain(loadU32(header + 4, mm), Pages)) {
    Pages.erase(Pages.begin() + static_cast<std::ptrdiff_t>(first), Pages.end());
    return false;
  }
  return true;
}

bool pagesHoldWideSamples(const std::vector<std::unique_ptr<TiffPage>>& Pages, bool BigEndian) {
  return std::any_of(Pages.begin(), Pages.end(),
                     [&](const std::unique_ptr<TiffPage>& Page) { return widestSampleAbove8(*Page, BigEndian); });
}

}  // namespace detail

bool TVXTIFFHandler::ReadFile(const std::string& FileName) {
  if (!VXFileExists(FileName)) return false;
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return ReadStream(&file);
}

bool TVXTIFFHandler::ReadStream(TStream* Stream) {
  FreeData();
  return Stream != nullptr && insertFrom(Stream, 0, true);
}

bool TVXTIFFHandler::InsertTIFFFile(const std::string& FileName, int32_t pageIndex) {
  if (!VXFileExists(FileName)) return false;
  TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return InsertTIFFStream(&file, pageIndex);
}

bool TVXTIFFHandler::InsertTIFFStream(TStream* Stream, int32_t pageIndex) {
  return Stream != nullptr && insertFrom(Stream, pageIndex, false);
}

bool TVXTIFFHandler::insertFrom(TStream* Stream, int32_t pageIndex, bool replace) {
  bool big = false;
  uint16_t version = 42;
  std::vector<std::unique_ptr<detail::TiffPage>> pages;
  if (!detail::readTiffPages(*Stream, big, version, pages)) return false;
  if (!replace && !fPages.empty() && big != fBigEndian) {
    // Tag values can be turned into the held order, but samples wider than
    // a byte sit in the strips in the file's order: such pages would decode
    // wrongly, so they are refused.
    if (detail::pagesHoldWideSamples(pages, big)) return false;
    for (auto& page : pages)
      for (detail::TiffEntry& entry : page->entries) detail::swapEntryValues(entry);
  } else {
    fBigEndian = big;
    fVersion = version;
  }
  const auto at = pageIndex < 0 || pageIndex >= GetPagesCount() ? fPages.end() : fPages.begin() + pageIndex;
  fPages.insert(at, std::make_move_iterator(pages.begin()), std::make_move_iterator(pages.end()));
  return true;
}

}  // namespace varnexa
