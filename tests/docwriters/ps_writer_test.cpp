// The PostScript writer: the document structuring comments as written, the
// data blocks read back with decoders of our own, and whole documents
// rendered by Ghostscript and compared with the page images.

#include "docwriters/ps_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "io/document_writers.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {
namespace {

// ---- images and documents ----

// A one-bit picture with stripes, a diagonal, a block and long runs, so that
// the fax coders meet every mode; an odd width leaves row padding.
std::unique_ptr<TVXBitmap> bilevelImage(int32_t Width, int32_t Height) {
  auto image = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(image->Allocate(Width, Height, vx1g));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      // The areas are laid out by fractions of the size: stripes in the top quarter, three columns
      // dark and three light, a solid block right of the middle in the middle third, and a
      // scattered pattern in the bottom quarter. The diagonal crosses them all, so neighbouring
      // rows differ a little nearly everywhere.
      const bool block = x > Width / 2 && y > Height / 3 && y < 2 * Height / 3;
      const bool stripes = y < Height / 4 && (x / 3) % 2 == 0;
      const bool dark = block || stripes || x == y || (y > Height * 3 / 4 && (x * 7 + y * 3) % 11 < 4);
      image->SetPixels_vx1g(x, y, !dark);  // a bit of 1 is white
    }
  return image;
}

// A colour picture: gradients in red and green, a pattern in blue, and a
// flat stretch that the run-length coder turns into runs.
std::unique_ptr<TVXBitmap> colorImage(int32_t Width, int32_t Height) {
  auto image = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(image->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      TRGB c;
      // The divisor is held at 1 or more, so that an image one pixel wide does not divide by zero.
      // At a width of 40 the last column, 39, reaches exactly 255.
      c.r = static_cast<uint8_t>(x * 255 / std::max(Width - 1, 1));
      c.g = static_cast<uint8_t>(y * 255 / std::max(Height - 1, 1));
      c.b = x < Width / 3 ? 200 : static_cast<uint8_t>((x * y) % 256);
      image->SetPixels_vx24RGB(x, y, c);
    }
  return image;
}

// Splits at CR LF only, so a lone CR or LF stays visible inside a line and makes the comparison
// with the expected line fail. The check at the end demands that the last line is terminated too.
std::vector<std::string> linesOf(const std::string& Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = Text.find("\r\n"); end != std::string::npos; end = Text.find("\r\n", start)) {
    lines.push_back(Text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, Text.size()) << "text after the last line end";
  return lines;
}

// Everything after the header (the pages and the trailer): two documents of
// the same pages agree there, whatever their creation dates.
std::string bodyOf(const std::string& Document) {
  const size_t end = Document.find("%%EndComments\r\n");
  EXPECT_NE(end, std::string::npos);
  // Taking substr at npos would throw, so a document without the marker gives an empty text after
  // the failure has been recorded.
  return end == std::string::npos ? std::string() : Document.substr(end);
}

// Counts plain text matches. The search for "%%Page: " does not count the "%%Pages: " line of the
// header, because the colon has to follow directly after "Page".
size_t occurrences(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

class PSWriterTest : public CodecTest {
protected:
  void SetUp() override {
    CodecTest::SetUp();
    // A4 in points. Run-length coding is the default here because it is lossless and works for
    // bilevel and colour pages alike; tests of other codings change the field before they make a
    // document.
    fParams.PS_PaperWidth = 595;
    fParams.PS_PaperHeight = 842;
    fParams.PS_Title = "Test pages";
    fParams.PS_Compression = ioPS_RLE;
  }

  // A whole document of Pages in memory; every page must be added.
  std::string document(const std::vector<TVXBitmap*>& Pages) {
    // Goes through the whole sequence: begin, one call for each page, end. AddPage reports a
    // refused page through the abort flag and not by a result, hence the check after each call.
    // The end takes over the context, which cannot be used afterwards.
    TMemoryStream stream;
    std::unique_ptr<PSContext> context = VXPSBegin(&stream, fParams);
    for (TVXBitmap* page : Pages) {
      VXPSAddPage(context.get(), &stream, page, fParams, fProgress);
      EXPECT_FALSE(fAborting);
    }
    VXPSEnd(std::move(context), &stream);
    return textOf(stream);
  }

  std::string save(const std::string& Name, const std::string& Document) {
    const std::string file = path(Name);
    writeFile(file, Document);
    return file;
  }

  // Every page of File rendered by Ghostscript at 72 dpi on a medium of
  // MediaWidth x MediaHeight points (one point, one pixel); the run must be
  // free of errors.
  std::vector<ReferenceImage> render(const std::string& File, int32_t MediaWidth, int32_t MediaHeight) {
    // The folder is named after the file, so documents rendered in one test need different names.
    // With the same name, pages left by a longer document would be counted for the shorter one.
    const std::string folder = path("render-" + std::filesystem::path(File).stem().string());
    std::filesystem::create_directory(folder);
    std::string output;
    // Interpolation is off and the medium is fixed to the given size, so that image pixels come
    // out unsmoothed and at known positions. Only then can the lossless pages be compared pixel by
    // pixel.
    EXPECT_TRUE(runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOINTERPOLATE", "-sDEVICE=ppmraw",
                            "-r72", "-dFIXEDMEDIA", "-dDEVICEWIDTHPOINTS=" + std::to_string(MediaWidth),
                            "-dDEVICEHEIGHTPOINTS=" + std::to_string(MediaHeight),
                            "-sOutputFile=" + folder + "/page%d.ppm", File},
                           &output))
        << output;
    // With -q a clean run prints nothing, so any output counts as a failure even if the program
    // reports success.
    EXPECT_EQ(output, "") << "Ghostscript reported: " << output;
    std::vector<ReferenceImage> pages;
    // Ghostscript numbers the files from 1, and the loop stops at the first missing number. A
    // document without pages gives an empty list, not an error.
    for (int32_t n = 1; std::filesystem::exists(folder + "/page" + std::to_string(n) + ".ppm"); ++n)
      pages.push_back(decodeWithImageMagick(folder + "/page" + std::to_string(n) + ".ppm"));
    return pages;
  }

  TIOParams fParams{nullptr};
  // The flag works in both directions: the writer sets it when it refuses a page, and a test or a
  // progress handler sets it to stop the writer. It is declared before fProgress, which is built
  // on it. It stays set until a test clears it, and a page added while it is set is skipped.
  bool fAborting = false;
  NullProgress fProgress{fAborting};
};

