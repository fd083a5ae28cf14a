// Structural edits of the view's layer list: inserting and adding layers of
// every kind, removing, clearing, arranging, property sets and conversions.
// Every edit keeps layer 0 an image layer and a mask directly above the
// layer it masks, saves its undo step before it changes anything, and ends
// by making a layer current again so the working bitmap is re-derived.

#include <algorithm>
#include <cmath>

#include "foundation/word_lookup.h"
#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_format.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

// Turns requests to insert, remove, reorder, convert and set properties on layers into changes of
// one owned list. The LayersAdd overloads cancel running tools, choose a position and call
// LayersInsert, whose overloads run through insertAndAnnounce into LayersInsertEx, where the list
// grows. Layers are addressed by index, so the current index, the index of a layer being created
// and the cached working bitmap must be put right whenever the list shifts. Where several layers
// can be meant, -2 stands for the selected ones and, except when arranging, -1 for all of them.
constexpr int32_t kOpRemoveLayer = 122;
constexpr int32_t kOpArrangeLayers = 124;
constexpr int32_t kOpSetLayerProperties = 125;
constexpr int32_t kOpConvertLayers = 130;

struct NewLayerUndo {
  TMsgLanguageWords word;
  int32_t operation;
};

// Gives undo a caption and number of its own for each kind; the default branch serves image
// layers. LayersInsertEx rejects kinds above vxlkAngle before it calls this, so such a kind is not
// recorded as an image.
NewLayerUndo newLayerUndo(TVXLayerKind Kind) {
  switch (Kind) {
    case vxlkShape: return {VXMsg_NewShapeLayer, 115};
    case vxlkLine: return {VXMsg_NewLineLayer, 116};
    case vxlkPolyline: return {VXMsg_NewPolylineLayer, 117};
    case vxlkText: return {VXMsg_NewTextLayer, 118};
    case vxlkAngle: return {VXMsg_NewAngleLayer, 132};
    default: return {VXMsg_NewImageLayer, 114};
  }
}

}  // namespace

// Both switches must be on: the view's automatic undo and the layer option for changes made by
// code. The LayersInsert overloads pass this result on as the undo flag, and LayersInsertEx obeys
// that flag without asking again.
bool TVarnexaView::Impl::layersAutoUndo() {
  return owner->ProcAutoUndo() && layers.options.Contains(loAutoUndoChangesByCode);
}

void TVarnexaView::Impl::saveLayersUndo(TMsgLanguageWords Word, TVXUndoSource Source, int32_t Operation) {
  owner->Proc()->SaveUndo(VXGetMsgWord(Word), Source, true, Operation);
}

// Saves without consulting the automatic undo options, so the caller decides whether a step is
// wanted.
void TVarnexaView::SaveLayersUndoCaptioned(const std::string& Caption) {
  Proc()->SaveUndoCaptioned(Caption, vxuObjectsAndLayers);
}

// Destroys the layer, since the list owns it, and pointers to it are dead afterwards.
// layers.current is left alone, so a caller has to adjust it, as dropCurrentAt does in
// LayersRemoveEx and as LayersClear does by resetting it.
void TVarnexaView::Impl::eraseLayer(int32_t Index) {
  if (Index == layers.beingCreated) layers.beingCreated = -1;
  layers.list.erase(layers.list.begin() + Index);
}

// ---- inserting ----------------------------------------------------------------------

