// The bump-map, lens and FFT pages of the previews dialog. The three scale
// or reduce their work for the preview, since the result viewer holds the
// visible part of the source at screen size.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/string_routines.h"
#include "foundation/text_conversions.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/number_text.h"
#include "platform/widgets/group_box.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "processing/distortions.h"
#include "processing/fourier.h"
#include "procfront/dialog_params.h"
#include "uikit/form_building_p.h"
#include "uikit/hsvbox.h"
#include "uikit/previews.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

using detail::makeControl;

namespace {

// Builds the controls of three effect pages, fills them from fIPDialogParams, turns input into
// previews and writes the settings back. An edit's handler copies the texts into the Bump or Lens
// fields and calls UpdatePreview; applyReliefPage then reads those fields, not the controls.
// Setting a control from code can run its handler, so fDoChange has to be false while several
// controls are filled. The FFT page keeps its state in vxnFFT's selection, CheckBox1 and FTImage,
// and its preview needs the spectrum that prepareFFTSource builds first.
TLabel* rlfLabel(TWinControl* Parent, const char* Name, const char* Text, int32_t Left, int32_t Top,
                 int32_t Width) {
  TLabel* label = makeControl<TLabel>(Parent, Name, Text);
  label->SetAutoSize(false);
  label->SetBounds(Left, Top, Width, 16);
  return label;
}

// An edit with an up-down at its right, running Change on edits.
TEdit* rlfSpin(TWinControl* Parent, const char* Name, const char* UpDownName, int32_t Left, int32_t Top,
               int32_t Max, int32_t Increment, TUpDown*& UpDown, const std::function<void()>& Change) {
  TEdit* edit = makeControl<TEdit>(Parent, Name, "0");
  edit->SetBounds(Left, Top, 77, 22);
  UpDown = makeControl<TUpDown>(Parent, UpDownName);
  UpDown->SetMin(0);
  UpDown->SetMax(Max);
  UpDown->SetIncrement(Increment);
  // The up-down covers the last 17 of the edit's 77 pixels: with Left 88 the edit spans 88 to 165
  // and the buttons 148 to 165.
  UpDown->SetBounds(Left + 60, Top, 17, 22);
  UpDown->SetAssociate(edit);
  // Attached last, so the initial text and the association above cannot run Change while the page
  // is still being built. Change is copied into the handler, which outlives this call.
  edit->OnChange = [Change](TObject*) { Change(); };
  return edit;
}

// The lens refraction shown by its edit: (refraction - 1) x 10, cut to an
// integer (every typed tenth comes back as typed).
int32_t rlfRefractionText(double Refraction) { return int32_t(std::trunc(Refraction * 10 - 10)); }

}  // namespace

// ---- the progress bar ----------------------------------------------------------------------

TPreviewsProgressBar::TPreviewsProgressBar(TComponent* AOwner) : TGraphicControl(AOwner) {}

// Values are held to 0..100, so a caller may add an offset to a percentage without checking the
// sum. An unchanged position returns early and costs no repaint.
void TPreviewsProgressBar::SetPosition(int32_t Value) {
  Value = std::clamp(Value, 0, 100);
  if (Value == fPosition) return;
  fPosition = Value;
  Invalidate();
}

void TPreviewsProgressBar::Paint() {
  TCanvas* canvas = Canvas();
  const int32_t w = Width(), h = Height();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(TRect{0, 0, w, h});
  canvas->Brush()->SetColor(clHighlight);
  // The fill stays inside the one-pixel frame. Multiplying before dividing keeps the integer
  // precision: with w 284 and position 50 the right edge is 1 + 282 * 50 / 100 = 142.
  canvas->FillRect(TRect{1, 1, 1 + (w - 2) * fPosition / 100, h - 1});
  // With a clear brush the rectangle draws its outline alone; a solid one would paint over the bar
  // just filled.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->Rectangle(TRect{0, 0, w, h});
}

// ---- building and language -------------------------------------------------------------------