// ---- decoders of the data blocks ----

// The ASCII85 blocks of Text from Start on, each decoded, up to End.
std::vector<std::vector<uint8_t>> ascii85Blocks(const std::string& Text, size_t Start, size_t End) {
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<uint8_t> block;
  uint32_t group = 0;
  int32_t digits = 0;
  for (size_t i = Start; i < End; ++i) {
    const char c = Text[i];
    if (c == '\r' || c == '\n' || c == ' ') continue;
    if (c == '~') {
      EXPECT_EQ(Text[i + 1], '>');
      ++i;
      // A short last group of n digits holds n - 1 bytes. The missing digits are filled with the
      // highest value, 84, so that cutting off the low bytes gives back the right ones: "!<" is 0
      // and 27, padded to 17195499, whose top byte is 1, and that single byte is kept.
      if (digits > 0) {
        const int32_t kept = digits - 1;
        for (; digits < 5; ++digits) group = group * 85 + 84;
        for (int32_t k = 0; k < kept; ++k) block.push_back(static_cast<uint8_t>(group >> (24 - 8 * k)));
      }
      blocks.push_back(block);
      block.clear();
      group = 0;
      digits = 0;
      continue;
    }
    // A z is short for four zero bytes and is valid only between groups. Within a group it falls
    // through to the range check below and is reported there.
    if (c == 'z' && digits == 0) {
      block.insert(block.end(), 4, 0);
      continue;
    }
    EXPECT_TRUE(c >= '!' && c <= 'u') << "character " << int(c) << " at " << i;
    // Five digits in base 85, the highest first, build one 32-bit number, which is then split into
    // four bytes from the top down.
    group = group * 85 + static_cast<uint32_t>(c - '!');
    if (++digits == 5) {
      for (int32_t k = 0; k < 4; ++k) block.push_back(static_cast<uint8_t>(group >> (24 - 8 * k)));
      group = 0;
      digits = 0;
    }
  }
  // Digits left over here mean that the text ended before the "~>" of its block.
  EXPECT_EQ(digits, 0) << "an unterminated block";
  return blocks;
}

// Undoes the run-length coding. A length byte below 128 is followed by that many bytes plus one to
// copy, and one above 128 by a single byte to repeat 257 - n times: 2 1 2 3 gives 1 2 3, and 254 7
// gives 7 7 7. The value 128 ends the data.
std::vector<uint8_t> unpackBits(const std::vector<uint8_t>& Coded) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < Coded.size() && Coded[i] != 128) {
    const uint8_t n = Coded[i++];
    if (n < 128) {
      // The end is limited to the size of the data, so a literal stretch that was cut short does
      // not read past the vector. The index still moves on by the full length, and the check at
      // the end then fails.
      out.insert(out.end(), Coded.begin() + static_cast<std::ptrdiff_t>(i),
                 Coded.begin() + static_cast<std::ptrdiff_t>(std::min(Coded.size(), i + n + 1)));
      i += n + 1;
    } else {
      out.insert(out.end(), static_cast<size_t>(257 - n), i < Coded.size() ? Coded[i] : 0);
      ++i;
    }
  }
  EXPECT_EQ(i + 1, Coded.size()) << "the end-of-data byte must end the block";
  return out;
}