int32_t TVarnexaView::LayersInsertEx(int32_t Position, TVXLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width,
                                     int32_t Height, TVXBitmap* SrcBitmap, bool DoCopyBitmap, bool DoSaveUndo,
                                     bool AssignDefaults, bool SelLayer) {
  // Works in a fixed order: check the kind, save undo, settle the index, build the layer outside
  // the list, then insert it. A unique_ptr holds the layer while it is built, so an exception
  // before the insert adds nothing to the list.
  auto& layers = fImpl->layers;
  SyncCurrentLayerBitmap();
  if (Kind > vxlkAngle)
    throw EVXException("Layer insertion error - Invalid Type: " + std::to_string(int(Kind)));
  if (DoSaveUndo) {
    const NewLayerUndo u = newLayerUndo(Kind);
    fImpl->saveLayersUndo(u.word, vxuObjectsAndLayers, u.operation);
  }
  // Positions out of range are pulled in rather than refused: with three layers, -5 becomes 0 and
  // 99 becomes 3, which appends.
  int32_t idx = std::clamp(Position, 0, LayersCount());
  // A new layer never goes between a mask and its owner, and never below
  // the background unless it is an image.
  if (idx < LayersCount() && layers.list[size_t(idx)]->IsMask()) idx = std::max(idx - 1, 0);
  if (idx == 0 && Kind != vxlkImage) idx = 1;

  std::unique_ptr<TVXLayer> layer;
  if (Kind == vxlkImage) {
    // Sources are tried in turn: the given bitmap, an image of the given size, a copy of the
    // working bitmap, and last an image cleared to the background colour at the default size. A
    // null SrcBitmap without a size therefore yields a copy of the working bitmap when that is
    // valid.
    if (SrcBitmap) {
      if (DoCopyBitmap) {
        // The copy stays in the unique_ptr until the layer exists, so it is freed if making the
        // layer fails; release then leaves the layer as its one owner.
        auto copy = std::make_unique<TVXBitmap>(SrcBitmap);
        layer = std::make_unique<TVXImageLayer>(this, copy.get(), true);
        (void)copy.release();
      } else {
        // Without a copy, the caller's own bitmap is handed to the layer on the same terms as the
        // copy above, so the caller must not free it once the layer exists.
        layer = std::make_unique<TVXImageLayer>(this, SrcBitmap, true);
      }
    } else if (Width > 0 && Height > 0) {
      layer = std::make_unique<TVXImageLayer>(this, Width, Height);
    } else if (VXBitmapValid(true)) {
      auto copy = std::make_unique<TVXBitmap>(fImpl->image.bitmap);
      layer = std::make_unique<TVXImageLayer>(this, copy.get(), true);
      (void)copy.release();
    } else {
      auto image = std::make_unique<TVXImageLayer>(this, 1, 1);
      image->Clear(fBackground, DefaultLayerWidth(), DefaultLayerHeight());
      layer = std::move(image);
    }
  } else {
    layer = detail::createLayerOfKind(this, Kind);
    if (!layer) throw EVXException("Layer insertion error - Invalid Type: " + std::to_string(int(Kind)));
  }
  TVXLayer* l = layer.get();
  // A size of 0 or less keeps the size the layer was built with. The overload that takes a pixel
  // format relies on this when it passes -1 for both, as its bitmap already has the wanted size.
  if (Width > 0) l->SetWidth(Width);
  if (Height > 0) l->SetHeight(Height);
  // A -1 in either coordinate asks for automatic placement, so (-1, 30) does not keep its 30.
  if (PosX != -1 && PosY != -1) {
    l->SetPosX(PosX);
    l->SetPosY(PosY);
  } else {
    // Cascade: each new layer 40 pixels further down and right while it
    // fits the visible area, then from (40, 40) again.
    const double cw = GetClientWidth() / std::max(fImpl->zoom.x / 100.0, 1e-9);
    const double ch = GetClientHeight() / std::max(fImpl->zoom.y / 100.0, 1e-9);
    // A layer too large for the visible area keeps the position it was built with and does not
    // advance the cascade.
    if (l->Width() + 90 < cw && l->Height() + 90 < ch) {
      layers.cascadeOffset += 40;
      if (l->Width() + layers.cascadeOffset + 50 > cw || l->Height() + layers.cascadeOffset + 50 > ch)
        layers.cascadeOffset = 40;
      l->SetPosX(layers.cascadeOffset);
      l->SetPosY(layers.cascadeOffset);
    }
  }
  // Defaults go on after size and position. The LayersInsert overloads apply their own colours,
  // fonts and shapes later still, so those arguments win over the defaults.
  if (AssignDefaults && layers.defaults) l->SetProperties(layers.defaults.get());
  layers.list.insert(layers.list.begin() + idx, std::move(layer));
  // A layer at or above the insertion point has moved up by one, so the index of the layer being
  // created follows it. When none is being created the index is -1 and stays so, because idx is at
  // least 0.
  if (layers.beingCreated >= idx) ++layers.beingCreated;
  const int32_t newCurrent = SelLayer ? idx : layers.current;
  // Forgotten before it is set again, because the same number can now name a different layer:
  // after an insert at 2 while layer 2 was current, 2 is the new layer.
  layers.current = -1;
  SetLayersCurrentEx(newCurrent, false, true, true);
  layers.pendingChange = true;
  return idx;
}

// Appends by inserting at the current count and returns the index that LayersInsertEx settled on.
// DoNewLayer and ImageChange are not called here; they belong to the LayersInsert path.
int32_t TVarnexaView::LayersAddEx(TVXLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height,
                                  TVXBitmap* SrcBitmap, bool DoCopyBitmap, bool DoSaveUndo, bool AssignDefaults,
                                  bool SelLayer) {
  const int32_t idx = LayersInsertEx(LayersCount(), Kind, PosX, PosY, Width, Height, SrcBitmap, DoCopyBitmap,
                                     DoSaveUndo, AssignDefaults, SelLayer);
  if (idx >= LayersCount()) throw EVXException(Format("Failed to add layer #%d", {idx}));
  return idx;
}

namespace {

// The shared tail of the LayersInsert forms: the new layer is current.
template <typename Apply>
void insertAndAnnounce(TVarnexaView& View, int32_t Position, TVXLayerKind Kind, int32_t PosX, int32_t PosY,
                       int32_t Width, int32_t Height, TVXBitmap* Src, bool DoCopy, bool AutoUndo, Apply apply) {
  // The last two arguments ask for the layer defaults and make the new layer current. CurrentLayer
  // can therefore be used to reach it, whatever index the position was adjusted to.
  View.LayersInsertEx(Position, Kind, PosX, PosY, Width, Height, Src, DoCopy, AutoUndo, true, true);
  TVXLayer* layer = View.CurrentLayer();
  // The caller's settings are applied before DoNewLayer, so whoever is told of the layer meets it
  // finished. They fall under the undo step that LayersInsertEx saved before it built the layer.
  if (layer) apply(layer);
  View.DoNewLayer(Position, layer ? layer->Kind() : Kind);
  View.ImageChange(3);
}

}  // namespace

void TVarnexaView::LayersInsert(int32_t Position, TVXLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width,
                                int32_t Height) {
  insertAndAnnounce(*this, Position, Kind, PosX, PosY, Width, Height, nullptr, false, fImpl->layersAutoUndo(),
                    [](TVXLayer*) {});
}

