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
#include "platform/widgets/rich_edit.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_hooks.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

// The undo operation of the user's layer edits: an applied text edit and the
// property dialog.
constexpr int32_t kOpLayerUserEdit = 125;

// The layer dialogs; installed by the ready-made dialogs.
LayerDialogHooks& dialogHooks() noexcept {
  // Built on the first call, so an installer that runs during static initialisation of another
  // module still finds a constructed object to write to.
  static LayerDialogHooks hooks;
  return hooks;
}

// The caption of the new-layer dialog for a kind.
TMsgLanguageWords newLayerCaption(TVXLayerKind Kind) {
  // Kinds without a case of their own fall to the image caption, so a new layer kind needs a case
  // here to get its own title.
  switch (Kind) {
    case vxlkShape: return VXMsg_NewShapeLayer;
    case vxlkLine: return VXMsg_NewLineLayer;
    case vxlkPolyline: return VXMsg_NewPolylineLayer;
    case vxlkText: return VXMsg_NewTextLayer;
    case vxlkAngle: return VXMsg_NewAngleLayer;
    default: return VXMsg_NewImageLayer;
  }
}

// The pack's rich-text editor; installed by its module.
RichTextEditorHooks& richEditorHooks() noexcept {
  static RichTextEditorHooks hooks;
  return hooks;
}

// A font height shown at a zoom factor.
int32_t zoomedHeight(int32_t Height, double Zoom) { return int32_t(Round(Height * Zoom)); }

}  // namespace

// The whole set is replaced: a hook left empty in Hooks is unset afterwards, not kept from an
// earlier call. The dialog methods below treat an empty hook as "no dialog" and return false.
void installLayerDialogHooks(const LayerDialogHooks& Hooks) noexcept { dialogHooks() = Hooks; }

// Takes effect the next time prepareRichEditor runs. A rich editor that already exists is kept, so
// a new Create hook does not replace it.
void installRichTextEditorHooks(const RichTextEditorHooks& Hooks) noexcept { richEditorHooks() = Hooks; }

// ---- activating ----------------------------------------------------------------------

void TVarnexaView::LayersActivateTextEditor(int32_t LayerIdx) {
  // An index outside the list, or a layer that is neither a line nor a text layer, is ignored
  // without an error and leaves a running edit as it was.
  if (LayerIdx < 0 || LayerIdx >= LayersCount()) return;
  TVXLayer* layer = fImpl->layers.list[size_t(LayerIdx)].get();
  auto* line = dynamic_cast<TVXLineLayer*>(layer);
  auto* text = dynamic_cast<TVXTextLayer*>(layer);
  if (!line && !text) return;
  // The token is copied because the copy outlives the view: after the messages have run, reading a
  // member through this would already be too late if the view went.
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  Application()->ProcessMessages();
  // What ran meanwhile may have freed the view, or removed or moved the
  // layer.
  if (!*alive) return;
  // The count is tested before the list is indexed, since the list may have shrunk. The old
  // pointer is only compared, so line and text are used again only if the same layer still sits at
  // this index.
  if (LayerIdx >= LayersCount() || fImpl->layers.list[size_t(LayerIdx)].get() != layer) return;
  // Must be set before an editor is prepared: the prepare methods call PositionTextEditor, which
  // finds the layer to cover through this index.
  fImpl->layers.editingLayer = LayerIdx;
  // The zoom is kept in percent, so 150 gives a factor of 1.5.
  const double zx = fImpl->zoom.x / 100;
  if (text && text->EnableFormatting()) {
    TCustomRichEdit* rich = fImpl->prepareRichEditor();
    rich->SetColor(text->FillColor() == clNone ? clWhite : text->FillColor());
    // Forces the window handle into being before the default attributes and the text are handed to
    // the control.
    rich->HandleNeeded();
    // The layer's font is the format of text without one of its own.
    rich->DefAttributes()->Assign(text->Font());
    // Formatted text is preferred. When the layer has none, or the control refuses it, the plain
    // text is shown in the default attributes set just above.
    if (text->RichText().empty() || !rich->SetRichText(text->RichText())) rich->SetText(text->Text());
    rich->SetModified(false);
    // The rich editor scales by its own zoom ratio, 150 to 100 at a zoom of 150 %, so the font
    // given to it stays unscaled. The plain editor has its font height multiplied instead.
    rich->SetZoom(int32_t(Round(100 * zx)), 100);
    rich->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
      fImpl->textEditorKeyDown(Sender, Key, Shift);
    };
    // Attached only after the text is loaded. prepareRichEditor cleared the previous handler, so
    // filling the control does not count as typing and does not resize the layer.
    rich->OnChange = [this](TObject* Sender) { fImpl->textEditorChange(Sender); };
    rich->OnClick = [this](TObject* Sender) { fImpl->textEditorClick(Sender); };
    // The placeholder text is selected as a whole, so the first key typed replaces it.
    if (rich->Text() == VXGetGlobalSettings()->DefaultLayerText) rich->SelectAll();
    rich->Show();
    // Runs last, when the editor is filled, placed and visible, so the handler can adjust the
    // final state.
    if (OnActivateTextEditor) OnActivateTextEditor(this, LayerIdx, rich);
    return;
  }
  TVXEdit* editor = fImpl->preparePlainEditor();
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
    // The height is replaced after Assign because Assign brings the unscaled one. A height of -20
    // at 150 % becomes -30; the sign is kept. The layer's own font is not touched, only the
    // editor's copy.
    editor->Font()->SetHeight(zoomedHeight(shrunk ? text->TextDrawFontHeight() : text->Font()->Height(), zx));
  }
  editor->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
    fImpl->textEditorKeyDown(Sender, Key, Shift);
  };
  editor->OnChange = [this](TObject* Sender) { fImpl->textEditorChange(Sender); };
  editor->OnClick = [this](TObject* Sender) { fImpl->textEditorClick(Sender); };
  // Same rule as for the rich editor: only an untouched placeholder is selected, text the user has
  // entered is not.
  if (editor->Text() == VXGetGlobalSettings()->DefaultLayerText) editor->SelectAll();
  editor->Show();
  if (OnActivateTextEditor) OnActivateTextEditor(this, LayerIdx, editor);
}