// The decoded blocks between the first %%BeginData line and %%EndData.
std::vector<std::vector<uint8_t>> dataBlocks(const std::string& Document) {
  const size_t begin = Document.find("%%BeginData: ");
  const size_t end = Document.find("%%EndData\r\n");
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  // The positions are used for arithmetic below, and npos plus 2 would wrap round to the start of
  // the text, so a missing marker ends the function after the failure is recorded.
  if (begin == std::string::npos || end == std::string::npos) return {};
  // Past the %%BeginData line and the operator line.
  const size_t data = Document.find("\r\n", Document.find("\r\n", begin) + 2) + 2;
  return ascii85Blocks(Document, data, end);
}

// ---- tests ----

TEST(PSIntToStrPadRight, PadsOnTheRightAndKeepsLongerTexts) {
  struct Case {
    int32_t Value;
    int32_t Width;
    const char* Text;
  };
  // Numbers shorter than the field are filled with spaces, the minus sign counting as a character:
  // -5 in 3 gets one space. A number longer than the field is kept whole instead of being cut, as
  // 1234567 in 6 shows.
  for (const Case& c : {Case{0, 6, "0     "}, Case{3, 6, "3     "}, Case{99999, 6, "99999 "},
                        Case{1234567, 6, "1234567"}, Case{-5, 3, "-5 "}, Case{42, 0, "42"}}) {
    // Starts with a text in it, to show that the routine replaces the string and does not append
    // to it.
    std::string s = "old";
    VXIntToStrPadRight(c.Value, c.Width, s);
    EXPECT_EQ(s, c.Text) << c.Value << " in " << c.Width;
  }
}

TEST_F(PSWriterTest, PSHeaderCommentsOfAnEmptyA4Document) {
  fParams.PS_Title = "Scan 7";
  const std::string doc = document({});
  const std::vector<std::string> lines = linesOf(doc);
  // Fatal, since the lines are read by index below.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0");
  EXPECT_EQ(lines[1], "%%Creator: Varnexa");
  EXPECT_EQ(lines[2], "%%Title: Scan 7");
  // English names whatever the locale; 24-hour time.
  EXPECT_TRUE(std::regex_match(lines[3], std::regex("%%CreationDate: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                                    "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                    "(0[1-9]|[12][0-9]|3[01]) ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] "
                                                    "20[0-9][0-9]")))
      << lines[3];
  EXPECT_EQ(lines[4], "%%DocumentData: Clean7Bit");
  EXPECT_EQ(lines[5], "%%LanguageLevel: 2");
  // The count takes a field of six characters padded with spaces, so that later pages can
  // overwrite it in place without moving the text behind it.
  EXPECT_EQ(lines[6], "%%Pages: 0     ");
  // The upper corner is the paper size less one: 595 x 842 gives 594 841.
  EXPECT_EQ(lines[7], "%%BoundingBox: 0 0 594 841");
  EXPECT_EQ(lines[8], "%%EndComments");
  EXPECT_EQ(lines[9], "%%Trailer");
  EXPECT_EQ(lines[10], "%%EOF");
  EXPECT_TRUE(render(save("empty.ps", doc), 595, 842).empty());
}

TEST_F(PSWriterTest, PSHeaderTitleCannotBreakTheCommentLine) {
  // Each CR and each LF becomes one space, so the pair after "a" leaves two. If a break were kept,
  // "erasepage" would begin a line of its own, outside the comment, and be run as a PostScript
  // operator.
  fParams.PS_Title = "a\r\nerasepage\nb\r";
  const std::vector<std::string> lines = linesOf(document({}));
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[2], "%%Title: a  erasepage b ");
}

TEST_F(PSWriterTest, PSDocumentArgumentsThatCannotMakeADocument) {
  // The stream and both paper sizes are checked before the header is written. The stream therefore
  // has to be still empty after the refused calls.
  EXPECT_THROW(VXPSBegin(nullptr, fParams), EVXException);
  TMemoryStream stream;
  fParams.PS_PaperWidth = 0;
  EXPECT_THROW(VXPSBegin(&stream, fParams), EVXException);
  fParams.PS_PaperWidth = 595;
  fParams.PS_PaperHeight = -1;
  EXPECT_THROW(VXPSBegin(&stream, fParams), EVXException);
  EXPECT_EQ(stream.Size(), 0);

  // Ending a document that was never begun writes nothing.
  VXPSEnd(nullptr, &stream);
  EXPECT_EQ(stream.Size(), 0);
}