void TVarnexaView::LayersInsert(int32_t Position, TVXLayerKind Kind, const TRect& Rect) {
  // Right and Bottom are exclusive here: the rectangle (10, 20, 110, 70) gives a layer at (10, 20)
  // of 100 by 50.
  LayersInsert(Position, Kind, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
}

void TVarnexaView::LayersInsert(int32_t Position, int32_t Width, int32_t Height, TVXPixelFormat PixelFormat,
                                int32_t PosX, int32_t PosY) {
  // Sizes below 1 are raised to 1, so 0 by 50 makes a bitmap of 1 by 50.
  auto bitmap = std::make_unique<TVXBitmap>(std::max(Width, 1), std::max(Height, 1), PixelFormat);
  // The layer takes the new bitmap over once the insert has made it.
  TVXBitmap* raw = bitmap.release();
  try {
    insertAndAnnounce(*this, Position, vxlkImage, PosX, PosY, -1, -1, raw, false, fImpl->layersAutoUndo(),
                      [](TVXLayer*) {});
  } catch (...) {
    // The failure may have come after the layer reached the list, for instance from the
    // announcement. A listed layer that holds the bitmap still needs it, and freeing it here would
    // leave that layer with a dangling pointer.
    bool taken = false;
    for (auto& l : fImpl->layers.list)
      if (l->Kind() == vxlkImage && l->GetBitmap() == raw) taken = true;
    if (!taken) delete raw;
    throw;
  }
}

void TVarnexaView::LayersInsert(int32_t Position, TVXBitmap* Bitmap, int32_t PosX, int32_t PosY, bool DoCopy) {
  // Zero sizes leave the layer at the bitmap's own size.
  insertAndAnnounce(*this, Position, vxlkImage, PosX, PosY, 0, 0, Bitmap, DoCopy, fImpl->layersAutoUndo(),
                    [](TVXLayer*) {});
}

void TVarnexaView::LayersInsert(int32_t Position, const std::string& FileName, int32_t PosX, int32_t PosY) {
  // The layer has to exist and be current before the file is read. Until the load succeeds it
  // holds what an insert without bitmap and size gives: a copy of the working bitmap, or a plain
  // background if that is not valid.
  insertAndAnnounce(*this, Position, vxlkImage, PosX, PosY, 0, 0, nullptr, false, fImpl->layersAutoUndo(),
                    [this, &FileName](TVXLayer*) {
                      // A file that does not load leaves the layer as it was
                      // made; the I/O component reports why (Aborting).
                      (void)IO()->LoadFromFile(FileName, true);
                    });
}

void TVarnexaView::LayersInsert(int32_t Position, TVXLayer* Layer, int32_t PosX, int32_t PosY, int32_t Width,
                                int32_t Height) {
  // A null source is ignored without an undo step or an announcement.
  if (!Layer) return;
  insertAndAnnounce(*this, Position, Layer->Kind(), PosX, PosY, Width, Height, nullptr, false, fImpl->layersAutoUndo(),
                    [&](TVXLayer* l) {
                      // Assign can bring over the source's position and size, so the caller's
                      // values are set again after it. Here each axis counts for itself: a
                      // coordinate of -1 or less, or a size of 0 or less, keeps what Assign left.
                      l->Assign(Layer);
                      if (PosX > -1) l->SetPosX(PosX);
                      if (PosY > -1) l->SetPosY(PosY);
                      if (Width > 0) l->SetWidth(Width);
                      if (Height > 0) l->SetHeight(Height);
                    });
}

void TVarnexaView::LayersInsert(int32_t Position, const TPoint& StartPoint, const TPoint& EndPoint, TColor LineColor,
                                int32_t LineWidth) {
  // The zero position is a real one, not the -1 that starts the cascade; the end points then place
  // the line.
  insertAndAnnounce(*this, Position, vxlkLine, 0, 0, 0, 0, nullptr, false, fImpl->layersAutoUndo(), [&](TVXLayer* l) {
    auto* line = dynamic_cast<TVXLineLayer*>(l);
    if (!line) return;
    line->SetPoints(StartPoint.X, StartPoint.Y, EndPoint.X, EndPoint.Y, vxpbBitmap, false, true);
    line->SetLineColor(LineColor);
    line->SetLineWidth(LineWidth);
  });
}

void TVarnexaView::LayersInsert(int32_t Position, TVXShape Shape, int32_t PosX, int32_t PosY, int32_t Width,
                                int32_t Height) {
  insertAndAnnounce(*this, Position, vxlkShape, PosX, PosY, Width, Height, nullptr, false, fImpl->layersAutoUndo(),
                    [&](TVXLayer* l) {
                      if (auto* shape = dynamic_cast<TVXShapeLayer*>(l)) shape->SetShape(Shape);
                    });
}

void TVarnexaView::LayersInsert(int32_t Position, TVXShape Shape, const TRect& Rect, TColor BorderColor,
                                int32_t BorderWidth, TColor FillColor) {
  insertAndAnnounce(*this, Position, vxlkShape, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top,
                    nullptr, false, fImpl->layersAutoUndo(), [&](TVXLayer* l) {
                      if (auto* shape = dynamic_cast<TVXShapeLayer*>(l)) shape->SetShape(Shape);
                      l->SetBorderColor(BorderColor);
                      l->SetBorderWidth(BorderWidth);
                      l->SetFillColor(FillColor);
                    });
}

void TVarnexaView::LayersInsert(int32_t Position, const std::string& Text, int32_t FontSize, TColor FontColor,
                                const std::string& FontName, TFontStyles FontStyle, int32_t PosX, int32_t PosY) {
  insertAndAnnounce(*this, Position, vxlkText, PosX, PosY, 0, 0, nullptr, false, fImpl->layersAutoUndo(),
                    [&](TVXLayer* l) {
                      auto* text = dynamic_cast<TVXTextLayer*>(l);
                      if (!text) return;
                      text->SetText(Text);
                      TFont* font = text->Font();
                      // An empty name, a size of 0 or less, clNone or an empty style keeps what
                      // the font already has. An empty style therefore cannot clear a style that
                      // the layer defaults brought in.
                      if (!FontName.empty()) font->SetName(FontName);
                      if (FontSize > 0) font->SetSize(FontSize);
                      if (FontColor != clNone) font->SetColor(FontColor);
                      if (!FontStyle.Empty()) font->SetStyle(FontStyle);
                      // Measured last, because the size depends on the text and on the font
                      // settings above.
                      text->SizeToText(false);
                    });
}

void TVarnexaView::LayersInsert(int32_t Position, int32_t StartOpacity, int32_t EndOpacity,
                                TVXLayerGradient MaskGradient, TVXShape MaskShape, int32_t PosX, int32_t PosY,
                                int32_t Width, int32_t Height, bool MaskInverted) {
  // The layer the mask goes above supplies what is not given.
  if (Position > 0 && Position <= LayersCount()) {
    // The masked layer lies directly below the mask, hence Position - 1. Position may equal the
    // count, which puts the mask over the top layer; at 0 there is no layer below and nothing is
    // filled in.
    TVXLayer* owner = fImpl->layers.list[size_t(Position - 1)].get();
    if (Width <= 0) Width = owner->Width();
    if (Height <= 0) Height = owner->Height();
    // One missing coordinate replaces both: (-1, 30) takes the owner's position on both axes.
    if (PosX == -1 || PosY == -1) {
      PosX = owner->PosX();
      PosY = owner->PosY();
    }
  }
  if (MaskInverted) std::swap(StartOpacity, EndOpacity);
  // Opacity becomes a grey with equal channels, so channel order does not matter: 128 gives
  // 0x808080, and 300 is first limited to 255, which gives white.
  const auto grey = [](int32_t Opacity) {
    const uint32_t v = uint32_t(std::clamp(Opacity, 0, 255));
    return TColor(v | (v << 8) | (v << 16));
  };
  insertAndAnnounce(*this, Position, vxlkShape, PosX, PosY, Width, Height, nullptr, false, fImpl->layersAutoUndo(),
                    [&](TVXLayer* l) {
                      if (auto* shape = dynamic_cast<TVXShapeLayer*>(l)) shape->SetShape(MaskShape);
                      l->SetFillGradient(MaskGradient);
                      l->SetFillColor(grey(StartOpacity));
                      l->SetFillColor2(grey(EndOpacity));
                      l->SetBorderWidth(0);
                      l->SetMaskInverted(MaskInverted);
                      // The layer entered the list as an ordinary shape and becomes a mask here,
                      // after its size, gradient and colours are in place.
                      l->SetIsMask(true);
                      l->SetVisible(false);
                    });
}

int32_t TVarnexaView::LayersAdd(const TPoint& StartPoint, const TPoint& EndPoint, TColor LineColor,
                                int32_t LineWidth) {
  // Tools are cancelled before the count is read, so a cancel that changes the list cannot leave
  // the position stale. The other LayersAdd overloads keep the same order.
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, StartPoint, EndPoint, LineColor, LineWidth);
  return position;
}

