// The dialog filters built from the registry, the mask lists of the formats,
// the image count of a file, frame deletion through the codecs, and square
// pixels from the resolutions.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/aspect_from_dpi.h"
#include "io/codec_registry.h"
#include "io/file_type_filters.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/multi_frame_files.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_unit.h"
#include "tests/support/files.h"
#include "tests/support/restorer.h"
#include "tests/support/tools.h"
#include "tests/io/io_fixture.h"

namespace varnexa {
namespace {

// One entry of a dialog filter.
struct Entry {
  std::string Description;
  std::string Masks;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Splits the filter at its bars and pairs the parts: "A|*.a|B|*.b" gives four parts and two
// entries. An odd number of parts, as from a leading or doubled bar, is reported as a failure, and
// the unpaired last part is dropped.
std::vector<Entry> entriesOf(const std::string& Filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = Filter.find('|', start);
    // Without a further bar the rest of the text is the last part. It is stored even when empty,
    // so a trailing bar makes the count odd and is noticed.
    parts.push_back(Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  EXPECT_EQ(parts.size() % 2, 0u) << Filter;
  std::vector<Entry> entries;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
  return entries;
}

// Cuts the mask list off each description. One without " (" stays whole, because find then returns
// npos and substr takes everything.
std::vector<std::string> descriptionsOf(const std::string& Filter) {
  std::vector<std::string> names;
  for (const Entry& e : entriesOf(Filter)) names.push_back(e.Description.substr(0, e.Description.find(" (")));
  return names;
}

size_t countOf(const std::string& Text, char C) { return static_cast<size_t>(std::count(Text.begin(), Text.end(), C)); }

// The coders do no work: the filters depend on whether the pointers are set, and no GIF is coded
// in these tests.
void fakeGifDecoder(TStream*, int32_t, int32_t, bool, char*, bool) {}
void fakeGifEncoder(TStream*, int32_t, int32_t, bool, char*, int32_t) {}

const std::string kJpegMasks = "*.jpeg;*.jpg;*.jpe;*.jif;*.jfif";

class DialogFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The settings are global, so the old values are kept before the fakes go in. The registry is
    // filled last, when the coders that decide about GIF are in place.
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    fKept.keep(settings->DefGIF_LZWDECOMPFUNC);
    fKept.keep(settings->DefGIF_LZWCOMPFUNC);
    fKept.keep(settings->VXVectBeingUsed);
    // GIF counts as readable and writable once the LZW coders are there.
    settings->DefGIF_LZWDECOMPFUNC = fakeGifDecoder;
    settings->DefGIF_LZWCOMPFUNC = fakeGifEncoder;
    settings->VXVectBeingUsed = false;
    VXFillFormatRegistry();
  }
  void TearDown() override {
    // The settings go back first and the GIF capabilities are worked out again afterwards; the
    // other way round the registry would still describe the fake coders.
    fKept.restore();
    VXUpdateGIFCapabilities();
  }

