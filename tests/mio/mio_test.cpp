// The multi-image front end: GIF animations composed as ImageMagick
// coalesces them, lists saved as GIF, PDF and PostScript and checked with
// gifsicle, pdfinfo and Ghostscript, PDF page counting on documents of three
// makers, the container's Read and Write, and TIFF once its codec is there.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/pdf_page_count.h"
#include "mio/multi_params.h"
#include "mio/varnexa_mio.h"
#include "multi_fixture.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

using MIOTest = MultiBitmapTest;

// An animation with local colour tables, every disposal, offsets, delays
// and a frame with transparent pixels.
void makeAnimation(const std::string& File) {
  // The file has five frames: the white 60x40 canvas and four smaller pictures laid on it. The
  // canvas is read before any -delay is given and has no delay of its own; the 7 hundredths that
  // follow belong to the red square, and the rest have 0. A failed ASSERT leaves only this helper,
  // so the calling test goes on and fails at its own checks.
  ASSERT_TRUE(runImageMagick({"-size", "60x40", "xc:white", "-dispose", "none", "-delay", "7", "(", "-size", "20x20",
                              "xc:red", "-repage", "+5+5", ")", "-dispose", "background", "-delay", "0", "(", "-size",
                              "20x20", "xc:blue", "-repage", "+30+10", ")", "-dispose", "previous", "(", "-size",
                              "25x10", "xc:lime", "-repage", "+10+25", ")", "-dispose", "none", "(", "-size", "20x20",
                              "xc:none", "-fill", "magenta", "-draw", "circle 10,10 10,3", "-repage", "+36+15", ")",
                              "-set", "page", "60x40", "-loop", "0", File}));
}

// The frames ImageMagick composes (convert x.gif -coalesce).
std::vector<ReferenceImage> coalesced(const std::string& File, const std::string& Folder) {
  // ImageMagick puts the frame number, counted from 0, in place of %d. The loop goes by which
  // files exist and stops at the first gap, so the folder must not hold such files from an earlier
  // and longer animation.
  const std::string pattern = Folder + "/coalesced_%d.png";
  EXPECT_TRUE(runImageMagick({File, "-coalesce", pattern}));
  std::vector<ReferenceImage> frames;
  for (int i = 0;; ++i) {
    const std::string png = Folder + "/coalesced_" + std::to_string(i) + ".png";
    if (!std::filesystem::exists(png)) break;
    frames.push_back(decodeWithImageMagick(png));
  }
  return frames;
}

// Colours agree where the frame is visible, and transparency agrees.
::testing::AssertionResult sameComposition(TVXBitmap& Image, const ReferenceImage& R) {
  if (Image.Width() != R.Width || Image.Height() != R.Height)
    return ::testing::AssertionFailure() << "size " << Image.Width() << "x" << Image.Height();
  // An image without an alpha channel leaves this null and counts as visible everywhere, so any
  // transparent reference pixel then fails the comparison.
  TVXBitmap* alpha = Image.HasAlphaChannel() ? Image.AlphaChannelOpt() : nullptr;
  for (int32_t y = 0; y < R.Height; ++y)
    for (int32_t x = 0; x < R.Width; ++x) {
      const uint8_t* ref = R.at(x, y);
      // Only an alpha of 0 counts as hidden, which suits GIF, where a pixel is either transparent
      // or not. Where both sides are hidden the colours are not compared, as nothing of them is
      // seen. The rows are read as TRGB, so the image has to be 24-bit.
      const bool hidden = alpha != nullptr && static_cast<const uint8_t*>(alpha->GetScanLine(y))[x] == 0;
      if (hidden != (ref[3] == 0)) return ::testing::AssertionFailure() << "transparency at " << x << "," << y;
      const TRGB p = static_cast<const TRGB*>(Image.GetScanLine(y))[x];
      if (!hidden && (p.r != ref[0] || p.g != ref[1] || p.b != ref[2]))
        return ::testing::AssertionFailure() << "colour at " << x << "," << y;
    }
  return ::testing::AssertionSuccess();
}

