#pragma once
// Deterministic test pages for the document and fax benchmarks.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace varnexa::bench {

// A one-bit page, rows packed most significant bit first, 1 = black (the
// fax encoders' polarity), the bits past the width 0.
struct TextPage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t RowBytes = 0;
  std::vector<uint8_t> Bits;

  uint8_t* Row(int32_t y) { return Bits.data() + static_cast<size_t>(y) * RowBytes; }
  const uint8_t* Row(int32_t y) const { return Bits.data() + static_cast<size_t>(y) * RowBytes; }
  // Share of black pixels, 0 to 1.
  double BlackShare() const {
    int64_t black = 0;
    for (uint8_t b : Bits) black += std::popcount(b);
    return static_cast<double>(black) / (static_cast<double>(Width) * Height);
  }
};

namespace detail {

inline void fillRect(TextPage& Page, int32_t X, int32_t Y, int32_t W, int32_t H) {
  const int32_t x1 = std::min(X + W, Page.Width), y1 = std::min(Y + H, Page.Height);
  for (int32_t y = std::max(Y, 0); y < y1; ++y) {
    uint8_t* row = Page.Row(y);
    for (int32_t x = std::max(X, 0); x < x1; ++x) row[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
  }
}

// A small linear congruential generator: the same page on every platform.
struct Lcg {
  uint32_t State;
  uint32_t Next() {
    State = State * 1664525u + 1013904223u;
    return State >> 8;
  }
};

}  // namespace detail

// A letter-size page at 600 dpi by default: margins, lines of glyph-like
// strokes in words of varying length, short last lines of paragraphs, a
// rule under the heading; about 10% black.
inline TextPage MakeTextPage(int32_t Width = 5100, int32_t Height = 6600, uint32_t Seed = 1) {
  TextPage page;
  page.Width = Width;
  page.Height = Height;
  page.RowBytes = (Width + 7) / 8;
  page.Bits.assign(static_cast<size_t>(page.RowBytes) * Height, 0);
  detail::Lcg rng{Seed};
  const int32_t margin = Width / 12;
  const int32_t right = Width - margin;
  const int32_t glyphW = std::max(Width / 170, 4), glyphH = std::max(Width / 110, 6);
  const int32_t stroke = std::max(glyphW / 3, 1);
  const int32_t lineStep = glyphH * 2;
  // Heading and rule.
  for (int32_t x = margin; x < margin + (right - margin) / 2; x += glyphW * 2)
    detail::fillRect(page, x, margin, glyphW * 2 - stroke * 2, glyphH * 2);
  detail::fillRect(page, margin, margin + glyphH * 3, right - margin, stroke);
  int32_t line = 0;
  for (int32_t y = margin + glyphH * 5; y + glyphH < Height - margin; y += lineStep, ++line) {
    const bool lastOfParagraph = line % 9 == 8;
    const int32_t lineEnd = lastOfParagraph ? margin + static_cast<int32_t>(rng.Next() % (right - margin)) : right;
    if (line % 9 == 0) continue;  // paragraph gap
    int32_t x = margin;
    while (x + glyphW < lineEnd) {
      const int32_t letters = 2 + static_cast<int32_t>(rng.Next() % 8);
      for (int32_t i = 0; i < letters && x + glyphW < lineEnd; ++i, x += glyphW + stroke * 2) {
        const uint32_t shape = rng.Next();
        const bool ascender = (shape & 64) != 0;
        const int32_t top = ascender ? y : y + glyphH / 3;
        const int32_t h = y + glyphH - top;
        if (shape & 1) detail::fillRect(page, x, top, stroke, h);                        // left stem
        if (shape & 2) detail::fillRect(page, x + glyphW - stroke, y + glyphH / 3, stroke, glyphH - glyphH / 3);
        if (shape & 4) detail::fillRect(page, x, y + glyphH / 3, glyphW, stroke);        // top bar
        if (shape & 8) detail::fillRect(page, x, y + glyphH - stroke, glyphW, stroke);   // base bar
        if (shape & 16) detail::fillRect(page, x, y + glyphH * 2 / 3, glyphW, stroke);  // middle bar
        if (shape & 32)  // diagonal
          for (int32_t k = 0; k < glyphW; ++k)
            detail::fillRect(page, x + k, y + glyphH - 1 - k * glyphH / glyphW / 2, stroke, stroke);
      }
      x += glyphW;  // word space
    }
  }
  return page;
}

}  // namespace varnexa::bench