int32_t TVarnexaView::LayersAdd(TVXShape Shape, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height) {
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, Shape, PosX, PosY, Width, Height);
  return position;
}

int32_t TVarnexaView::LayersAdd(TVXShape Shape, const TRect& Rect, TColor BorderColor, int32_t BorderWidth,
                                TColor FillColor) {
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, Shape, Rect, BorderColor, BorderWidth, FillColor);
  return position;
}

int32_t TVarnexaView::LayersAdd(const std::string& Text, int32_t FontSize, TColor FontColor,
                                const std::string& FontName, TFontStyles FontStyle, int32_t PosX, int32_t PosY) {
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, Text, FontSize, FontColor, FontName, FontStyle, PosX, PosY);
  return position;
}

int32_t TVarnexaView::LayersAdd(int32_t StartOpacity, int32_t EndOpacity, TVXLayerGradient MaskGradient,
                                TVXShape MaskShape, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height,
                                bool MaskInverted) {
  CancelTools();
  // Walks down from the top to the highest image layer, so that the mask is aimed directly above
  // an image: with image, image, text the position goes from 3 to 2, just above layer 1. It stops
  // at 1, which means the background when nothing higher is an image.
  int32_t position = LayersCount();
  while (position > 1 && fImpl->layers.list[size_t(position - 1)]->Kind() != vxlkImage) --position;
  LayersInsert(position, StartOpacity, EndOpacity, MaskGradient, MaskShape, PosX, PosY, Width, Height,
               MaskInverted);
  return position;
}

int32_t TVarnexaView::LayersAdd(TVXLayerKind Kind, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height) {
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, Kind, PosX, PosY, Width, Height);
  return position;
}

