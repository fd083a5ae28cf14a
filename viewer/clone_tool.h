#pragma once
// The clone tool: a brush-shaped cursor tool that copies the image from a
// source point to where it paints. The first stroke picks the source, the
// next one fixes the offset between source and destination and paints.

#include <cstdint>

#include "viewer/brush_tool.h"

namespace varnexa {

enum TVXCloneToolInteractionState : uint8_t { vxclUnselected, vxclSourceSelected, vxclDestSelected };

class VARNEXA_API TVXCloneToolInteraction : public TVXCursorToolInteraction {
 public:
  explicit TVXCloneToolInteraction(TVarnexaView* Owner);

  // The source in bitmap pixels; setting it makes it the picked source.
  TPoint SourcePoint() const noexcept { return fCloneSourcePt; }
  void SetSourcePoint(TPoint Value) noexcept;
  // Source minus destination; setting it makes the tool paint with it.
  TPoint SourceOffset() const noexcept { return fCloneSourceOffset; }
  void SetSourceOffset(TPoint Value) noexcept;
  // A source was picked.
  bool SourceSelected() const noexcept { return fCloneState != vxclUnselected; }
  // The paint mode is vxpmContinuous; false makes it vxpmDiscrete.
  bool Continuous() const noexcept { return fPaintMode == vxpmContinuous; }
  void SetContinuous(bool Value) noexcept { fPaintMode = Value ? vxpmContinuous : vxpmDiscrete; }

  // The strokes from code, in bitmap pixels of the current layer; true when
  // pixels changed. StartCloning picks the source when none is picked yet;
  // EndCloning with DeselectAfter cancels the tool afterwards.
  bool StartCloning(int32_t BmpX, int32_t BmpY);
  bool AddToCloning(int32_t BmpX, int32_t BmpY);
  bool EndCloning(bool DeselectAfter);

  // The mouse also moves the source marker.
  bool MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) override;
  // Draws the source marker (the brush outline at the source).
  void PaintRect(TCanvas* Canvas) override;
  // Forgets the source and discards the open stroke (vxiCloneCanceled when
  // a source was picked).
  void Cancel() override;
  void Reset() override;

 protected:
  TVXUserInteractionEvent StartEvent() const override { return vxiCloneStart; }
  TVXUserInteractionEvent PaintingEvent() const override { return vxiCloning; }
  TVXUserInteractionEvent EndEvent() const override { return vxiCloneEnd; }
  TVXUserInteractionEvent CanceledEvent() const override { return vxiCloneCanceled; }
  TMsgLanguageWords UndoCaption() const override { return VXMsg_CloneBrushTool; }
  bool DabsPaintColour() const override { return false; }
  void FillOverlay(TVXBitmap& Overlay, TPoint Pos) override;
  void DabPainted(int32_t BmpX, int32_t BmpY, const TRect& Dab) override;
  bool PressStroke(int32_t BmpX, int32_t BmpY, TRect& Rect) override;

 private:
  // Where the marker goes now, in client pixels; false when there is none.
  bool markerRect(TRect& Rect);
  void invalidateMarker();

  TVXCloneToolInteractionState fCloneState = vxclUnselected;
  TPoint fCloneSourcePt{0, 0};
  TPoint fCloneSourceOffset{0, 0};
  TRect fCloneLastSourceRect{};
  // The last mouse position in client pixels (the marker follows it).
  TPoint fMousePos{0, 0};
  bool fMouseKnown = false;
};

}  // namespace varnexa
