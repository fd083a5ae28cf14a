// The word of the word effects as a pixel set: the text rasterised in black
// on white, its dark runs scaled into the box the effect gives.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fitting.h"
#include "foundation/settings_types.h"
#include "foundation/vxsettings.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/transition_p.h"

namespace varnexa::detail {

namespace {

// The UTF-8 text split into its characters.
std::vector<std::string> characters(const std::string& Text) {
  // Only the lead byte decides a character's length: "é" starts with 0xC3 and gives n = 2, "€"
  // starts with 0xE2 and gives 3. A stray continuation byte (0x80 to 0xBF) becomes a piece of its
  // own, so malformed text still moves forward.
  std::vector<std::string> out;
  for (size_t i = 0; i < Text.size();) {
    size_t n = 1;
    const auto lead = static_cast<uint8_t>(Text[i]);
    if (lead >= 0xF0)
      n = 4;
    else if (lead >= 0xE0)
      n = 3;
    else if (lead >= 0xC0)
      n = 2;
    // A sequence cut short at the end of the text yields the bytes that are left.
    n = std::min(n, Text.size() - i);
    out.push_back(Text.substr(i, n));
    i += n;
  }
  return out;
}

// The text in black on white, Size pixels high (as the cell height with
// CellHeight, else as the character height), without smoothing so that
// every pixel is either ink or paper.
std::unique_ptr<TBitmap> textPicture(const std::string& Text, int32_t Size, const TVXWordTransitionParams& Word,
                                     bool CellHeight) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  // The canvas needs a picture before it can measure; the real size is known only after
  // TextExtent.
  picture->SetSize(1, 1);
  TCanvas* canvas = picture->Canvas();
  TFont* font = canvas->Font();
  font->SetName(Word.FontName);
  font->SetColor(0x000000);
  font->SetStyle(Word.Style);
  font->SetHeight(CellHeight ? Size : -Size);
  font->SetQuality(fqNonAntialiased);
  const TSize extent = canvas->TextExtent(Text);
  // Text without any extent gives no picture; wordRegion then returns its empty region.
  if (extent.cx < 1 || extent.cy < 1) return nullptr;
  picture->SetSize(extent.cx, extent.cy);
  // The paper must be exactly white, since wordRegion passes white as the key colour that
  // regionFromPicture leaves out.
  canvas->Brush()->SetColor(0xFFFFFF);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(TRect{0, 0, extent.cx, extent.cy});
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(0, 0, Text);
  picture->SetPixelFormat(pf24bit);
  return picture;
}

}  // namespace

// Turns each horizontal run of pixels that differ from Key into one scaled rectangle and hands it
// to Into with the mode How. The picture must hold three bytes per pixel, in the order blue,
// green, red.
void regionFromPicture(Mask& Into, TBitmap& Picture, int32_t DestLeft, int32_t DestTop, int32_t DestWidth,
                       int32_t DestHeight, TRGB Key, Mask::Mode How) {
  const int32_t w = Picture.Width(), h = Picture.Height();
  if (w < 1 || h < 1) return;
  const double sx = double(DestWidth) / w, sy = double(DestHeight) / h;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pixelRow(Picture, y);
    // A row's bottom is computed exactly like the next row's top, so scaled rows neither overlap
    // nor leave gaps: 4 rows into 10 pixels give the edges 0, 2, 5, 7, 10. When shrinking, both
    // can fall together and the row has no height.
    const auto top = DestTop + int32_t(std::trunc(y * sy)), bottom = DestTop + int32_t(std::trunc((y + 1) * sy));
    for (int32_t x = 0; x < w;) {
      const auto key = [&](int32_t at) {
        return row[at * 3] == Key.b && row[at * 3 + 1] == Key.g && row[at * 3 + 2] == Key.r;
      };
      if (key(x)) {
        ++x;
        continue;
      }
      // The run covers x0 up to but not including x, which is then the first key pixel or w.
      const int32_t x0 = x;
      while (x < w && !key(x)) ++x;
      Into.rect(DestLeft + int32_t(std::trunc(x0 * sx)), top, DestLeft + int32_t(std::trunc(x * sx)), bottom, How);
    }
  }
}

Mask wordRegion(int32_t W, int32_t H, const TRect& R, int32_t Pos, int32_t Lo, int32_t Hi, bool WholeWord,
                bool CellHeight) {
  Mask region(W, H);
  // The settings keep the defaults this writes back; without settings the
  // defaults serve as they are.
  TVXWordTransitionParams fallback;
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  TVXWordTransitionParams& word =
      settings != nullptr && settings->WordTransitionParams() != nullptr ? *settings->WordTransitionParams() : fallback;
  // An empty word would leave no letter to show, so from here on there is at least one.
  if (word.Word.empty()) word.Word = "A";
  if (word.FontName.empty()) word.FontName = "Arial";
  if (word.Quality < 10) word.Quality = 200;
  std::vector<std::string> letters = characters(word.Word);
  std::string text = word.Word;
  // A quoted text counts as one piece.
  if (letters.size() > 1 && letters.front() == "\"" && letters.back() == "\"") {
    // Each quote mark is one byte, so cutting one byte at either end is enough. A word of just two
    // quotes would leave nothing to draw and becomes "X".
    text = text.substr(1, text.size() - 2);
    if (text.empty()) text = "X";
    letters = {text};
  }
  const auto L = int32_t(letters.size());
  // Pos picks the letter by its share of the way from Lo to Hi. For "CAT" with Lo 0 and Hi 100,
  // Pos 50 gives 0.5 * 3 = 1.5, cut to 1, the "A". The two outer tests also keep Hi - Lo above
  // zero in the division.
  if (!WholeWord && L > 1) {
    if (Pos <= Lo)
      text = letters.front();
    else if (Pos >= Hi)
      text = letters.back();
    else
      text = letters[size_t(std::clamp(int32_t(std::trunc(double(Pos - Lo) / (Hi - Lo) * L)), 0, L - 1))];
  }
  // Quality caps the height at which the text is rasterised; a taller box gets a scaled-up picture
  // of it.
  const int32_t size = std::min<int32_t>(R.Bottom - R.Top, word.Quality);
  if (size < 1) return region;
  const auto picture = textPicture(text, size, word, CellHeight);
  if (picture == nullptr) return region;
  const int32_t pw = picture->Width(), ph = picture->Height();
  const TRect fit = VXFitRectInRect(pw, ph, R, true, true, true, true, 0, false);
  // Only the height is taken from the fitted box. The width follows from the picture's own
  // proportions: 30 x 20 at a height of 100 becomes 150.
  const int32_t fh = fit.Bottom - fit.Top;
  regionFromPicture(region, *picture, fit.Left, fit.Top, int32_t(Round(double(pw) / ph * fh)), fh,
                    TRGB{0xFF, 0xFF, 0xFF}, Mask::add);
  return region;
}

// Counts characters, not bytes, so a single "é" is one letter. Without settings the answer is
// true.
bool wordHasManyLetters() {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const TVXWordTransitionParams* word = settings != nullptr ? settings->WordTransitionParams() : nullptr;
  return word == nullptr || characters(word->Word).size() > 1;
}

}  // namespace varnexa::detail