TEST_F(PSWriterTest, PSPagesThreePagesAreCountedNumberedAndRendered) {
  // A black image fills the paper's width from the top-left corner: 100 x 50
  // on A4 is scaled to 595 x 297.
  TVXBitmap black;
  ASSERT_TRUE(black.Allocate(100, 50, vx1g));
  black.Fill(0.0);
  const auto color = colorImage(40, 30);
  // The black image comes first and last with a colour page between them, so page 3 also shows
  // that a page does not depend on the kind of the one before it.
  const std::string doc = document({&black, color.get(), &black});

  EXPECT_NE(doc.find("\r\n%%Pages: 3     \r\n"), std::string::npos);
  for (const char* page : {"%%Page: 1 1\r\n", "%%Page: 2 2\r\n", "%%Page: 3 3\r\n"})
    EXPECT_EQ(occurrences(doc, page), 1u) << page;
  EXPECT_LT(doc.find("%%Page: 2 2"), doc.find("%%Page: 3 3"));
  // The height 50 * 595 / 100 = 297.5 is cut to 297. The origin moves to the top edge of the paper
  // and the negative height turns the y axis round, so the first image row lands at the top.
  EXPECT_NE(doc.find("%%Page: 3 3\r\n0 842 translate\r\n595 -297 scale\r\n100 50 1\r\n[ 100 0 0 50 0 0 ]\r\n"),
            std::string::npos);
  // The last 18 characters are exactly the two closing lines with their line ends, 11 and 7.
  EXPECT_EQ(doc.substr(doc.size() - 18), "%%Trailer\r\n%%EOF\r\n");

  const std::vector<ReferenceImage> pages = render(save("three.ps", doc), 595, 842);
  ASSERT_EQ(pages.size(), 3u);
  for (const ReferenceImage& page : pages) {
    EXPECT_EQ(page.Width, 595);
    EXPECT_EQ(page.Height, 842);
  }
  // Page 3: black down to row 296 across the paper, white from row 297.
  const ReferenceImage& third = pages[2];
  for (const int32_t x : {0, 300, 594}) {
    EXPECT_EQ(third.at(x, 0)[0], 0) << x;
    EXPECT_EQ(third.at(x, 296)[0], 0) << x;
    EXPECT_EQ(third.at(x, 297)[0], 255) << x;
    EXPECT_EQ(third.at(x, 841)[0], 255) << x;
  }
}

TEST_F(PSWriterTest, PSPageImageIsFittedToThePaper) {
  struct Case {
    int32_t Width, Height, PaperWidth, PaperHeight;
    const char* Placement;
  };
  // Each of these images takes the full paper width, and its height follows from the ratio: 168 *
  // 595 / 119 = 840. In the last case 2 * 10 / 120 would be cut to 0, so the height is held at 1
  // and the page still shows something.
  for (const Case& c : {Case{100, 50, 595, 842, "0 842 translate\r\n595 -297 scale\r\n"},
                        Case{119, 168, 595, 842, "0 842 translate\r\n595 -840 scale\r\n"},
                        Case{120, 120, 60, 80, "0 80 translate\r\n60 -60 scale\r\n"},
                        Case{1, 1, 595, 842, "0 842 translate\r\n595 -595 scale\r\n"},
                        Case{120, 2, 10, 10, "0 10 translate\r\n10 -1 scale\r\n"}}) {
    fParams.PS_PaperWidth = c.PaperWidth;
    fParams.PS_PaperHeight = c.PaperHeight;
    const auto image = bilevelImage(c.Width, c.Height);
    const std::string doc = document({image.get()});
    EXPECT_NE(doc.find(c.Placement), std::string::npos) << c.Width << "x" << c.Height;
    // Adding a page also writes the format it used back into the parameters, here one bit in one
    // sample.
    EXPECT_EQ(fParams.BitsPerSample, 1);
    EXPECT_EQ(fParams.SamplesPerPixel, 1);
  }
}