// Pages of Ghostscript's rendering at 72 dpi: one size per page.
std::vector<std::pair<int32_t, int32_t>> ghostscriptPages(const std::string& File, const std::string& Folder) {
  // At 72 dpi one point becomes one pixel, so the sizes returned here can be compared directly
  // with those of pdfinfoPages.
  const std::string pattern = Folder + "/gs_%d.png";
  std::string out;
  EXPECT_TRUE(runProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pnggray", "-r72",
                          "-sOutputFile=" + pattern, File},
                         &out))
      << out;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  // Ghostscript numbers its pages from 1, unlike the frames ImageMagick writes.
  for (int i = 1;; ++i) {
    const std::string png = Folder + "/gs_" + std::to_string(i) + ".png";
    if (!std::filesystem::exists(png)) break;
    const ReferenceImage page = decodeWithImageMagick(png);
    sizes.emplace_back(page.Width, page.Height);
    // Each rendering is removed once measured, so a later call in the same folder does not count
    // pages of this document.
    std::filesystem::remove(png);
  }
  return sizes;
}

// What pdfinfo tells of every page: its size in points, rounded.
std::vector<std::pair<int32_t, int32_t>> pdfinfoPages(const std::string& File) {
  std::string out;
  // Asking for a range of pages makes pdfinfo print a size line for each page instead of a single
  // one for the document. Pages after the 1000th are not reported.
  EXPECT_TRUE(runProgram({"pdfinfo", "-f", "1", "-l", "1000", File}, &out)) << out;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  // The page number is required, as in a line such as "Page 1 size: 200 x 300 pts"; a line without
  // it does not match. The decimals are rounded to whole points.
  const std::regex line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    sizes.emplace_back(static_cast<int32_t>(std::lround(std::stod((*it)[1]))),
                       static_cast<int32_t>(std::lround(std::stod((*it)[2]))));
  return sizes;
}

TEST_F(MIOTest, AnimatedGifFramesAreComposedAsImageMagickCoalescesThem) {
  const std::string file = path("anim.gif");
  makeAnimation(file);
  TVXMultiBitmap list;
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  int32_t finished = 0;
  mio->OnFinishWork = [&](TObject*) { ++finished; };
  // One call loads the whole animation, so the finishing event comes once and not once per frame,
  // and the file name is remembered.
  ASSERT_TRUE(mio->LoadFromFileGIF(file));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(mio->LastFilename(), file);
  const std::vector<ReferenceImage> expected = coalesced(file, path(""));
  ASSERT_EQ(list.Count(), 5);
  ASSERT_EQ(expected.size(), 5u);
  // Each stored image is the full canvas as a viewer would show it at that moment, with earlier
  // frames kept or removed as their disposal asks.
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    TVXBitmap frame;
    list.CopyToVXBitmap(i, &frame);
    EXPECT_TRUE(sameComposition(frame, expected[static_cast<size_t>(i)]));
    TIOParams* p = list.GetParams(i);
    EXPECT_EQ(p->FileType, ioGIF);
    EXPECT_EQ(p->ImageIndex(), i);
    // The red square sat at 5,5 in the file, yet its offset is 0 here: the composed image covers
    // the whole canvas, and keeping the offset would shift it a second time.
    EXPECT_EQ(p->GIF_XPos, 0);
    EXPECT_EQ(p->GIF_Action, ioGIF_DrawBackground);
  }
  // Delays: 70 ms, then frames of delay 0 keep the one before.
  EXPECT_EQ(list.GetImageDelayTime(0), 100);
  // Image 1 has its own 7 hundredths of a second, 70 ms. Image 2 has 0 in the file and takes over
  // those 70. Image 0 also has no delay but nothing before it, and reports 100.
  EXPECT_EQ(list.GetImageDelayTime(1), 70);
  EXPECT_EQ(list.GetImageDelayTime(2), 70);
}