// At most one of the two editors exists at a time: the rich one is deleted and its pointer
// cleared, because activeEditor prefers it whenever it is set. The plain editor is created once
// and reused by later edits. The caller must have set editingLayer and shows the control itself.
TVXEdit* TVarnexaView::Impl::preparePlainEditor() {
  delete layers.richEditor;
  layers.richEditor = nullptr;
  if (!layers.plainEditor) {
    layers.plainEditor = new TVXEdit(owner);
    layers.plainEditor->SetVisible(false);
    layers.plainEditor->SetBorderStyle(bsNone);
  }
  layers.plainEditor->SetParent(owner);
  // Placed while still hidden on first use, so it does not appear at a default position before it
  // moves to the layer.
  owner->PositionTextEditor();
  if (owner->CanFocus()) layers.plainEditor->SetFocus();
  // A reused editor still carries the handler of the previous edit. Without this the caller's
  // SetText would run textEditorChange and resize the new layer.
  layers.plainEditor->OnChange = nullptr;
  return layers.plainEditor;
}

// The counterpart of preparePlainEditor: it deletes the plain editor, and the same rules hold for
// editingLayer, reuse and the cleared OnChange.
TCustomRichEdit* TVarnexaView::Impl::prepareRichEditor() {
  delete layers.plainEditor;
  layers.plainEditor = nullptr;
  const RichTextEditorHooks& hooks = richEditorHooks();
  if (!layers.richEditor) {
    // The installed factory decides the concrete class; without one the platform's rich edit is
    // used. Either way the view is passed as the owner.
    layers.richEditor = hooks.Create ? hooks.Create(owner) : new TRichEdit(owner);
    layers.richEditor->SetVisible(false);
    layers.richEditor->SetBorderStyle(bsNone);
    layers.richEditor->SetScrollBars(ssNone);
  }
  layers.richEditor->SetParent(owner);
  // Set on each activation, not just on creation, so a changed loShowRichTextToolbar reaches a
  // reused editor as well.
  if (hooks.SetAutoToolbar) hooks.SetAutoToolbar(layers.richEditor, layers.options.Contains(loShowRichTextToolbar));
  owner->PositionTextEditor();
  if (owner->CanFocus()) layers.richEditor->SetFocus();
  layers.richEditor->OnChange = nullptr;
  return layers.richEditor;
}