// The %%BeginData count covers every byte after its line up to %%EndData,
// line breaks and "~>" ends included: a reader that skips it lands on
// %%EndData.
TEST_F(PSWriterTest, PSDataCountReachesEndDataForEveryKindOfPage) {
  struct Case {
    bool Color;
    TIOPSCompression Compression;
    const char* Operator;
  };
  const auto bilevel = bilevelImage(101, 37);
  const auto color = colorImage(53, 21);
  for (const Case& c : {Case{false, ioPS_RLE, "image"}, Case{false, ioPS_G4FAX, "image"},
                        Case{false, ioPS_G3FAX2D, "image"}, Case{true, ioPS_RLE, "colorimage"},
                        Case{true, ioPS_JPEG, "colorimage"}}) {
    SCOPED_TRACE(std::string(c.Operator) + " compression " + std::to_string(c.Compression));
    fParams.PS_Compression = c.Compression;
    std::string doc;
    // An exception from one coder is recorded as a failure and the loop goes on, so the remaining
    // compressions are still checked.
    try {
      doc = document({c.Color ? color.get() : bilevel.get()});
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    // The match refers to characters inside doc and does not copy them, so doc must stay unchanged
    // as long as the match is read.
    const std::smatch found = [&] {
      std::smatch m;
      EXPECT_TRUE(std::regex_search(doc, m, std::regex("%%BeginData: ([0-9]+) ASCII Bytes\r\n")));
      return m;
    }();
    if (found.empty()) continue;
    // The count starts right behind the %%BeginData line, so it includes the line with the
    // operator, which the next check finds at this position.
    const size_t after = static_cast<size_t>(found.position(0) + found.length(0));
    const size_t count = std::stoul(found[1].str());
    EXPECT_EQ(doc.substr(after, std::strlen(c.Operator) + 2), std::string(c.Operator) + "\r\n");
    // The 20 characters are the 11 of the %%EndData line and the first 9 of the showpage line. A
    // count that is wrong by a single byte would shift them and fail the comparison.
    EXPECT_EQ(doc.substr(after + count, 20), "%%EndData\r\nshowpage\r") << "count " << count;
    // Lines of data stay within DSC's 255 characters.
    for (const std::string& line : linesOf(doc)) EXPECT_LE(line.size(), 255u);
  }
}

TEST_F(PSWriterTest, PSDataColorRowsAreRedGreenBlueBlocksRowByRow) {
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(3, 2, vx24RGB));
  // The 18 values are all different, so swapped channels, rows or columns cannot give the expected
  // blocks by chance.
  const uint8_t values[2][3][3] = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}}};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      TRGB c;
      c.r = values[y][x][0];
      c.g = values[y][x][1];
      c.b = values[y][x][2];
      image.SetPixels_vx24RGB(x, y, c);
    }
  const std::string doc = document({&image});
  const std::vector<std::vector<uint8_t>> blocks = dataBlocks(doc);
  ASSERT_EQ(blocks.size(), 6u);
  // Blocks run through the three channels of a row before the next row begins. Block 4 is row 1,
  // channel 1, which holds the green values 11, 14 and 17.
  for (size_t b = 0; b < 6; ++b) {
    const size_t y = b / 3;
    const size_t channel = b % 3;
    const std::vector<uint8_t> expected{values[y][0][channel], values[y][1][channel], values[y][2][channel]};
    EXPECT_EQ(unpackBits(blocks[b]), expected) << "block " << b;
  }
  EXPECT_EQ(fParams.BitsPerSample, 8);
  EXPECT_EQ(fParams.SamplesPerPixel, 3);
  // The strings are one row of one channel long, 3 bytes for a width of 3. The "true 3" tells
  // colorimage to expect three separate sources, read in the order red, green, blue, which is why
  // the blocks have to alternate in the same order.
  for (const char* line : {"/rstr 3 string def\r\n/gstr 3 string def\r\n/bstr 3 string def\r\n",
                           "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}\r\n"
                           "{currentfile /ASCII85Decode filter /RunLengthDecode filter gstr readstring pop}\r\n"
                           "{currentfile /ASCII85Decode filter /RunLengthDecode filter bstr readstring pop}\r\n"
                           "true 3\r\n%%BeginData: "})
    EXPECT_NE(doc.find(line), std::string::npos) << line;

  // Fax compressions have no colour form: the page is run-length coded.
  fParams.PS_Compression = ioPS_G4FAX;
  // Only the bodies are compared, because the headers carry the time at which each document was
  // made.
  EXPECT_EQ(bodyOf(document({&image})), bodyOf(doc));
}

TEST_F(PSWriterTest, PSDataBilevelRunLengthBlockHoldsAllRows) {
  const auto image = bilevelImage(21, 9);
  const std::string doc = document({image.get()});
  EXPECT_NE(doc.find("[ 21 0 0 9 0 0 ]\r\ncurrentfile /ASCII85Decode filter /RunLengthDecode filter\r\n%%BeginData"),
            std::string::npos);
  const std::vector<std::vector<uint8_t>> blocks = dataBlocks(doc);
  ASSERT_EQ(blocks.size(), 1u);
  const std::vector<uint8_t> rows = unpackBits(blocks[0]);
  // A row of 21 pixels takes 3 bytes, so nine rows make 27. The comparison below covers whole
  // bytes, including the 3 padding bits at the end of each row.
  ASSERT_EQ(rows.size(), 3u * 9u);
  for (int32_t y = 0; y < 9; ++y)
    EXPECT_EQ(std::memcmp(rows.data() + 3 * y, image->ScanLine(y), 3), 0) << "row " << y;
}

TEST_F(PSWriterTest, PSDataBilevelFaxPagesAndTheirFilters) {
  const auto image = bilevelImage(37, 11);
  fParams.PS_Compression = ioPS_G4FAX;
  const std::string g4 = document({image.get()});
  // A negative K selects pure two-dimensional coding, and a positive one, as for Group 3 below, a
  // mix of one- and two-dimensional rows. The filter must be given the columns and rows because
  // this data has no end-of-block code from which the decoder could learn where it stops.
  EXPECT_NE(g4.find("\r\ncurrentfile /ASCII85Decode filter << /K -1 /BlackIs1 true /Columns 37 /Rows 11 "
                    "/EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false >> "
                    "/CCITTFaxDecode filter\r\n%%BeginData: "),
            std::string::npos);
  fParams.PS_Compression = ioPS_G3FAX2D;
  const std::string g3 = document({image.get()});
  EXPECT_NE(g3.find("\r\ncurrentfile /ASCII85Decode filter << /K 1 /BlackIs1 true /Columns 37 /Rows 11 "),
            std::string::npos);
  // One bit has no JPEG form: the page is written exactly as Group 3.
  fParams.PS_Compression = ioPS_JPEG;
  // The Group 3 body serves as the reference, so the fallback has to agree with it in the filter
  // line and in the data, not merely be readable.
  EXPECT_EQ(bodyOf(document({image.get()})), bodyOf(g3));
}