int32_t TVarnexaView::LayersAdd(TVXLayerKind Kind, const TRect& Rect) {
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, Kind, Rect);
  return position;
}

int32_t TVarnexaView::LayersAdd(int32_t Width, int32_t Height, TVXPixelFormat PixelFormat, int32_t PosX,
                                int32_t PosY) {
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, Width, Height, PixelFormat, PosX, PosY);
  return position;
}

int32_t TVarnexaView::LayersAdd(TVXBitmap* Bitmap, int32_t PosX, int32_t PosY, bool DoCopy) {
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, Bitmap, PosX, PosY, DoCopy);
  return position;
}

int32_t TVarnexaView::LayersAdd(const std::string& FileName, int32_t PosX, int32_t PosY) {
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, FileName, PosX, PosY);
  return position;
}

int32_t TVarnexaView::LayersAdd(TVXLayer* Layer, int32_t PosX, int32_t PosY, int32_t Width, int32_t Height) {
  CancelTools();
  const int32_t position = LayersCount();
  LayersInsert(position, Layer, PosX, PosY, Width, Height);
  return position;
}

int32_t TVarnexaView::LayersAddImageLayer() {
  // Goes straight to LayersAddEx, so no tool is cancelled, no undo step is saved, no defaults are
  // applied and DoNewLayer is not called. A size of at least 1 by 1 keeps LayersInsertEx on the
  // branch for a given size instead of copying the working bitmap.
  const int32_t w = std::max(DefaultLayerWidth(), 1), h = std::max(DefaultLayerHeight(), 1);
  return LayersAddEx(vxlkImage, -1, -1, w, h, nullptr, false, false, false, true);
}

// ---- removing -----------------------------------------------------------------------

void TVarnexaView::LayersRemove(int32_t LyrIndex, bool SwapBackgroundProps) {
  // The option alone is enough here, since LayersRemoveEx also asks ProcAutoUndo before it saves.
  LayersRemoveEx(LyrIndex, fImpl->layers.options.Contains(loAutoUndoChangesByCode), false, SwapBackgroundProps, true);
}

void TVarnexaView::LayersRemoveEx(int32_t LyrIndex, bool SaveUndo, bool CallLayerNotify, bool SwapBackgroundProps,
                                  bool UpdateSelection) {
  // Clearing everything leaves before this method's own notification and undo step.
  if (LyrIndex == -1) {
    LayersClear(true);
    return;
  }
  // Checked before anything is notified or saved, so an index out of range has no effect at all.
  if (LyrIndex != -2 && (LyrIndex < 0 || LyrIndex >= LayersCount())) return;
  if (CallLayerNotify) DoLayerNotify(LyrIndex, vxlBeforeRemove);
  // Saved after the notification, so the step includes whatever the handler changed.
  if (SaveUndo && ProcAutoUndo()) fImpl->saveLayersUndo(VXMsg_RemoveLayer, vxuObjectsAndLayers, kOpRemoveLayer);
  if (LyrIndex == -2 && !fImpl->layers.options.Contains(loAllowMultiSelect)) LyrIndex = fImpl->layers.current;
  // Checked again, because the notification may have changed the list and because the current
  // index that replaced -2 can be -1.
  if (LyrIndex != -2 && (LyrIndex < 0 || LyrIndex >= LayersCount())) return;
  if (fImpl->layers.editingLayer >= 0 && fImpl->layers.editingLayer == LyrIndex) LayersCancelEditor(false);
  const int32_t oldCurrent = fImpl->layers.current;
  int32_t lastRemoved = -1;
  // Nothing may read the working bitmap while its layer goes: background
  // loads finish first.
  SyncCurrentLayerBitmap();
  // Runs after each erase and keeps layers.current on the same layer: with 3 current, erasing 1
  // makes it 2 and erasing 3 makes it -1. The code after the loop takes -1 to mean that the
  // current layer has gone.
  auto dropCurrentAt = [this](int32_t i) {
    if (fImpl->layers.current == i)
      fImpl->layers.current = -1;
    else if (fImpl->layers.current > i)
      --fImpl->layers.current;
    if (fImpl->layers.current >= LayersCount()) fImpl->layers.current = -1;
  };
  // From the top down, so that an erase does not shift the layers still to be visited.
  for (int32_t i = LayersCount() - 1; i >= 0; --i) {
    if (i >= LayersCount()) continue;
    TVXLayer* layer = fImpl->layers.list[size_t(i)].get();
    if (!(LyrIndex == -2 ? layer->Selected() : i == LyrIndex)) continue;
    // The mask of a removed layer goes with it.
    if (i + 1 < LayersCount() && fImpl->layers.list[size_t(i + 1)]->IsMask()) {
      fImpl->eraseLayer(i + 1);
      dropCurrentAt(i + 1);
    }
    // The bottom layer can go only when layer 1 is an image that can take its place; its own mask
    // has been erased by this point. Otherwise it is reduced to a single white pixel, and
    // lastRemoved is not set for it.
    if (i == 0 && !(LayersCount() > 1 && fImpl->layers.list[1]->Kind() == vxlkImage)) {
      // The background stays an image: it is emptied instead.
      if (auto* image = dynamic_cast<TVXImageLayer*>(fImpl->layers.list.front().get()))
        image->Clear(TColor(0xFFFFFF), 1, 1);
      // Fetched again, because clearing may have given the layer another bitmap.
      if (fImpl->layers.current == 0) fImpl->image.bitmap = fImpl->layers.list.front()->GetBitmap();
      if (LyrIndex != -2) break;
      continue;
    }
    lastRemoved = i;
    // Layer 1 is about to become the background and takes over the locked and selectable flags.
    // This is a copy and not an exchange, as the old background is destroyed just below.
    if (SwapBackgroundProps && i == 0 && LayersCount() > 1) {
      fImpl->layers.list[1]->SetLocked(fImpl->layers.list[0]->Locked());
      fImpl->layers.list[1]->SetSelectable(fImpl->layers.list[0]->Selectable());
    }
    // A current layer that is not an image works on the background's bitmap, so removing layer 0
    // affects it too. With a text layer current at 2, removing 0 forgets the bitmap, current
    // becomes 1, and adoptCurrentLayer further down fetches the new background's.
    if (fImpl->layers.current == i ||
        (fImpl->layers.current >= 0 && fImpl->layers.list[size_t(fImpl->layers.current)]->Kind() != vxlkImage &&
         i == 0)) {
      // The working bitmap belongs to the layer that goes: forget it now.
      fImpl->image.bitmap = nullptr;
      fImpl->image.bitmapValid = false;
    }
    fImpl->eraseLayer(i);
    dropCurrentAt(i);
    if (LyrIndex != -2) break;
  }
  if (fImpl->layers.current == -1) {
    fImpl->image.bitmap = nullptr;
    fImpl->image.bitmapValid = false;
  } else if (fImpl->image.bitmap == nullptr) {
    // The background under a current layer of another kind went: the
    // working bitmap is the new background's.
    fImpl->adoptCurrentLayer(fImpl->layers.current);
  }
  if (UpdateSelection) {
    // The old index is kept while it still exists, so the layer that moved into the gap becomes
    // current. When the top one of four layers goes, min(3, 2) selects 2.
    if (fImpl->layers.current == -1)
      SetLayersCurrent(std::min(oldCurrent, LayersCount() - 1));
    else if (fImpl->layers.current == 0)
      Update();
  } else if (fImpl->layers.current == -1) {
    // The working bitmap must always belong to a layer of the list.
    fImpl->adoptCurrentLayer(std::clamp(oldCurrent, 0, LayersCount() - 1));
  }
  fImpl->layers.pendingChange = true;
  // The loop ran downwards, so lastRemoved is the lowest index erased, and a removal of several
  // layers gives one notification. If the background was merely emptied and nothing else went,
  // ImageChange is called instead.
  if (CallLayerNotify && lastRemoved >= 0)
    DoLayerNotify(lastRemoved, vxlRemoved);
  else
    ImageChange(3);
}

