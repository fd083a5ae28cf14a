// The component's hidden data and pixel encryption: a hidden text through a
// lossless file and back, blocks that do not fit refused with the image and
// the undo list untouched, the encryption's undo step and progress, and
// keys refused before anything changes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "processing/pixel_cipher.h"
#include "procfront/proc_component.h"
#include "tests/procfront/procfront_fixture.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

std::unique_ptr<TVXBitmap> hiddenProcPicture(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB) {
  auto image = makeImage(Width, Height, Format);
  fillPattern(*image, 17);
  return image;
}

// Every byte of every row, alignment included.
std::vector<uint8_t> hiddenProcRaw(TVXBitmap& Image) {
  std::vector<uint8_t> all;
  for (int32_t y = 0; y < Image.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Image.ScanLine(y));
    all.insert(all.end(), row, row + Image.RowLen());
  }
  return all;
}

class ProcHiddenFilesTest : public ProcTest {
protected:
  void SetUp() override {
    ProcTest::SetUp();
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
  }
  void TearDown() override {
    unregisterBuiltinFormats();
    ProcTest::TearDown();
  }
};

// A hidden text survives a lossless save and load through the front end.
TEST_F(ProcHiddenFilesTest, HiddenTextSurvivesLosslessFiles) {
  const std::string text = "Meet at the old mill, 6 p.m. \x01\xFF";
  struct Format {
    const char* name;
    void (TVarnexaIO::*save)(TStream*);
    bool (TVarnexaIO::*load)(TStream*);
  };
  const Format formats[] = {{"png", &TVarnexaIO::SaveToStreamPNG, &TVarnexaIO::LoadFromStreamPNG},
                            {"bmp", &TVarnexaIO::SaveToStreamBMP, &TVarnexaIO::LoadFromStreamBMP}};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    auto image = hiddenProcPicture(31, 9);
    auto writer = TVarnexaProc::CreateFromBitmap(image.get());
    ASSERT_EQ(writer->WriteHiddenText(text), int32_t(text.size()));

    TMemoryStream stream;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(image.get());
    (io.*f.save)(&stream);
    ASSERT_FALSE(io.Aborting());
    stream.SetPosition(0);
    TVXBitmap loaded;
    TVarnexaIO reader(nullptr);
    reader.SetAttachedVXBitmap(&loaded);
    ASSERT_TRUE((reader.*f.load)(&stream));

    auto proc = TVarnexaProc::CreateFromBitmap(&loaded);
    EXPECT_EQ(proc->ReadHiddenText(), text);
  }
}

class ProcHiddenTest : public ProcTest {};

// The largest block fits and reads back; one byte more returns 0 and
// leaves the image (its format too), the undo list and the events alone.
TEST_F(ProcHiddenTest, WriteRefusesWhatDoesNotFitWhole) {
  auto image = hiddenProcPicture(10, 4, vx8g);
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  const std::vector<uint8_t> before = hiddenProcRaw(*image);
  // 10 x 4 x 3 samples: 15 bytes, 8 of them the header.
  const std::vector<uint8_t> tooLong(8, 0x42);
  EXPECT_EQ(proc->WriteHiddenData(tooLong.data(), 8), 0);
  EXPECT_EQ(proc->WriteHiddenData(tooLong.data(), -2), 0);
  EXPECT_EQ(image->PixelFormat(), vx8g);
  EXPECT_EQ(hiddenProcRaw(*image), before);
  EXPECT_EQ(events.undoSaves, 0);
  EXPECT_EQ(events.finishes, 0);
  EXPECT_FALSE(proc->CanUndo());

  ASSERT_EQ(proc->GetHiddenDataSpace(), 7);
  EXPECT_EQ(image->PixelFormat(), vx24RGB);
  const std::string largest = "seven!!";
  EXPECT_EQ(proc->WriteHiddenText(largest), 7);
  EXPECT_EQ(proc->ReadHiddenText(), largest);
  const UndoInfo undo = newestUndo(*proc);
  EXPECT_EQ(undo.op, 107);
  EXPECT_EQ(undo.caption, VXGetMsgWord(VXMsg_WRITEHIDDENDATA));
  EXPECT_EQ(proc->WriteHiddenText(largest + "!"), 0);
  EXPECT_EQ(proc->ReadHiddenText(), largest);
  EXPECT_EQ(proc->UndoCount(), 1);

  // Clearing: two steps, then no text; undoing both brings the text back.
  proc->SetUndoLimit(3);
  proc->ClearHiddenText();
  EXPECT_EQ(proc->UndoCount(), 3);
  EXPECT_EQ(proc->ReadHiddenText(), "");
  std::array<uint8_t, 4> none{};
  EXPECT_EQ(proc->ReadHiddenData(none.data(), 4), 0);
  proc->Undo(true);
  proc->Undo(true);
  EXPECT_EQ(proc->ReadHiddenText(), largest);
}