void TfPreviews::buildReliefPages() {
  TTabSheet* bump = Pages[ppgBumpMap];
  // One handler serves all five bump edits. It rereads the whole group, so it need not know which
  // edit changed.
  auto bumpChange = [this] { Edit22Change(); };
  lblLight = rlfLabel(bump, "lblLight", "Light:", 8, 6, 300);
  lblBumpLeft = rlfLabel(bump, "lblBumpLeft", "Left:", 8, 34, 76);
  Edit22 = rlfSpin(bump, "Edit22", "updBumpLeft", 88, 30, 32767, 10, updBumpLeft, bumpChange);
  lblBumpTop = rlfLabel(bump, "lblBumpTop", "Top:", 8, 64, 76);
  Edit23 = rlfSpin(bump, "Edit23", "updBumpTop", 88, 60, 32767, 10, updBumpTop, bumpChange);
  lblBumpWidth = rlfLabel(bump, "lblBumpWidth", "Width:", 176, 34, 76);
  Edit24 = rlfSpin(bump, "Edit24", "updBumpWidth", 256, 30, 32767, 10, updBumpWidth, bumpChange);
  lblBumpHeight = rlfLabel(bump, "lblBumpHeight", "Height:", 176, 64, 76);
  Edit25 = rlfSpin(bump, "Edit25", "updBumpHeight", 256, 60, 32767, 10, updBumpHeight, bumpChange);
  Label25 = rlfLabel(bump, "Label25", "Source image quantity (%):", 8, 100, 240);
  // This value is a percentage, hence the limit of 100 where the pixel edits allow 32767.
  Edit26 = rlfSpin(bump, "Edit26", "updBumpSrc", 256, 96, 100, 10, updBumpSrc, bumpChange);
  Label26 = rlfLabel(bump, "Label26", "Color:", 356, 6, 150);
  Panel1 = makeControl<TPanel>(bump, "Panel1");
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetBounds(356, 26, 110, 124);
  HSVBox2 = makeControl<THSVBox>(Panel1, "HSVBox2");
  HSVBox2->SetAlign(alClient);
  HSVBox2->OnChange = [this](TObject*) { HSVBox2Change(); };

  TTabSheet* lens = Pages[ppgLens];
  auto lensChange = [this] { Edit27Change(); };
  lblLens = rlfLabel(lens, "lblLens", "Lens:", 8, 6, 300);
  lblLensLeft = rlfLabel(lens, "lblLensLeft", "Left:", 8, 34, 76);
  Edit27 = rlfSpin(lens, "Edit27", "updLensLeft", 88, 30, 32767, 10, updLensLeft, lensChange);
  lblLensTop = rlfLabel(lens, "lblLensTop", "Top:", 8, 64, 76);
  Edit28 = rlfSpin(lens, "Edit28", "updLensTop", 88, 60, 32767, 10, updLensTop, lensChange);
  lblLensWidth = rlfLabel(lens, "lblLensWidth", "Width:", 176, 34, 76);
  Edit29 = rlfSpin(lens, "Edit29", "updLensWidth", 256, 30, 32767, 10, updLensWidth, lensChange);
  lblLensHeight = rlfLabel(lens, "lblLensHeight", "Height:", 176, 64, 76);
  Edit30 = rlfSpin(lens, "Edit30", "updLensHeight", 256, 60, 32767, 10, updLensHeight, lensChange);
  Label31 = rlfLabel(lens, "Label31", "Refraction:", 8, 100, 160);
  // One step of this up-down is a tenth of refraction above 1, which is why its increment is 1 and
  // not 10.
  Edit31 = rlfSpin(lens, "Edit31", "updLensRef", 256, 96, 32767, 1, updLensRef, lensChange);

  TTabSheet* fft = Pages[ppgFFT];
  GroupBox8 = makeControl<TGroupBox>(fft, "GroupBox8", " Frequency domain image ");
  GroupBox8->SetBounds(8, 2, 300, 168);
  vxnFFT = makeControl<TVarnexaView>(GroupBox8, "vxnFFT");
  vxnFFT->SetBounds(8, 20, 284, 124);
  vxnFFT->SetMouseInteract(TVXMouseInteractGeneral{miZoom, miSelect});
  // The stored zone is in spectrum pixels.
  vxnFFT->SetSelectionBase(vxsbBitmap);
  // Both building a spectrum display and converting back report through this view's or another
  // processor; the reports of this one drive pbrFFT.
  vxnFFT->Proc()->OnProgress = [this](TObject* Sender, int32_t Percent) { vxpFFTProgress(Sender, Percent); };
  pbrFFT = makeControl<TPreviewsProgressBar>(GroupBox8, "pbrFFT");
  pbrFFT->SetBounds(8, 150, 284, 12);
  pbrFFT->SetVisible(false);
  Clear = makeControl<TButton>(fft, "Clear", "Clear");
  Clear->SetBounds(320, 12, 120, 25);
  Clear->OnClick = [this](TObject*) { ClearClick(); };
  Button7 = makeControl<TButton>(fft, "Button7", "Reset");
  Button7->SetBounds(320, 44, 120, 25);
  Button7->OnClick = [this](TObject*) { Button7Click(); };
  CheckBox1 = makeControl<TCheckBox>(fft, "CheckBox1", "Gray scale");
  CheckBox1->SetBounds(320, 82, 190, 20);
  // Checked before OnClick is attached, so building the page does not ask for a new result.
  CheckBox1->SetChecked(true);
  CheckBox1->OnClick = [this](TObject*) { CheckBox1Click(); };
}