TEST_F(MIOTest, SingleFrameGifIsStoredAsDecoded) {
  const std::string file = path("one.gif");
  // The picture is 20x10 and stands at 7,3 on a page of 40x30.
  ASSERT_TRUE(runImageMagick({"-size", "20x10", "xc:red", "-page", "40x30+7+3", file}));
  TVXMultiBitmap list;
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  ASSERT_TRUE(mio->LoadFromFile(file, false));
  ASSERT_EQ(list.Count(), 1);
  // With a single frame nothing is composed: the width stays 20 instead of growing to the page's
  // 40, and the offset 7 stays in the parameters.
  EXPECT_EQ(list.GetImageWidth(0), 20);
  EXPECT_EQ(list.GetParams(0)->GIF_XPos, 7);
  // A list of names, blanks around them: each file's frames appended.
  mio->LoadFromFiles(" " + file + " |\t" + file + "|", true, false);
  // The list had 1 image and the same file was named twice, so 1 + 2 = 3. The bar at the end
  // leaves an empty last name, which adds nothing.
  EXPECT_EQ(list.Count(), 3);
}

// The source is loaded first, so the list holds composed frames of full size. Saving them and
// letting ImageMagick compose the result again must give the same pictures, whatever the writer
// chose for offsets and disposal.
TEST_F(MIOTest, SavedGifReadsInGifsickleAndImageMagickAsTheList) {
  const std::string source = path("anim.gif");
  makeAnimation(source);
  TVXMultiBitmap list;
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  ASSERT_TRUE(mio->LoadFromFileGIF(source));
  const std::string file = path("saved.gif");
  mio->SaveToFile(file, false);
  ASSERT_FALSE(mio->Aborting());
  std::string info;
  ASSERT_TRUE(runProgram({"gifsicle", "--info", file}, &info)) << info;
  // gifsicle confirms what pixels alone do not show: the number of frames, the 60x40 screen, and
  // the endless loop that makeAnimation asked for with -loop 0.
  EXPECT_NE(info.find("5 images"), std::string::npos) << info;
  EXPECT_NE(info.find("logical screen 60x40"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  const std::vector<ReferenceImage> frames = coalesced(file, path(""));
  ASSERT_EQ(frames.size(), 5u);
  for (int32_t i = 0; i < 5; ++i) {
    TVXBitmap frame;
    list.CopyToVXBitmap(i, &frame);
    EXPECT_TRUE(sameComposition(frame, frames[static_cast<size_t>(i)])) << i;
  }
  // The container reads it back through the same front end.
  TVXMultiBitmap again(file);
  // Constructing the container from a file name loads the file at once.
  EXPECT_EQ(again.Count(), 5);
}

TEST_F(MIOTest, ListSavedAsPdfAndPostScriptHasItsPagesInEveryReader) {
  TVXMultiBitmap list;
  constexpr int32_t kPages = 10;
  // Each page gets an image width and a paper width of its own, from 200 points for page 0 to 290
  // for page 9. Pages in the wrong order, or one parameter set used for all of them, would
  // therefore be noticed.
  for (int32_t i = 0; i < kPages; ++i) {
    const auto page = colourPage(40 + 4 * i, 30, i);
    list.AppendImage(page.get());
    TIOParams* p = list.GetParams(i);
    p->SetDpiX(72);
    p->SetDpiY(72);
    // The PDF and PostScript writers have separate paper fields, so both pairs are set to the same
    // size.
    p->PDF_PaperWidth = 200 + 10 * i;
    p->PDF_PaperHeight = 300;
    p->PS_PaperWidth = 200 + 10 * i;
    p->PS_PaperHeight = 300;
  }
  // The title is set on the first image only and is looked for in the finished document's
  // information below.
  list.GetParams(0)->PDF_Title = "Ten pages";
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);

  const std::string pdf = path("list.pdf");
  mio->SaveToFile(pdf, false);
  ASSERT_FALSE(mio->Aborting());
  const auto info = pdfinfoPages(pdf);
  ASSERT_EQ(info.size(), static_cast<size_t>(kPages));
  // pdfinfo reports points, the unit the paper size was given in, so page 3 for example must read
  // 230 by 300.
  for (int32_t i = 0; i < kPages; ++i) EXPECT_EQ(info[static_cast<size_t>(i)], std::make_pair(200 + 10 * i, 300));
  // Ghostscript draws the pages instead of only reading their sizes, so this also shows that the
  // page contents can be interpreted.
  EXPECT_EQ(ghostscriptPages(pdf, path("")), info);
  EXPECT_EQ(VXPDFFilePageCount(pdf, ""), kPages);
  std::string meta;
  ASSERT_TRUE(runProgram({"pdfinfo", pdf}, &meta));
  EXPECT_NE(meta.find("Ten pages"), std::string::npos) << meta;

  const std::string ps = path("list.ps");
  mio->SaveToFile(ps, false);
  ASSERT_FALSE(mio->Aborting());
  std::string bbox;
  ASSERT_TRUE(runProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=bbox", ps}, &bbox)) << bbox;
  size_t pages = 0;
  // The bbox device prints a bounding box line for each page. The companion line for the exact box
  // starts with %%HiResBoundingBox, which this search does not match, so a page is not counted
  // twice.
  for (size_t at = bbox.find("%%BoundingBox"); at != std::string::npos; at = bbox.find("%%BoundingBox", at + 1))
    ++pages;
  EXPECT_EQ(pages, static_cast<size_t>(kPages)) << bbox;

  // The container writes through the same front end.
  const std::string viaContainer = path("container.pdf");
  // The null stands for no parameter sets; the page count that follows shows that all ten images
  // were written.
  EXPECT_TRUE(list.Write(viaContainer, 0, nullptr));
  EXPECT_EQ(pdfinfoPages(viaContainer).size(), static_cast<size_t>(kPages));
}

TEST_F(MIOTest, PdfPagesAreCountedForDocumentsOfThreeMakers) {
  // The pack's own writer.
  TVXMultiBitmap list;
  for (int32_t i = 0; i < 3; ++i) list.AppendImage(colourPage(20, 20, i).get());
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  const std::string pack = path("pack.pdf");
  mio->SaveToFilePDF(pack, false);
  ASSERT_FALSE(mio->Aborting());
  EXPECT_EQ(VXPDFFilePageCount(pack, ""), 3);

  // img2pdf, from ImageMagick's PNGs.
  std::vector<std::string> args{"img2pdf"};
  // The program gets one PNG for each page, so four pictures must give a count of 4.
  for (int i = 0; i < 4; ++i) args.push_back(imageMagickPng("p" + std::to_string(i) + ".png", 10 + i, 12));
  const std::string img2pdf = path("img2pdf.pdf");
  args.insert(args.end(), {"-o", img2pdf});
  std::string out;
  ASSERT_TRUE(runProgram(args, &out)) << out;
  EXPECT_EQ(VXPDFFilePageCount(img2pdf, ""), 4);

  // Ghostscript's pdfwrite; and a page tree inside a compressed object
  // stream, which the raw bytes cannot show: 0, unknown.
  const std::string gsPdf = path("gs.pdf");
  // Ghostscript rewrites the three-page document made above, so the number must stay 3 while the
  // layout of the file is another maker's.
  ASSERT_TRUE(runProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                          "-sOutputFile=" + gsPdf, pack},
                         &out))
      << out;
  EXPECT_EQ(VXPDFFilePageCount(gsPdf, ""), 3);
  const std::string packed = path("objstm.pdf");
  // qpdf keeps the pages and only moves objects into compressed streams. The document is still
  // valid with three pages, so the 0 below means that the count could not be found, not that there
  // are no pages.
  ASSERT_TRUE(runProgram({"qpdf", "--object-streams=generate", pack, packed}, &out)) << out;
  EXPECT_EQ(VXPDFFilePageCount(packed, ""), 0);

  // An incremental update that gives the page tree another count: the scan
  // cannot tell which is in force and says it does not know.
  Bytes updated = readFile(pack);
  // The count of 5 contradicts the 3 that the document already holds. Just the object is appended,
  // with no new cross-reference table, which is enough for a count taken from the raw bytes.
  const Bytes update = bytesOf("\n99 0 obj\n<< /Type /Pages /Count 5 /Kids [] >>\nendobj\n");
  updated.insert(updated.end(), update.begin(), update.end());
  const std::string incremental = path("incremental.pdf");
  ASSERT_TRUE(writeFile(incremental, updated));
  EXPECT_EQ(VXPDFFilePageCount(incremental, ""), 0);

  // The stream's position is put back; a stream without a page tree gives 0.
  const std::unique_ptr<TMemoryStream> stream = std::make_unique<TMemoryStream>();
  const Bytes bytes = readFile(pack);
  stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->SetPosition(0);
  // The count starts from position 0 here and must leave the stream there for the next reader.
  EXPECT_EQ(VXPDFStreamPageCount(stream.get(), ""), 3);
  EXPECT_EQ(stream->Position(), 0);
  TMemoryStream none;
  // These 17 bytes describe a single page, not a page tree: /Page must not be taken for /Pages.
  none.Write("<< /Type /Page >>", 17);
  // Starting in the middle, at 3, shows that the old position is restored; with a start at 0 a
  // plain rewind would look the same.
  none.SetPosition(3);
  EXPECT_EQ(VXPDFStreamPageCount(&none, ""), 0);
  EXPECT_EQ(none.Position(), 3);
}

