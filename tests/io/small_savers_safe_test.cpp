// The writers that rewrite or replace a named file outside the front end's
// general saves (metadata injected into a JPEG or a TIFF, a page inserted
// into a DCX or a TIFF, a lossless JPEG transform, the platform encoder
// writing to a file name, a hash stream's content) replace the file only once
// the new one is whole. A refusal, a write the disk refuses and a program
// killed half-way all leave the file that was there byte for byte; a
// successful write keeps the file's mode.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "bitmap/bitmap.h"
#include "codecs/gif/gif_codec.h"
#include "codecs/jpeg/jpeg_transform_files.h"
#include "codecs/wic/wic_codec.h"
#include "foundation/hash_stream.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "io/multi_frame_files.h"
#include "io/tiff_handler.h"
#include "io/varnexa_io.h"
#include "tests/io/io_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/kill_point.h"

namespace varnexa {
namespace {

using testing::Bytes;

// Writes a noise image in the given format through a front end of its own. The ASSERT leaves only
// this helper when the save aborts, not the test that called it, so putOriginal checks for itself
// that the file has content.
void saveSmallSaverImage(const std::string& File, int32_t FileType, int32_t Width, int32_t Height) {
  TVXBitmap image;
  testing::fillNoise(image, Width, Height, 17);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&image);
  io.SaveToFile(File, FileType);
  ASSERT_FALSE(io.Aborting());
}

// Width and height of the image in File, or {0, 0}.
std::pair<int32_t, int32_t> smallSaverSize(const std::string& File) {
  TVarnexaIO io(nullptr);
  if (!io.ParamsFromFile(File)) return {0, 0};
  return {io.Params()->Width, io.Params()->Height};
}

// A file that cannot be read counts as 0 images, which fails each check that expects 1, 2 or 3
// without needing a separate assertion.
int32_t smallSaverImageCount(const std::string& File) {
  TVarnexaIO io(nullptr);
  if (!io.ParamsFromFile(File)) return 0;
  return io.Params()->ImageCount();
}

// Both fields are set before an injection runs. The artist text is what the checks look for
// afterwards, so it has to stay the same as the strings in the table.
void prepareExif(TVarnexaIO& IO) {
  IO.Params()->EXIF_HasEXIFData = true;
  IO.Params()->EXIF_Artist = "Injected Artist";
}

// A save that reports failure as false or by Aborting gives false; one that
// raises passes the exception on.
using SmallSave = std::function<bool(const std::string& File, const std::function<void()>& Halfway)>;

// One row describes one writer, and the four tests below walk all rows. Original makes the file,
// then either Save or Refused is run on it. The rows are filled by position, so a new field or a
// changed order here means changing every row of kSmallSavers.
struct SmallSaver {
  const char* Name;
  // Also decides the name a killed write may leave behind: for "photo.jpg" that test accepts only
  // extra entries that begin with ".photo.jpg.".
  const char* FileName;
  // Puts a good file there.
  std::function<void(const std::string& File)> Original;
  // The write under test; Halfway, when given, is called once while it
  // runs, from the progress it reports.
  SmallSave Save;
  // Whether Save reports progress, where a test can kill it.
  bool Halts;
  // Checks the file Save replaced.
  std::function<void(const std::string& File)> Check;
  // Puts a file there that the writer refuses; none keeps the good file.
  std::function<void(const std::string& File)> Unfit;
  // A write of the same kind that the writer refuses.
  std::function<bool(const std::string& File)> Refused;
};

void putNoImage(const std::string& File) {
  ASSERT_TRUE(testing::writeFile(File, std::string("plain text, no image here")));
}

// The progress event of a front end calls Halfway once.
void haltOnProgress(TVarnexaIO& IO, const std::function<void()>& Halfway) {
  // Without a callback the progress event stays unset, so the tests that only want the write to
  // run get it uninterrupted.
  if (!Halfway) return;
  // The flag lives inside the stored lambda, and mutable lets it keep its change from one progress
  // event to the next.
  IO.OnProgress = [Halfway, called = false](TObject*, int32_t) mutable {
    if (called) return;
    // Set before the call, so a progress event raised from within Halfway would not call it a
    // second time.
    called = true;
    Halfway();
  };
}

// Serves as the Save of its row and, with an empty Halfway, as its Refused. The only difference
// between the two is the file it is pointed at.
bool injectJpegExif(const std::string& File, const std::function<void()>& Halfway) {
  TVarnexaIO io(nullptr);
  prepareExif(io);
  haltOnProgress(io, Halfway);
  return io.InjectJpegEXIF(File);
}

bool injectJpegIptc(const std::string& File, const std::function<void()>& Halfway) {
  TVarnexaIO io(nullptr);
  // Record 2, dataset 120 is the IPTC caption. The row's check looks the item up by the same pair
  // of numbers.
  io.Params()->IPTC_Info()->AddStringItem(2, 120, "injected caption");
  haltOnProgress(io, Halfway);
  return io.InjectJpegIPTC(File);
}

// Inserts a 24 x 20 page, a size chosen apart from the 40 x 30 originals so that a check can tell
// by size which page is which. Any FileType other than DCX and GIF takes the TIFF path. Each
// format has its own index parameter and its own measure of success: DCX is judged by Aborting
// alone, GIF also needs a result of 0 or more, TIFF one above 0.
bool insertPage(const std::string& File, int32_t FileType, int32_t Index, const std::function<void()>& Halfway) {
  TVXBitmap page;
  testing::fillNoise(page, 24, 20, 29);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&page);
  haltOnProgress(io, Halfway);
  if (FileType == ioDCX) {
    io.Params()->SetDCX_ImageIndex(Index);
    io.InsertToFileDCX(File);
    return !io.Aborting();
  }
  if (FileType == ioGIF) {
    io.Params()->SetGIF_ImageIndex(Index);
    return io.InsertToFileGIF(File) >= 0 && !io.Aborting();
  }
  io.Params()->SetTIFF_ImageIndex(Index);
  return io.InsertToFileTIFF(File) > 0 && !io.Aborting();
}

