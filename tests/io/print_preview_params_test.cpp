// The print-preview settings: defaults, the binary record and its older
// layout, and the fields by name.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "io/print_preview_params.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

// Checks the record by writing one settings object to memory, inspecting raw bytes, then loading
// them into a second object, so that a layout change fails even when saving and loading still
// agree. Later tests feed back part of such a record, and set fields through text names before a
// trip through a file.
TEST(PrintPreviewParams, RecordRoundTripsAtItsFixedOffsets) {
  TIOPrintPreviewParams p;
  p.MarginTop = 0.5;
  p.Position = ppBottomRight;
  p.ThumbnailColumns = 7;
  p.PrintSelected = true;
  p.HeadingColor = 0x123456;
  p.MaxiDlgMaximized = false;
  TMemoryStream stream;
  p.SaveToStream(&stream);
  ASSERT_EQ(stream.Size(), 132);
  const uint8_t* b = static_cast<const uint8_t*>(stream.Memory());
  EXPECT_EQ(std::memcmp(b, "\x04\0\0\0VXPP\x51\0\0\0", 12), 0);
  double top = 0;
  std::memcpy(&top, b + 12, 8);
  EXPECT_EQ(top, 0.5);
  // MarginTop starts after the 12-byte header, and Position follows at 44, which is 12 plus four
  // 8-byte doubles.
  EXPECT_EQ(b[44], ppBottomRight);
  EXPECT_EQ(b[71], 7);
  EXPECT_EQ(b[97], 1);
  // The colour is stored low byte first: 0x123456 puts 0x56 at 118.
  EXPECT_EQ(b[118], 0x56);
  EXPECT_EQ(b[131], 0);

  TIOPrintPreviewParams q;
  stream.SetPosition(0);
  q.LoadFromStream(&stream);
  EXPECT_EQ(q.MarginTop, 0.5);
  EXPECT_EQ(q.Position, ppBottomRight);
  EXPECT_EQ(q.ThumbnailColumns, 7);
  EXPECT_TRUE(q.PrintSelected);
  EXPECT_EQ(q.HeadingColor, 0x123456);
  EXPECT_FALSE(q.MaxiDlgMaximized);
}

TEST(PrintPreviewParams, OlderRecordKeepsTheLaterFields) {
  TIOPrintPreviewParams p;
  p.MarginLeft = 2.25;
  p.HeadingSize = 9;
  TMemoryStream full;
  p.SaveToStream(&full);
  // The older layout: the fields from MarginTop to PrintSelected alone.
  TMemoryStream older;
  // Skipping the 12 header bytes and taking 86 ends at offset 98, just past PrintSelected at 97.
  older.WriteBuffer(static_cast<const uint8_t*>(full.Memory()) + 12, 86);
  older.SetPosition(0);
  TIOPrintPreviewParams q;
  // A value other than the saved 9 shows that loading leaves this field alone.
  q.HeadingSize = 3;
  q.LoadFromStream(&older);
  EXPECT_EQ(q.MarginLeft, 2.25);
  EXPECT_EQ(q.HeadingSize, 3);
  EXPECT_EQ(older.Position(), 86);
  // Cut short: the stream's read error.
  TMemoryStream cut;
  // Here the header is present, so the full 132 bytes are expected and 60 run out.
  cut.WriteBuffer(full.Memory(), 60);
  cut.SetPosition(0);
  EXPECT_THROW(q.LoadFromStream(&cut), Exception);
}

TEST(PrintPreviewParams, FilesAndFieldsByName) {
  testing::TempFolder folder;
  TIOPrintPreviewParams p;
  p.SetProperty("marginTop", "0.75");
  // Names match in any letter case, and the trailing tab is ignored.
  p.SetProperty("SIZE\t", "5");
  p.SetProperty("ThumbnailShowText", "false");
  p.SetProperty("HeadingColor", "clRed");
  p.SetProperty("ThumbnailRows", "x");
  p.SetProperty("NoSuchField", "1");
  EXPECT_EQ(p.GetProperty("MarginTop"), "0.75");
  EXPECT_EQ(p.Size, psMultiplePages);
  EXPECT_EQ(p.GetProperty("thumbnailshowtext"), "0");
  EXPECT_EQ(p.GetProperty("HEADINGCOLOR"), "clRed");
  EXPECT_EQ(p.ThumbnailRows, 0);
  EXPECT_EQ(p.GetProperty("NoSuchField"), "");
  // Unreadable colour text does not keep the earlier clRed; the field becomes 0.
  p.SetProperty("HeadingColor", "not a colour");
  EXPECT_EQ(p.HeadingColor, 0);
  p.SaveToFile(folder.path("pp.dat"));
  TIOPrintPreviewParams q;
  q.LoadFromFile(folder.path("pp.dat"));
  EXPECT_EQ(q.MarginTop, 0.75);
  EXPECT_EQ(q.Size, psMultiplePages);
  EXPECT_THROW(q.LoadFromFile(folder.path("missing.dat")), Exception);
}

}  // namespace
}  // namespace varnexa
