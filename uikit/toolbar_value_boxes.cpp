// The ready-made toolbars' own controls: the value boxes (paint boxes that
// show the zoom, a colour, the brush size or a font and act when clicked),
// the separators, the shape box, and what a click on a drop-down button
// does before or instead of opening its menu.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "bitmap/shape_drawing.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/ui/palette_dialog.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/varnexa_io.h"
#include "layers/layer.h"
#include "layers/shape_layer.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/rich_edit.h"
#include "procfront/proc_component.h"
#include "uikit/toolbar_value_boxes_p.h"
#include "uikit/view_toolbars.h"
#include "uikit/vxxLayerPropsForm.h"
#include "uikit/vx_rich_edit.h"
#include "viewer/brush_tool.h"
#include "viewer/fill_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/vectorized_selection.h"
#include "viewer/view_background.h"

namespace varnexa {

namespace {

// The painting colours of the boxes, passed through the style colours with
// the toolbar as the painting control.
TColor tvbFace(TControl* Bar) { return VXGetStyleColor(Bar, 21, clBtnFace, true, true); }
TColor tvbText(TControl* Bar) { return VXGetStyleColor(Bar, 11, clWindowText, true, true); }
TColor tvbShadow(TControl* Bar) { return VXGetStyleColor(Bar, 3, clBtnShadow, true, false); }

// The settings' dialog font for Box at Scale, in the window-text colour.
void tvbSetFont(TPaintBox* Box, TControl* Bar, double Scale) {
  TCanvas* canvas = Box->Canvas();
  canvas->SetFont(VXGetDialogFont(Box));
  // Rounded to a whole size: 9 at a scale of 1.25 is 11.25 and becomes 11.
  canvas->Font()->SetSize(int32_t(Round(canvas->Font()->Size() * Scale)));
  canvas->Font()->SetColor(tvbText(Bar));
}

void tvbPaintTextBox(TPaintBox* Box, TControl* Bar, const std::string& Text, double Scale) {
  TCanvas* canvas = Box->Canvas();
  // Must come before TextHeight() and TextWidth(), which measure with the font the canvas has at
  // that moment.
  tvbSetFont(Box, Bar, Scale);
  const int32_t w = Box->Width(), h = Box->Height();
  const int32_t th = canvas->TextHeight(Text);
  int32_t m = 4;
  // The frame is twice the text height if there is room, otherwise it keeps a margin of 4. With h
  // = 40 and th = 13, 32 > 26 gives m = 7 and a frame 26 high; with h = 30, 22 is not more than 26
  // and m stays 4.
  if (h - 2 * m > 2 * th) m = (h - 2 * th) / 2;
  canvas->Brush()->SetColor(tvbFace(Bar));
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(TRect{0, 0, w, h});
  canvas->Pen()->SetColor(tvbShadow(Bar));
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(int32_t(Round(Scale)));
  canvas->Rectangle(2, m, w - 1, h - m);
  // A font taller than the frame must not paint its cell over the frame.
  canvas->Brush()->SetStyle(bsClear);
  // Centred both ways. A text wider than the box starts at a negative x and loses about the same
  // amount on both sides, as nothing is shortened here.
  canvas->TextOut((w - canvas->TextWidth(Text)) / 2, (h - th) / 2, Text);
}

// Draws two frames side by side, a wide one for Text and a narrow one for Right. Only Text is
// shortened to fit; Right is expected to be a short number.
void tvbPaintComboBox(TPaintBox* Box, TControl* Bar, std::string Text, const std::string& Right, double Scale) {
  TCanvas* canvas = Box->Canvas();
  tvbSetFont(Box, Bar, Scale);
  const int32_t w = Box->Width(), h = Box->Height();
  int32_t m = 4;
  if (2 * canvas->TextHeight(Right) < h - 2 * 4) m = (h - 2 * canvas->TextHeight(Right)) / 2;
  // Width of the right-hand part. At scale 1 and w = 150 it is 30, so the left frame runs from 2
  // to 118 and the right one from 120 to 148.
  const int32_t a = int32_t(Round(30 * Scale));
  canvas->Brush()->SetColor(clBtnFace);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(TRect{0, 0, w, h});
  canvas->Pen()->SetColor(tvbShadow(Bar));
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(int32_t(Round(Scale)));
  canvas->Rectangle(2, m, w - a - 2, h - m);
  canvas->Rectangle(w - a, m, w - 2, h - m);
  // The left frame is w - a - 4 wide, and 8 more leaves 4 pixels of padding on each side. For w =
  // 150 and a = 30 the room is 108, so a text starting at x = 6 ends by 114 inside a frame that
  // ends at 118.
  Text = vtbFitText(canvas, std::move(Text), w - a - 4 - 8);
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(6, (h - canvas->TextHeight(Text)) / 2, Text);
  canvas->TextOut(w - a + (a - canvas->TextWidth(Right)) / 2, (h - canvas->TextHeight(Right)) / 2, Right);
}

void tvbPaintSwatch(TPaintBox* Box, TControl* Bar, TColor Colour, bool Enabled) {
  TCanvas* canvas = Box->Canvas();
  const int32_t w = Box->Width(), h = Box->Height();
  canvas->Brush()->SetColor(tvbFace(Bar));
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(TRect{0, 0, w, h});
  // A disabled box and one without a colour look the same: an empty frame filled with the
  // toolbar's face colour.
  canvas->Brush()->SetColor(Enabled && Colour != clNone ? Colour : tvbFace(Bar));
  canvas->Pen()->SetColor(tvbShadow(Bar));
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  // Makes the swatch square where the box is tall enough: w = 34 and h = 30 give s = 24, t = 3 and
  // a 24 by 24 square. A wide box is limited by its height instead: w = 60 gives 50 by 30.
  const int32_t s = std::min(w - 10, h);
  const int32_t t = (h - s) / 2;
  canvas->Rectangle(5, t, w - 5, h - t);
}

// The screen point just below Control's left edge, where the font and
// colour prompts open.
TPoint tvbBelow(TControl* Control) {
  const TPoint origin = Control->ClientOrigin();
  return TPoint{origin.X, origin.Y + Control->Height()};
}

// The layer page the border-width box opens the layer property dialog on.
constexpr int32_t tvbBorderPage = 1;

// Decides whether a change made from a box is recorded for undo; handed on to
// LayersSetPropertiesEx().
bool tvbUserUndo(TVarnexaView* View) { return View->LayerOptions().Contains(loAutoUndoChangesByUser); }

// The layer's border colour as the border box shows it.
TColor tvbBorderSwatch(TVXLayer* Layer) {
  // A border of width 0 is invisible, so its stored colour is not shown; this agrees with box
  // 2014, which shows "-" for the same layer.
  if (Layer->BorderColor() == clNone || Layer->BorderWidth() == 0) return clNone;
  return Layer->BorderColor();
}

}  // namespace

// Returns Text unchanged if it fits in Room pixels, otherwise a shortened copy ending in "...".
// The canvas must already have the font that will be used for drawing.
std::string vtbFitText(TCanvas* Canvas, std::string Text, int32_t Room) {
  if (Canvas->TextWidth(Text) <= Room) return Text;
  // Whole UTF-8 characters come off the end until the text and "..." fit.
  while (!Text.empty() && Canvas->TextWidth(Text + "...") > Room) {
    do {
      Text.pop_back();
    } while (!Text.empty() && (uint8_t(Text.back()) & 0xC0) == 0x80);
    // The loop above stops at the lead byte of a multi-byte character whose other bytes are gone.
    // It has to go too, or the text would end in a broken character: for C3 A9 the loop removes A9
    // and this removes C3.
    if (!Text.empty() && (uint8_t(Text.back()) & 0x80) != 0 && (uint8_t(Text.back()) & 0xC0) == 0xC0)
      Text.pop_back();
  }
  // If not even one character fits, the result is "..." alone, which may itself be wider than
  // Room.
  return Text + "...";
}

// Works out what a box shows without painting it; valueBoxPaint() draws the result. An id not
// handled here, or a missing layer or editor, gives empty texts or a dash, never an error.
VtbBoxTexts vtbValueBoxTexts(TCustomVarnexaToolbar* Bar, int32_t ButtonID) {
  auto* view = dynamic_cast<TVarnexaView*>(Bar->GetAttachedControl());
  TVXLayer* layer = view != nullptr ? view->FirstSelectedLayer() : nullptr;
  TVXLayer* current = view != nullptr ? view->CurrentLayer() : nullptr;
  TFont* currentFont = current != nullptr ? current->GetFont() : nullptr;
  VtbBoxTexts texts;
  switch (ButtonID) {
    case 1008:
      // Shown as a whole percentage, so a zoom of 66.7 reads "67%".
      texts.Text = view != nullptr ? std::to_string(Round(view->Zoom())) + "%" : "---";
      break;
    case 1039:
      if (view != nullptr) {
        const int32_t bw = view->BrushTool()->BrushWidth(), bh = view->BrushTool()->BrushHeight();
        texts.Text = std::to_string(bw);
        // The height is added only if it differs and the text stays short: 20 by 20 shows "20", 20
        // by 30 shows "20/30", and 120 by 90 adds up to 210 and shows just "120". The sum is taken
        // in 64 bits so that it cannot overflow.
        if (bw != bh && int64_t(bw) + bh < 200) texts.Text += "/" + std::to_string(bh);
      }
      break;
    case 2014: {
      const bool shown = layer != nullptr && layer->SupportsFeature(vxlfBorder) && layer->BorderColor() != clNone &&
                         layer->BorderWidth() > 0;
      texts.Text = shown ? std::to_string(layer->BorderWidth()) : "-";
      break;
    }
    case 2026:
      if (currentFont != nullptr) {
        texts.Text = currentFont->Name();
        // A font's size can be negative, so the sign is dropped for display.
        texts.Right = std::to_string(std::abs(currentFont->Size()));
      }
      break;
    case 6006:
      // The pack's own editor is tried before the general rich edit, so that its own
      // SelAttributes() is the one read.
      if (auto* pack = dynamic_cast<TVXRichEdit*>(Bar->GetAttachedControl())) {
        texts.Text = pack->SelAttributes()->Name();
        texts.Right = std::to_string(pack->SelAttributes()->Size());
      } else if (auto* rich = dynamic_cast<TCustomRichEdit*>(Bar->GetAttachedControl())) {
        texts.Text = rich->SelAttributes()->Name();
        texts.Right = std::to_string(rich->SelAttributes()->Size());
      }
      break;
    default:
      break;
  }
  return texts;
}

// Reports a toolbar command to the viewer's OnActionExecute handler, if there is one. The click
// handlers call it last, so the handler sees the viewer after the command has done its work.
void TCustomVarnexaToolbar::notifyViewer(TObject* Control, int32_t ID) {
  TVarnexaView* view = attachedView();
  if (view != nullptr && view->OnActionExecute) view->OnActionExecute(view, Control, ID);
}

void TCustomVarnexaToolbar::separatorPaint(TObject* Sender) {
  auto* box = dynamic_cast<TPaintBox*>(Sender);
  if (box == nullptr) return;
  TCanvas* canvas = box->Canvas();
  canvas->Brush()->SetColor(tvbFace(this));
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(TRect{0, 0, box->Width(), box->Height()});
}

// One handler serves all boxes and tells them apart by Tag. Values are read from the attached
// control at every paint and not stored, so a box shows a change only once it is repainted.
void TCustomVarnexaToolbar::valueBoxPaint(TObject* Sender) {
  auto* box = dynamic_cast<TPaintBox*>(Sender);
  if (box == nullptr) return;
  const double scale = GetScaleFactor();
  TVarnexaView* view = attachedView();
  TVXLayer* layer = view != nullptr ? view->FirstSelectedLayer() : nullptr;
  TVXLayer* current = view != nullptr ? view->CurrentLayer() : nullptr;
  TFont* currentFont = current != nullptr ? current->GetFont() : nullptr;
  const int32_t id = int32_t(box->Tag());
  switch (id) {
    case 1008:
    case 1039:
    case 2014:
      tvbPaintTextBox(box, this, vtbValueBoxTexts(this, id).Text, scale);
      break;
    case 2026:
    case 6006: {
      const VtbBoxTexts texts = vtbValueBoxTexts(this, id);
      tvbPaintComboBox(box, this, texts.Text, texts.Right, scale);
      break;
    }
    case 1034:
      tvbPaintSwatch(box, this, view != nullptr ? view->BrushTool()->BrushColor() : clNone,
                     view != nullptr && view->Enabled());
      break;
    case 2013: {
      // Also guards the next line: tvbBorderSwatch() uses the layer without a null check and is
      // only reached when enabled is true.
      const bool enabled = view != nullptr && view->Enabled() && layer != nullptr && layer->SupportsFeature(vxlfBorder);
      tvbPaintSwatch(box, this, enabled ? tvbBorderSwatch(layer) : clNone, enabled);
      break;
    }
    case 2017: {
      const bool enabled = view != nullptr && view->Enabled() && layer != nullptr && layer->SupportsFeature(vxlfFill);
      tvbPaintSwatch(box, this, enabled ? layer->FillColor() : clNone, enabled);
      break;
    }
    case 2028:
      tvbPaintSwatch(box, this, currentFont != nullptr ? currentFont->Color() : clNone,
                     view != nullptr && view->Enabled() && currentFont != nullptr);
      break;
    case 6008: {
      TCustomRichEdit* rich = attachedRichEdit();
      TColor colour = clNone;
      if (auto* pack = dynamic_cast<TVXRichEdit*>(rich))
        colour = pack->SelAttributes()->Color();
      else if (rich != nullptr)
        colour = rich->SelAttributes()->Color();
      tvbPaintSwatch(box, this, colour, rich != nullptr && rich->Enabled());
      break;
    }
    default:
      break;
  }
}

void TCustomVarnexaToolbar::valueBoxClick(TObject* Sender) {
  auto* box = dynamic_cast<TPaintBox*>(Sender);
  if (box == nullptr) return;
  const int32_t id = int32_t(box->Tag());
  // The two rich-text boxes are dealt with first because they work on an editor; the viewer test
  // further down would end the click before it reached them.
  if (id == 6006 || id == 6008) {
    // Only TVXRichEdit is given the prompts, so a click does nothing on another rich edit,
    // although its font and colour are still displayed.
    auto* rich = dynamic_cast<TVXRichEdit*>(attachedRichEdit());
    if (rich == nullptr) return;
    const TPoint at = tvbBelow(box);
    if (id == 6006)
      (void)rich->PromptForFont(at.X, at.Y);
    else
      (void)rich->PromptForColor(at.X, at.Y);
    if (rich->CanFocus()) rich->SetFocus();
    // The prompt may have changed the font or colour, and the box reads them only while painting.
    box->Invalidate();
    return;
  }
  TVarnexaView* view = attachedView();
  if (view == nullptr) return;
  TVXLayer* layer = view->FirstSelectedLayer();
  switch (id) {
    case 1008:
      // Switches between two states: a zoom that rounds to 100, such as 100.3, goes to fit, and
      // any other goes to 100.
      if (Round(view->Zoom()) == 100)
        view->Fit(true);
      else
        view->SetZoom(100);
      notifyViewer(box, 1008);
      break;
    case 1034: {
      TColor c = view->BrushTool()->BrushColor();
      // c is the starting colour and receives the choice. One choice sets the chroma key, the
      // brush and the fill tool together, so the three stay the same after it.
      if (VXPromptForColorBelowControl(box, c)) {
        view->ChromaKeyOptions()->SetKeyColor(c);
        view->BrushTool()->SetBrushColor(c);
        view->FillTool()->SetColorFillValue(c);
        VXGetGlobalSettings()->UpdateToolbars(false);
      }
      // Sent whether or not a colour was chosen; the border and fill boxes below do the same.
      notifyViewer(box, 1034);
      break;
    }
    case 1039:
      // Unlike the other boxes, this one reports 1040 rather than its own id, and only when the
      // dialog returns true.
      if (view->BrushShowPropertiesDialog(true)) notifyViewer(box, 1040);
      break;
    case 2013: {
      // Without a layer that can have a border the prompt starts at black; the fill box starts at
      // white in the same case.
      TColor c = layer != nullptr && layer->SupportsFeature(vxlfBorder) ? layer->BorderColor() : clBlack;
      if (VXPromptForColorBelowControl(box, c)) {
        view->LayersSetPropertiesEx(-2, nullptr, "VXLP_BorderColor", ColorToString(c), tvbUserUndo(view),
                                    VXGetMsgWord(VXMsg_Border));
        // A colour for a layer without a border also gives it a border one
        // pixel wide, with no undo step of its own.
        if (layer != nullptr && layer->BorderWidth() == 0)
          view->LayersSetPropertiesEx(-2, nullptr, "VXLP_BorderWidth", "1", false, "");
        view->DoLayerNotify(view->LayersCurrent(), vxlAction);
      }
      notifyViewer(box, 2013);
      break;
    }
    case 2014:
      // A static setting of the dialog class, so it must be set before the dialog is opened on the
      // next line.
      TVXLayerPropertiesDlg::SetStartPage(tvbBorderPage);
      (void)view->LayersShowPropertiesDialog(-2);
      view->DoLayerNotify(view->LayersCurrent(), vxlAction);
      notifyViewer(box, 2014);
      break;
    case 2017: {
      TColor c = layer != nullptr && layer->SupportsFeature(vxlfFill) ? layer->FillColor() : TColor(0xFFFFFF);
      if (VXPromptForColorBelowControl(box, c)) {
        view->LayersSetPropertiesEx(-2, nullptr, "VXLP_FillColor", ColorToString(c), tvbUserUndo(view),
                                    VXGetMsgWord(VXMsg_FILL));
        view->DoLayerNotify(view->LayersCurrent(), vxlAction);
      }
      notifyViewer(box, 2017);
      break;
    }
    case 2026:
    case 2028: {
      // The open rich in-place editor takes the prompt for its selection.
      if (auto* editor = dynamic_cast<TVXRichEdit*>(view->LayersTextEditor())) {
        const TPoint at = tvbBelow(box);
        if (id == 2026)
          (void)editor->PromptForFont(at.X, at.Y);
        else
          (void)editor->PromptForColor(at.X, at.Y);
      } else if (TVXLayer* current = view->CurrentLayer()) {
        // With no in-place rich editor open, the current layer runs the prompt for its text. With
        // no current layer either, no prompt opens, but the update and the notifications below
        // still follow.
        current->SetTextProperties(id == 2026 ? vxtaPromptForFont : vxtaPromptForColor, VXPosCodeBelowControl(box));
      }
      view->Update();
      view->DoLayerNotify(view->LayersCurrent(), vxlAction);
      notifyViewer(box, id);
      break;
    }
    default:
      break;
  }
}

// ---- drop-down buttons -----------------------------------------------------------------------------

void TCustomVarnexaToolbar::dropDownClick(TObject* Sender) {
  auto* button = dynamic_cast<TToolButton*>(Sender);
  if (button == nullptr) return;
  const int32_t id = int32_t(button->Tag());
  // These buttons have no default command, so a click on the button itself only opens the menu and
  // reports nothing.
  if (id == 2048 || id == 2053) {
    (void)button->CheckMenuDropdown();
    return;
  }
  if (id == 6012) {
    auto* rich = dynamic_cast<TVXRichEdit*>(attachedRichEdit());
    if (rich == nullptr) return;
    // Left, right, centre, justified, and back to left.
    const TVXParaAlignment current = rich->Paragraph()->Alignment();
    // The step relies on the four alignments having consecutive values with paJustify last; adding
    // 1 to it would leave the range.
    rich->Paragraph()->SetAlignment(current == paJustify ? paLeftJustify
                                                         : TVXParaAlignment(int32_t(current) + 1));
    if (rich->CanFocus()) rich->SetFocus();
    return;
  }
  TVarnexaView* view = attachedView();
  if (view == nullptr) return;
  switch (id) {
    case 1016:
      // Replaces the whole set of mouse modes with this single one, so a mode that was active
      // before is switched off.
      view->SetMouseInteract(TVXMouseInteractGeneral{miSelect});
      break;
    case 1017:
      view->SetMouseInteract(TVXMouseInteractGeneral{miMeasureLength});
      break;
    case 1019:
      view->SetMouseInteractLayers(
          TVXMouseInteractLayers{mlMoveLayers, mlResizeLayers, mlRotateLayers, mlCreateImageLayers});
      break;
    case 1031:
      (void)view->Proc()->DoPreviews(TPreviewEffects{peContrast, peHSV, peHSL, peRGB, peEqualize, peFFT, peGamma,
                                                     peAutoEnhance, peColorCurve, peLevels},
                                     true, -1, -1, -1, -1);
      break;
    case 1041:
      view->SetMouseInteract(TVXMouseInteractGeneral{miRetouchTool});
      break;
    case 2003: {
      const std::string file =
          view->IO()->ExecuteOpenDialog("", "", false, 0, "", "", "", -1, -1, vxsfImagesOnly);
      // An empty name means that no file was chosen, and no layer is added; the viewer is notified
      // all the same.
      if (!file.empty()) view->LayersAdd(file, -1, -1);
      break;
    }
    default:
      // Returns instead of breaking, so an id without a command here is not reported to the
      // viewer.
      return;
  }
  notifyViewer(button, id);
}

// Rebuilds the menu each time it opens, so the captions follow the current language and the check
// mark follows the paragraph at the cursor.
void TCustomVarnexaToolbar::alignmentMenuPopup(TObject* Sender) {
  auto* menu = dynamic_cast<TPopupMenu*>(Sender);
  if (menu == nullptr) return;
  // Without this the four items would be added again at every opening.
  menu->Items()->Clear();
  auto* rich = dynamic_cast<TVXRichEdit*>(attachedRichEdit());
  // Without an editor the value is 0, so the left alignment is shown as checked.
  const int32_t current = rich != nullptr ? int32_t(rich->Paragraph()->Alignment()) : 0;
  // The position in this array becomes the item's Tag and is later cast to TVXParaAlignment, so
  // the order must match that enumeration.
  const TMsgLanguageWords words[] = {VXMsg_AlignTextLeft, VXMsg_AlignTextRight, VXMsg_CenterText, VXMsg_JustifyText};
  for (int32_t tag = 0; tag < 4; ++tag) {
    auto item = std::make_unique<TMenuItem>(nullptr);
    item->SetCaption(VXGetMsgWord(words[tag]));
    item->SetTag(tag);
    item->SetChecked(tag == current);
    item->OnClick = [this](TObject* Item) { alignmentItemClick(Item); };
    menu->Items()->Add(std::move(item));
  }
}

void TCustomVarnexaToolbar::alignmentItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  auto* rich = dynamic_cast<TVXRichEdit*>(attachedRichEdit());
  // The Tag is checked against 0 to 3 before the cast, so only the four values set in
  // alignmentMenuPopup() reach the editor.
  if (item == nullptr || rich == nullptr || item->Tag() < 0 || item->Tag() > 3) return;
  rich->Paragraph()->SetAlignment(TVXParaAlignment(item->Tag()));
  if (rich->CanFocus()) rich->SetFocus();
}