void TVarnexaView::LayersClear(bool ClearLayer0) {
  auto& layers = fImpl->layers;
  LayersCancelEditor(false);
  SyncCurrentLayerBitmap();
  // Dropped before the erases, because the bitmap may belong to a layer about to be destroyed.
  fImpl->image.bitmap = nullptr;
  fImpl->image.bitmapValid = false;
  while (layers.list.size() > 1) fImpl->eraseLayer(LayersCount() - 1);
  layers.current = -1;
  // Layer 0 has to be current before Clear is called below, as the layer that was current may no
  // longer exist.
  SetLayersCurrent(0);
  if (ClearLayer0) {
    TVXLayer* l0 = layers.list.front().get();
    // The defaults come first, so that the hidden box and the lock of a background prevail over
    // them.
    l0->SetDefaults();
    l0->SetVisibleBox(false);
    l0->SetLocked(true);
    Clear();
  }
  layers.pendingChange = true;
  Update();
}

// ---- arranging ----------------------------------------------------------------------

void TVarnexaView::LayersArrange(int32_t Index, int32_t NewIndex) {
  // NewIndex may be one of the codes that resolve in LayersArrangeEx translates. A move that
  // cannot be made raises EAbort, which also comes through these short forms.
  LayersArrangeEx(Index, NewIndex, fImpl->layers.options.Contains(loAutoUndoChangesByCode), false, false);
}

void TVarnexaView::LayersArrange(int32_t CurIndex, int32_t NewIndex, bool SwapBackgroundProps) {
  LayersArrangeEx(CurIndex, NewIndex, fImpl->layers.options.Contains(loAutoUndoChangesByCode), false,
                  SwapBackgroundProps);
}

void TVarnexaView::LayersMove(int32_t CurIndex, int32_t NewIndex) {
  LayersArrangeEx(CurIndex, NewIndex, fImpl->layers.options.Contains(loAutoUndoChangesByCode), false, false);
}

namespace {

// One list move: the layer at From goes to To (taken out, then inserted).
void moveLayer(std::vector<std::unique_ptr<TVXLayer>>& Layers, int32_t From, int32_t To, bool SwapBackgroundProps) {
  if (From == To) return;
  // The two flags stay with the bottom position and do not travel with the layer. A layer moved to
  // 0 exchanges them with the old background; when layer 0 leaves, it exchanges them with layer 1,
  // which becomes the bottom.
  if (SwapBackgroundProps && (To == 0 || From == 0) && Layers.size() > 1) {
    TVXLayer* a = To == 0 ? Layers[size_t(From)].get() : Layers[0].get();
    TVXLayer* b = To == 0 ? Layers[0].get() : Layers[1].get();
    const bool locked = a->Locked(), selectable = a->Selectable();
    a->SetLocked(b->Locked());
    a->SetSelectable(b->Selectable());
    b->SetLocked(locked);
    b->SetSelectable(selectable);
  }
  // To counts in the list as it is after the layer has been taken out: in A, B, C, D, moving 0 to
  // 2 gives B, C, A, D.
  std::unique_ptr<TVXLayer> moved = std::move(Layers[size_t(From)]);
  Layers.erase(Layers.begin() + From);
  Layers.insert(Layers.begin() + To, std::move(moved));
}

}  // namespace

