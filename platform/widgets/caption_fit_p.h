#pragma once
// Private to platform/widgets: fitting the captions of a form's controls to
// the fonts they are shown in. The layouts are designed for one font; the
// desktop's stand-in for it may be wider, and a caption that no longer fits
// its fixed-size control would be cut off. When a form shows (and after each
// of its resizes, since layout code may put the designed bounds back), every
// captioned control whose caption does not fit is widened, in the direction
// that keeps clear of its neighbours, or wrapped when its height holds the
// lines, or it is widened and the neighbour in the way moves aside by the
// overlap. Controls whose caption fits keep the designed bounds.

#include <cstdint>
#include <string>
#include <vector>

namespace varnexa {

class TCanvas;
class TCustomForm;

namespace detail {

// Text broken at spaces into lines of at most Width pixels in Canvas's font;
// a word wider than Width stands on a line of its own.
std::vector<std::string> wrapCaption(TCanvas& Canvas, const std::string& Text, int32_t Width);

// One pass over Form's controls (every page, shown or not), toolkit widgets
// placed on it directly included; widgets in a toolkit layout are sized by
// the layout and left alone.
void fitCaptions(TCustomForm& Form);

}  // namespace detail
}  // namespace varnexa