void TfPreviews::reliefPagesLanguage() {
  lblLight->SetCaption(VXGetMsgWord(VXMSG_LIGHT) + ":");
  lblLens->SetCaption(VXGetMsgWord(VXMSG_LENS) + ":");
  // Label and word travel as pairs, so the bump and lens pages share the four words and a new
  // label needs just one more pair here.
  for (auto [label, word] : {std::pair{lblBumpLeft, VXMSG_LEFT}, std::pair{lblBumpTop, VXMSG_TOP},
                             std::pair{lblBumpWidth, VXMSG_WIDTH}, std::pair{lblBumpHeight, VXMSG_HEIGHT},
                             std::pair{lblLensLeft, VXMSG_LEFT}, std::pair{lblLensTop, VXMSG_TOP},
                             std::pair{lblLensWidth, VXMSG_WIDTH}, std::pair{lblLensHeight, VXMSG_HEIGHT}})
    label->SetCaption(VXGetMsgWord(word) + ":");
  Label26->SetCaption(VXGetMsgWord(VXMSG_COLOR) + ":");
  Label25->SetCaption(VXGetMsgWord(VXMSG_SOURCEIMAGEQUANTITY) + " (%):");
  Label31->SetCaption(VXGetMsgWord(VXMSG_REFRACTION) + ":");
  GroupBox8->SetCaption(" " + VXGetMsgWord(VXMSG_SELECTTHEREGIONTOCLEAR) + " ");
  Clear->SetCaption(VXGetMsgWord(VXMSG_CLEAR));
  Button7->SetCaption(VXGetMsgWord(VXMSG_RESET));
  CheckBox1->SetCaption(VXGetMsgWord(VXMSG_GRAYSCALE));
}

// ---- loading -------------------------------------------------------------------------------