// The Group 3 closing call leaves the last bits of its final EOL pending:
// they must end the data, so that the data starts and ends with whole EOLs.
TEST_F(PSWriterTest, PSDataGroup3EndsWithItsWholeFinalEol) {
  // Different widths make the coded rows end at different bit positions, so that the final EOL
  // does not always meet the byte border in the same way.
  for (const int32_t width : {8, 13, 37, 100}) {
    const auto image = bilevelImage(width, 9);
    fParams.PS_Compression = ioPS_G3FAX2D;
    const std::vector<std::vector<uint8_t>> blocks = dataBlocks(document({image.get()}));
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<uint8_t>& data = blocks[0];
    // Writes the data out as a text of 0 and 1, the highest bit of each byte first, so that codes
    // crossing byte borders can be found with plain string searches.
    std::string bits;
    for (const uint8_t byte : data)
      for (int32_t k = 7; k >= 0; --k) bits.push_back(((byte >> k) & 1) ? '1' : '0');
    EXPECT_EQ(bits.substr(0, 13), "0000000000011") << "EOL and tag 1 first, width " << width;
    // Only the pad of the last byte may follow the final EOL.
    const size_t lastOne = bits.rfind('1');
    ASSERT_NE(lastOne, std::string::npos);
    EXPECT_LT(bits.size() - 1 - lastOne, 8u) << "width " << width;
    // Keeps the subtraction in the next line from wrapping below zero.
    ASSERT_GE(lastOne, 11u);
    EXPECT_EQ(bits.substr(lastOne - 11, 12), "000000000001") << "width " << width;
  }
}

// Paper of the image's size: one image pixel is one device pixel, and the
// lossless compressions give back every pixel.
TEST_F(PSWriterTest, PSRenderLosslessPagesMatchTheImage) {
  struct Case {
    bool Color;
    TIOPSCompression Compression;
  };
  for (const Case& c : {Case{false, ioPS_RLE}, Case{false, ioPS_G4FAX}, Case{false, ioPS_G3FAX2D},
                        Case{true, ioPS_RLE}}) {
    SCOPED_TRACE("colour " + std::to_string(c.Color) + " compression " + std::to_string(c.Compression));
    const auto image = c.Color ? colorImage(101, 37) : bilevelImage(117, 43);
    fParams.PS_Compression = c.Compression;
    // The paper is set from the image itself, so the scale works out at exactly one point for each
    // pixel and rendering needs no resampling.
    fParams.PS_PaperWidth = image->Width();
    fParams.PS_PaperHeight = image->Height();
    std::string doc;
    try {
      doc = document({image.get()});
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    // The file name carries the compression and the colour kind, because run-length coding occurs
    // for both kinds and each document needs a render folder of its own.
    const std::vector<ReferenceImage> pages =
        render(save("page" + std::to_string(c.Compression) + (c.Color ? "c" : "b") + ".ps", doc), image->Width(),
               image->Height());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(samePixels(*image, pages[0]));
  }
}

TEST_F(PSWriterTest, PSRenderJpegColorPageIsClose) {
  // Smooth colours: JPEG keeps them close.
  TVXBitmap smooth;
  ASSERT_TRUE(smooth.Allocate(96, 64, vx24RGB));
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 96; ++x) {
      TRGB c;
      // The factors keep each channel within a byte over the whole image: red reaches 95 * 2 + 40
      // = 230, green 63 * 3 + 20 = 209, and blue falls no lower than 200 - 95 - 63 = 42. A value
      // that wrapped round would make a hard edge, which JPEG does not keep close.
      c.r = static_cast<uint8_t>(x * 2 + 40);
      c.g = static_cast<uint8_t>(y * 3 + 20);
      c.b = static_cast<uint8_t>(200 - x - y);
      smooth.SetPixels_vx24RGB(x, y, c);
    }
  TVXBitmap* image = &smooth;
  fParams.PS_Compression = ioPS_JPEG;
  fParams.PS_PaperWidth = 96;
  fParams.PS_PaperHeight = 64;
  const std::string doc = document({image});
  // Here colorimage gets "false 3": JPEG data is one source with its three channels interleaved,
  // unlike the separate sources of the run-length pages.
  EXPECT_NE(doc.find("[ 96 0 0 64 0 0 ]\r\ncurrentfile /ASCII85Decode filter << >> /DCTDecode filter\r\nfalse 3\r\n"
                     "%%BeginData: "),
            std::string::npos);
  const std::vector<ReferenceImage> pages = render(save("jpeg.ps", doc), 96, 64);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].Width, 96);
  ASSERT_EQ(pages[0].Height, 64);
  const PixelDifference difference = pixelDifference(*image, pages[0]);
  // JPEG is lossy, so the mean difference is held tight while a single pixel may be further off.
  EXPECT_LT(difference.Mean, 6.0);
  EXPECT_LT(difference.Worst, 80);
}

