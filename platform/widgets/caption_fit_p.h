#pragma once
// Private to platform/widgets: fitting the captions of a form's controls to
// the fonts they are shown in. The layouts are designed for one font; the
// desktop's stand-in for it may be wider, and a caption that no longer fits
// its fixed-size control would be cut off. When a form shows (and after each
// of its resizes, since layout code may put the designed bounds back, or
// give the controls new ones), every captioned control whose caption does
// not fit is widened, in the direction that keeps clear of its neighbours,
// or wrapped when its height holds the lines, or it is widened and the
// neighbours in the way move aside by the overlap; failing all of these it
// takes the place along its row nearest the designed one that overlaps
// least. Controls whose caption fits keep the designed bounds.
//
// Hidden controls are neighbours like shown ones: a page or a control the
// form shows later must not find a widened caption in its place, and the
// result does not depend on what is shown when the pass runs.
//
// Every pass starts from the design, never from where an earlier pass left
// the controls, so a form resized back to an earlier size gets exactly the
// earlier layout. The design of a control is its bounds when a pass first
// sees it, and from then on whatever bounds the form's own code gives it
// (bounds other than those the last pass left it with). A pass in which
// neither the design, the captions nor a container's size changed moves
// nothing and measures nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnexa {

class TCanvas;
class TCustomForm;

namespace detail {

// Text broken at spaces into lines of at most Width pixels in Canvas's font;
// a word wider than Width stands on a line of its own.
std::vector<std::string> wrapCaption(TCanvas& Canvas, const std::string& Text, int32_t Width);

// The fitting of one form, with what it remembers between passes: each
// control's designed bounds, the bounds the last pass left it with, and the
// width its caption needs in its font.
class CaptionFitter {
public:
  CaptionFitter();
  ~CaptionFitter();
  CaptionFitter(const CaptionFitter&) = delete;
  CaptionFitter& operator=(const CaptionFitter&) = delete;

  // One pass over Form's controls (every page, shown or not), toolkit
  // widgets placed on it directly included; widgets in a toolkit layout are
  // sized by the layout and left alone.
  void fit(TCustomForm& Form);

private:
  struct Memory;
  std::unique_ptr<Memory> fMemory;
};

}  // namespace detail
}  // namespace varnexa