void TfPreviews::loadReliefPage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  // Without parameters the fields and controls stay as they are; storeReliefPage makes the same
  // test.
  if (p == nullptr) return;
  TVXBitmap* source = Varnexa1->GetVXBitmap();
  const int32_t sw = source->Width(), sh = source->Height();
  switch (Page) {
    case ppgBumpMap:
      // The automatic placement follows the source size: 640 x 480 gives left 320, top 240 and a
      // width and height of 320, half the longer side.
      if (p->BUMPMAP_Auto) {
        BumpLeft = sw / 2;
        BumpTop = sh / 2;
        BumpWidth = BumpHeight = std::max(sw, sh) / 2;
      } else {
        BumpLeft = p->BUMPMAP_Left;
        BumpTop = p->BUMPMAP_Top;
        BumpWidth = p->BUMPMAP_Width;
        BumpHeight = p->BUMPMAP_Height;
      }
      // Colour and source quantity come from the parameters in both cases; the automatic mode
      // covers place and size alone.
      BumpCol = p->BUMPMAP_Col;
      BumpSrc = p->BUMPMAP_Src;
      // Needs fDoChange to be false. Otherwise the first SetText would run Edit22Change, which
      // would read the other edits' old texts back into the fields just loaded.
      Edit22->SetText(IntToStr(BumpLeft));
      Edit23->SetText(IntToStr(BumpTop));
      Edit24->SetText(IntToStr(BumpWidth));
      Edit25->SetText(IntToStr(BumpHeight));
      Edit26->SetText(IntToStr(BumpSrc));
      HSVBox2->SetRGB(BumpCol.r, BumpCol.g, BumpCol.b);
      break;
    case ppgLens:
      if (p->LENS_Auto) {
        LensLeft = sw / 2;
        LensTop = sh / 2;
        LensWidth = LensHeight = std::max(sw, sh) / 2;
      } else {
        LensLeft = p->LENS_Left;
        LensTop = p->LENS_Top;
        LensWidth = p->LENS_Width;
        LensHeight = p->LENS_Height;
      }
      LensRef = p->LENS_Ref;
      Edit27->SetText(IntToStr(LensLeft));
      Edit28->SetText(IntToStr(LensTop));
      Edit29->SetText(IntToStr(LensWidth));
      Edit30->SetText(IntToStr(LensHeight));
      // The edit shows tenths above 1, the reverse of the sum in Edit27Change: 1.5 is shown as 5,
      // and 5 / 10.0 + 1.0 gives 1.5 again.
      Edit31->SetText(IntToStr(rlfRefractionText(LensRef)));
      break;
    case ppgFFT: {
      CheckBox1->SetChecked(p->FFT_GrayScale);
      int32_t w = 0, h = 0, n = 0;
      // The same size calculation as in prepareFFTSource, so the view gets the side n that belongs
      // to the reduced source. The spectrum image is square.
      TVXFtImage::CalcSuitableSourceSize(sw, sh, w, h);
      TVXFtImage::CalcFFTImageSize(w, h, n);
      TVXBitmap* spectrum = vxnFFT->GetVXBitmap();
      // An empty bitmap has to be allocated first, and a failed allocation leaves the page without
      // a restored selection. An existing one is resized instead.
      if (spectrum->IsEmpty()) {
        if (!spectrum->Allocate(n, n, vx24RGB)) break;
      } else {
        vxnFFT->Proc()->ImageResize(n, n, vxhLeft, vxvTop, 255);
      }
      vxnFFT->Update();
      if (p->FFT_Selection && p->FFT_Selection->Size() > 0) {
        // Saving leaves the stream positioned after the written data, so it is rewound before
        // reading.
        p->FFT_Selection->SetPosition(0);
        // A stored selection that cannot be read leaves the view without one.
        try {
          (void)vxnFFT->LoadSelectionFromStream(p->FFT_Selection.get(), vxrsMoveToAdapt);
        } catch (const std::exception&) {
        }
      } else if (p->FFT_Left() > -1) {
        // The plain rectangle is used when no selection stream is stored. A left value of -1 means
        // that nothing was selected.
        vxnFFT->Select(p->FFT_Left(), p->FFT_Top(), p->FFT_Right(), p->FFT_Bottom(), vxspReplace);
      }
      break;
    }
    default:
      break;
  }
}

// ---- control handlers ----------------------------------------------------------------------

void TfPreviews::Edit22Change() {
  if (!fDoChange) return;
  // Text that is not a number, such as an edit the user has just emptied, counts as 0.
  const int32_t left = StrToIntDef(Edit22->Text(), 0);
  const int32_t top = StrToIntDef(Edit23->Text(), 0);
  const int32_t width = StrToIntDef(Edit24->Text(), 0);
  const int32_t height = StrToIntDef(Edit25->Text(), 0);
  const int32_t src = StrToIntDef(Edit26->Text(), 0);
  // Texts can change while the numbers do not, as from 50 to 050. Such an edit needs no new
  // preview.
  if (left == BumpLeft && top == BumpTop && width == BumpWidth && height == BumpHeight && src == BumpSrc) return;
  BumpLeft = left;
  BumpTop = top;
  BumpWidth = width;
  BumpHeight = height;
  BumpSrc = src;
  UpdatePreview(false);
}

