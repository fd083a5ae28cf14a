// Writing the pages of TVXTIFFHandler as a TIFF stream.

#include <algorithm>
#include <cstring>

#include "foundation/definitions.h"
#include "io/tiff_handler.h"
#include "io/tiff_handler_p.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace detail {
namespace {

constexpr uint16_t kJpegInterchangeLength = 514;
constexpr uint16_t kFieldLongOffset = 13;

// Writes pages at positions counted from the header's position (Base); every
// position must fit the 32-bit offsets of classic TIFF.
class PageWriter {
public:
  PageWriter(TStream& Stream, int64_t Base, bool BigEndian) : fStream(Stream), fBase(Base), fBig(BigEndian) {}

  void writeHeader(uint16_t Version) {
    uint8_t header[8];
    header[0] = header[1] = fBig ? 'M' : 'I';
    storeU16(header + 2, Version, fBig);
    storeU32(header + 4, 8, fBig);
    put(0, header, 8);
  }

  // Writes the page's directory at P, its values after it and a zero link
  // to a next directory. Returns where the page's data ends; LinkAt is where
  // its link lies.
  int64_t writePage(const TiffPage& Page, int64_t P, int64_t& LinkAt) {
    const int32_t jpeg = Page.find(kJpegInterchange);
    const bool synthesize = jpeg >= 0 && Page.find(kStripOffsets) < 0;
    const size_t n = Page.entries.size() + (synthesize ? 1 : 0);
    if (n > 0xFFFF) throw EVXException("TIFF directory has too many entries");
    std::vector<uint8_t> table(2 + 12 * n + 4, 0);
    storeU16(table.data(), static_cast<uint16_t>(n), fBig);
    int64_t v = P + static_cast<int64_t>(table.size());
    size_t slot = 0;
    auto putEntry = [&](uint16_t Tag, uint16_t Type, uint32_t Count, const uint8_t* Field) {
      uint8_t* e = table.data() + 2 + 12 * slot++;
      storeU16(e, Tag, fBig);
      storeU16(e + 2, Type, fBig);
      storeU32(e + 4, Count, fBig);
      std::memcpy(e + 8, Field, 4);
    };
    int64_t jpegStart = -1;
    for (const TiffEntry& entry : Page.entries) {
      uint8_t field[4] = {0, 0, 0, 0};
      if (entry.kind == TiffEntry::offsets) {
        std::vector<uint8_t> positions(4 * entry.blocks.size());
        for (size_t j = 0; j < entry.blocks.size(); ++j) {
          storeU32(positions.data() + 4 * j, offset32(v), fBig);
          put(v, entry.blocks[j].data(), entry.blocks[j].size());
          v += static_cast<int64_t>(entry.blocks[j].size());
        }
        if (entry.tag == kJpegInterchange && !entry.blocks.empty()) jpegStart = v - static_cast<int64_t>(entry.blocks[0].size());
        if (positions.size() <= 4) {
          std::copy(positions.begin(), positions.end(), field);
        } else {
          v = alignEven(v);
          storeU32(field, offset32(v), fBig);
          put(v, positions.data(), positions.size());
          v += static_cast<int64_t>(positions.size());
        }
        putEntry(entry.tag, entry.type, static_cast<uint32_t>(entry.blocks.size()), field);
      } else if (entry.kind == TiffEntry::subdir) {
        v = alignEven(v);
        storeU32(field, offset32(v), fBig);
        int64_t ignored = 0;
        v = writePage(*entry.sub, v, ignored);
        putEntry(entry.tag, entry.type, entry.count, field);
      } else if (entry.byteLength() > 4) {
        v = alignEven(v);
        storeU32(field, offset32(v), fBig);
        put(v, entry.data.data(), entry.data.size());
        v += static_cast<int64_t>(entry.data.size());
        putEntry(entry.tag, entry.type, entry.count, field);
      } else {
        putEntry(entry.tag, entry.type, entry.count, entry.field.data());
      }
    }
    if (synthesize) {
      // An old-style JPEG page points its strip offset at the start of scan
      // inside the JPEG stream just written.
      const TiffEntry& stream = Page.entries[static_cast<size_t>(jpeg)];
      const int32_t lengthIndex = Page.find(kJpegInterchangeLength);
      uint64_t limit = lengthIndex >= 0 ? unsignedElement(Page.entries[static_cast<size_t>(lengthIndex)], 0, fBig) : 0;
      int64_t sos = jpegStart;
      if (stream.kind == TiffEntry::offsets && !stream.blocks.empty()) {
        const std::vector<uint8_t>& block = stream.blocks[0];
        limit = std::min<uint64_t>(limit, block.size());
        uint64_t at = 0;
        while (at + 1 < limit && !(block[at] == 0xFF && block[at + 1] == 0xDA)) ++at;
        if (at + 1 >= limit) at = limit;
        sos = jpegStart + static_cast<int64_t>(at);
      } else {
        sos = unsignedElement(stream, 0, fBig);
      }
      uint8_t field[4];
      storeU32(field, offset32(std::max<int64_t>(sos, 0)), fBig);
      putEntry(kStripOffsets, kFieldLongOffset, 1, field);
    }
    LinkAt = P + 2 + 12 * static_cast<int64_t>(n);
    put(P, table.data(), table.size());
    return v;
  }