// A file of FileType with two frames, 40 x 30 and 24 x 20.
void saveTwoFrames(const std::string& File, int32_t FileType) {
  // The order fixes the layout that later checks rely on: frame 0 is 40 x 30, and the insertion at
  // index 1 puts the 24 x 20 frame behind it.
  saveSmallSaverImage(File, FileType, 40, 30);
  ASSERT_TRUE(insertPage(File, FileType, 1, {}));
}

// Frame Index of File replaced by a 24 x 20 image.
bool replaceFrame(const std::string& File, int32_t FileType, int32_t Index, const std::function<void()>& Halfway) {
  // The new image has the size of the second frame, not of the first. Replacing frame 0 therefore
  // changes its size from 40 x 30 to 24 x 20, which the check can see; replacing frame 1 would
  // leave the sizes as they were.
  TVXBitmap page;
  testing::fillNoise(page, 24, 20, 37);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&page);
  haltOnProgress(io, Halfway);
  io.Params()->SetImageIndex(Index);
  const int32_t result = FileType == ioGIF ? io.ReplaceFileGIF(File) : io.ReplaceFileTIFF(File);
  return result >= 0 && !io.Aborting();
}

std::pair<int32_t, int32_t> smallSaverFrameSize(const std::string& File, int32_t Index) {
  TVarnexaIO io(nullptr);
  // The index has to be set before the file is read, because the read fills Width and Height for
  // the frame selected at that moment.
  io.Params()->SetImageIndex(Index);
  if (!io.ParamsFromFile(File)) return {0, 0};
  return {io.Params()->Width, io.Params()->Height};
}

// Runs the writer through Open, PutFrame and Close, and gives up at the first step that fails.
// Success is reported only when Close succeeds too, since a failure may show up as late as that.
// Progress is passed straight to Halfway, without the once-only flag of haltOnProgress.
bool encodeWithPlatformCodec(const std::string& File, TVXBitmap& Image, const std::function<void()>& Halfway) {
  TVXWICWriter writer;
  if (!writer.Open(File, ioPNG)) return false;
  TVXProgressEvent progress;
  if (Halfway) progress = [Halfway](TObject*, int32_t) { Halfway(); };
  if (!writer.PutFrame(&Image, nullptr, progress)) return false;
  return writer.Close();
}

// Gives the same 1490 bytes on every call: 10 lines of 14 and 90 lines of 15. Save and Check can
// each build the text for themselves, and it is far longer than the original content it replaces.
std::string hashStreamContent() {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "hashed line " + std::to_string(i) + "\n";
  return text;
}