void TfPreviews::HSVBox2Change() {
  if (!fDoChange) return;
  BumpCol = VXMakeRGB(HSVBox2->Red(), HSVBox2->Green(), HSVBox2->Blue());
  UpdatePreview(false);
}

void TfPreviews::Edit27Change() {
  if (!fDoChange) return;
  const int32_t left = StrToIntDef(Edit27->Text(), 0);
  const int32_t top = StrToIntDef(Edit28->Text(), 0);
  const int32_t width = StrToIntDef(Edit29->Text(), 0);
  const int32_t height = StrToIntDef(Edit30->Text(), 0);
  // An entry of 5 gives 1.5, and an empty edit gives 1.0.
  const double refraction = StrToIntDef(Edit31->Text(), 0) / 10.0 + 1.0;
  // Comparing doubles exactly works for a value computed here before, because the same text yields
  // the same double again.
  if (left == LensLeft && top == LensTop && width == LensWidth && height == LensHeight && refraction == LensRef)
    return;
  LensLeft = left;
  LensTop = top;
  LensWidth = width;
  LensHeight = height;
  LensRef = refraction;
  UpdatePreview(false);
}

// Makes the clicked point the left and top of the bump or the lens. The result tells the caller
// whether the click was used: false on other pages, true on these two.
bool TfPreviews::reliefMouseUp(int32_t X, int32_t Y) {
  const int32_t page = ActivePageNumber();
  if (page != ppgBumpMap && page != ppgLens) return false;
  const double zoom = Varnexa1->Zoom();
  // Written as a negation so that a NaN zoom is caught along with zero and negative ones, before
  // the division below. The click still counts as handled.
  if (!(zoom > 0)) return true;
  const int32_t x = int32_t(std::trunc((X - Varnexa1->OffsetX()) * (100 / zoom))) + Varnexa1->ViewX();
  const int32_t y = int32_t(std::trunc((Y - Varnexa1->OffsetY()) * (100 / zoom))) + Varnexa1->ViewY();
  // The previous value is put back afterwards instead of a plain true, so a caller that had
  // already blocked the handlers keeps them blocked.
  const bool saved = fDoChange;
  // Without this the first SetText would start a preview with the new x and the old y, and would
  // copy the old y back into the field.
  fDoChange = false;
  if (page == ppgBumpMap) {
    BumpLeft = x;
    BumpTop = y;
    Edit22->SetText(IntToStr(x));
    Edit23->SetText(IntToStr(y));
  } else {
    LensLeft = x;
    LensTop = y;
    Edit27->SetText(IntToStr(x));
    Edit28->SetText(IntToStr(y));
  }
  fDoChange = saved;
  UpdatePreview(false);
  return true;
}

void TfPreviews::ClearClick() {
  // The button carries no zone of its own; applyFFT reads the selection of vxnFFT when it runs.
  if (fDoChange) UpdatePreview(true);
}

void TfPreviews::Button7Click() {
  // Deselecting comes first, so that an applyFFT run for the refreshed result finds no selection.
  vxnFFT->Deselect();
  RefreshResult();
}

void TfPreviews::CheckBox1Click() {
  // The page's own loading sets the box; the rebuild follows the loading.
  if (fHaveActivated && fDoChange) RefreshResult();
}

void TfPreviews::vxpFFTProgress(TObject*, int32_t Percent) {
  // FFTProgressPos is the starting offset of the running step, set to 0 before each one. The bar
  // shows itself on the first report and is hidden by the method that ran the step.
  pbrFFT->SetPosition(FFTProgressPos + Percent);
  pbrFFT->SetVisible(true);
}

// ---- the FFT road --------------------------------------------------------------------------