TEST_F(MIOTest, PdfLoadingWithoutAReaderPlugInAddsNothing) {
  TVXMultiBitmap list;
  for (int32_t i = 0; i < 2; ++i) list.AppendImage(colourPage(20, 20, i).get());
  const auto writer = TVarnexaMIO::CreateFromVXMBitmap(&list);
  const std::string pdf = path("two.pdf");
  // The document is made by the front end itself and has two pages, so the load that follows does
  // not fail for want of a file.
  writer->SaveToFilePDF(pdf, false);
  TVXMultiBitmap target;
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&target);
  // Failure is told by the result and by Aborting, without an exception, and the target list is
  // left as empty as it was.
  EXPECT_FALSE(mio->LoadFromFilePDF(pdf, -1, -1, ""));
  EXPECT_TRUE(mio->Aborting());
  EXPECT_EQ(target.Count(), 0);
}

TEST_F(MIOTest, SaveTypeChoiceAndFailures) {
  TVXMultiBitmap list;
  list.AppendImage(colourPage(8, 8, 1).get());
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  // A given type that holds no several images is refused, nothing written.
  const std::string jpeg = path("x.jpg");
  // The type given in the call decides here. The refusal comes before the file is opened, so not
  // even an empty one appears.
  mio->SaveToFile(jpeg, ioJPEG, false);
  EXPECT_TRUE(mio->Aborting());
  EXPECT_FALSE(std::filesystem::exists(jpeg));
  // A name of blanks only is refused like a type that cannot be written.
  mio->SaveToFile("  ", false);
  EXPECT_TRUE(mio->Aborting());
  TMemoryStream stream;
  // AVI is refused when the target is a stream, though it is among the types that can be saved to
  // a named file.
  mio->SaveToStream(&stream, ioAVI, false);
  EXPECT_TRUE(mio->Aborting());
  // An empty list writes an empty file and still finishes.
  TVXMultiBitmap empty;
  const auto none = TVarnexaMIO::CreateFromVXMBitmap(&empty);
  int32_t finished = 0;
  none->OnFinishWork = [&](TObject*) { ++finished; };
  const std::string gif = path("empty.gif");
  // Unlike the AVI save of an empty list, this one does create its file, with a length of 0, and
  // raises the finishing event.
  none->SaveToFileGIF(gif, false);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(std::filesystem::file_size(gif), 0u);
  // A damaged GIF: the frames before the damage stay, the result is false.
  const std::string anim = path("anim.gif");
  makeAnimation(anim);
  Bytes bytes = readFile(anim);
  // A GIF ends with a one-byte trailer, so losing 8 bytes also takes the end of what stands before
  // it. The early frames are untouched, hence a count above 0 and below 5.
  bytes.resize(bytes.size() - 8);
  const std::string cut = path("cut.gif");
  ASSERT_TRUE(writeFile(cut, bytes));
  TVXMultiBitmap partial;
  const auto loader = TVarnexaMIO::CreateFromVXMBitmap(&partial);
  // The false result does not mean an empty list: a caller that wants all or nothing has to clear
  // what was already added.
  EXPECT_FALSE(loader->LoadFromFileGIF(cut));
  EXPECT_GT(partial.Count(), 0);
  EXPECT_LT(partial.Count(), 5);
}

