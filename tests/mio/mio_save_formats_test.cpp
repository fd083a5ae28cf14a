// Lists saved as an icon, a multi-frame DICOM file and an AVI video by the
// multi-image front end, read back by ImageMagick, dcmtk and ffprobe.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "mio/varnexa_mio.h"
#include "multi_fixture.h"
#include "platform/rtl/streams.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

using MIOSaveFormatsTest = MultiBitmapTest;

// A vx8g ramp that differs by Seed.
std::unique_ptr<TVXBitmap> greyPage(int32_t Width, int32_t Height, int32_t Seed) {
  // The values wrap at 256. On a 20x10 page with Seed 0 the last pixel is 19 * 11 + 9 * 5 = 254;
  // with Seed 1 it is 314, stored as 58. Frames saved in the wrong order therefore show up as
  // different pixels.
  auto page = std::make_unique<TVXBitmap>(Width, Height, vx8g);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(page->GetScanLine(y));
    for (int32_t x = 0; x < Width; ++x) row[x] = static_cast<uint8_t>((x * 11 + y * 5 + Seed * 60) & 0xFF);
  }
  return page;
}

::testing::AssertionResult sameColours(TVXBitmap& Image, const ReferenceImage& R) {
  // The sizes are compared first because the loops below index both images by the size of R. The
  // first differing pixel ends the comparison and is named in the failure.
  if (Image.Width() != R.Width || Image.Height() != R.Height)
    return ::testing::AssertionFailure() << "size " << R.Width << "x" << R.Height << " read, " << Image.Width()
                                         << "x" << Image.Height() << " written";
  for (int32_t y = 0; y < R.Height; ++y)
    for (int32_t x = 0; x < R.Width; ++x) {
      const uint8_t* ref = R.at(x, y);
      uint8_t r = 0, g = 0, b = 0;
      // A vx8g row has one byte per pixel, which stands for all three colours. Any other format is
      // read as TRGB, so this helper is meant for grey and 24-bit images only.
      if (Image.PixelFormat() == vx8g) {
        r = g = b = static_cast<const uint8_t*>(Image.GetScanLine(y))[x];
      } else {
        const TRGB p = static_cast<const TRGB*>(Image.GetScanLine(y))[x];
        r = p.r, g = p.g, b = p.b;
      }
      // The fourth byte of the reference, its alpha, is not looked at; a test that cares about
      // transparency has to check it itself.
      if (ref[0] != r || ref[1] != g || ref[2] != b)
        return ::testing::AssertionFailure() << "colour at " << x << "," << y;
    }
  return ::testing::AssertionSuccess();
}

// A failing program is recorded without ending the test, and whatever text was captured is still
// returned for the caller's own checks and messages.
std::string output(const std::vector<std::string>& Argv) {
  std::string text;
  EXPECT_TRUE(runProgram(Argv, &text)) << text;
  return text;
}

// ---- icons -----------------------------------------------------------------------------------