void TfPreviews::prepareFFTSource() {
  TVXBitmap* source = Varnexa1->GetVXBitmap();
  int32_t w = 0, h = 0;
  TVXFtImage::CalcSuitableSourceSize(source->Width(), source->Height(), w, h);
  // A source too small to give a usable size leaves FTImage untouched.
  if (w < 1 || h < 1) return;
  TVXBitmap reduced;
  // The preview spectrum is built from a reduced copy, which keeps repeated previews cheap; the
  // final application builds its own from the target bitmap.
  Varnexa1->Proc()->ResampleTo(&reduced, w, h, VXGetGlobalSettings()->DefaultResampleFilter, false);
  FFTProgressPos = 0;
  FTImage->BuildFT(&reduced, CheckBox1->Checked() ? vxitGrayscale : vxitRGB);
  pbrFFT->SetPosition(0);
  pbrFFT->SetVisible(false);
}

// Works in two ways. A preview into Varnexa2 clears the zone in the spectrum already held by
// FTImage; otherwise the spectrum is built anew from the target's own bitmap. Both then convert
// the spectrum back into Target and describe the step in CurrentOp.
void TfPreviews::applyFFT(TVarnexaView* Target, bool IsPreview) {
  if (!FTImage) return;
  TVXMask* mask = vxnFFT->Selected() ? vxnFFT->SelectionMask() : nullptr;
  // These stay 0 without a selection, and CurrentOp then ends in (0,0,0,0).
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (mask != nullptr) {
    x1 = mask->X1();
    y1 = mask->Y1();
    x2 = mask->X2();
    y2 = mask->Y2();
  }
  const TVXFtImageType type = CheckBox1->Checked() ? vxitGrayscale : vxitRGB;
  if (Target == Varnexa2 && IsPreview) {
    // No spectrum has been prepared yet. Target and CurrentOp are left as they were.
    if (FTImage->ComplexWidth() < 1) return;
    FFTProgressPos = 0;
    // The clean spectrum stays for the next recomputation.
    auto clean = std::make_unique<TVXFtImage>();
    clean->Assign(FTImage.get());
    // The view's image is replaced and refitted below, so the user's selection is saved before and
    // restored after.
    vxnFFT->SaveSelection();
    FTImage->ClearZone(mask, 0, 0);
    vxnFFT->Proc()->FTDisplayFrom(FTImage.get());
    vxnFFT->Fit(true);
    vxnFFT->RestoreSelection(true, vxrsMoveToAdapt);
    FFTProgressPos = 0;
    Target->Proc()->FTConvertFrom(FTImage.get());
    pbrFFT->SetPosition(0);
    pbrFFT->SetVisible(false);
    // Each preview thus starts from the uncleared spectrum: after clearing one zone and then
    // selecting another, only the second is missing. Pointers to the former FTImage are invalid
    // from here on.
    FTImage = std::move(clean);
  } else {
    FFTProgressPos = 0;
    // This overwrites the spectrum prepared for previews, and no copy is put back in this branch.
    FTImage->BuildFT(Target->GetVXBitmap(), type);
    if (mask != nullptr && FTImage->ComplexWidth() > 0) {
      // The zone was drawn on the spectrum of the reduced source, so it is scaled to this one.
      // From a side of 256 to 1024, a zone from 64 to 128 becomes 256 to 512.
      std::unique_ptr<TVXMask> scaled = mask->CreateResampledMask(FTImage->ComplexWidth(), FTImage->ComplexWidth());
      FTImage->ClearZone(scaled.get(), 0, 0);
    }
    FFTProgressPos = 0;
    Target->Proc()->FTConvertFrom(FTImage.get());
    pbrFFT->SetPosition(0);
    pbrFFT->SetVisible(false);
  }
  CurrentOp = std::string("FFT ") + (CheckBox1->Checked() ? " GRAYSCALE " : " RGB ") + " (" + IntToStr(x1) + "," +
              IntToStr(y1) + "," + IntToStr(x2) + "," + IntToStr(y2) + ")";
}

// ---- application and storing ---------------------------------------------------------------