// No image: every member answers "nothing" and raises nothing.
TEST_F(ProcHiddenTest, NoImageDoesNothing) {
  TVarnexaProc proc(nullptr);
  EXPECT_EQ(proc.WriteHiddenText("abc"), 0);
  EXPECT_EQ(proc.ReadHiddenText(), "");
  EXPECT_EQ(proc.GetHiddenDataSpace(), 0);
  proc.ClearHiddenText();
  const std::array<uint8_t, 16> key{};
  proc.Encrypt(key, vxeaTEA);
  proc.Decrypt("phrase", vxeaTEA2);
}

// Encryption through the component: the undo step brings the exact pixels
// and alpha back, progress ends at 100, the work is reported done once; the
// pass-phrase overload is the 16-byte one with the phrase's key.
TEST_F(ProcHiddenTest, EncryptUndoAndProgress) {
  const std::array<uint8_t, 16> key{9, 8, 7, 6, 5, 4, 3, 2, 1, 11, 12, 13, 14, 15, 16, 17};
  auto image = hiddenProcPicture(21, 7, vx32RGB);
  fillPattern(*image->AlphaChannel(), 70);
  const std::vector<uint8_t> original = hiddenProcRaw(*image);
  const std::vector<uint8_t> originalAlpha = hiddenProcRaw(*image->AlphaChannel());
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  std::vector<int32_t> progress;
  proc->OnProgress = [&](TObject* Sender, int32_t per) {
    EXPECT_EQ(Sender, proc.get());
    progress.push_back(per);
  };
  proc->Encrypt(key, vxeaTEA2);
  EXPECT_NE(hiddenProcRaw(*image), original);
  EXPECT_NE(hiddenProcRaw(*image->AlphaChannel()), originalAlpha);
  EXPECT_EQ(events.finishes, 1);
  ASSERT_GT(progress.size(), 7u);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  UndoInfo undo = newestUndo(*proc);
  EXPECT_EQ(undo.op, 45);
  EXPECT_EQ(undo.caption, VXGetMsgWord(VXMsg_ENCRYPT));
  proc->Undo(false);
  EXPECT_EQ(hiddenProcRaw(*image), original);
  EXPECT_EQ(hiddenProcRaw(*image->AlphaChannel()), originalAlpha);

  proc->Encrypt("a pass phrase", vxeaTEA);
  const std::array<uint8_t, 16> phraseKey = VXPassphraseToKey("a pass phrase");
  proc->Decrypt(phraseKey, vxeaTEA);
  EXPECT_EQ(hiddenProcRaw(*image), original);
  undo = newestUndo(*proc);
  EXPECT_EQ(undo.op, 40);
  EXPECT_EQ(undo.caption, VXGetMsgWord(VXMsg_DECRYPT));
}

TEST_F(ProcHiddenTest, ShortKeysAndUnknownAlgorithmsAreRefusedFirst) {
  auto image = hiddenProcPicture(9, 3);
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  const std::vector<uint8_t> before = hiddenProcRaw(*image);
  const std::vector<uint8_t> fifteen(15, 1);
  const std::vector<uint8_t> sixteen(16, 1);
  EXPECT_TRUE(raises<EVXException>([&] { proc->Encrypt(std::span(fifteen), vxeaTEA); },
                                   "Encryption key must hold 16 bytes"));
  EXPECT_TRUE(raises<EVXException>([&] { proc->Decrypt(std::span<const uint8_t>(), vxeaTEA2); },
                                   "Encryption key must hold 16 bytes"));
  EXPECT_TRUE(raises<EVXException>(
      [&] { proc->Encrypt(std::span(sixteen), static_cast<TVXEncryptionAlgorithm>(2)); },
      "Invalid encryption algorithm"));
  EXPECT_EQ(hiddenProcRaw(*image), before);
  EXPECT_EQ(events.undoSaves, 0);
  EXPECT_EQ(events.finishes, 0);
}

}  // namespace
}  // namespace varnexa::testing
