// The paper table and its four routines.

#include "io/paper_sizes.h"

#include <array>
#include <cstddef>

namespace varnexa {

namespace {

struct PaperRow {
  TIOPDFPaperSize Size;
  const char* Name;
  int32_t Width;
  int32_t Height;
};

// vxpA0 to vxpAuto in enumeration order; vxpUnknown has no row.
constexpr std::array<PaperRow, 13> kPaperSizes{{
    {vxpA0, "A0", 2380, 3368},
    {vxpA1, "A1", 1684, 2380},
    {vxpA2, "A2", 1190, 1684},
    {vxpA3, "A3", 842, 1190},
    {vxpA4, "A4", 595, 842},
    {vxpA5, "A5", 421, 595},
    {vxpA6, "A6", 297, 421},
    {vxpB5, "B5", 501, 709},
    {vxpLetter, "US Letter", 612, 792},
    {vxpLegal, "US Legal", 612, 1008},
    {vxpLedger, "US Ledger", 1224, 792},
    {vxpTabloid, "US Tabloid", 792, 1224},
    {vxpAuto, "Auto", 0, 0},
}};

// The row of a paper size, or nullptr for vxpUnknown and values past it.
const PaperRow* rowOf(TIOPDFPaperSize PaperSize) {
  // Compares the Size field instead of indexing the table, so a value outside the enumeration
  // cannot read past the end.
  for (const PaperRow& row : kPaperSizes)
    if (row.Size == PaperSize) return &row;
  return nullptr;
}

// Changes a to z alone, whatever the locale; other bytes are returned as they are.
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameTextAscii(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  // Both texts must end together: "A" against "A4" leaves the loop with '4' still unread and is no
  // match.
  return i == a.size() && b[i] == '\0';
}

}  // namespace

std::string VXPaperSizeToStr(TIOPDFPaperSize PaperSize) {
  const PaperRow* row = rowOf(PaperSize);
  return row ? row->Name : std::string();
}

TIOPDFPaperSize VXStrToPaperSize(const std::string& Name, TIOPDFPaperSize Default) {
  if (Name.empty()) return Default;
  // The whole name must match: "us letter" gives vxpLetter, but "Letter" gives Default.
  for (const PaperRow& row : kPaperSizes)
    if (sameTextAscii(Name, row.Name)) return row.Size;
  return Default;
}

TIOPDFPaperSize VXPointsToPaperSize(int32_t Width, int32_t Height) {
  // No two rows share a size, so the table's order does not affect the answer. Ledger and Tabloid
  // are each other turned: 1224 x 792 gives vxpLedger, 792 x 1224 vxpTabloid.
  for (const PaperRow& row : kPaperSizes)
    if (row.Width == Width && row.Height == Height) return row.Size;
  return vxpUnknown;
}

void VXPaperSizeToPoints(TIOPDFPaperSize PaperSize, int32_t& Width, int32_t& Height) {
  // Set before the lookup, so that the caller's variables are defined even when no row is found.
  Width = 0;
  Height = 0;
  if (const PaperRow* row = rowOf(PaperSize)) {
    Width = row->Width;
    Height = row->Height;
  }
}

}  // namespace varnexa