  int64_t alignEven(int64_t At) {
    if ((At & 1) == 0) return At;
    const uint8_t zero = 0;
    put(At, &zero, 1);
    return At + 1;
  }

  static uint32_t offset32(int64_t At) {
    if (At < 0 || At > 0xFFFFFFFFll) throw EVXException("TIFF data exceeds the 4 GB offsets of classic TIFF");
    return static_cast<uint32_t>(At);
  }

  void put(int64_t At, const void* Data, size_t Size) {
    (void)offset32(At + static_cast<int64_t>(Size));
    fStream.SetPosition(fBase + At);
    fStream.WriteBuffer(Data, static_cast<int64_t>(Size));
  }

private:
  TStream& fStream;
  int64_t fBase;
  bool fBig;
};

}  // namespace

int64_t writeTiffDirectory(TStream& Stream, const TiffPage& Page, bool BigEndian) {
  PageWriter writer(Stream, 0, BigEndian);
  int64_t linkAt = 0;
  return writer.writePage(Page, writer.alignEven(Stream.Position()), linkAt);
}

}  // namespace detail

// The pages are held in memory once read, so FileName may be the file they
// came from: the new file takes its place only when it is written whole.
void TVXTIFFHandler::WriteFile(const std::string& FileName, int32_t page) {
  TSaveFileStream file(FileName);
  WriteStream(&file, page);
  file.Commit();
}

void TVXTIFFHandler::WriteStream(TStream* Stream, int32_t page) {
  const int64_t base = Stream->Position();
  detail::PageWriter writer(*Stream, base, fBigEndian);
  writer.writeHeader(fVersion);
  std::vector<detail::TiffPage*> pages;
  if (page >= 0 && page < GetPagesCount()) {
    pages.push_back(fPages[static_cast<size_t>(page)].get());
  } else {
    for (auto& p : fPages) pages.push_back(p.get());
  }
  int64_t at = 8;
  int64_t end = at;
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i]->sortByTag();
    // The next directory follows this page's data at the next word
    // boundary; its position is known only once the data is out, so the
    // link is patched afterwards.
    int64_t linkAt = 0;
    end = writer.writePage(*pages[i], at, linkAt);
    if (i + 1 < pages.size()) {
      const int64_t next = writer.alignEven(end);
      uint8_t link[4];
      detail::storeU32(link, detail::PageWriter::offset32(next), fBigEndian);
      writer.put(linkAt, link, 4);
      at = next;
      end = next;
    }
  }
  if (pages.empty()) {
    // A TIFF without pages still needs a first directory: an empty one.
    const uint8_t empty[6] = {0, 0, 0, 0, 0, 0};
    writer.put(8, empty, 6);
    end = 14;
  }
  Stream->SetPosition(base + end);
}

}  // namespace varnexa
