// Saves into a stream that takes only part of the file (a full disk): every
// writer the format registry lists, through the front end, must report the
// failure (Aborting, with a reason), never success; the multi-image front
// end's page writers too.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/streams.h"
#include "tests/codecs/codec_fixture.h"
#include "tests/support/pattern_images.h"

namespace varnexa::testing {
namespace {

using ShortWrites = AllFormatsTest;

// What a save into Stream told: raised, or returned with Aborting and the
// reason it gave.
struct ShortWriteOutcome {
  bool Raised = false;
  bool Aborting = false;
  std::string Reason;
};

ShortWriteOutcome saveInto(TVXBitmap& Image, TStream& Stream, int32_t FileType) {
  ShortWriteOutcome outcome;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&Image);
  try {
    io.SaveToStream(&Stream, FileType);
  } catch (const std::exception& e) {
    outcome.Raised = true;
    outcome.Reason = e.what();
  }
  outcome.Aborting = io.Aborting();
  if (!outcome.Raised) outcome.Reason = io.LastFailure();
  return outcome;
}

// The writable formats of the registry: those with a write routine.
std::vector<const TVXFileFormatInfo*> writableFormats() {
  std::vector<const TVXFileFormatInfo*> formats;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  for (int32_t i = 0; i < settings->FileFormatCount(); ++i)
    if (const TVXFileFormatInfo* info = settings->GetFileFormat(i); info->WriteFunction != nullptr)
      formats.push_back(info);
  return formats;
}

TEST_F(ShortWrites, NoWriterOfTheRegistryReportsSuccess) {
  TVXBitmap image;
  fillNoise(image, 23, 17, 5);
  int32_t tried = 0;
  for (const TVXFileFormatInfo* info : writableFormats()) {
    SCOPED_TRACE(info->FullName + " (" + std::to_string(info->FileType) + ")");
    TMemoryStream whole;
    const ShortWriteOutcome full = saveInto(image, whole, info->FileType);
    // The registry also lists what this build cannot write to a stream (the
    // vector files of a viewer): there is nothing to cut short.
    if (full.Raised || full.Aborting || whole.Size() == 0) continue;
    ++tried;
    const int64_t size = whole.Size();
    for (const int64_t room : {int64_t{10}, size / 2, size - 1}) {
      SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(size) + " bytes");
      ShortStream stream(room);
      const ShortWriteOutcome cut = saveInto(image, stream, info->FileType);
      EXPECT_FALSE(cut.Raised) << cut.Reason;
      EXPECT_TRUE(cut.Aborting);
      EXPECT_FALSE(cut.Reason.empty());
    }
  }
  // The built-in image formats at least.
  EXPECT_GE(tried, 10);
}

// A TIFF cut after the 10 bytes of its header: the writer's first
// out-of-line value (the resolution) is refused; it was taken for success.
// DICOM's short write ends the save the same way instead of raising.
TEST_F(ShortWrites, TiffAndDicomGiveTheirReasons) {
  TVXBitmap image;
  fillNoise(image, 23, 17, 5);
  for (const auto& [type, reason] : {std::pair{ioTIFF, "TIFF: the stream took fewer bytes than written"},
                                     std::pair{ioDICOM, "DICOM: the stream took fewer bytes than written"}}) {
    SCOPED_TRACE(reason);
    ShortStream stream(10);
    const ShortWriteOutcome cut = saveInto(image, stream, type);
    EXPECT_FALSE(cut.Raised) << cut.Reason;
    EXPECT_TRUE(cut.Aborting);
    EXPECT_EQ(cut.Reason, reason);
  }
}

// The multi-image front end's writers of several pages.
TEST_F(ShortWrites, NoPageWriterReportsSuccess) {
  TVXMultiBitmap pages;
  for (int32_t i = 0; i < 3; ++i) {
    TVXBitmap page;
    fillNoise(page, 20, 16, 11 + i);
    pages.AppendImage(&page);
  }
  for (const int32_t type : {ioTIFF, ioDICOM, ioICO, ioDCX}) {
    SCOPED_TRACE(type);
    const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&pages);
    TMemoryStream whole;
    mio->SaveToStream(&whole, type, false);
    ASSERT_FALSE(mio->Aborting());
    const int64_t size = whole.Size();
    for (const int64_t room : {int64_t{10}, size / 2, size - 1}) {
      SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(size) + " bytes");
      ShortStream stream(room);
      bool raised = false;
      try {
        mio->SaveToStream(&stream, type, false);
      } catch (const std::exception& e) {
        raised = true;
        ADD_FAILURE() << e.what();
      }
      EXPECT_TRUE(raised || mio->Aborting());
    }
  }
}

}  // namespace
}  // namespace varnexa::testing