// Null when neither editor exists. An editor hidden after an edit still counts, so a result here
// does not prove that an edit is running; editingLayer tells that.
TWinControl* TVarnexaView::Impl::activeEditor() const noexcept {
  if (layers.richEditor) return layers.richEditor;
  return layers.plainEditor;
}

TWinControl* TVarnexaView::LayersTextEditor() {
  if (fImpl->layers.editingLayer <= 0) return nullptr;
  return fImpl->activeEditor();
}

void TVarnexaView::PositionTextEditor() {
  auto& layers = fImpl->layers;
  // The edited layer can vanish while its editor is open. The index is dropped here before it is
  // used on the list below.
  if (layers.editingLayer >= LayersCount()) {
    if (layers.plainEditor) layers.plainEditor->Hide();
    if (layers.richEditor) layers.richEditor->Hide();
    layers.editingLayer = -1;
  }
  TWinControl* editor = fImpl->activeEditor();
  if (layers.editingLayer < 0 || !editor) return;
  // The client box is computed from the layer's geometry and the view's
  // zoom and scroll here and now; nothing needs to be painted first.
  TVXLayer* layer = layers.list[size_t(layers.editingLayer)].get();
  // The box is in client coordinates with zoom and scroll applied, so a text layer's editor takes
  // it over unchanged.
  const TRect r = layer->ClientAreaBox();
  if (auto* line = dynamic_cast<TVXLineLayer*>(layer)) {
    // The label rectangle is relative to the layer and unzoomed, so it is scaled before the
    // layer's client corner is added. With the layer at 100, a label offset of 20 and a zoom of
    // 150 %, the editor's left edge is 100 + 30 = 130. Line layers are edited in the plain editor
    // only.
    const TRect label = line->LabelRect();
    const double zx = fImpl->zoom.x / 100;
    const double zy = fImpl->zoom.y / 100;
    layers.plainEditor->SetBounds(r.Left + int32_t(Round(label.Left * zx)), r.Top + int32_t(Round(label.Top * zy)),
                            int32_t(Round((label.Right - label.Left) * zx)),
                            int32_t(Round((label.Bottom - label.Top) * zy)));
  } else {
    editor->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
}

// Updates the open editor and leaves the layer's font alone. The rich editor takes the font
// unscaled because its own zoom enlarges it; the plain one needs the height multiplied.
void TVarnexaView::LayersTextEditorFontChanged(TFont* Font) {
  auto& layers = fImpl->layers;
  if (!Font || layers.editingLayer < 0) return;
  if (layers.richEditor) {
    layers.richEditor->DefAttributes()->Assign(Font);
    return;
  }
  if (!layers.plainEditor) return;
  layers.plainEditor->Font()->Assign(Font);
  layers.plainEditor->Font()->SetHeight(zoomedHeight(Font->Height(), fImpl->zoom.x / 100));
}

// ---- the editor's callbacks -------------------------------------------------------------

void TVarnexaView::Impl::textEditorKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  // The application's handler comes first and gets Key by reference: if it sets Key to 0, neither
  // branch below matches and the edit goes on.
  if (owner->OnTextEditorKeyDown) owner->OnTextEditorKeyDown(Sender, Key, Shift);
  if (!tools.keyboardShortcuts) return;
  // With loAllowReturnsInRichText a bare Return stays in the text only in the rich editor. In the
  // plain editor it still applies the edit, and just a Return with modifiers is left to the
  // control.
  if (Key == VK_RETURN) {
    // With returns allowed in text, a Return with modifiers is the control's.
    if (layers.options.Contains(loAllowReturnsInRichText) &&
        (!Shift.Empty() || (layers.richEditor && Sender == static_cast<TObject*>(layers.richEditor))))
      return;
    // Zeroing the key consumes it, so the control does not also insert a line break into the text
    // being applied.
    Key = 0;
    owner->LayersCancelEditor(true);
  } else if (Key == VK_ESCAPE) {
    Key = 0;
    owner->LayersCancelEditor(false);
  }
}