TEST_F(MIOSaveFormatsTest, IconHoldsEveryImageAtItsOwnSizeAndDepth) {
  TVXMultiBitmap list;
  struct Page {
    int32_t width, height, bitCount;
    bool alpha;
  };
  // Three different sizes, one of them not square, let the checks below tell the entries apart and
  // notice swapped width and height. Only the middle page gets an alpha channel.
  const std::vector<Page> pages = {{16, 16, 24, false}, {32, 32, 32, true}, {48, 24, 24, false}};
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto image = colourPage(pages[i].width, pages[i].height, static_cast<int32_t>(i));
    if (pages[i].alpha) {
      // The left half is made fully transparent and the right half opaque: with a width of 32,
      // columns 0 to 15 get 0 and columns 16 to 31 get 255.
      TVXBitmap* alpha = image->AlphaChannel();
      for (int32_t y = 0; y < image->Height(); ++y)
        for (int32_t x = 0; x < image->Width(); ++x)
          static_cast<uint8_t*>(alpha->GetScanLine(y))[x] = x < image->Width() / 2 ? 0 : 255;
    }
    const int32_t idx = list.AppendImage(image.get());
    // The depth goes into element i of image i's own array, so image 2 has its 24 at index 2, not
    // at index 0.
    list.GetParams(idx)->ICO_BitCount[i] = pages[i].bitCount;
  }
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  const std::string file = path("list.ico");
  mio->SaveToFile(file, false);
  ASSERT_FALSE(mio->Aborting());

  const std::string info = output({"identify", "-format", "%w %h %[channels]\n", file});
  // One match per icon entry, for example a width, a height and a word for the channels. The
  // matches point into info, which therefore has to outlive them.
  const std::regex line(R"((\d+) (\d+) (\w+))");
  std::vector<std::smatch> lines;
  for (auto it = std::sregex_iterator(info.begin(), info.end(), line); it != std::sregex_iterator(); ++it)
    lines.push_back(*it);
  // The count is settled before lines is indexed by page number in the loop below.
  ASSERT_EQ(lines.size(), pages.size()) << info;
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::stoi(lines[i][1]), pages[i].width);
    EXPECT_EQ(std::stoi(lines[i][2]), pages[i].height);
    const std::string png = path("icon_" + std::to_string(i) + ".png");
    // The number in brackets makes ImageMagick read that one entry of the icon. The PNG in between
    // keeps the entry's alpha, which is checked after the colours.
    ASSERT_TRUE(runImageMagick({file + "[" + std::to_string(i) + "]", png}));
    const ReferenceImage decoded = decodeWithImageMagick(png);
    TVXBitmap image;
    list.CopyToVXBitmap(static_cast<int32_t>(i), &image);
    // Colours are compared under transparent pixels too, so the hidden left half of the middle
    // page must also come back with the colours it had.
    ASSERT_TRUE(sameColours(image, decoded));
    if (pages[i].alpha) {
      // The first and last pixels of the top row lie in the transparent and the opaque half made
      // above.
      EXPECT_EQ(decoded.at(0, 0)[3], 0);
      EXPECT_EQ(decoded.at(pages[i].width - 1, 0)[3], 255);
    }
  }

  // The front end reads the same list back.
  TVXMultiBitmap again;
  const auto reader = TVarnexaMIO::CreateFromVXMBitmap(&again);
  ASSERT_TRUE(reader->LoadFromFileICO(file));
  ASSERT_EQ(again.Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(again.GetImageWidth(i), pages[static_cast<size_t>(i)].width);
}

TEST_F(MIOSaveFormatsTest, IconRefusesAnImageLargerThanAnEntryHolds) {
  TVXMultiBitmap list;
  list.AppendImage(colourPage(16, 16, 0).get());
  // An icon entry holds at most 256 pixels a side, so the 300 wide page cannot be stored, although
  // the page before it could.
  list.AppendImage(colourPage(300, 10, 1).get());
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  int32_t finished = 0;
  mio->OnFinishWork = [&](TObject*) { ++finished; };
  TMemoryStream stream;
  mio->SaveToStream(&stream, ioICO, false);
  // The refusal is told by Aborting and not by an exception. The stream stays empty even though
  // the first image fits, and the finishing event still comes exactly once.
  EXPECT_TRUE(mio->Aborting());
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(finished, 1);
}

// ---- DICOM -----------------------------------------------------------------------------------