// Rows whose Save ignores its second parameter have Halts false, which keeps them out of the kill
// test. Where Unfit is nullptr the good file stays in place, and the refusal comes from the
// arguments instead, such as an index that is too high.
const SmallSaver kSmallSavers[] = {
    {"EXIF into a JPEG", "photo.jpg",
     [](const std::string& File) { saveSmallSaverImage(File, ioJPEG, 48, 32); },
     injectJpegExif, true,
     [](const std::string& File) {
       TVarnexaIO io(nullptr);
       ASSERT_TRUE(io.ParamsFromFile(File));
       EXPECT_EQ(io.Params()->EXIF_Artist, "Injected Artist");
       // The width shows that the picture itself still reads after the metadata went in.
       EXPECT_EQ(io.Params()->Width, 48);
     },
     // Not a JPEG.
     putNoImage, [](const std::string& File) { return injectJpegExif(File, {}); }},
    {"IPTC into a JPEG", "photo.jpg",
     [](const std::string& File) { saveSmallSaverImage(File, ioJPEG, 48, 32); },
     injectJpegIptc, true,
     [](const std::string& File) {
       TVarnexaIO io(nullptr);
       ASSERT_TRUE(io.ParamsFromFile(File));
       const int32_t caption = io.Params()->IPTC_Info()->IndexOf(2, 120);
       // A missing item gives a negative index, so the check stops here before using it to fetch
       // the string.
       ASSERT_GE(caption, 0);
       EXPECT_EQ(io.Params()->IPTC_Info()->StringItem(caption), "injected caption");
     },
     putNoImage, [](const std::string& File) { return injectJpegIptc(File, {}); }},
    {"EXIF into a TIFF page", "page.tif",
     [](const std::string& File) { saveSmallSaverImage(File, ioTIFF, 40, 30); },
     [](const std::string& File, const std::function<void()>&) {
       TVarnexaIO io(nullptr);
       prepareExif(io);
       return io.InjectTIFFEXIF(File, 0);
     },
     false,
     [](const std::string& File) {
       TVXTIFFHandler handler;
       ASSERT_TRUE(handler.ReadFile(File));
       // 315 is the TIFF tag number of Artist. FindTag turns it into the tag's position in page 0,
       // and GetString below takes that position, not the tag number.
       const int32_t artist = handler.FindTag(0, 315);
       ASSERT_GE(artist, 0);
       EXPECT_EQ(handler.GetString(0, artist), "Injected Artist");
       EXPECT_EQ(smallSaverSize(File), std::make_pair(40, 30));
     },
     // A page the file does not have.
     nullptr,
     [](const std::string& File) {
       TVarnexaIO io(nullptr);
       prepareExif(io);
       // The original has one page, so page 3 does not exist. The file itself is a good TIFF,
       // which leaves the page number as the only reason to refuse.
       return io.InjectTIFFEXIF(File, 3);
     }},
    {"EXIF into a TIFF page, written to its own name", "page.tif",
     [](const std::string& File) { saveSmallSaverImage(File, ioTIFF, 40, 30); },
     [](const std::string& File, const std::function<void()>&) {
       TVarnexaIO io(nullptr);
       prepareExif(io);
       // This overload takes a source and a destination. Giving the same name twice means the
       // source must be read before the destination is replaced.
       return io.InjectTIFFEXIF(File, File, 0);
     },
     false,
     [](const std::string& File) {
       TVXTIFFHandler handler;
       ASSERT_TRUE(handler.ReadFile(File));
       EXPECT_GE(handler.FindTag(0, 315), 0);
     },
     putNoImage,
     [](const std::string& File) {
       TVarnexaIO io(nullptr);
       prepareExif(io);
       return io.InjectTIFFEXIF(File, File, 0);
     }},
    {"a page into a DCX", "pages.dcx",
     [](const std::string& File) { saveSmallSaverImage(File, ioDCX, 40, 30); },
     [](const std::string& File, const std::function<void()>& Halfway) {
       // Index 1 is the place just behind the only page, so this appends; the refused call uses 5,
       // which leaves a gap.
       return insertPage(File, ioDCX, 1, Halfway);
     },
     true,
     [](const std::string& File) {
       EXPECT_EQ(smallSaverImageCount(File), 2);
       TVarnexaIO io(nullptr);
       // Selects the second image, whose width of 24 shows that the new page landed behind the 40
       // x 30 one.
       io.Params()->SetImageIndex(1);
       ASSERT_TRUE(io.ParamsFromFile(File));
       EXPECT_EQ(io.Params()->Width, 24);
     },
     // A place past the end of the container.
     nullptr, [](const std::string& File) { return insertPage(File, ioDCX, 5, {}); }},
    {"a page into a TIFF", "pages.tif",
     [](const std::string& File) { saveSmallSaverImage(File, ioTIFF, 40, 30); },
     [](const std::string& File, const std::function<void()>& Halfway) {
       return insertPage(File, ioTIFF, 1, Halfway);
     },
     true, [](const std::string& File) { EXPECT_EQ(smallSaverImageCount(File), 2); },
     putNoImage, [](const std::string& File) { return insertPage(File, ioTIFF, 0, {}); }},
    {"a frame into a GIF", "frames.gif", [](const std::string& File) { saveTwoFrames(File, ioGIF); },
     [](const std::string& File, const std::function<void()>& Halfway) {
       return insertPage(File, ioGIF, 0, Halfway);
     },
     true, [](const std::string& File) { EXPECT_EQ(smallSaverImageCount(File), 3); },
     putNoImage, [](const std::string& File) { return insertPage(File, ioGIF, 0, {}); }},
    {"a frame of a GIF replaced", "frames.gif", [](const std::string& File) { saveTwoFrames(File, ioGIF); },
     [](const std::string& File, const std::function<void()>& Halfway) {
       return replaceFrame(File, ioGIF, 0, Halfway);
     },
     true,
     [](const std::string& File) {
       // The count must stay at 2: a replacement that really inserted would give 3, even though
       // frame 0 had the right size.
       EXPECT_EQ(smallSaverImageCount(File), 2);
       EXPECT_EQ(smallSaverFrameSize(File, 0), std::make_pair(24, 20));
     },
     putNoImage, [](const std::string& File) { return replaceFrame(File, ioGIF, 0, {}); }},
    {"a page of a TIFF replaced", "pages.tif", [](const std::string& File) { saveTwoFrames(File, ioTIFF); },
     [](const std::string& File, const std::function<void()>& Halfway) {
       return replaceFrame(File, ioTIFF, 0, Halfway);
     },
     true,
     [](const std::string& File) {
       EXPECT_EQ(smallSaverImageCount(File), 2);
       EXPECT_EQ(smallSaverFrameSize(File, 0), std::make_pair(24, 20));
     },
     putNoImage, [](const std::string& File) { return replaceFrame(File, ioTIFF, 0, {}); }},
    {"a frame deleted from a GIF", "frames.gif", [](const std::string& File) { saveTwoFrames(File, ioGIF); },
     [](const std::string& File, const std::function<void()>&) { return VXDeleteGIFFrame(File, 0) == 1; }, false,
     [](const std::string& File) {
       // Deleting frame 0 leaves the 24 x 20 frame to move up to index 0. Had the wrong frame
       // gone, the size would be 40 x 30.
       EXPECT_EQ(smallSaverImageCount(File), 1);
       EXPECT_EQ(smallSaverFrameSize(File, 0), std::make_pair(24, 20));
     },
     // A frame the file does not have.
     nullptr, [](const std::string& File) { return VXDeleteGIFFrame(File, 5) >= 0; }},
    {"a page deleted from a TIFF", "pages.tif", [](const std::string& File) { saveTwoFrames(File, ioTIFF); },
     [](const std::string& File, const std::function<void()>&) { return VXDeleteTIFFPage(File, 0) > 0; }, false,
     [](const std::string& File) {
       // The two deletions are judged differently when refused: the GIF row takes 0 or more as
       // success, so its refusal has to be negative, while here a result of 0 already counts as
       // refused.
       EXPECT_EQ(smallSaverImageCount(File), 1);
       EXPECT_EQ(smallSaverFrameSize(File, 0), std::make_pair(24, 20));
     },
     nullptr, [](const std::string& File) { return VXDeleteTIFFPage(File, 5) > 0; }},
    {"the logical screen of a GIF", "frames.gif", [](const std::string& File) { saveTwoFrames(File, ioGIF); },
     [](const std::string& File, const std::function<void()>&) {
       // Save returns true whatever happens in the call, so under the file size limit a failed
       // write passes the test only if it raises.
       VXSetGIFScreenSize(File, 0, 100, 80);
       return true;
     },
     false,
     [](const std::string& File) {
       TVarnexaIO io(nullptr);
       ASSERT_TRUE(io.ParamsFromFile(File));
       EXPECT_EQ(io.Params()->GIF_WinWidth, 100);
       EXPECT_EQ(io.Params()->GIF_WinHeight, 80);
     },
     // Not a GIF: nothing to change, and the file stays as it is.
     putNoImage,
     [](const std::string& File) {
       // The false is fixed, so for this row the test rests on the comparison of the bytes and on
       // the folder holding nothing else.
       VXSetGIFScreenSize(File, 0, 100, 80);
       return false;
     }},
    {"a lossless JPEG transform in place", "photo.jpg",
     [](const std::string& File) { saveSmallSaverImage(File, ioJPEG, 48, 32); },
     [](const std::string& File, const std::function<void()>&) {
       // Transform 6 exchanges the sides, so the 48 x 32 original must come out as 32 x 48; a file
       // left as it was would fail the check.
       return VXJpegLosslessTransformFile(File, 6, false, 0, TRect{}, false, false);
     },
     false, [](const std::string& File) { EXPECT_EQ(smallSaverSize(File), std::make_pair(32, 48)); },
     // A transform that does not exist.
     nullptr,
     [](const std::string& File) { return VXJpegLosslessTransformFile(File, 99, false, 0, TRect{}, false, false); }},
    {"a lossless JPEG transform onto its own source", "photo.jpg",
     [](const std::string& File) { saveSmallSaverImage(File, ioJPEG, 48, 32); },
     [](const std::string& File, const std::function<void()>&) {
       return VXJpegLosslessTransformFiles(File, File, 6, false, 0, TRect{}, false);
     },
     false, [](const std::string& File) { EXPECT_EQ(smallSaverSize(File), std::make_pair(32, 48)); },
     putNoImage,
     [](const std::string& File) { return VXJpegLosslessTransformFiles(File, File, 6, false, 0, TRect{}, false); }},
    {"the platform encoder to a file name", "image.png",
     [](const std::string& File) { saveSmallSaverImage(File, ioPNG, 40, 30); },
     [](const std::string& File, const std::function<void()>& Halfway) {
       // 64 x 48 differs from the 40 x 30 original, so the size alone tells the new file from the
       // old one.
       TVXBitmap image;
       testing::fillNoise(image, 64, 48, 31);
       return encodeWithPlatformCodec(File, image, Halfway);
     },
     true, [](const std::string& File) { EXPECT_EQ(smallSaverSize(File), std::make_pair(64, 48)); },
     // A pixel format the encoder does not take.
     nullptr,
     [](const std::string& File) {
       TVXBitmap image;
       if (!image.Allocate(8, 8, vx32f)) return false;
       return encodeWithPlatformCodec(File, image, {});
     }},
    {"a hash stream's content", "content.txt",
     [](const std::string& File) { testing::writeFile(File, std::string("the original content\n")); },
     [](const std::string& File, const std::function<void()>&) {
       const std::string text = hashStreamContent();
       TVXHashStream stream(CALG_SHA_256, true);
       stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
       // No result is looked at here, so a write the disk refuses has to surface as an exception.
       stream.SaveToFile(File);
       return true;
     },
     false, [](const std::string& File) { EXPECT_EQ(testing::readText(File), hashStreamContent()); },
     // An unbuffered stream keeps nothing to save.
     nullptr,
     [](const std::string& File) {
       TVXHashStream stream(CALG_SHA_256, false);
       stream.WriteBuffer("x", 1);
       stream.SaveToFile(File);
       // Reached only when SaveToFile did not raise, and the true then fails the refusal test. The
       // refusal must therefore be an exception.
       return true;
     }},
};