void TVarnexaView::LayersArrangeEx(int32_t CurIndex, int32_t NewIndex, bool SaveUndo, bool CallLayerNotify,
                                   bool SwapBackgroundProps) {
  auto& layers = fImpl->layers;
  if (CurIndex != -2 && (CurIndex < 0 || CurIndex >= LayersCount())) return;
  if (SaveUndo && ProcAutoUndo()) fImpl->saveLayersUndo(VXMsg_ArrangeLayers, vxuObjectsAndLayers, kOpArrangeLayers);
  if (CurIndex == -2 && !layers.options.Contains(loAllowMultiSelect)) CurIndex = layers.current;
  SyncCurrentLayerBitmap();
  // Held as pointers because the moves change the indexes; both are looked up again after the
  // moves.
  TVXLayer* current = CurrentLayer();
  TVXLayer* creating = Layer(layers.beingCreated);
  layers.current = -1;
  bool abandoned = false;
  const int32_t count = LayersCount();
  // Low and High are the ends of what moves. For layers 2 to 4 of six, -9 gives 0, -8 gives 1, and
  // -7 and -6 both give 5. The limits turn a step beyond either end into the layer's own index,
  // which a single move treats as abandoned.
  auto resolve = [count](int32_t Target, int32_t Low, int32_t High) {
    switch (Target) {
      case -9: return 0;
      case -8: return std::max(Low - 1, 0);
      case -7: return std::min(High + 1, count - 1);
      case -6: return count - 1;
      default: return Target;
    }
  };
  if (CurIndex >= 0) {
    TVXLayer* moved = layers.list[size_t(CurIndex)].get();
    int32_t target = resolve(NewIndex, CurIndex, CurIndex);
    if (target == 0 && moved->Kind() != vxlkImage) target = 1;
    if (target < 0 || target >= count || target == CurIndex) {
      abandoned = true;
    } else {
      TVXLayer* mask = CurIndex + 1 < count && layers.list[size_t(CurIndex + 1)]->IsMask()
                           ? layers.list[size_t(CurIndex + 1)].get()
                           : nullptr;
      // The slot just above is the layer's own mask, so one step up has to pass over it. If that
      // runs off the end, the pair is already on top and the move is abandoned.
      if (mask && target == CurIndex + 1) ++target;
      if (target >= count) {
        abandoned = true;
      } else {
        moveLayer(layers.list, CurIndex, target, SwapBackgroundProps);
        if (mask) {
          // Brings the mask back directly above its owner. Taking the mask out from below the
          // owner shifts the owner down by one, so the target is then the owner's old index. With
          // background, A, mask, B, moving A up passes through background, mask, B, A and ends as
          // background, B, A, mask.
          const int32_t owner = IndexOfLayer(moved), at = IndexOfLayer(mask);
          moveLayer(layers.list, at, at > owner ? owner + 1 : owner, false);
        }
      }
    }
  } else {
    std::vector<TVXLayer*> group;
    bool allImages = true;
    for (int32_t i = 0; i < count; ++i) {
      TVXLayer* l = layers.list[size_t(i)].get();
      // The mask of a selected layer joins the group even if it is not selected itself, so the two
      // travel together.
      const bool ownerSelected = l->IsMask() && i > 0 && layers.list[size_t(i - 1)]->Selected();
      if (l->Selected() || ownerSelected) {
        group.push_back(l);
        allImages = allImages && l->Kind() == vxlkImage;
      }
    }
    if (group.empty()) {
      abandoned = true;
    } else {
      const int32_t low = IndexOfLayer(group.front()), high = IndexOfLayer(group.back());
      int32_t target = resolve(NewIndex, low, high);
      if (target == 0 && !allImages) target = 1;
      if (target < 0 || target >= count) {
        abandoned = true;
      } else if (low < target) {
        // All go to the same target, so the order of the moves preserves the order of the group.
        // In 0, A, B, C, D, moving A and B to 4 gives 0, B, C, D, A and then 0, C, D, A, B.
        // Downwards the last one has to go first for the same reason.
        for (TVXLayer* l : group) moveLayer(layers.list, IndexOfLayer(l), target, SwapBackgroundProps);
      } else {
        for (auto it = group.rbegin(); it != group.rend(); ++it)
          moveLayer(layers.list, IndexOfLayer(*it), target, SwapBackgroundProps);
      }
    }
  }
  layers.beingCreated = creating ? IndexOfLayer(creating) : -1;
  if (current) SetLayersCurrent(IndexOfLayer(current));
  layers.pendingChange = true;
  if (CallLayerNotify) DoLayerNotify(layers.current, vxlArranged);
  // Thrown last, when the indexes and the current layer have been restored, so a caller that
  // catches it can go on using the view.
  if (abandoned) throw EAbort("Operation aborted");
}