TEST_F(MIOSaveFormatsTest, DicomFramesReadInDcmtkAsTheList) {
  // Width and height differ, so the Rows and Columns values checked below would show an exchange
  // of the two.
  TVXMultiBitmap list;
  constexpr int32_t kFrames = 3;
  for (int32_t i = 0; i < kFrames; ++i) list.AppendImage(greyPage(20, 10, i).get());
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  const std::string file = path("list.dcm");
  mio->SaveToFile(file, false);
  ASSERT_FALSE(mio->Aborting());

  const std::string dump = output({"dcmdump", file});
  // These are the standard tags for the number of frames, the rows and the columns. The pattern
  // allows a blank after the 3 because DICOM pads text values to an even length.
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\(0028,0008\) IS \[3 ?\])"))) << dump;
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\(0028,0010\) US 10)"))) << dump;
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\(0028,0011\) US 20)"))) << dump;
  (void)output({"dcm2pnm", "+Fa", file, path("frame")});
  // dcm2pnm was asked for all frames and numbers its files from 0, so frame.0.pgm belongs to image
  // 0 of the list.
  for (int32_t i = 0; i < kFrames; ++i) {
    SCOPED_TRACE(i);
    TVXBitmap image;
    list.CopyToVXBitmap(i, &image);
    EXPECT_TRUE(sameColours(image, readPnm(readFile(path("frame." + std::to_string(i) + ".pgm")))));
    // After the save, each parameter set of the source list carries its image's position.
    EXPECT_EQ(list.GetParams(i)->ImageIndex(), i);
  }

  TVXMultiBitmap again;
  const auto reader = TVarnexaMIO::CreateFromVXMBitmap(&again);
  ASSERT_TRUE(reader->LoadFromFileDICOM(file));
  EXPECT_EQ(again.Count(), kFrames);
}

// A frame that does not fit the first one ends the save with its reason;
// the file is completed with the frames before it and says how many.
TEST_F(MIOSaveFormatsTest, DicomFrameThatDoesNotFitEndsTheFileAfterTheFramesBefore) {
  // The second page is held by a unique_ptr, so a case cannot be copied and the loop below takes
  // each one by reference.
  struct Case {
    const char* name;
    std::unique_ptr<TVXBitmap> second;
    const char* message;
  };
  Case cases[] = {
      {"other size", greyPage(21, 10, 1), "DICOM saving: Frame sizes do not match"},
      {"other layout", colourPage(20, 10, 1), "DICOM saving: Frame pixel formats do not match"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXMultiBitmap list;
    list.AppendImage(greyPage(20, 10, 0).get());
    list.AppendImage(c.second.get());
    // This third page matches the first again. A save that merely skipped the misfit would write
    // two frames, so the count of 1 expected below shows that it stopped there.
    list.AppendImage(greyPage(20, 10, 2).get());
    const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
    int32_t finished = 0;
    mio->OnFinishWork = [&](TObject*) { ++finished; };
    const std::string file = path(std::string(c.name) + ".dcm");
    // Here the caller gets an exception with the exact reason, and the finishing event has still
    // been raised once by the time it arrives.
    EXPECT_TRUE(raises<EVXException>([&] { mio->SaveToFileDICOM(file, false); }, c.message));
    EXPECT_EQ(finished, 1);
    const std::string dump = output({"dcmdump", file});
    EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\(0028,0008\) IS \[1 ?\])"))) << dump;
    (void)output({"dcm2pnm", file, path("first.pgm")});
    // The frame written before the failure must be readable and unchanged, not just counted in the
    // header.
    TVXBitmap first;
    list.CopyToVXBitmap(0, &first);
    EXPECT_TRUE(sameColours(first, readPnm(readFile(path("first.pgm")))));
  }
}

TEST_F(MIOSaveFormatsTest, DicomRefusesAPixelFormatItCannotHoldBeforeWriting) {
  TVXMultiBitmap list;
  auto image = std::make_unique<TVXBitmap>(8, 8, vx48RGB);
  list.AppendImage(image.get());
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  TMemoryStream stream;
  // The stream is still empty after the exception, so the format was turned down before a first
  // byte went out.
  EXPECT_TRUE(raises<EVXException>([&] { mio->SaveToStreamDICOM(&stream, false); },
                                   "DICOM saving: unsupported pixel format"));
  EXPECT_EQ(stream.Size(), 0);
}

// ---- AVI -------------------------------------------------------------------------------------

