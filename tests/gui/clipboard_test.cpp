// Clipboard formats and data, without and with a GUI application.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/clipboard.h"
#include "platform/widgets/application.h"

namespace varnexa {
namespace {

// Ids of named formats start at 0xC000, clear of the predefined ones. Lookup ignores case but the
// name comes back as first registered. A predefined format reports no name, and an empty name
// yields 0 instead of an id.
TEST(GuiClipboardFormats, NamedFormatIdsAreStablePerName) {
  const uint32_t vect = RegisterClipboardFormat("VARNEXA VECT");
  const uint32_t memo = RegisterClipboardFormat("VARNEXA TEXTMEMO");
  EXPECT_GE(vect, 0xC000u);
  EXPECT_GE(memo, 0xC000u);
  EXPECT_NE(vect, memo);
  EXPECT_EQ(RegisterClipboardFormat("VARNEXA VECT"), vect);
  EXPECT_EQ(RegisterClipboardFormat("varnexa vect"), vect) << "names ignore case";
  EXPECT_EQ(GetClipboardFormatName(vect), "VARNEXA VECT");
  EXPECT_EQ(GetClipboardFormatName(CF_DIB), "");
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);
}

// Every case runs against the store the clipboard uses at the time.
void checkRoundTrips() {
  TClipboard* clip = Clipboard();
  const uint32_t named = RegisterClipboardFormat("Varnexa Test Blob");
  // The zero bytes at the start and in the middle catch any storage that treats the data as a
  // terminated string.
  const std::vector<uint8_t> blob = {0, 1, 2, 255, 0, 7};
  clip->SetData(named, blob);
  EXPECT_TRUE(clip->HasFormat(named));
  EXPECT_EQ(clip->GetData(named), blob);

  // Data set inside one Open/Close replace the content as one set.
  const std::vector<uint8_t> dib = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
                                    0,  0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,
                                    0,  0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 0};
  clip->Open();
  clip->SetData(CF_DIB, dib);
  clip->SetData(named, {42});
  EXPECT_EQ(clip->GetData(named), std::vector<uint8_t>{42}) << "visible while open";
  clip->Close();
  EXPECT_EQ(clip->GetData(CF_DIB), dib);
  EXPECT_EQ(clip->GetData(named), std::vector<uint8_t>{42});

  // The text has non-ASCII letters, so it survives only if both directions agree on the encoding.
  // Outside Open and Close this single call forms a set of its own.
  clip->SetAsText("Grüße");
  EXPECT_EQ(clip->AsText(), "Grüße");
  EXPECT_FALSE(clip->HasFormat(named)) << "a new set replaces the old one";

  clip->Clear();
  EXPECT_FALSE(clip->HasFormat(CF_TEXT));
  // Absent data reads as empty, not as an error.
  EXPECT_TRUE(clip->GetData(named).empty());
  EXPECT_EQ(clip->AsText(), "");
}

// The store without an application is covered only while nothing earlier in the process has called
// Initialize.
TEST(GuiClipboardData, RoundTripWithoutApplication) { checkRoundTrips(); }

TEST(GuiClipboardData, RoundTripThroughTheDesktopClipboard) {
  Application()->Initialize();
  checkRoundTrips();
  const uint32_t named = RegisterClipboardFormat("Varnexa Listed");
  // Both items must be set within one Open and Close; separately, the text would replace the named
  // data and the list would lack it.
  Clipboard()->Open();
  Clipboard()->SetData(named, {1});
  Clipboard()->SetAsText("x");
  Clipboard()->Close();
  const std::vector<uint32_t> formats = Clipboard()->Formats();
  EXPECT_NE(std::find(formats.begin(), formats.end(), named), formats.end());
  EXPECT_NE(std::find(formats.begin(), formats.end(), CF_TEXT), formats.end());
}

}  // namespace
}  // namespace varnexa