TEST_F(PSWriterTest, PSPagesOtherFormatsAreWrittenAsColor) {
  TVXBitmap gray;
  ASSERT_TRUE(gray.Allocate(9, 5, vx8g));
  gray.Fill(128.0);
  fParams.PS_PaperWidth = 9;
  fParams.PS_PaperHeight = 5;
  TMemoryStream stream;
  // Writes a complete document with one page in a single call, so the count must already read 1.
  // The grey image goes out through colorimage, while the caller's bitmap has to keep its own
  // format.
  VXPSWriteSingle(&stream, &gray, fParams, fProgress);
  EXPECT_FALSE(fAborting);
  EXPECT_EQ(gray.PixelFormat(), vx8g) << "the caller's image stays as it is";
  const std::string doc = textOf(stream);
  EXPECT_NE(doc.find("%%Pages: 1     "), std::string::npos);
  EXPECT_NE(doc.find("\r\ncolorimage\r\n"), std::string::npos);
  const std::vector<ReferenceImage> pages = render(save("gray.ps", doc), 9, 5);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(samePixels(gray, pages[0]));
}

// The count field is read back whole; "not a number" counts as 1, and a
// full field refuses the page.
TEST_F(PSWriterTest, PSPagesCountFieldIsReadBack) {
  struct Case {
    const char* Field;
    const char* After;  // nullptr: the page is refused
  };
  const auto image = bilevelImage(8, 2);
  // Leading spaces are accepted and the new number is written from the left, so "   41 " becomes
  // "42    ". A field without a readable number counts as 1, which makes the next page 2. The
  // count can still go from 99998 to 99999, but from 99999 on the page is refused.
  for (const Case& c : {Case{"0     ", "1     "}, Case{"   41 ", "42    "}, Case{"12345 ", "12346 "},
                        Case{"99998 ", "99999 "}, Case{"x7    ", "2     "}, Case{"      ", "2     "},
                        Case{"99999 ", nullptr}, Case{"123456", nullptr}}) {
    SCOPED_TRACE(c.Field);
    TMemoryStream stream;
    std::unique_ptr<PSContext> context = VXPSBegin(&stream, fParams);
    // The text "%%Pages: " is 9 characters long, so the six bytes written next replace the count
    // field and nothing else.
    stream.Seek(context->PagesLinePos + 9, soBeginning);
    stream.WriteBuffer(c.Field, 6);
    // Taken after the field has been overwritten, so that a refused page is compared with the
    // changed document and not with the one first begun.
    const std::string before = textOf(stream);
    fAborting = false;
    VXPSAddPage(context.get(), &stream, image.get(), fParams, fProgress);
    const std::string after = textOf(stream);
    if (c.After == nullptr) {
      EXPECT_TRUE(fAborting);
      EXPECT_EQ(after, before);
    } else {
      EXPECT_FALSE(fAborting);
      // The 17 characters are the label of 9, the field of 6 and the line end.
      EXPECT_EQ(after.substr(static_cast<size_t>(context->PagesLinePos), 17),
                std::string("%%Pages: ") + c.After + "\r\n");
      // The number in the field up to its first space must also be the label and the ordinal of
      // the new page.
      const std::string number = std::string(c.After).substr(0, std::string(c.After).find(' '));
      EXPECT_NE(after.find("%%Page: " + number + " " + number + "\r\n"), std::string::npos);
    }
  }
}