void TVarnexaView::Impl::textEditorChange(TObject* Sender) {
  (void)Sender;
  // A change can arrive when no edit is running or after the layer went; the index is checked
  // before the list is read.
  if (layers.editingLayer < 0 || layers.editingLayer >= owner->LayersCount()) return;
  TVXLayer* layer = layers.list[size_t(layers.editingLayer)].get();
  if (layers.richEditor) {
    auto* text = dynamic_cast<TVXTextLayer*>(layer);
    if (text && text->AutoSize()) {
      // The text's height at the editor's width less its margins, never
      // below the layer's height.
      const int32_t width = std::max(1, layers.richEditor->Width() - 12);
      // A measuring call (the last argument is false) in units of 15 per pixel. The result is
      // divided by 15 rounding up: 15 units give 1 pixel, 16 give 2, so a partly used row is not
      // cut off.
      const TRect used = layers.richEditor->FormatRange(nullptr, TRect{0, 0, width * 15, 0}, false);
      const int32_t height = std::max((used.Bottom - used.Top + 14) / 15, text->Height());
      layers.richEditor->SetHeight(height);
      // The editor is sized in screen pixels and the layer in unzoomed ones: 90 at a zoom of 150 %
      // is stored as 60.
      text->SetHeight(int32_t(Trunc(height / (zoom.y / 100))));
      owner->Update();
    }
    owner->DoLayerNotify(layers.editingLayer, vxlTextEditorChange);
    return;
  }
  if (!layers.plainEditor) return;
  // The view's canvas draws only while the view paints: the text is
  // measured on a bitmap's canvas in the same font.
  TBitmap measure;
  TCanvas* canvas = measure.Canvas();
  // The editor's font is already scaled by the zoom, so the widths measured here are screen
  // pixels.
  canvas->Font()->Assign(layers.plainEditor->Font());
  const int32_t textWidth = canvas->TextWidth(layers.plainEditor->Text());
  if (auto* text = dynamic_cast<TVXTextLayer*>(layer)) {
    if (text->AutoSize()) {
      const int32_t mWidth = canvas->TextWidth("M");
      layers.plainEditor->SetWidth(textWidth);
      // The layer gets room for one more "M" than the editor, converted back from the zoom. A text
      // of 200 with an "M" of 10 at 150 % gives 210 / 1.5 = 140.
      text->SetWidth(int32_t(Trunc((textWidth + mWidth) / (zoom.x / 100))));
      owner->Update();
    }
  } else if (dynamic_cast<TVXLineLayer*>(layer)) {
    // Only the control grows with a label; the line layer keeps its geometry.
    layers.plainEditor->SetWidth(textWidth);
  }
  owner->DoLayerNotify(layers.editingLayer, vxlTextEditorChange);
}

void TVarnexaView::Impl::textEditorClick(TObject* Sender) {
  (void)Sender;
  if (layers.editingLayer >= 0) owner->DoLayerNotify(layers.editingLayer, vxlTextEditorClick);
}

// ---- ending ------------------------------------------------------------------------------

void TVarnexaView::LayersCancelEditor(bool SaveChanges) {
  // Ends the edit in both cases: SaveChanges true writes the text back, false discards it. Without
  // a running edit the call does nothing. The index stays set until the end, so the handlers
  // called on the way still see which layer was edited.
  auto& layers = fImpl->layers;
  if (layers.editingLayer < 0) return;
  const int32_t index = layers.editingLayer;
  // The edited layer may be gone by now: there is nothing left to apply to.
  TVXLayer* layer = index < LayersCount() ? layers.list[size_t(index)].get() : nullptr;
  const bool apply = SaveChanges && layer && (layers.plainEditor || layers.richEditor);
  if (apply) {
    // Saved before the layer is written to, so that undoing brings back the old text.
    if (ProcAutoUndo() && layers.options.Contains(loAutoUndoChangesByUser))
      Proc()->SaveUndo(VXGetMsgWord(VXMsg_EditLayerText), vxuLayer, true, kOpLayerUserEdit);
    auto* text = dynamic_cast<TVXTextLayer*>(layer);
    auto* line = dynamic_cast<TVXLineLayer*>(layer);
    // Formatted and plain text are stored together, so the plain form stays in step with what
    // activation falls back on.
    if (layers.richEditor) {
      if (text) {
        text->SetText(layers.richEditor->Text());
        text->SetRichText(layers.richEditor->RichText());
      }
    } else if (text) {
      text->SetText(layers.plainEditor->Text());
    } else if (line) {
      line->SetLabelText(layers.plainEditor->Text());
    }
  }
  // The editor is hidden, not deleted: the handler can still read it, and the next edit of the
  // same sort reuses it.
  if (TWinControl* editor = fImpl->activeEditor()) {
    editor->Hide();
    if (OnDeactivateTextEditor) OnDeactivateTextEditor(this, index, editor);
  }
  // A view being destroyed must not take the focus again.
  if (!ComponentState().Contains(csDestroying) && CanFocus()) SetFocus();
  // Sent only when text was written back; a discarded edit raises no vxlEdited.
  if (apply) DoLayerNotify(index, vxlEdited);
  layers.editingLayer = -1;
  Update();
}