  testing::Restorer fKept;
};

TEST_F(DialogFilterTest, OpenFilterOfImagesAndVideos) {
  const std::string filter = VXBuildDialogFilter(false, vxsfImagesAndVideos, 0, "", 0);
  const std::vector<Entry> entries = entriesOf(filter);
  ASSERT_GE(entries.size(), 3u);
  // The summary's description shows five masks and then dots, while its mask part holds the
  // complete list.
  EXPECT_EQ(entries[0].Description, "All Image Files (*.jpeg;*.png;*.bmp;*.tiff;*.gif...)");
  EXPECT_EQ(entries[1], (Entry{"All Files (*.*)", "*.*"}));
  EXPECT_EQ(entries[2], (Entry{"JPEG Image (" + kJpegMasks + ")", kJpegMasks}));
  // The common formats first (those the pack reads), then the rest of the
  // registry in its order, then the videos.
  const std::vector<std::string> expected{
      "All Image Files", "All Files",         "JPEG Image",        "Portable Network Graphics", "Windows Bitmap",
      "TIFF Image",      "GIF Image",         "DICOM Medical Image", "Camera Raw Image",        "Varnexa Layers",
      "Photoshop PSD",   "JPEG2000",          "JPEG2000 Code Stream", "Windows Metafile",       "Enhanced Metafile",
      "Windows Icon",    "Windows Cursor",    "PaintBrush",        "Targa Image",               "Portable Pixmap",
      "Wireless Bitmap", "Multipage PCX",     "Vector Objects File", "Vector Advanced File",    "AVI Video",
      "MPEG Video",      "Windows Media Video"};
  EXPECT_EQ(descriptionsOf(filter), expected);
  // Every mask of every entry is in the summary's list.
  const std::string all = ";" + entries[0].Masks + ";";
  // Starts at 2 because the summary itself and the All Files entry are not to be looked up. The
  // semicolons around both list and mask make the match exact, so that *.tif is not found inside
  // *.tiff.
  for (size_t i = 2; i < entries.size(); ++i) {
    std::string masks = entries[i].Masks + ";";
    for (size_t at = 0; at < masks.size();) {
      const size_t end = masks.find(';', at);
      EXPECT_NE(all.find(";" + masks.substr(at, end - at) + ";"), std::string::npos) << masks.substr(at, end - at);
      at = end + 1;
    }
  }
}

TEST_F(DialogFilterTest, CameraRawEntryShowsSevenMasksAndListsAll) {
  for (const Entry& e : entriesOf(VXBuildDialogFilter(false, vxsfImagesOnly, 0, "", 0))) {
    if (e.Description.rfind("Camera Raw Image", 0) != 0) continue;
    EXPECT_EQ(countOf(e.Masks, ';') + 1, 36u);
    // Six separators mean seven masks shown. Without the closing "...)" the shown text must be the
    // beginning of the full list of 36.
    const std::string shown = e.Description.substr(e.Description.find('(') + 1);
    EXPECT_EQ(countOf(shown, ';'), 6u);
    EXPECT_EQ(shown.substr(shown.size() - 4), "...)");
    EXPECT_EQ(e.Masks.rfind(shown.substr(0, shown.size() - 4), 0), 0u);
    // Returning here leaves the failure below for the case that no entry matched, so a missing
    // entry cannot pass unnoticed.
    return;
  }
  ADD_FAILURE() << "no camera raw entry";
}

TEST_F(DialogFilterTest, ExactFilters) {
  struct Case {
    const char* Name;
    bool ForSave;
    TVXShowFormats Show;
    int32_t Limit;
    const char* Extended;
    int32_t MaxExtensions;
    std::string Expected;
  };
  const std::string allFiles = "All Files (*.*)|*.*";
  // A save filter limited to one type is that single entry, without a summary or All Files.
  // MaxExtensions limits the masks each format adds to the summary, not those in its own entry:
  // with 1, TIFF adds *.tiff there but still lists six masks itself. The outer blanks of the
  // extended filter are trimmed, and its mask joins the summary's list.
  const std::vector<Case> cases{
      {"save limited to a writable format", true, vxsfImagesAndVideos, ioPNG, "", 0,
       "Portable Network Graphics (*.png)|*.png"},
      {"videos only", false, vxsfVideosOnly, 0, "", 0,
       "All Video Files (*.avi;*.mpeg;*.mpg;*.wmv)|*.avi;*.mpeg;*.mpg;*.wmv|" + allFiles +
           "|AVI Video (*.avi)|*.avi|MPEG Video (*.mpeg;*.mpg)|*.mpeg;*.mpg|Windows Media Video (*.wmv)|*.wmv"},
      {"save of layer formats", true, vxsfLayerFormatsOnly, 0, "", 0,
       "Varnexa Layers (*.vxn;*.varnexa;*.lyr)|*.vxn;*.varnexa;*.lyr|Photoshop PSD (*.psd;*.psb)|*.psd;*.psb|"
       "Scalable Vector Graphics (*.svg)|*.svg|Adobe PDF (*.pdf)|*.pdf"},
      {"open of multi-image formats", false, vxsfMultiImagesOnly, 0, "", 0,
       "All Image Files (*.tiff;*.gif;*.ico;*.dicom;*.dcx...)|*.tiff;*.tif;*.fax;*.g3n;*.g3f;*.xif;*.gif;*.ico;"
       "*.dicom;*.dcm;*.dic;*.v2;*.dcx|" + allFiles +
           "|TIFF Image (*.tiff;*.tif;*.fax;*.g3n;*.g3f;*.xif)|*.tiff;*.tif;*.fax;*.g3n;*.g3f;*.xif"
           "|GIF Image (*.gif)|*.gif|Windows Icon (*.ico)|*.ico"
           "|DICOM Medical Image (*.dicom;*.dcm;*.dic;*.v2)|*.dicom;*.dcm;*.dic;*.v2|Multipage PCX (*.dcx)|*.dcx"},
      {"open of multi-image formats, one mask each in the summary, extended", false, vxsfMultiImagesOnly, 0,
       " Mine|*.mine ", 1,
       "All Image Files (*.tiff;*.gif;*.ico;*.dicom;*.dcx...)|*.tiff;*.gif;*.ico;*.dicom;*.dcx;*.mine|" + allFiles +
           "|TIFF Image (*.tiff;*.tif;*.fax;*.g3n;*.g3f;*.xif)|*.tiff;*.tif;*.fax;*.g3n;*.g3f;*.xif"
           "|GIF Image (*.gif)|*.gif|Windows Icon (*.ico)|*.ico"
           "|DICOM Medical Image (*.dicom;*.dcm;*.dic;*.v2)|*.dicom;*.dcm;*.dic;*.v2|Multipage PCX (*.dcx)|*.dcx"
           "|Mine|*.mine"},
      {"save limited to AVI", true, vxsfImagesAndVideos, ioAVI, "", 0, "AVI Video (*.avi)|*.avi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string filter = VXBuildDialogFilter(c.ForSave, c.Show, c.Limit, c.Extended, c.MaxExtensions);
    EXPECT_EQ(filter, c.Expected);
  }
}

TEST_F(DialogFilterTest, OpenFilterLimitedToOneType) {
  const std::string filter = VXBuildDialogFilter(false, vxsfImagesAndVideos, ioJPEG, "", 0);
  const std::vector<Entry> entries = entriesOf(filter);
  ASSERT_EQ(entries.size(), 3u) << filter;
  // The limiting type moves to the front, where a dialog preselects it, and the other formats lose
  // their own entries; the summary and All Files stay behind it.
  EXPECT_EQ(entries[0], (Entry{"JPEG Image (" + kJpegMasks + ")", kJpegMasks}));
  EXPECT_EQ(entries[1].Description, "All Image Files (*.jpeg;*.png;*.bmp;*.tiff;*.gif...)");
  EXPECT_EQ(entries[2], (Entry{"All Files (*.*)", "*.*"}));
}

TEST_F(DialogFilterTest, SaveFilterOffersWhatCanBeWritten) {
  for (const bool vectors : {false, true}) {
    SCOPED_TRACE(vectors ? "vector viewer in use" : "no vector viewer");
    // Set before the filter is built, since the two vector formats are offered for saving only
    // while this is true.
    VXGetGlobalSettings()->VXVectBeingUsed = vectors;
    const std::string filter = VXBuildDialogFilter(true, vxsfImagesAndVideos, 0, "", 0);
    ASSERT_FALSE(filter.empty());
    // A save filter has no summary in front, so its first entry must not bring a separating bar
    // along.
    EXPECT_NE(filter.front(), '|');
    const std::vector<std::string> names = descriptionsOf(filter);
    const auto has = [&](const char* Name) { return std::find(names.begin(), names.end(), Name) != names.end(); };
    EXPECT_EQ(names.front(), "JPEG Image");
    EXPECT_TRUE(has("AVI Video"));
    EXPECT_TRUE(has("Adobe PDF"));
    EXPECT_FALSE(has("MPEG Video"));
    EXPECT_FALSE(has("Windows Media Video"));
    EXPECT_FALSE(has("Camera Raw Image"));
    EXPECT_FALSE(has("All Image Files"));
    EXPECT_EQ(has("Vector Objects File"), vectors);
    EXPECT_EQ(has("Vector Advanced File"), vectors);
  }
}

TEST_F(DialogFilterTest, OpenFilterEndsWithTheExtendedFilter) {
  const std::string filter = VXBuildDialogFilter(false, vxsfImagesOnly, 0, "Own pictures|*.own", 0);
  const std::string tail = "|Own pictures|*.own";
  ASSERT_GE(filter.size(), tail.size());
  EXPECT_EQ(filter.substr(filter.size() - tail.size()), tail);
  // The extended filter counts twice: as an entry of its own at the end, and as a mask in the
  // summary at the front.
  EXPECT_NE((";" + entriesOf(filter)[0].Masks + ";").find(";*.own;"), std::string::npos);
}

TEST_F(DialogFilterTest, MaskLists) {
  struct Case {
    bool CanRead, CanWrite, Videos;
    const char* Starts;
    // nullptr: whatever format comes last.
    const char* Ends;
  };
  // Video masks are in upper case and come last. With writing required just *.AVI remains of them;
  // without videos the end depends on the registry and is not compared.
  const std::vector<Case> cases{
      {true, true, true, "*.tiff;*.tif;*.fax;*.g3n;*.g3f;*.xif;*.gif;*.jpeg;", ";*.AVI;*.MPE;*.MPG;*.MPEG;*.WMV"},
      {false, true, true, "*.tiff;", ";*.AVI"},
      {true, false, false, "*.tiff;", nullptr},
  };
  for (const Case& c : cases) {
    std::string masks;
    VXSupportedExtensions(c.CanRead, c.CanWrite, c.Videos, masks);
    SCOPED_TRACE(masks);
    EXPECT_EQ(masks.rfind(c.Starts, 0), 0u);
    if (c.Ends != nullptr) {
      const std::string ends = c.Ends;
      ASSERT_GE(masks.size(), ends.size());
      EXPECT_EQ(masks.substr(masks.size() - ends.size()), ends);
    }
    // A separator left at the end would amount to an empty mask.
    EXPECT_NE(masks.back(), ';');
  }
  // Reading only: the write-only PostScript is not there, the read-only
  // cursor is; writing only, the other way round.
  std::string readable;
  std::string writable;
  VXSupportedExtensions(true, false, false, readable);
  VXSupportedExtensions(false, true, false, writable);
  EXPECT_EQ((";" + readable + ";").find(";*.eps;"), std::string::npos);
  EXPECT_NE((";" + readable + ";").find(";*.cur;"), std::string::npos);
  EXPECT_NE((";" + writable + ";").find(";*.eps;"), std::string::npos);
  EXPECT_EQ((";" + writable + ";").find(";*.cur;"), std::string::npos);

  // The old text shows that the result replaces the string and is not appended to it. The same
  // string is used again below, where a format without masks must empty the TIFF list.
  std::string masks = "left over";
  VXFormatMasks(ioTIFF, masks);
  EXPECT_EQ(masks, "*.tiff;*.tif;*.fax;*.g3n;*.g3f;*.xif");
  VXFormatMasks(ioBMPRAW, masks);
  EXPECT_EQ(masks, "");
}

// ---- images in a file, frame deletion --------------------------------------------------------

class MultiFrameFileTest : public testing::BuiltinFormatsTest {
protected:
  testing::TempFolder fScratch{"vxframes"};
};

TEST_F(MultiFrameFileTest, ImageCountOfFilesMadeByImageMagick) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    int32_t Images;
  };
  const std::vector<Case> cases{
      {"one.png", {"-size", "8x8", "xc:red"}, 1},
      {"one.bmp", {"-size", "8x8", "xc:blue"}, 1},
      {"three.ico", {"-size", "16x16", "xc:red", "-size", "32x32", "xc:green", "-size", "48x48", "xc:blue"}, 3},
      {"two.dcx", {"-size", "8x8", "xc:red", "xc:blue"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = fScratch.path(c.Name);
    // Copied because the table is const and the output path has to be the last argument.
    // ImageMagick picks the file format from that path's extension.
    std::vector<std::string> args = c.Args;
    args.push_back(file);
    ASSERT_TRUE(testing::runImageMagick(args));
    EXPECT_EQ(VXFileImageCount(file), c.Images);
  }
}

// fakeDelete notes here what it was called with, and the test reads it afterwards; -1 means it has
// not been called.
int32_t gDeletedIndex = -1;
int64_t gDeletedFrom = -1;

// Notes the size before cutting the stream to one byte. The result 7 has no meaning beyond being
// recognisable when it is passed back to the caller.
int32_t fakeDelete(TStream& Stream, int32_t Index) {
  gDeletedIndex = Index;
  gDeletedFrom = Stream.Size();
  // Proves the file was opened for writing.
  Stream.SetSize(1);
  return 7;
}

TEST_F(MultiFrameFileTest, FrameDeletionGoesToTheCodec) {
  // The codec registry is shared by all tests, so its content is copied here and put back after
  // the loop.
  const std::vector<detail::CodecDescriptor> kept = detail::registeredCodecs();
  for (const int32_t type : {ioGIF, ioTIFF}) {
    SCOPED_TRACE(type);
    // Written afresh for each type, because the fake deletion leaves one byte of the previous
    // file.
    const std::string file = fScratch.write("pages", std::string("0123456789"));
    const auto remove = [&] {
      return type == ioGIF ? VXDeleteGIFFrame(file, 2) : VXDeleteTIFFPage(file, 2);
    };
    // Without a codec that deletes, the format is named in the failure.
    detail::unregisterCodec(type);
    EXPECT_THROW(remove(), EVXException);
    detail::registerCodec({.fileType = type, .name = "fake", .deleteImage = fakeDelete});
    // Reset so that the second type cannot pass on the index left by the first.
    gDeletedIndex = -1;
    EXPECT_EQ(remove(), 7);
    EXPECT_EQ(gDeletedIndex, 2);
    // Ten bytes also show that the failed call before the codec was registered left the file as it
    // was.
    EXPECT_EQ(gDeletedFrom, 10);
    EXPECT_EQ(testing::readText(file), "0");
  }
  detail::restoreCodecs(kept);
}

// ---- square pixels -----------------------------------------------------------------------------------

class AspectTest : public ::testing::Test {
protected:
  void SetUp() override {
    installIoServices();
    installProcessingServices();
  }
};

TEST_F(AspectTest, ResolutionsMadeEqual) {
  struct Case {
    const char* Name;
    int32_t Width, Height, DpiX, DpiY;
    int32_t NewWidth, NewHeight, NewDpiX, NewDpiY;
  };
  // The shorter side is rescaled to the longer side's resolution; with equal sides it is the
  // width. 100 x 50 at 200 x 100 dpi gets the height 50 * 200 / 100 = 100, and 60 x 60 at 300 x
  // 150 gets the width 60 * 150 / 300 = 30. Halves go to the even number: 5 / 2 becomes 2 and 7 /
  // 2 becomes 4. A zero resolution or a height of 10 * 100000000 leaves image and parameters
  // unchanged.
  const std::vector<Case> cases{
      {"height shorter", 100, 50, 200, 100, 100, 100, 200, 200},
      {"width shorter", 50, 100, 100, 200, 100, 100, 200, 200},
      {"square, width rescaled", 60, 60, 300, 150, 30, 60, 150, 150},
      {"rounded half to even, down", 6, 5, 1, 2, 6, 2, 1, 1},
      {"rounded half to even, up", 8, 7, 1, 2, 8, 4, 1, 1},
      {"equal resolutions", 100, 50, 300, 300, 100, 50, 300, 300},
      {"no resolution", 100, 50, 0, 300, 100, 50, 0, 300},
      {"a size beyond the limit", 20, 10, 100000000, 1, 20, 10, 100000000, 1},
  };
  for (const bool filtered : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (filtered ? ", filtered" : ", nearest"));
      TVXBitmap image(c.Width, c.Height, vx24RGB);
      TIOParams params(nullptr);
      params.Width = c.Width;
      params.Height = c.Height;
      params.SetDpiX(c.DpiX);
      params.SetDpiY(c.DpiY);
      TVXBitmap* const same = &image;
      VXAdjustAspectToDPI(same, &params, filtered);
      // The new size has to appear in the bitmap and in the parameters alike, or the two would
      // contradict each other.
      EXPECT_EQ(image.Width(), c.NewWidth);
      EXPECT_EQ(image.Height(), c.NewHeight);
      EXPECT_EQ(params.Width, c.NewWidth);
      EXPECT_EQ(params.Height, c.NewHeight);
      EXPECT_EQ(params.DpiX(), c.NewDpiX);
      EXPECT_EQ(params.DpiY(), c.NewDpiY);
    }
  }
}

TEST_F(AspectTest, PixelsAndAlphaFollowTheStretch) {
  // Two rows, red over blue, opaque over clear: doubled in height.
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "nearest");
    TVXBitmap image(4, 2, vx24RGB);
    for (int32_t x = 0; x < 4; ++x) {
      image.SetPixels_vx24RGB(x, 0, TRGB{0, 0, 255});
      image.SetPixels_vx24RGB(x, 1, TRGB{255, 0, 0});
      image.AlphaChannel()->SetPixels_vx8(x, 0, 255);
      image.AlphaChannel()->SetPixels_vx8(x, 1, 0);
    }
    TIOParams params(nullptr);
    params.Width = 4;
    params.Height = 2;
    // The width is the longer side, so the height becomes 2 * 200 / 100 = 4 while the width stays.
    params.SetDpiX(200);
    params.SetDpiY(100);
    VXAdjustAspectToDPI(&image, &params, filtered);
    ASSERT_EQ(image.Width(), 4);
    ASSERT_EQ(image.Height(), 4);
    EXPECT_EQ(image.PixelFormat(), vx24RGB);
    ASSERT_TRUE(image.HasAlphaChannel());
    // The outer rows keep their colour whatever the filter.
    EXPECT_EQ(image.GetPixels_vx24RGB(1, 0), (TRGB{0, 0, 255}));
    EXPECT_EQ(image.GetPixels_vx24RGB(1, 3), (TRGB{255, 0, 0}));
    EXPECT_EQ(image.AlphaChannel()->GetPixels_vx8(1, 0), 255);
    // The two middle rows must be exactly 255 and 0 in both rounds, so the alpha channel is
    // repeated row by row and not blended, even when the colours are filtered.
    EXPECT_EQ(image.AlphaChannel()->GetPixels_vx8(1, 1), 255);
    EXPECT_EQ(image.AlphaChannel()->GetPixels_vx8(1, 2), 0);
    EXPECT_EQ(image.AlphaChannel()->GetPixels_vx8(1, 3), 0);
  }
}

}  // namespace
}  // namespace varnexa