TEST_F(MIOSaveFormatsTest, AviHasAFramePerImageAtTheRateOfTheFirstDelay) {
  TVXMultiBitmap list;
  constexpr int32_t kFrames = 4;
  // Only image 0 has a delay of 100 ms, which gives 1000 / 100 = 10 frames a second. Taking the
  // rate from a later delay of 40 ms would give 25 and fail the check on r_frame_rate.
  for (int32_t i = 0; i < kFrames; ++i) {
    list.AppendImage(colourPage(32, 24, i).get());
    list.SetImageDelayTime(i, i == 0 ? 100 : 40);
  }
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  const std::string file = path("list.avi");
  mio->SaveToFile(file, false);
  ASSERT_FALSE(mio->Aborting());
  // With -count_frames ffprobe reads through the video and counts what it finds, so the number
  // does not rest on the count in the file's header.
  const std::string probe = output({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                    "-show_entries", "stream=width,height,r_frame_rate,nb_read_frames", "-of",
                                    "default=noprint_wrappers=1", file});
  EXPECT_NE(probe.find("width=32"), std::string::npos) << probe;
  EXPECT_NE(probe.find("height=24"), std::string::npos) << probe;
  EXPECT_NE(probe.find("r_frame_rate=10/1"), std::string::npos) << probe;
  EXPECT_NE(probe.find("nb_read_frames=4"), std::string::npos) << probe;
  // Saving left the images as they were.
  EXPECT_EQ(list.GetImageBitCount(0), 24);

  // The front end's own reader sees the frames' pixels.
  TVarnexaIO io(nullptr);
  TVXBitmap frame;
  io.SetAttachedVXBitmap(&frame);
  // Opening returns the number of frames. They are numbered from 0, so frame 2 loaded next is
  // compared with image 2 of the list.
  ASSERT_EQ(io.OpenAVIFile(file), kFrames);
  ASSERT_TRUE(io.LoadFromAVI(2));
  TVXBitmap expected;
  list.CopyToVXBitmap(2, &expected);
  EXPECT_EQ(frame.Width(), 32);
  const TRGB a = static_cast<const TRGB*>(frame.GetScanLine(5))[7];
  const TRGB b = static_cast<const TRGB*>(expected.GetScanLine(5))[7];
  EXPECT_EQ(a.r, b.r);
  EXPECT_EQ(a.g, b.g);
  EXPECT_EQ(a.b, b.b);
  io.CloseAVIFile();
  // The bitmap frame is declared after io and so is destroyed before it. Detaching it here keeps
  // io from holding a pointer to a bitmap that is gone.
  io.SetAttachedVXBitmap(nullptr);
}

// An image of another size than image 0 stops the save with the writer's
// reason; the video is still finished with the frames before it.
TEST_F(MIOSaveFormatsTest, AviEndsCleanlyAtAnImageOfAnotherSize) {
  TVXMultiBitmap list;
  list.AppendImage(colourPage(32, 24, 0).get());
  list.AppendImage(colourPage(16, 24, 1).get());
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  const std::string file = path("cut.avi");
  // The save throws at the second image, which is 16 wide where the first was 32.
  EXPECT_TRUE(raises<EVXException>([&] { mio->SaveToFileAVI(file, {}, false, {}); },
                                   "The image size differs from the AVI file's frame size"));
  const std::string probe = output({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                    "-show_entries", "stream=nb_read_frames", "-of", "default=noprint_wrappers=1",
                                    file});
  // One frame can still be read after the exception, so the file was closed as a valid video.
  EXPECT_NE(probe.find("nb_read_frames=1"), std::string::npos) << probe;
}

// With no image there is no frame size or rate to start from: the call returns without creating
// the file and without the finishing event. An empty list saved as GIF behaves differently, as it
// does leave an empty file and finishes.
TEST_F(MIOSaveFormatsTest, AviOfNothingWritesNothingAndDoesNotFinish) {
  TVXMultiBitmap empty;
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&empty);
  int32_t finished = 0;
  mio->OnFinishWork = [&](TObject*) { ++finished; };
  const std::string file = path("none.avi");
  mio->SaveToFileAVI(file, {}, false, {});
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(finished, 0);
  // A codec the writer does not have: nothing is written, Aborting.
  empty.AppendImage(colourPage(8, 8, 0).get());
  // The list has an image by now, so the refusal comes from the codec name and not from an empty
  // list.
  mio->SaveToFileAVI(file, "XVID", false, {});
  EXPECT_TRUE(mio->Aborting());
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace varnexa::testing