// A page that fails on the way (the handler asks to abort half-way, the
// coder stops) is not added: the document stays byte for byte as it was,
// and the next page follows the last good one.
TEST_F(PSWriterTest, PSFailedPageLeavesTheDocumentAsItWas) {
  for (const TIOPSCompression compression : {ioPS_RLE, ioPS_G4FAX, ioPS_G3FAX2D}) {
    SCOPED_TRACE("compression " + std::to_string(compression));
    fParams.PS_Compression = compression;
    fParams.PS_PaperWidth = 60;
    fParams.PS_PaperHeight = 40;
    const auto good = bilevelImage(60, 40);
    const auto color = colorImage(60, 40);
    TMemoryStream stream;
    std::unique_ptr<PSContext> context = VXPSBegin(&stream, fParams);
    try {
      VXPSAddPage(context.get(), &stream, good.get(), fParams, fProgress);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    ASSERT_FALSE(fAborting);
    const std::string before = textOf(stream);
    // The end position in the context is kept as well as the text: if it moved on a failed page,
    // the next page would be written in the wrong place although the stream looks right.
    const int64_t endBefore = context->EndPos;

    // The colour image is tried with the fax settings too, where it is run-length coded, so an
    // abort is met in the coders of both kinds of page.
    for (TVXBitmap* failing : {good.get(), color.get()}) {
      // A copy of the progress record with another handler. The handler sets the same flag as
      // before, and it waits until 50 percent so that part of the page has already been coded when
      // the stop comes.
      TProgressRec stopping = fProgress;
      stopping.fOnProgress = [&](TObject*, int32_t Percent) {
        if (Percent >= 50) fAborting = true;
      };
      VXPSAddPage(context.get(), &stream, failing, fParams, stopping);
      EXPECT_TRUE(fAborting);
      EXPECT_EQ(textOf(stream), before);
      EXPECT_EQ(context->EndPos, endBefore);
      // Cleared before the next image, since a flag still set on entry would skip the page and
      // nothing would be tested.
      fAborting = false;
    }

    // A flag already set on entry: nothing is done.
    fAborting = true;
    VXPSAddPage(context.get(), &stream, good.get(), fParams, fProgress);
    EXPECT_EQ(textOf(stream), before);

    // Pages that cannot be made at all.
    TVXBitmap empty;
    // A null pointer and a bitmap that was never allocated are both refused through the flag and
    // not by an exception.
    for (TVXBitmap* bad : {static_cast<TVXBitmap*>(nullptr), &empty}) {
      fAborting = false;
      VXPSAddPage(context.get(), &stream, bad, fParams, fProgress);
      EXPECT_TRUE(fAborting);
      EXPECT_EQ(textOf(stream), before);
    }
    fAborting = false;
    VXPSAddPage(nullptr, &stream, good.get(), fParams, fProgress);
    EXPECT_TRUE(fAborting);
    EXPECT_EQ(textOf(stream), before);

    fAborting = false;
    // After all the refused calls a good page has to become number 2, directly behind the first
    // one. The rendering further down confirms that the document can still be read and that its
    // second page is the right image.
    VXPSAddPage(context.get(), &stream, good.get(), fParams, fProgress);
    EXPECT_FALSE(fAborting);
    VXPSEnd(std::move(context), &stream);
    const std::string doc = textOf(stream);
    EXPECT_NE(doc.find("%%Pages: 2     "), std::string::npos);
    EXPECT_EQ(occurrences(doc, "%%Page: "), 2u);
    EXPECT_NE(doc.find("%%Page: 2 2"), std::string::npos);
    const std::vector<ReferenceImage> pages =
        render(save("recovered" + std::to_string(compression) + ".ps", doc), 60, 40);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(samePixels(*good, pages[1]));
  }
}

// A document stream that takes only part of a page (a full disk): the page
// is cut off again and the count stays.
TEST_F(PSWriterTest, PSFailedPageWriteKeepsTheCount) {
  const auto image = colorImage(30, 20);
  TMemoryStream probe;
  std::unique_ptr<PSContext> probeContext = VXPSBegin(&probe, fParams);
  // The header length serves as the measure for the short stream. It is the same in both
  // documents, because the fields of the creation date have fixed widths.
  const int64_t headerSize = probe.Size();

  // Room for the header and 200 bytes more, so beginning the document succeeds and the page runs
  // out of space part of the way through.
  ShortStream stream(headerSize + 200);
  std::unique_ptr<PSContext> context = VXPSBegin(&stream, fParams);
  const std::string before = textOf(stream);
  VXPSAddPage(context.get(), &stream, image.get(), fParams, fProgress);
  EXPECT_TRUE(fAborting);
  EXPECT_EQ(textOf(stream), before);
  EXPECT_EQ(context->EndPos, headerSize);
}

// The front end's document interface gives the same document as the
// routines, and ends it once.
TEST_F(PSWriterTest, PSDocumentWriterInterfaceWritesTheSameDocument) {
  const auto image = bilevelImage(12, 5);
  TMemoryStream stream;
  std::unique_ptr<IVXPSDocumentWriter> writer = psBeginDocumentWriter(&stream, fParams);
  writer->AddPage(&stream, *image, fParams, fProgress);
  EXPECT_FALSE(fAborting);
  writer->End(&stream);
  const int64_t size = stream.Size();
  // A second end must add nothing; another trailer would show as a larger stream.
  writer->End(&stream);
  EXPECT_EQ(stream.Size(), size);
  // The reference document is made by the plain routines with the same parameters, and the headers
  // are left out of the comparison because of their dates.
  EXPECT_EQ(bodyOf(textOf(stream)), bodyOf(document({image.get()})));
}

}  // namespace
}  // namespace varnexa::testing
