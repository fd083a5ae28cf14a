#pragma once
// TVXTransitionEffects: animates the change from a start picture to a
// target picture.
//
// On a view: the owner (a TVXView) puts the two pictures into SourceShot and
// TargetShot at the frame size and calls Run; a 20 ms timer then draws the
// frames straight onto the owner's window, with the owner's own painting
// locked, until Duration is up (or Stop). Progress follows the real elapsed
// time, shaped by Timing.
//
// Off screen: PrepareBitmap takes the two pictures, CreateBitmap then draws
// the frame at a given progress into a caller's bitmap; calls with rising
// progress build on each other, as the shape effects and the random effects
// draw onto the previous frame.
//
// The pictures are 24-bit platform bitmaps of the frame size. The row-level
// effects address the pictures' current storage on every frame, so no row
// tables are kept that a later size change could leave behind.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"
#include "procfront/transition_types.h"

namespace varnexa {

class TBitmap;
class TComponent;
class TVXBitmap;
class TVXTransitionEffects;
class TransitionOwner;

// A frame of a timed run is about to be drawn; step in 1024ths.
using TVXTransitionStepEvent = std::function<void(TObject* Sender, int32_t step)>;
// A frame has been drawn: Bitmap holds it.
using TVXOnTransitionPaint =
    std::function<void(TObject* Sender, TBitmap* Bitmap, TVXTransitionEffects* Transition, int32_t Step)>;

class VARNEXA_API TVXTransitionEffects : public TObject {
public:
  // Owner is none or a viewer (a TVXView): the control timed runs draw on
  // and whose painting they lock. Any other control raises EVXException
  // "Invalid Owner".
  explicit TVXTransitionEffects(TComponent* Owner = nullptr);
  ~TVXTransitionEffects() override;

  TComponent* Owner() const noexcept { return fOwner; }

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
  // Starts a timed run on the owner from SourceShot to TargetShot (nothing
  // with vxttNone, and nothing without an owner: there is no window to draw
  // on). With UpdateOnStop the end repaints the owner, the target being shown
  // first. A frame smaller than 2 x 2 or a SourceShot whose height is not the
  // frame's does not run.
  void Run(bool UpdateOnStop);
  // Ends a run: the timer stops, the pictures shrink to 1 x 1, and for a
  // timed run the owner's paint lock is released, the owner repaints (with
  // UpdateOnStop) and OnTransitionStop fires. Nothing while idle or with
  // vxttNone.
  void Stop();
  // Takes the start and target pictures for off-screen frames (nothing with
  // vxttNone). Both are taken as 24-bit pictures of OriginalBitmap's size:
  // another format is converted and a target of another size is cut or
  // extended (black) to it. EVXException when either is missing.
  void PrepareBitmap(TBitmap* OriginalBitmap, TBitmap* TargetBitmap);
  // The frame at TransitionProgress percent (limited to 0..100) into
  // DestBitmap, which becomes a 24-bit picture of the frame size. A
  // Transition beyond vxttPanZoom raises EVXException "Unknown Transition!"
  // (as does Run).
  void CreateBitmap(float TransitionProgress, TBitmap* DestBitmap);

  // Every event passes Owner as Sender.
  TNotifyEvent OnTransitionStop;
  TVXTransitionStepEvent OnTransitionStep;
  TVXOnTransitionPaint OnTransitionPaint;

  // ---- state the effect routines share (transition_*.cpp) ----
  struct Frame;

private:
  void drawFrame();
  void resetToSource();
  void timerTick();
  void setTimerEnabled(bool Value);
  // Block-copies the frame-sized Picture onto the owner's window.
  void showOnOwner(TBitmap& Picture);

  TComponent* fOwner = nullptr;
  TransitionOwner* fOwnerServices = nullptr;
  // The running platform timer (20 ms), 0 while disabled.
  uintptr_t fTimer = 0;
  // Expires with the engine: a tick whose event handler freed the engine
  // touches nothing afterwards.
  std::shared_ptr<int> fAlive = std::make_shared<int>(0);
  bool fUpdateOnStop = false;
  // Whether the current timed run holds a lock on the owner's painting;
  // only such a run releases one.
  bool fPaintLocked = false;
  uint32_t fStartTick = 0;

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

// The start and end rectangles (pixels of an image of ImageWidth x
// ImageHeight) of the pan-zoom preset PanZoom for a view of ClientWidth x
// ClientHeight, ZoomLevel percent taken off the zoomed rectangles (below 2
// counts as 20, above 99 as 99). The client size must be positive and the
// image at least 7 pixels each way: EVXException "Invalid pan-zoom size"
// otherwise.
VARNEXA_API void GetPanZoomRects(int32_t ClientWidth, int32_t ClientHeight, int32_t ImageWidth, int32_t ImageHeight,
                                 TVXPanZoomType PanZoom, int32_t ZoomLevel, TRect& StartRect, TRect& EndRect);

namespace detail {
// EVXException "Invalid transition frame size" unless Width x Height is a
// frame of at least one pixel within the pack's pixel limit.
void checkTransitionFrameSize(int64_t Width, int64_t Height);
// The progress in 1024ths (0..1024) of a run of Duration milliseconds after
// Elapsed milliseconds under Timing.
int32_t transitionTimingStep(TVXTransitionTiming Timing, uint32_t Elapsed, int32_t Duration);
}  // namespace detail

}  // namespace varnexa
