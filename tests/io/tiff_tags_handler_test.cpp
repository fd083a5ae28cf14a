// Maker notes: dialects, parsing into the normalised copy, writing back
// with rebased offsets, in-place relocation; page and sub-directory tag
// readers.

#include "io/tiff_tags_handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"

namespace varnexa {
namespace {

using testing::Bytes;

void put(Bytes& b, std::size_t at, uint64_t v, int n, bool le) {
  if (b.size() < at + n) b.resize(at + n, 0);
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (le ? 8 * i : 8 * (n - 1 - i)));
}

void entry(Bytes& b, std::size_t at, uint16_t tag, uint16_t type, uint32_t count, uint32_t value, bool le) {
  put(b, at, tag, 2, le);
  put(b, at + 2, type, 2, le);
  put(b, at + 4, count, 4, le);
  put(b, at + 8, value, 4, le);
}

// A note with its own big-endian TIFF header: offsets from that header.
Bytes nikonNote() {
  Bytes n(reinterpret_cast<const uint8_t*>("Nikon\0\x02\x10\0\0"), reinterpret_cast<const uint8_t*>("Nikon\0\x02\x10\0\0") + 10);
  n.insert(n.end(), {'M', 'M', 0, 42, 0, 0, 0, 8});
  put(n, 18, 3, 2, false);
  entry(n, 20, 1, 7, 4, 0x30323130, false);                 // "0210"
  entry(n, 32, 2, 3, 2, (100u << 16) | 200u, false);        // 100, 200
  entry(n, 44, 0x84, 5, 1, 50, false);                      // 7/2 at header + 50
  put(n, 56, 0, 4, false);
  put(n, 60, 7, 4, false);
  put(n, 64, 2, 4, false);
  return n;
}

TEST(TagsHandler, ParsesWritesAndCopiesANoteWithItsOwnHeader) {
  Bytes file(5, 0xAA);
  const Bytes note = nikonNote();
  file.insert(file.end(), note.begin(), note.end());
  TMemoryStream s;
  s.Write(file.data(), static_cast<int64_t>(file.size()));
  s.SetPosition(5);
  TVXTagsHandler h;
  ASSERT_TRUE(h.ReadFromStream(&s, static_cast<int32_t>(note.size()), true, 5, true));
  EXPECT_EQ(h.DeviceInfo().headerType, vxmnTIFF);
  EXPECT_EQ(h.DeviceInfo().base, vxmnTIFFHeader);
  auto check = [](const TVXTagsHandler& H) {
    EXPECT_EQ(H.GetString(1), "0210");
    EXPECT_EQ(H.GetIntegerIndexed(2, 0), 100);
    EXPECT_EQ(H.GetIntegerIndexed(2, 1), 200);
    EXPECT_DOUBLE_EQ(H.GetRational(0x84, 0), 3.5);
    EXPECT_EQ(H.TagLength(0x84), 8);
    EXPECT_TRUE(H.TagExists(2));
    EXPECT_FALSE(H.TagExists(3));
  };
  check(h);
  EXPECT_EQ(h.UnparsedDataLength(), static_cast<int32_t>(note.size()));

  // Written elsewhere, it reads back the same.
  TMemoryStream out;
  const uint8_t pad[7] = {};
  out.Write(pad, 7);
  const int32_t written = h.WriteToStream(&out, 7);
  ASSERT_GT(written, 0);
  EXPECT_EQ(out.Size(), 7 + written);
  out.SetPosition(7);
  TVXTagsHandler again;
  ASSERT_TRUE(again.ReadFromStream(&out, written, true, 7, true));
  check(again);

  TVXTagsHandler copy;
  copy.Assign(h);
  check(copy);
  EXPECT_EQ(copy.UnparsedData(), h.UnparsedData());
}

TEST(TagsHandler, RefusesDamagedNotes) {
  TMemoryStream s;
  Bytes note = nikonNote();
  put(note, 18, 300, 2, false);  // more than 256 entries
  s.Write(note.data(), static_cast<int64_t>(note.size()));
  s.SetPosition(0);
  TVXTagsHandler h;
  EXPECT_FALSE(h.ReadFromStream(&s, static_cast<int32_t>(note.size()), true, 0, true));
  EXPECT_EQ(h.UnparsedDataLength(), 0);
  s.SetPosition(0);
  EXPECT_FALSE(h.ReadFromStream(&s, static_cast<int32_t>(note.size()), true, 0, false));
  EXPECT_EQ(h.UnparsedDataLength(), static_cast<int32_t>(note.size()));

  // Data outside the note: the entry is kept empty.
  note = nikonNote();
  put(note, 52, 5000, 4, false);
  s.Clear();
  s.Write(note.data(), static_cast<int64_t>(note.size()));
  s.SetPosition(0);
  ASSERT_TRUE(h.ReadFromStream(&s, static_cast<int32_t>(note.size()), true, 0, true));
  EXPECT_EQ(h.TagLength(0x84), 0);
  EXPECT_EQ(h.GetString(1), "0210");
  EXPECT_EQ(h.WriteToStream(nullptr, 0), 0);
}

TEST(TagsHandler, RelocatorMovesOutOfLineOffsetsOnly) {
  // A note without signature or header at 20, little-endian, data offsets
  // absolute: a rational at 60, a short inline.
  Bytes file(80, 0);
  put(file, 20, 2, 2, true);
  entry(file, 22, 0x10, 5, 1, 60, true);
  entry(file, 34, 0x11, 3, 1, 9, true);
  put(file, 60, 5, 4, true);
  put(file, 64, 1, 4, true);
  TMemoryStream s;
  s.Write(file.data(), static_cast<int64_t>(file.size()));
  TVXTagsHandlerRelocator(&s, 20, 100, true).Relocate();
  Bytes after(80);
  s.SetPosition(0);
  s.Read(after.data(), 80);
  EXPECT_EQ(after[30] | (after[31] << 8), 160);
  EXPECT_EQ(after[42] | (after[43] << 8), 9);
}

// A directory in the output whose data were gathered in a scratch stream
// that lands at 100: out-of-line offsets and the sub-directory pointers move
// by 100, inline values stay, a sub-directory pointed to twice (here by
// itself as its own interoperability directory) moves once, and pointers
// outside the scratch data are left alone.
TEST(TagsHandler, RelocatingAMetadataDirectoryMovesEachOffsetOnce) {
  Bytes out(100, 0);
  put(out, 8, 4, 2, true);
  entry(out, 10, 270, 2, 12, 0, true);      // text at scratch 0
  entry(out, 22, 274, 3, 1, 6, true);       // inline
  entry(out, 34, 34665, 4, 1, 12, true);    // EXIF directory at scratch 12
  entry(out, 46, 34853, 4, 1, 5000, true);  // outside the scratch data
  Bytes scratch(12, 'x');
  scratch.resize(64, 0);
  put(scratch, 12, 2, 2, true);
  entry(scratch, 14, 33434, 5, 1, 44, true);   // rational at scratch 44
  entry(scratch, 26, 40965, 4, 1, 12, true);   // loops back to itself
  TMemoryStream o;
  o.Write(out.data(), static_cast<int64_t>(out.size()));
  TMemoryStream sc;
  sc.Write(scratch.data(), static_cast<int64_t>(scratch.size()));
  VXTIFFRelocateIFD(&o, &sc, false, 100, 8);
  Bytes a(100), b(64);
  o.SetPosition(0);
  o.Read(a.data(), 100);
  sc.SetPosition(0);
  sc.Read(b.data(), 64);
  const auto at = [](const Bytes& B, std::size_t P) { return B[P] | (B[P + 1] << 8) | (B[P + 2] << 16) | (B[P + 3] << 24); };
  EXPECT_EQ(at(a, 18), 100);
  EXPECT_EQ(at(a, 30), 6);
  EXPECT_EQ(at(a, 42), 112);
  EXPECT_EQ(at(a, 54), 5000);
  EXPECT_EQ(at(b, 22), 144);
  EXPECT_EQ(at(b, 34), 112);
}

TEST(TagsReader, ReadsAPageAndItsExifDirectory) {
  // Page 0: Make and a link to an EXIF directory with an exposure time.
  TMemoryStream s;
  const uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
  s.Write(header, 8);
  bool aborting = false;
  TVXTIFFIFDWriter exif;
  exif.WriteSingleRational(&s, 33434, 0.25, aborting, nullptr);
  const int64_t exifAt = exif.WriteDirectory(&s, 0, aborting);
  TVXTIFFIFDWriter page;
  page.WriteString(&s, 271, "Camera maker", aborting);
  page.WriteSingleLong(34665, static_cast<uint32_t>(exifAt));
  const int64_t pageAt = page.WriteDirectory(&s, 0, aborting);
  ASSERT_FALSE(aborting);
  s.SetPosition(4);
  const uint32_t link = static_cast<uint32_t>(pageAt);
  const uint8_t l[4] = {static_cast<uint8_t>(link), static_cast<uint8_t>(link >> 8), 0, 0};
  s.Write(l, 4);

  const auto reader = TVXTIFTagsReader::CreateFromStream(&s, 0);
  EXPECT_EQ(reader->ImageCount(), 1);
  EXPECT_EQ(reader->GetString(271), std::string("Camera maker\0", 13));
  EXPECT_EQ(reader->GetInteger(34665), exifAt);
  const auto sub = TVXTIFTagsReader::CreateFromIFD(*reader, 34665);
  EXPECT_DOUBLE_EQ(sub->GetRational(33434, 0), 0.25);
  EXPECT_FALSE(sub->TagExists(271));
  const auto missing = TVXTIFTagsReader::CreateFromStream(&s, 3);
  EXPECT_FALSE(missing->TagExists(271));
  EXPECT_EQ(missing->GetInteger(271), 0);
}

}  // namespace
}  // namespace varnexa