TEST_F(MIOTest, ContainerReadTakesAndGivesBackParameterSets) {
  const std::string file = path("anim.gif");
  makeAnimation(file);
  TVXMultiBitmap list;
  TIOMultiParams params;
  // The parameter object starts empty and comes back with one set for each image read, so index 4
  // below is the last frame.
  EXPECT_TRUE(list.Read(file, &params, false));
  EXPECT_EQ(list.Count(), 5);
  ASSERT_EQ(params.Count(), 5);
  EXPECT_EQ(params.GetParams(4)->FileType, ioGIF);
  const Bytes bytes = readFile(file);
  TVXMultiBitmap fromBuffer;
  // Reading from memory gives the same five frames. The null shows that the caller may leave out
  // the parameter sets.
  EXPECT_TRUE(fromBuffer.Read(bytes.data(), static_cast<int32_t>(bytes.size()), 0, nullptr));
  EXPECT_EQ(fromBuffer.Count(), 5);
  // A constructor has no result to return, so a missing file is reported by an exception here,
  // where the load methods of the front end return false.
  EXPECT_THROW(TVXMultiBitmap(path("nothing-here.gif").c_str()), std::exception);
}

TEST_F(MIOTest, TiffListsGoThroughTheTiffCodec) {
  // The test is skipped, not failed, in a build that has no TIFF codec registered.
  if (detail::findCodec(ioTIFF) == nullptr) GTEST_SKIP() << "no TIFF codec is registered";
  TVXMultiBitmap list;
  constexpr int32_t kPages = 10;
  // The widths run from 30 to 39, so a page read back at the wrong position differs in size as
  // well as in colour.
  for (int32_t i = 0; i < kPages; ++i) list.AppendImage(colourPage(30 + i, 20, i).get());
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  const std::string tiff = path("ten.tif");
  mio->SaveToFile(tiff, false);
  ASSERT_FALSE(mio->Aborting());
  std::string info;
  ASSERT_TRUE(runProgram({"tiffinfo", tiff}, &info)) << info;
  size_t directories = 0;
  // tiffinfo prints this heading once for each page, and the search moves on by one character
  // after each hit, so the hits give the number of pages.
  for (size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1))
    ++directories;
  EXPECT_EQ(directories, static_cast<size_t>(kPages));
  TVXMultiBitmap back;
  const auto loader = TVarnexaMIO::CreateFromVXMBitmap(&back);
  ASSERT_TRUE(loader->LoadFromFile(tiff, false));
  ASSERT_EQ(back.Count(), kPages);
  for (int32_t i = 0; i < kPages; ++i) {
    TVXBitmap page;
    back.CopyToVXBitmap(i, &page);
    // The page is made anew from the arguments used for saving, so the comparison does not depend
    // on the list that was written.
    const auto expected = colourPage(30 + i, 20, i);
    EXPECT_TRUE(samePixels(page, *expected)) << i;
  }
}