// ---- the shape box ---------------------------------------------------------------------------------

void TCustomVarnexaToolbar::shapeBoxDrawItem(TWinControl* Control, int32_t Index, const TRect& Rect,
                                             TOwnerDrawState) {
  auto* box = dynamic_cast<TComboBox*>(Control);
  // A negative index means there is no item to draw. Any other is used directly as a TVXShape, so
  // the list must hold the shapes in the order of that enumeration.
  if (box == nullptr || Index < 0) return;
  VXDrawShapeListItem(box->Canvas(), Rect, box->Enabled(), TVXShape(Index), TColor(0x3539E5), true);
}

void TCustomVarnexaToolbar::shapeBoxChange(TObject* Sender) {
  auto* box = dynamic_cast<TComboBox*>(Sender);
  TVarnexaView* view = attachedView();
  if (box == nullptr || view == nullptr || box->ItemIndex() < 0) return;
  auto* shape = dynamic_cast<TVXShapeLayer*>(view->CurrentLayer());
  // Choosing the shape the layer already has changes nothing, which also spares a locked layer
  // from having its aspect ratio restored.
  if (shape == nullptr || int32_t(shape->Shape()) == box->ItemIndex()) return;
  shape->SetShape(TVXShape(box->ItemIndex()));
  // Has to follow SetShape(), so that the ratio is restored for the new shape and not for the old
  // one.
  if (shape->AspectRatioLocked()) shape->RestoreAspectRatio(true);
  view->Update();
}

void TCustomVarnexaToolbar::shapeBoxCloseUp(TObject*) {
  TVarnexaView* view = attachedView();
  // Returns the keyboard to the viewer once the list closes, whether or not another shape was
  // picked.
  if (view != nullptr && view->CanFocus()) view->SetFocus();
}

}  // namespace varnexa
