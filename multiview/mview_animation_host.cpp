// The grid as the host of an animated presentation: it lends the
// animation its images and captions and repaints while the animation asks
// for it.

#include <cstdint>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "multiview/mview_animation.h"
#include "multiview/varnexa_mview.h"
#include "platform/widgets/timers.h"

namespace varnexa {

namespace {
// How often the grid looks whether the animation wants a new frame.
constexpr uint32_t kAnhFrameInterval = 20;
}  // namespace

void TVarnexaMView::SetAnimation(TVXAnimation* Value) {
  const std::shared_ptr<bool> alive = fAlive;
  // A presentation that leaves the grid is no longer fed by it.
  if (fAnimation != nullptr && fAnimation != Value) fAnimation->SetupEvents(nullptr, nullptr, nullptr);
  fAnimation = Value;
  fAnimationSliderDragging = false;
  fAnimationTimer->SetEnabled(false);
  if (Value != nullptr) {
    // The handlers outlive neither the grid nor its attachment: a freed
    // grid lends nothing.
    const auto caption = [this, alive](int32_t idx, std::string& text) {
      text = GetDisplayText(idx, vxmtpBottom);
      if (*alive && OnAnimationText) OnAnimationText(this, idx, text);
    };
    Value->SetupEvents(
        [this, alive, caption](TObject*, int32_t imageIndex, TVXBitmap*& image, std::string& text) {
          image = nullptr;
          // While updating is locked the animation may count other images.
          if (!*alive || fDestroying || !validIndex(imageIndex)) return;
          caption(imageIndex, text);
          // The caption's handler may have freed the grid.
          if (!*alive || fDestroying) return;
          image = GetTVXBitmap(imageIndex, false);
        },
        [this, alive](TObject*, int32_t imageIndex, TVXBitmap*& image) {
          if (image != nullptr && *alive) ReleaseBitmap(imageIndex, false);
          image = nullptr;
        },
        [this, alive, caption](TObject*, int32_t imageIndex, bool, int32_t& imageWidth, int32_t& imageHeight,
                               std::string& text) {
          if (!*alive || fDestroying || !validIndex(imageIndex)) return;
          imageWidth = ImageOriginalWidth(imageIndex);
          imageHeight = ImageOriginalHeight(imageIndex);
          if (imageWidth <= 0 || imageHeight <= 0) {
            imageWidth = ImageWidth(imageIndex);
            imageHeight = ImageHeight(imageIndex);
          }
          caption(imageIndex, text);
        });
    Value->SetImageCount(ImageCount());
    Value->SetViewWidth(ClientWidth());
    Value->SetViewHeight(ClientHeight());
  }
  UpdateEx(true);
  if (!*alive || fAnimation == nullptr) return;
  fAnimation->SetCurrentImage(SelectedImage());
  // The timer asks for a repaint whenever the animation wants a new frame;
  // the paint then runs through paintAnimation.
  fAnimationTimer->SetInterval(kAnhFrameInterval);
  fAnimationTimer->OnTimer = [this](TObject*) {
    if (fAnimation != nullptr && !fDestroying && fAnimation->NeedRefresh()) Invalidate();
  };
  fAnimationTimer->SetEnabled(true);
}

void TVXCustomMView::paintAnimation(TVXBitmap* Dest) {
  if (fAnimation == nullptr || Dest == nullptr) return;
  // The presentation draws everything: the images, its scroll bar and its
  // captions (the view's size reaches it on every resize).
  fAnimation->Display(Dest);
}

}  // namespace varnexa