// Pages of one size, the middle one without alpha, made by ImageMagick:
// each page keeps its own transparency, none of it carried over from the
// page read before it.
TEST_F(MIOTest, TiffPagesEachHaveTheirOwnAlpha) {
  if (detail::findCodec(ioTIFF) == nullptr) GTEST_SKIP() << "no TIFF codec is registered";
  const std::string tiff = path("alpha_pages.tif");
  // The three pages have the same size on purpose: a buffer or an alpha channel reused from the
  // page before would fit without any size error, and only its values would give it away.
  ASSERT_TRUE(runImageMagick({"-size", "30x20", "xc:rgba(255,0,0,0.5)", "-size", "30x20", "xc:blue", "-size",
                              "30x20", "xc:rgba(0,255,0,0.25)", tiff}));
  TVXMultiBitmap pages;
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&pages);
  ASSERT_TRUE(mio->LoadFromFile(tiff, false));
  ASSERT_EQ(pages.Count(), 3);
  struct Expect {
    TRGB colour;  // b, g, r
    int alpha;    // -1: no alpha channel
  };
  // Half transparency is 0.5 * 255 = 127.5, rounded to 128, and a quarter is 63.75, rounded to 64.
  // The check below allows 1 either way for a different rounding.
  const Expect expected[] = {{{0, 0, 255}, 128}, {{255, 0, 0}, -1}, {{0, 255, 0}, 64}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TVXBitmap page;
    pages.CopyToVXBitmap(i, &page);
    // Each page has a single colour, so its first pixel speaks for the whole page.
    EXPECT_EQ(*static_cast<TRGB*>(page.GetScanLine(0)), expected[i].colour);
    // This stops the test on a mismatch, so the alpha value below is read only from a page that
    // has the channel.
    ASSERT_EQ(page.HasAlphaChannel(), expected[i].alpha >= 0);
    if (expected[i].alpha >= 0) {
      EXPECT_NEAR(static_cast<uint8_t*>(page.AlphaChannel()->GetScanLine(0))[0], expected[i].alpha, 1);
    }
  }
}

