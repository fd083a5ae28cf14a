#pragma once
// TVXTransitionEffects: renders the frames of a transition from a start
// picture to a target picture off screen. PrepareBitmap takes the two
// pictures, CreateBitmap then draws the frame at a given progress into a
// caller's bitmap; calls with rising progress build on each other, as the
// shape effects and the random effects draw onto the previous frame.
//
// The engine here has no window: it neither runs timed transitions on a
// view nor fires events. Its pictures are 24-bit platform bitmaps of the
// frame size; the row-level effects address their current storage, so no
// row tables have to be kept in step with it.

#include <cstdint>
#include <memory>

#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"
#include "procfront/transition_types.h"

namespace varnexa {

class TBitmap;
class TVXBitmap;

class VARNEXA_API TVXTransitionEffects : public TObject {
public:
  TVXTransitionEffects();
  ~TVXTransitionEffects() override;

  TBitmap* SourceShot() const noexcept { return fSourceShot.get(); }
  TBitmap* TargetShot() const noexcept { return fTargetShot.get(); }
  bool Running() const noexcept { return fRunning; }

  TVXTransitionType Transition() const noexcept { return fTransition; }
  void SetTransition(TVXTransitionType Value) noexcept { fTransition = Value; }
  int32_t Duration() const noexcept { return fDuration; }
  void SetDuration(int32_t Value) noexcept { fDuration = Value; }
  TVXTransitionTiming Timing() const noexcept { return fTiming; }
  void SetTiming(TVXTransitionTiming Value) noexcept { fTiming = Value; }
  TColor Background() const noexcept { return fBackground; }
  void SetBackground(TColor Value) noexcept { fBackground = Value; }
  int32_t Smoothing() const noexcept { return fSmoothing; }
  void SetSmoothing(int32_t Value) noexcept { fSmoothing = Value; }
  // Pan-zoom rectangles in pixels of FullImage.
  TRect StartRect() const noexcept { return fStartRect; }
  void SetStartRect(const TRect& Value) noexcept { fStartRect = Value; }
  TRect EndRect() const noexcept { return fEndRect; }
  void SetEndRect(const TRect& Value) noexcept { fEndRect = Value; }
  // The image a pan-zoom moves over; not owned. EVXException "Must be
  // TVXBitmap" for anything else, nullptr included; the old value stays.
  TVXBitmap* FullImage() const noexcept { return fFullImage; }
  void SetFullImage(TObject* Value);

  // Stops, and sets the three pictures to Width x Height (keeping what fits
  // of their content); the pan-zoom edge limits become unset. A size the
  // pack cannot hold raises (detail::checkTransitionFrameSize).
  void SetSizes(int32_t Width, int32_t Height);
  // Ends the engine's run; nothing while idle or with vxttNone.
  void Stop();
  // Takes the start and target pictures for off-screen frames (nothing with
  // vxttNone). Both are taken as 24-bit pictures of OriginalBitmap's size:
  // another format is converted and a target of another size is cut or
  // extended (black) to it. EVXException when either is missing.
  void PrepareBitmap(TBitmap* OriginalBitmap, TBitmap* TargetBitmap);
  // The frame at TransitionProgress percent (limited to 0..100) into
  // DestBitmap, which becomes a 24-bit picture of the frame size.
  void CreateBitmap(float TransitionProgress, TBitmap* DestBitmap);

  // ---- state the effect routines share (transition_*.cpp) ----
  struct Frame;

private:
  void drawFrame();
  void resetToSource();

  std::unique_ptr<TBitmap> fSourceShot;
  std::unique_ptr<TBitmap> fTargetShot;
  std::unique_ptr<TBitmap> fCurrentView;
  TVXBitmap* fFullImage = nullptr;
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  bool fRunning = false;
  int32_t fStep = 0;
  bool fFirstStep = false;
  // Random points or boxes drawn so far in this run.
  int32_t fAccum1 = 0;
  TVXTransitionType fTransition = vxttNone;
  int32_t fDuration = 1000;
  TRect fStartRect;
  TRect fEndRect;
  TVXTransitionTiming fTiming = vxttLinear;
  TColor fBackground = 0;
  int32_t fSmoothing = 0;
  // Pan-zoom edge limits; unset while fMinLeft or fMaxRight is 0.
  int32_t fMinLeft = 0, fMaxLeft = 0, fMinTop = 0, fMaxTop = 0;
  int32_t fMinBottom = 0, fMaxBottom = 0, fMinRight = 0, fMaxRight = 0;
  // Seed of the random layouts, fixed for one preparation.
  uint32_t fRandomSeed = 0;
  // The order of the random strips, built on the first frame after each
  // reset of the frame to the source; the flag also restarts the Pacman
  // mouth clock. Kept per engine, so two engines do not disturb each other.
  int32_t fRandomOrder[30] = {};
  bool fRandomOrderReady = false;
  uint64_t fPacmanTick = 0;
  uint8_t fPacmanPhase = 0;
};

namespace detail {
// EVXException "Invalid transition frame size" unless Width x Height is a
// frame of at least one pixel within the pack's pixel limit.
void checkTransitionFrameSize(int64_t Width, int64_t Height);
}  // namespace detail

}  // namespace varnexa