// ---- properties and conversions -----------------------------------------------------

void TVarnexaView::LayersSetProperties(int32_t LayerIndex, const std::string& PropName, const std::string& Value) {
  LayersSetPropertiesEx(LayerIndex, nullptr, PropName, Value, fImpl->layers.options.Contains(loAutoUndoChangesByCode),
                        "");
}

void TVarnexaView::LayersSetProperties(int32_t LayerIndex, TStrings* Props) {
  LayersSetPropertiesEx(LayerIndex, Props, "", "", fImpl->layers.options.Contains(loAutoUndoChangesByCode), "");
}

void TVarnexaView::LayersSetPropertiesEx(int32_t LayerIndex, TStrings* Props, const std::string& PropName,
                                         const std::string& Value, bool SaveUndo, const std::string& UndoMsg) {
  auto& layers = fImpl->layers;
  if (LayerIndex < -2 || LayerIndex >= LayersCount()) return;
  if (LayerIndex == -2 && !layers.options.Contains(loAllowMultiSelect)) LayerIndex = layers.current;
  if (LayerIndex < -2 || LayerIndex >= LayersCount()) return;
  if (SaveUndo && ProcAutoUndo())
    Proc()->SaveUndo(UndoMsg.empty() ? VXGetMsgWord(VXMsg_SetLayerProperties) : UndoMsg, vxuLayer, true,
                     kOpSetLayerProperties);
  for (int32_t i = LayersCount() - 1; i >= 0; --i) {
    TVXLayer* layer = layers.list[size_t(i)].get();
    const bool target = LayerIndex == -1 || (LayerIndex == -2 && layer->Selected()) || i == LayerIndex;
    if (!target) continue;
    // A given list takes precedence, and PropName and Value are then ignored.
    if (Props)
      layer->SetProperties(Props);
    else
      layer->SetProperties(PropName, Value);
    if (LayerIndex >= 0) break;
  }
  layers.pendingChange = true;
  Update();
}

void TVarnexaView::LayersConvertLayersEx(int32_t LayerIdx, TVXLayerKind DestType, double QualityFactor,
                                         bool CropAlpha, bool ConvertImages, bool DoSaveUndo) {
  auto& layers = fImpl->layers;
  // Layer 0 cannot be named on its own. With -1 the loop does reach it, but an image is not
  // replaced; at most its rotation is fixed.
  if (!(LayerIdx == -1 || LayerIdx == -2 || (LayerIdx >= 1 && LayerIdx < LayersCount()))) return;
  if (DestType != vxlkImage && DestType != vxlkPolyline) return;
  if (DoSaveUndo)
    fImpl->saveLayersUndo(DestType == vxlkImage ? VXMsg_ConvertToImageLayer : VXMsg_ConvertToPolylineLayer,
                          vxuObjectsAndLayers, kOpConvertLayers);
  const int32_t oldCurrent = layers.current;
  SyncCurrentLayerBitmap();
  layers.current = -1;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* old = layers.list[size_t(i)].get();
    const bool target = LayerIdx == -1 || (LayerIdx == -2 && old->Selected()) || i == LayerIdx;
    if (!target) continue;
    if (DestType == vxlkPolyline) {
      if (old->Kind() != vxlkShape && old->Kind() != vxlkLine && old->Kind() != vxlkText) continue;
      // The polyline kind takes the outline of the other kinds when it is
      // assigned from them.
      std::unique_ptr<TVXLayer> poly = detail::createLayerOfKind(this, vxlkPolyline);
      if (!poly) continue;
      poly->Assign(old);
      // The new layer takes the same slot, so the count, the indexes and the place of neighbouring
      // masks do not change. The old layer is destroyed here, so old must not be used afterwards.
      layers.list[size_t(i)] = std::move(poly);
    } else if (old->Kind() != vxlkImage) {
      // The image is built from the old layer first; the assignment destroys that layer only
      // afterwards.
      layers.list[size_t(i)] = std::make_unique<TVXImageLayer>(this, old, QualityFactor, CropAlpha);
    } else if (ConvertImages && old->Rotate() != 0) {
      // The current index was cleared before the loop, so a layer is adopted for the duration of
      // this call and forgotten again after it.
      fImpl->adoptCurrentLayer(oldCurrent >= 0 ? std::min(oldCurrent, LayersCount() - 1) : 0);
      LayersFixRotations(i);
      layers.current = -1;
    }
  }
  fImpl->image.bitmap = nullptr;
  fImpl->image.bitmapValid = false;
  layers.pendingChange = true;
  // A previous index of -1 becomes 0. Should no layer be current after the call, the background is
  // adopted, so that the working bitmap has a layer behind it.
  SetLayersCurrentEx(std::clamp(oldCurrent, 0, LayersCount() - 1), false, true, false);
  if (layers.current < 0) fImpl->adoptCurrentLayer(0);
}

void TVarnexaView::LayersConvertToImageLayers(int32_t LayerIdx, double QualityFactor, bool CropAlpha,
                                              bool ConvertImages) {
  // LayersConvertLayersEx obeys its undo flag as given, so the automatic undo options are
  // consulted here.
  LayersConvertLayersEx(LayerIdx, vxlkImage, QualityFactor, CropAlpha, ConvertImages, fImpl->layersAutoUndo());
  Update();
}

}  // namespace varnexa