// All rows of a test share one folder, and several use the same file name. Each round therefore
// starts with putOriginal, which clears the folder, and the expect methods then compare against
// the bytes and the mode it set up.
class SmallSaversSafe : public testing::BuiltinFormatsTest {
protected:
  // The good file of Saver, alone in the folder with mode 0640; its bytes.
  Bytes putOriginal(const SmallSaver& Saver) {
    // Removes what the row before left, including the hidden file of a killed write, which would
    // otherwise make expectAlone fail for the wrong row.
    for (const auto& entry : std::filesystem::directory_iterator(fFolder.path())) std::filesystem::remove_all(entry);
    const std::string file = fFolder.path(Saver.FileName);
    Saver.Original(file);
    // 0640 differs from the 0644 a new file usually gets, so a replacement that does not carry the
    // mode over is noticed.
    EXPECT_EQ(::chmod(file.c_str(), 0640), 0);
    Bytes original = testing::readFile(file);
    // EXPECT is needed because the ASSERT macros cannot be used in a function that returns a
    // value. Without this check, a setup that wrote nothing could pass as a file kept unchanged.
    EXPECT_FALSE(original.empty());
    return original;
  }

  void expectKept(const SmallSaver& Saver, const Bytes& Original) {
    const std::string file = fFolder.path(Saver.FileName);
    EXPECT_EQ(testing::readFile(file), Original);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits together with
    // set-user-ID, set-group-ID and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }

  void expectAlone(const SmallSaver& Saver) {
    // Comparing the whole set catches a temporary file left behind as well as a target that has
    // disappeared.
    EXPECT_EQ(testing::folderEntries(fFolder.path()), std::set<std::string>{Saver.FileName});
  }

  testing::TempFolder fFolder{"vx_smallsave"};
};

TEST_F(SmallSaversSafe, ARefusedWriteKeepsTheFile) {
  for (const SmallSaver& saver : kSmallSavers) {
    SCOPED_TRACE(saver.Name);
    const std::string file = fFolder.path(saver.FileName);
    // The returned bytes are not used, because Unfit may put another file in place of the good
    // one.
    putOriginal(saver);
    if (saver.Unfit) saver.Unfit(file);
    // Read after Unfit, so the comparison is with the file the writer really met, be it the good
    // one or the plain text.
    const Bytes before = testing::readFile(file);
    bool result = true;
    // Writers refuse in two ways, by returning false or by raising; both end as false here.
    try {
      result = saver.Refused(file);
    } catch (const std::exception&) {
      result = false;
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(testing::readFile(file), before);
    expectAlone(saver);
  }
}

TEST_F(SmallSaversSafe, AWriteTheDiskRefusesKeepsTheFile) {
  for (const SmallSaver& saver : kSmallSavers) {
    SCOPED_TRACE(saver.Name);
    // Runs outside the limited call, so the original is written in full and only the write under
    // test meets the limit.
    const Bytes original = putOriginal(saver);
    const std::string file = fFolder.path(saver.FileName);
    const int status = testing::runWithFileSizeLimit(64, [&] {
      try {
        // The outcome has to travel as a number: 1 for a reported success, 0 for a refusal.
        // Catching everything below makes any exception count as a refusal too.
        return saver.Save(file, {}) ? 1 : 0;
      } catch (...) {
        return 0;
      }
    });
    EXPECT_EQ(status, 0) << "1: the write reported success, 255: no limit";
    expectKept(saver, original);
    expectAlone(saver);
  }
}

TEST_F(SmallSaversSafe, AProgramKilledHalfwayKeepsTheFile) {
  for (const SmallSaver& saver : kSmallSavers) {
    // These rows never call Halfway, so the write would simply finish and there would be no point
    // at which to kill it.
    if (!saver.Halts) continue;
    SCOPED_TRACE(saver.Name);
    const Bytes original = putOriginal(saver);
    const std::string file = fFolder.path(saver.FileName);
    // Ready takes the place of Halfway, so the kill point is the first progress the writer
    // reports. The result is dropped because a write that was killed has none.
    EXPECT_TRUE(testing::killAtPoint([&](const std::function<void()>& Ready) { (void)saver.Save(file, Ready); }))
        << "the write never got half-way";
    expectKept(saver, original);
    // A killed write cannot remove its own hidden new file; nothing else
    // is left.
    const std::string hidden = std::string(".") + saver.FileName + ".";
    for (const std::string& entry : testing::folderEntries(fFolder.path())) {
      if (entry != saver.FileName) {
        // rfind with position 0 can match only at the start, so this is a test for the prefix.
        EXPECT_EQ(entry.rfind(hidden, 0), 0u) << entry;
      }
    }
  }
}

TEST_F(SmallSaversSafe, ASuccessfulWriteReplacesTheFileAndKeepsItsMode) {
  for (const SmallSaver& saver : kSmallSavers) {
    SCOPED_TRACE(saver.Name);
    const Bytes original = putOriginal(saver);
    const std::string file = fFolder.path(saver.FileName);
    // ASSERT ends the test at the first row that fails, because the checks below would only be
    // looking at the old file.
    ASSERT_TRUE(saver.Save(file, {}));
    // Guards against a writer that reports success without touching the file. It also means that
    // each row's Save must produce bytes that differ from its original.
    EXPECT_NE(testing::readFile(file), original);
    saver.Check(file);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    expectAlone(saver);
  }
}

}  // namespace
}  // namespace varnexa
