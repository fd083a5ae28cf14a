// The in-place text editor of text layers and line labels, and the layer
// property dialogs the view opens.

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/ui/vx_edit.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The undo operation of the user's layer edits: an applied text edit and the
// property dialog.
constexpr int32_t kOpLayerUserEdit = 125;

// The layer dialogs; installed by the ready-made dialogs.
LayerDialogHooks& dialogHooks() noexcept {
  static LayerDialogHooks hooks;
  return hooks;
}

// The caption of the new-layer dialog for a kind.
TMsgLanguageWords newLayerCaption(TVXLayerKind Kind) {
  switch (Kind) {
    case vxlkShape: return VXMsg_NewShapeLayer;
    case vxlkLine: return VXMsg_NewLineLayer;
    case vxlkPolyline: return VXMsg_NewPolylineLayer;
    case vxlkText: return VXMsg_NewTextLayer;
    case vxlkAngle: return VXMsg_NewAngleLayer;
    default: return VXMsg_NewImageLayer;
  }
}

// A font height shown at a zoom factor.
int32_t zoomedHeight(int32_t Height, double Zoom) { return int32_t(Round(Height * Zoom)); }

}  // namespace

void installLayerDialogHooks(const LayerDialogHooks& Hooks) noexcept { dialogHooks() = Hooks; }

// ---- activating ----------------------------------------------------------------------

void TVarnexaView::LayersActivateTextEditor(int32_t LayerIdx) {
  if (LayerIdx < 0 || LayerIdx >= LayersCount()) return;
  TVXLayer* layer = fLayers[size_t(LayerIdx)].get();
  auto* line = dynamic_cast<TVXLineLayer*>(layer);
  auto* text = dynamic_cast<TVXTextLayer*>(layer);
  if (!line && !text) return;
  // Formatted text needs the rich-text editor (see the header).
  if (text && text->EnableFormatting()) return;
  const std::shared_ptr<bool> alive = fAliveToken;
  Application()->ProcessMessages();
  // What ran meanwhile may have freed the view, or removed or moved the
  // layer.
  if (!*alive) return;
  if (LayerIdx >= LayersCount() || fLayers[size_t(LayerIdx)].get() != layer) return;
  fLayersEditingLayer = LayerIdx;
  const double zx = fZoomX / 100;
  TVXEdit* editor = preparePlainEditor();
  if (line) {
    editor->SetText(line->LabelText());
    editor->Font()->Assign(line->LabelFont());
    // A shrunk label is shown at the height it was drawn with; otherwise the
    // label font is scaled by the zoom, as a text layer's font is.
    if (line->TextOverflow() == vxoShrink && line->TextDrawFontHeight() != 0)
      editor->Font()->SetHeight(line->TextDrawFontHeight());
    else
      editor->Font()->SetHeight(zoomedHeight(line->LabelFont()->Height(), zx));
  } else {
    editor->SetText(text->Text());
    editor->Font()->Assign(text->Font());
    const bool shrunk = text->TextOverflow() == vxoShrink && text->TextDrawFontHeight() != 0;
    editor->Font()->SetHeight(zoomedHeight(shrunk ? text->TextDrawFontHeight() : text->Font()->Height(), zx));
  }
  editor->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
    textEditorKeyDown(Sender, Key, Shift);
  };
  editor->OnChange = [this](TObject* Sender) { textEditorChange(Sender); };
  editor->OnClick = [this](TObject* Sender) { textEditorClick(Sender); };
  if (editor->Text() == VXGetGlobalSettings()->DefaultLayerText) editor->SelectAll();
  editor->Show();
  if (OnActivateTextEditor) OnActivateTextEditor(this, LayerIdx, editor);
}

TVXEdit* TVarnexaView::preparePlainEditor() {
  if (!fPlainEditor) {
    fPlainEditor = new TVXEdit(this);
    fPlainEditor->SetVisible(false);
    fPlainEditor->SetBorderStyle(bsNone);
  }
  fPlainEditor->SetParent(this);
  PositionTextEditor();
  if (CanFocus()) fPlainEditor->SetFocus();
  fPlainEditor->OnChange = nullptr;
  return fPlainEditor;
}

TWinControl* TVarnexaView::LayersTextEditor() {
  if (fLayersEditingLayer <= 0) return nullptr;
  return fPlainEditor;
}

void TVarnexaView::PositionTextEditor() {
  if (fLayersEditingLayer >= LayersCount()) {
    if (fPlainEditor) fPlainEditor->Hide();
    fLayersEditingLayer = -1;
  }
  if (fLayersEditingLayer < 0 || !fPlainEditor) return;
  // The client box is computed from the layer's geometry and the view's
  // zoom and scroll here and now; nothing needs to be painted first.
  TVXLayer* layer = fLayers[size_t(fLayersEditingLayer)].get();
  const TRect r = layer->ClientAreaBox();
  if (auto* line = dynamic_cast<TVXLineLayer*>(layer)) {
    const TRect label = line->LabelRect();
    const double zx = fZoomX / 100;
    const double zy = fZoomY / 100;
    fPlainEditor->SetBounds(r.Left + int32_t(Round(label.Left * zx)), r.Top + int32_t(Round(label.Top * zy)),
                            int32_t(Round((label.Right - label.Left) * zx)),
                            int32_t(Round((label.Bottom - label.Top) * zy)));
  } else {
    fPlainEditor->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
}

void TVarnexaView::LayersTextEditorFontChanged(TFont* Font) {
  if (!Font || !fPlainEditor || fLayersEditingLayer < 0) return;
  fPlainEditor->Font()->Assign(Font);
  fPlainEditor->Font()->SetHeight(zoomedHeight(Font->Height(), fZoomX / 100));
}

// ---- the editor's callbacks -------------------------------------------------------------

void TVarnexaView::textEditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if (OnTextEditorKeyDown) OnTextEditorKeyDown(Sender, Key, Shift);
  if (!fKeyboardShortcuts) return;
  if (Key == VK_RETURN) {
    // With returns allowed in text, a Return with modifiers is the control's.
    if (fLayerOptions.Contains(loAllowReturnsInRichText) && !Shift.Empty()) return;
    Key = 0;
    LayersCancelEditor(true);
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    LayersCancelEditor(false);
  }
}