// Page parameters without the images: through the front end and through
// TIOMultiParams::Read from a file, a stream standing anywhere and a buffer.
TEST_F(MIOTest, PageParametersAreReadWithoutLoadingImages) {
  if (detail::findCodec(ioTIFF) == nullptr) GTEST_SKIP() << "no TIFF codec is registered";
  const std::string tiff = path("three.tif");
  ASSERT_TRUE(runImageMagick({"-size", "31x11", "xc:red", "-size", "47x13", "xc:lime", "-size", "59x17", "xc:blue",
                              tiff}));
  // Each size occurs once, which ties a parameter set to its page. A failed ASSERT leaves only
  // this lambda, and the test goes on with the next source.
  const auto expectPages = [](TIOMultiParams& Params) {
    ASSERT_EQ(Params.Count(), 3);
    const int32_t widths[] = {31, 47, 59};
    const int32_t heights[] = {11, 13, 17};
    for (int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Params.GetParams(i)->FileType, ioTIFF);
      EXPECT_EQ(Params.GetParams(i)->Width, widths[i]);
      EXPECT_EQ(Params.GetParams(i)->Height, heights[i]);
    }
  };

  TVXMultiBitmap list;
  const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  int32_t finished = 0;
  mio->OnFinishWork = [&](TObject*) { ++finished; };
  // Reading parameters is a complete operation of its own: it raises the finishing event once and
  // leaves Aborting clear, while the list gets no image.
  ASSERT_TRUE(mio->ParamsFromFile(tiff, 0));
  EXPECT_FALSE(mio->Aborting());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(list.Count(), 0);
  expectPages(*mio->ParamsList());

  {
    TIOMultiParams params;
    ASSERT_TRUE(params.Read(tiff, true));
    expectPages(params);
  }
  const Bytes bytes = readFile(tiff);
  {
    TMemoryStream stream;
    // Writing leaves the stream at its end and it is not rewound, so the read that follows has to
    // find the beginning of the data by itself.
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    TIOMultiParams params;
    ASSERT_TRUE(params.Read(&stream, 0));
    expectPages(params);
  }
  {
    TIOMultiParams params;
    // The buffer is read with the type named outright, where the stream above was given 0 and its
    // format still had to be recognised.
    ASSERT_TRUE(params.Read(bytes.data(), static_cast<int32_t>(bytes.size()), ioTIFF));
    expectPages(params);
  }

  // Failures: nothing to read, no finishing call, Aborting set.
  TVXMultiBitmap empty;
  const auto failing = TVarnexaMIO::CreateFromVXMBitmap(&empty);
  int32_t failedFinished = 0;
  // The counter must still be 0 after both failures: a read that found nothing raises no finishing
  // event, in contrast to the successful one above.
  failing->OnFinishWork = [&](TObject*) { ++failedFinished; };
  EXPECT_FALSE(failing->ParamsFromFile(path("nothing-here.tif"), 0));
  EXPECT_TRUE(failing->Aborting());
  // A null buffer of length 0 is an ordinary failure with a false result and Aborting set, like
  // the missing file.
  EXPECT_FALSE(failing->ParamsFromBuffer(nullptr, 0, 0));
  EXPECT_TRUE(failing->Aborting());
  EXPECT_EQ(failedFinished, 0);
  TIOMultiParams none;
  // TIOMultiParams has no Aborting flag to ask here; the false result and the count of 0 are what
  // a caller can go by.
  EXPECT_FALSE(none.Read(path("nothing-here.tif"), 0));
  EXPECT_FALSE(none.Read(nullptr, 0, 0));
  EXPECT_EQ(none.Count(), 0);
}
}  // namespace
}  // namespace varnexa::testing