// ---- the layer dialogs -------------------------------------------------------------------

bool TVarnexaView::LayersShowPropertiesDialog(int32_t LayerIdx) {
  if (ProcAutoUndo() && fImpl->layers.options.Contains(loAutoUndoChangesByUser))
    Proc()->SaveUndo(VXGetMsgWord(VXMsg_SetLayerProperties), vxuLayer, true, kOpLayerUserEdit);
  // An index outside the list, such as -1, stands for the current layer.
  if (LayerIdx < 0 || LayerIdx >= LayersCount()) LayerIdx = fImpl->layers.current;
  const auto show = dialogHooks().ShowProperties;
  const bool applied = show && show(this, LayerIdx);
  if (applied) Update();
  return applied;
}

bool TVarnexaView::LayersNewLayerDialog(TVXLayerKind LayerKind, bool PromptForImage, int32_t InsertPos) {
  auto& layers = fImpl->layers;
  (void)PromptForImage;
  std::string fileName;
  // Asked before anything is inserted, so cancelling the file dialog leaves the layers and the
  // undo list as they were.
  if (LayerKind == vxlkImage && layers.options.Contains(loAutoPromptForImage)) {
    fileName = IO()->ExecuteOpenDialog();
    if (fileName.empty()) return false;
  }
  const bool undo = ProcAutoUndo() && layers.options.Contains(loAutoUndoChangesByUser);
  // A negative position means directly above the current layer, at most the end of the list: with
  // layer 2 current out of three, min(3, 3) appends.
  if (InsertPos < 0) InsertPos = std::min(layers.current + 1, LayersCount());
  Deselect();
  const int32_t index = LayersInsertEx(InsertPos, LayerKind, -1, -1, 0, 0, nullptr, false, undo, true, true);
  DoNewLayer(index, LayerKind);
  // OnNewLayer has run by now and may have changed the list, so the index is checked again before
  // use.
  if (!fileName.empty() && index >= 0 && index < LayersCount()) {
    // Loading may give the layer another bitmap object; the sync makes the working bitmap refer to
    // the new one.
    if (IO()->LoadFromFile(fileName, true)) SyncCurrentLayerBitmap();
    layers.list[size_t(index)]->RestoreAspectRatio(true);
  }
  bool result = false;
  if (const auto create = dialogHooks().CreateDialog) {
    // The form is held here and freed at the end of the block, after its modal result has been
    // read.
    std::unique_ptr<TForm> form(create(Owner(), this, index, VXGetMsgWord(newLayerCaption(LayerKind))));
    if (form) {
      if (OnShowDialog) OnShowDialog(this, vxfLayerProperties, form.get());
      // Closing with anything other than mrCancel confirms the new layer.
      result = form->ShowModal() != mrCancel;
    }
  }
  if (!result) {
    // Cancelled (or no dialog to confirm it): the layer goes again.
    if (index >= 0 && index < LayersCount()) LayersRemove(index, false);
    // Drops the undo entry of the insertion, so cancelling does not leave a step that undoes
    // nothing.
    if (undo) Proc()->ClearUndoAt(0);
  }
  ImageChange(3);
  Update();
  return result;
}

}  // namespace varnexa