void TfPreviews::applyReliefPage(int32_t Page, TVarnexaView* Target, bool IsPreview, const TProgressRec& Progress) {
  TVXBitmap* image = Target->GetVXBitmap();
  // The preview shows the source at the viewer's zoom, scrolled by its view.
  const double s = IsPreview ? Varnexa1->Zoom() / 100 : 1.0;
  const int32_t vx = IsPreview ? Varnexa1->ViewX() : 0;
  const int32_t vy = IsPreview ? Varnexa1->ViewY() : 0;
  // Source coordinates become preview coordinates: at zoom 50 with a view offset of 30, 200 gives
  // 200 * 0.5 - 30 = 70. Widths and heights pass 0 as the view, since scrolling does not change a
  // size. Outside the preview the value passes through unchanged.
  auto scaled = [s](int32_t Value, int32_t View) { return int32_t(std::trunc(Value * s - View)); };
  TProgressRec progress = Progress;
  switch (Page) {
    case ppgBumpMap:
      VXBumpMapping(image, scaled(BumpLeft, vx), scaled(BumpTop, vy), scaled(BumpWidth, 0), scaled(BumpHeight, 0),
                    BumpSrc, BumpCol, 0, 0, image->Width(), image->Height(), progress);
      // The text names the unscaled source values, so a preview and the final application describe
      // the step alike.
      CurrentOp = "Bumpmap " + IntToStr(BumpLeft) + " " + IntToStr(BumpTop) + " " + IntToStr(BumpWidth) + " " +
                  IntToStr(BumpHeight) + " " + IntToStr(BumpSrc) + " " + VXIntsToListText(BumpCol);
      break;
    case ppgLens:
      // Refraction is a ratio and is not scaled with the zoom.
      VXLens(image, scaled(LensLeft, vx), scaled(LensTop, vy), scaled(LensWidth, 0), scaled(LensHeight, 0), LensRef,
             progress);
      CurrentOp = "Lens " + IntToStr(LensLeft) + " " + IntToStr(LensTop) + " " + IntToStr(LensWidth) + " " +
                  IntToStr(LensHeight) + " " + VXFloatToStrInvariant(LensRef);
      break;
    case ppgFFT:
      applyFFT(Target, IsPreview);
      break;
    default:
      break;
  }
}

void TfPreviews::storeReliefPage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  if (p == nullptr) return;
  switch (Page) {
    case ppgBumpMap:
      // BUMPMAP_Auto is not written here; while it is set, loadReliefPage computes place and size
      // anew and does not use these four values.
      p->BUMPMAP_Left = BumpLeft;
      p->BUMPMAP_Top = BumpTop;
      p->BUMPMAP_Width = BumpWidth;
      p->BUMPMAP_Height = BumpHeight;
      p->BUMPMAP_Col = BumpCol;
      p->BUMPMAP_Src = BumpSrc;
      break;
    case ppgLens:
      p->LENS_Left = LensLeft;
      p->LENS_Top = LensTop;
      p->LENS_Width = LensWidth;
      p->LENS_Height = LensHeight;
      p->LENS_Ref = LensRef;
      break;
    case ppgFFT:
      if (!p->FFT_Selection) p->FFT_Selection = std::make_unique<TMemoryStream>();
      // Emptied in both cases, so an earlier selection cannot come back when nothing is selected
      // now.
      p->FFT_Selection->Clear();
      if (vxnFFT->Selected()) {
        // The four values empty the stored selection; it is written after them.
        p->SetFFT_Left(vxnFFT->SelX1());
        p->SetFFT_Top(vxnFFT->SelY1());
        p->SetFFT_Right(vxnFFT->SelX2());
        p->SetFFT_Bottom(vxnFFT->SelY2());
        vxnFFT->SaveSelectionToStream(p->FFT_Selection.get());
        // Only after saving, since the rectangle and the stream are both taken from the live
        // selection.
        vxnFFT->Deselect();
      } else {
        // Together with the emptied stream, -1 makes the next loadReliefPage restore no selection.
        p->SetFFT_Left(-1);
        p->SetFFT_Top(-1);
        p->SetFFT_Right(-1);
        p->SetFFT_Bottom(-1);
      }
      p->FFT_GrayScale = CheckBox1->Checked();
      break;
    default:
      break;
  }
}

}  // namespace varnexa
