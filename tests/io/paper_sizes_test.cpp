// The paper table, its routines and the page-size properties of the
// parameter set.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "io/io_params.h"
#include "io/paper_sizes.h"
#include "io_fixture.h"

namespace varnexa::testing {
namespace {

// Sides are in points of 1/72 inch: 8.5 inches of US Letter are 612.
struct PaperRow {
  TIOPDFPaperSize size;
  const char* name;
  int32_t width;
  int32_t height;
};

// The order of the sides counts: Ledger and Tabloid are the same sheet turned. Auto has no size,
// so 0 x 0 reads back as vxpAuto.
constexpr PaperRow kTable[] = {
    {vxpA0, "A0", 2380, 3368},         {vxpA1, "A1", 1684, 2380},          {vxpA2, "A2", 1190, 1684},
    {vxpA3, "A3", 842, 1190},          {vxpA4, "A4", 595, 842},            {vxpA5, "A5", 421, 595},
    {vxpA6, "A6", 297, 421},           {vxpB5, "B5", 501, 709},            {vxpLetter, "US Letter", 612, 792},
    {vxpLegal, "US Legal", 612, 1008}, {vxpLedger, "US Ledger", 1224, 792}, {vxpTabloid, "US Tabloid", 792, 1224},
    {vxpAuto, "Auto", 0, 0},
};

TEST(PaperSizes, EveryRowConvertsBothWays) {
  for (const PaperRow& row : kTable) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(VXPaperSizeToStr(row.size), row.name);
    EXPECT_EQ(VXStrToPaperSize(row.name, vxpUnknown), row.size);
    EXPECT_EQ(VXPointsToPaperSize(row.width, row.height), row.size);
    // Starting from -1 shows that the zeros of Auto are really written.
    int32_t w = -1, h = -1;
    VXPaperSizeToPoints(row.size, w, h);
    EXPECT_EQ(w, row.width);
    EXPECT_EQ(h, row.height);
  }
}

TEST(PaperSizes, UnknownSizesNamesAndValues) {
  EXPECT_EQ(VXPaperSizeToStr(vxpUnknown), "");
  EXPECT_EQ(VXPaperSizeToStr(static_cast<TIOPDFPaperSize>(200)), "");
  // Letters match in any case; only whole names match.
  const std::pair<const char*, TIOPDFPaperSize> names[] = {
      {"us letter", vxpLetter}, {"US TABLOID", vxpTabloid}, {"a4", vxpA4}, {"Letter", vxpA3},
      {"", vxpA3},              {"A4 ", vxpA3},             {"US Letter2", vxpA3},
  };
  // The fallback is a real size, so a name that fails to match cannot be mistaken for vxpUnknown.
  // Spaces are not trimmed.
  for (const auto& [name, expected] : names) EXPECT_EQ(VXStrToPaperSize(name, vxpA3), expected) << name;
  // A4 on its side is not A4, and the next line shows there is no tolerance: 600 is not taken for
  // 595.
  EXPECT_EQ(VXPointsToPaperSize(842, 595), vxpUnknown);
  EXPECT_EQ(VXPointsToPaperSize(600, 842), vxpUnknown);
  int32_t w = 7, h = 7;
  VXPaperSizeToPoints(vxpUnknown, w, h);
  // Both values started at 7, so an unknown size must write zeros rather than leave them.
  EXPECT_EQ(w + h, 0);
}

using ParamsPaper = IOParamsTest;

TEST_F(ParamsPaper, DocumentOptionsOfANewSet) {
  TIOParams p(nullptr);
  EXPECT_EQ(p.PS_PaperSize(), vxpA4);
  EXPECT_EQ(p.PDF_PaperSize(), vxpA4);
  EXPECT_EQ(p.PS_Title, "No Title");
  EXPECT_EQ(p.PDF_Compression, ioPDF_G4FAX);
  EXPECT_EQ(p.PS_Compression, ioPS_G4FAX);
  EXPECT_EQ(p.PDF_PageMargin, 0);
  // The joined text is empty only if each of the six strings is.
  EXPECT_EQ(p.PDF_Title + p.PDF_Author + p.PDF_Subject + p.PDF_Keywords + p.PDF_Creator + p.PDF_Producer, "");
}

TEST_F(ParamsPaper, PdfPagesMayTakeTheImageSize) {
  TIOParams p(nullptr);
  p.SetPDF_PaperSize(vxpLedger);
  EXPECT_EQ(p.PDF_PaperWidth, 1224);
  EXPECT_EQ(p.PDF_PaperHeight, 792);
  // Auto is stored as 0 x 0.
  p.SetPDF_PaperSize(vxpAuto);
  EXPECT_EQ(p.PDF_PaperWidth, 0);
  EXPECT_EQ(p.PDF_PaperHeight, 0);
  EXPECT_EQ(p.PDF_PaperSize(), vxpAuto);
  // The paper size is derived from the two sides on each read: 600 x 0 matches no row, so it is
  // unknown.
  p.PDF_PaperWidth = 600;
  EXPECT_EQ(p.PDF_PaperSize(), vxpUnknown);
  // Setting vxpUnknown leaves the sides alone, which keeps a custom size.
  p.SetPDF_PaperSize(vxpUnknown);
  EXPECT_EQ(p.PDF_PaperWidth, 600);
}

TEST_F(ParamsPaper, PostScriptPagesHaveNoAutomaticSize) {
  TIOParams p(nullptr);
  p.SetPS_PaperSize(vxpLetter);
  EXPECT_EQ(p.PS_PaperWidth, 612);
  EXPECT_EQ(p.PS_PaperSize(), vxpLetter);
  // Auto is ignored here like an unknown value, so the Letter sides stay.
  for (const TIOPDFPaperSize ignored : {vxpAuto, vxpUnknown, static_cast<TIOPDFPaperSize>(200)}) {
    p.SetPS_PaperSize(ignored);
    EXPECT_EQ(p.PS_PaperWidth, 612);
    EXPECT_EQ(p.PS_PaperHeight, 792);
  }
  p.PS_PaperWidth = 0;
  p.PS_PaperHeight = 0;
  // The same 0 x 0 that the PDF property reads as vxpAuto is unknown for PostScript.
  EXPECT_EQ(p.PS_PaperSize(), vxpUnknown);
}

}  // namespace
}  // namespace varnexa::testing