void TVarnexaView::textEditorChange(TObject* Sender) {
  (void)Sender;
  if (fLayersEditingLayer < 0 || fLayersEditingLayer >= LayersCount() || !fPlainEditor) return;
  TVXLayer* layer = fLayers[size_t(fLayersEditingLayer)].get();
  // The view's canvas draws only while the view paints: the text is
  // measured on a bitmap's canvas in the same font.
  TBitmap measure;
  TCanvas* canvas = measure.Canvas();
  canvas->Font()->Assign(fPlainEditor->Font());
  const int32_t textWidth = canvas->TextWidth(fPlainEditor->Text());
  if (auto* text = dynamic_cast<TVXTextLayer*>(layer)) {
    if (text->AutoSize()) {
      const int32_t mWidth = canvas->TextWidth("M");
      fPlainEditor->SetWidth(textWidth);
      text->SetWidth(int32_t(Trunc((textWidth + mWidth) / (fZoomX / 100))));
      Update();
    }
  } else if (dynamic_cast<TVXLineLayer*>(layer)) {
    fPlainEditor->SetWidth(textWidth);
  }
  DoLayerNotify(fLayersEditingLayer, vxlTextEditorChange);
}

void TVarnexaView::textEditorClick(TObject* Sender) {
  (void)Sender;
  if (fLayersEditingLayer >= 0) DoLayerNotify(fLayersEditingLayer, vxlTextEditorClick);
}

// ---- ending ------------------------------------------------------------------------------

void TVarnexaView::LayersCancelEditor(bool SaveChanges) {
  if (fLayersEditingLayer < 0) return;
  const int32_t index = fLayersEditingLayer;
  // The edited layer may be gone by now: there is nothing left to apply to.
  TVXLayer* layer = index < LayersCount() ? fLayers[size_t(index)].get() : nullptr;
  const bool apply = SaveChanges && layer && fPlainEditor;
  if (apply) {
    if (ProcAutoUndo() && fLayerOptions.Contains(loAutoUndoChangesByUser))
      Proc()->SaveUndo(VXGetMsgWord(VXMsg_EditLayerText), vxuLayer, true, kOpLayerUserEdit);
    if (auto* text = dynamic_cast<TVXTextLayer*>(layer))
      text->SetText(fPlainEditor->Text());
    else if (auto* line = dynamic_cast<TVXLineLayer*>(layer))
      line->SetLabelText(fPlainEditor->Text());
  }
  if (fPlainEditor) {
    fPlainEditor->Hide();
    if (OnDeactivateTextEditor) OnDeactivateTextEditor(this, index, fPlainEditor);
  }
  if (!ComponentState().Contains(csDestroying) && CanFocus()) SetFocus();
  if (apply) DoLayerNotify(index, vxlEdited);
  fLayersEditingLayer = -1;
  Update();
}

// ---- the layer dialogs -------------------------------------------------------------------

bool TVarnexaView::LayersShowPropertiesDialog(int32_t LayerIdx) {
  if (ProcAutoUndo() && fLayerOptions.Contains(loAutoUndoChangesByUser))
    Proc()->SaveUndo(VXGetMsgWord(VXMsg_SetLayerProperties), vxuLayer, true, kOpLayerUserEdit);
  if (LayerIdx < 0 || LayerIdx >= LayersCount()) LayerIdx = fLayersCurrent;
  const auto show = dialogHooks().ShowProperties;
  const bool applied = show && show(this, LayerIdx);
  if (applied) Update();
  return applied;
}

bool TVarnexaView::LayersNewLayerDialog(TVXLayerKind LayerKind, bool PromptForImage, int32_t InsertPos) {
  (void)PromptForImage;
  std::string fileName;
  if (LayerKind == vxlkImage && fLayerOptions.Contains(loAutoPromptForImage)) {
    fileName = IO()->ExecuteOpenDialog();
    if (fileName.empty()) return false;
  }
  const bool undo = ProcAutoUndo() && fLayerOptions.Contains(loAutoUndoChangesByUser);
  if (InsertPos < 0) InsertPos = std::min(fLayersCurrent + 1, LayersCount());
  Deselect();
  const int32_t index = LayersInsertEx(InsertPos, LayerKind, -1, -1, 0, 0, nullptr, false, undo, true, true);
  DoNewLayer(index, LayerKind);
  if (!fileName.empty() && index >= 0 && index < LayersCount()) {
    if (IO()->LoadFromFile(fileName, true)) SyncCurrentLayerBitmap();
    fLayers[size_t(index)]->RestoreAspectRatio(true);
  }
  bool result = false;
  if (const auto create = dialogHooks().CreateDialog) {
    std::unique_ptr<TForm> form(create(Owner(), this, index, VXGetMsgWord(newLayerCaption(LayerKind))));
    if (form) {
      if (OnShowDialog) OnShowDialog(this, vxfLayerProperties, form.get());
      result = form->ShowModal() != mrCancel;
    }
  }
  if (!result) {
    // Cancelled (or no dialog to confirm it): the layer goes again.
    if (index >= 0 && index < LayersCount()) LayersRemove(index, false);
    if (undo) Proc()->ClearUndoAt(0);
  }
  ImageChange(3);
  Update();
  return result;
}

}  // namespace varnexa
