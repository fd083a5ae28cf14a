// The processing previews dialog: the frame (form, viewers, buttons, page
// control, the preview road) and the page table. The pages live in
// previews_colour_pages.cpp, previews_tone_pages.cpp,
// previews_filter_pages.cpp, previews_effect_pages.cpp,
// previews_relief_pages.cpp and previews_geometry_pages.cpp.

#include "uikit/previews.h"

#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <exception>

#include "bitmap/bitmap.h"
#include "foundation/language_table.h"
#include "foundation/system_queries.h"
#include "foundation/ui/dialog_background_p.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/gui/cursors.h"
#include "platform/gui/graphics.h"
#include "platform/gui/widget_hooks.h"
#include "platform/gui/screen.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/std_controls.h"
#include "platform/widgets/timers.h"
#include "processing/filter_3x3.h"
#include "processing/fourier.h"
#include "procfront/dialog_params.h"
#include "platform/widgets/list_box.h"
#include "uikit/form_building_p.h"
#include "uikit/histogrambox.h"
#include "uikit/previews_p.h"
#include "uikit/vxxColorCurve.h"
#include "viewer/varnexa_view.h"
#include "viewer/view_background.h"
#include "viewer/view_params.h"

namespace varnexa {

namespace detail {

// One row per page, read by page number: previewsUndoCaption, buildFrame, FormActivate and
// UpdateLanguage all index it with the TPreviewsPage value, so a row's position must equal that
// value. The order of the tabs on screen is kept apart, in kPreviewsPageOrder. The first caption
// serves until UpdateLanguage puts the translated word in its place. The second undo word counts
// only where the last field is true, which is the contrast row alone.
const std::array<PreviewsPageInfo, kPreviewsPageCount> kPreviewsPages{{
    {"tabContrast", "Contrast", VXMSG_CONTRAST, peContrast, VXMSG_CONTRAST, VXMSG_BRIGHTNESS, true},
    {"tabHSL", "HSL", VXMSG_HSL, peHSL, VXMSG_AdjustHSL, VXMSG_AdjustHSL, false},
    {"tabRGB", "RGB", VXMSG_RGB, peRGB, VXMSG_AdjustRGB, VXMSG_AdjustRGB, false},
    {"tabFilters", "User filter", VXMSG_USERFILTER, peUserFilt, VXMsg_ConvolutionFilter, VXMsg_ConvolutionFilter,
     false},
    {"tabHSV", "HSV", VXMSG_HSV, peHSV, VXMSG_AdjustHSV, VXMSG_AdjustHSV, false},
    {"tabEqualization", "Equalization", VXMSG_EQUALIZATION, peEqualize, VXMsg_AdjustHistogram,
     VXMsg_AdjustHistogram, false},
    {"tabLevels", "Levels", VXMSG_LEVELS, peLevels, VXMSG_LEVELS, VXMSG_LEVELS, false},
    {"tabColorCurve", "Color Curve", VXMsg_ColorCurve, peColorCurve, VXMsg_ColorCurve, VXMsg_ColorCurve, false},
    {"tabBumpMap", "Bump map", VXMSG_BUMPMAP, peBumpMap, VXMSG_BUMPMAP, VXMSG_BUMPMAP, false},
    {"tabLens", "Lens", VXMSG_LENS, peLens, VXMSG_LENS, VXMSG_LENS, false},
    {"tabWave", "Wave", VXMSG_WAVE, peWave, VXMSG_WAVE, VXMSG_WAVE, false},
    {"tabMorph", "Morph filters", VXMSG_MORPHFILTER, peMorph, VXMSG_MORPHFILTER, VXMSG_MORPHFILTER, false},
    {"tabRotate", "Rotate", VXMSG_ROTATE, peRotate, VXMSG_ROTATE, VXMSG_ROTATE, false},
    {"tabFFT", "FFT", VXMSG_FFT, peFFT, VXMSG_FFT, VXMSG_FFT, false},
    {"tabGamma", "Gamma Correction", VXMsg_Gamma, peGamma, VXMSG_GAMMACORRECTION, VXMSG_GAMMACORRECTION, false},
    {"tabSharpen", "Sharpen", VXMSG_SHARPEN, peSharpen, VXMSG_SHARPEN, VXMSG_SHARPEN, false},
    {"tabResize", "Resize", VXMSG_RESIZE, peResize, VXMSG_RESIZE, VXMSG_RESIZE, false},
    {"tabSoftShadow", "Soft Shadow", VXMsg_SoftShadow, peSoftShadow, VXMsg_AddSoftShadow, VXMsg_AddSoftShadow, false},
    {"tabAutoEnhance", "Auto-Enhance", VXMsg_AutoEnhance, peAutoEnhance, VXMsg_AutoEnhance, VXMsg_AutoEnhance,
     false},
    {"tabCrop", "Cropping", VXMSG_Crop, peCrop, VXMSG_Crop, VXMSG_Crop, false},
}};

// The tabs from left to right. It differs from the page numbers: HSV is the second tab but row 4
// of kPreviewsPages. kPrvResizePageIndex is a position in this list (ppgResize stands at 16), so
// moving an entry across it means changing that constant too.
const std::array<TPreviewsPage, kPreviewsPageCount> kPreviewsPageOrder{
    ppgContrast, ppgHSV,     ppgHSL,   ppgRGB,    ppgFilters, ppgEqualization, ppgLevels,
    ppgColorCurve, ppgBumpMap, ppgLens, ppgWave,  ppgMorph,   ppgRotate,       ppgFFT,
    ppgGamma,    ppgSharpen, ppgResize, ppgSoftShadow, ppgAutoEnhance, ppgCrop};

// The words are looked up at the time of the call, so the text is in the language then set.
// Contrast gives its two words joined by a slash, the other pages a single word. Page is not
// checked and must be from 0 to kPreviewsPageCount - 1.
std::string previewsUndoCaption(int32_t Page) {
  const PreviewsPageInfo& info = kPreviewsPages[size_t(Page)];
  std::string caption = VXGetMsgWord(info.undoWord);
  if (info.hasUndoWord2) caption += "/" + VXGetMsgWord(info.undoWord2);
  return caption;
}

}  // namespace detail

using detail::kPreviewsPageOrder;
using detail::kPreviewsPages;
using detail::makeControl;

namespace {

// The pages whose operation works on the whole source and does not follow
// the zoom: the source is fitted and the wheel does nothing there.
bool prvFixedSourcePage(int32_t Page) {
  switch (Page) {
    case ppgBumpMap: case ppgLens: case ppgWave: case ppgRotate: case ppgFFT: case ppgResize: case ppgSoftShadow:
    case ppgCrop:
      return true;
    default:
      return false;
  }
}

// The page control index of the resize page.
constexpr int32_t kPrvResizePageIndex = 16;

}  // namespace

// buildFrame comes first because it makes the tab sheets, and FormCreate last because it uses the
// viewers, the update timer and the contrast page. A resize reported before the controls exist is
// harmless: FormResize returns while its main controls are null.
TfPreviews::TfPreviews(TComponent* AOwner) : TForm(AOwner) {
  SetName("fPreviews");
  SetCaption("Previews");
  SetPosition(poScreenCenter);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
  SetClientSize(554, 422);
  buildFrame();
  buildColourPages();
  buildTonePages();
  buildFilterPages();
  buildEffectPages();
  buildGeometryPages();
  buildReliefPages();
  FormCreate();
}

TfPreviews::~TfPreviews() {
  *fAlive = 1;
  // Expires the weak pointer that FormActivate holds while it processes messages; that is how it
  // learns that the form is gone and must not be touched.
  fAlive.reset();
  // Both timers call back into this form, so they are stopped before anything else is taken down.
  if (tmrUpdatePreview) tmrUpdatePreview->SetEnabled(false);
  if (fPrepareTimer) fPrepareTimer->SetEnabled(false);
  FormDestroy();
}

void TfPreviews::buildFrame() {
  Image1 = detail::makeDialogBackground(this);
  Label1 = makeControl<TLabel>(this, "Label1", "Source:");
  Label1->SetBounds(12, 6, 120, 16);
  Label2 = makeControl<TLabel>(this, "Label2", "Result:");
  Label2->SetBounds(244, 6, 120, 16);
  Varnexa1 = makeControl<TVarnexaView>(this, "Varnexa1");
  Varnexa1->SetBounds(12, 24, 200, 150);
  Varnexa1->SetBackground(clBtnFace);
  Varnexa1->SetSelectionOptions(
      TVXSelectionOptions{vxsoAnimated, vxsoSizeable, vxsoMoveable, vxsoMarkOuter, vxsoCanScroll});
  Varnexa1->SetMouseInteract(TVXMouseInteractGeneral{miZoom, miScroll});
  // Each zoom or scroll of the source leads to RefreshResult, since the result is made from the
  // part of the source in view.
  Varnexa1->OnViewChange = [this](TObject*, int32_t) { Varnexa1ViewChange(); };
  Varnexa1->OnSelectionChange = [this](TObject*) { Varnexa1SelectionChange(); };
  Varnexa2 = makeControl<TVarnexaView>(this, "Varnexa2");
  Varnexa2->SetBounds(244, 24, 200, 150);
  Varnexa2->SetBackground(clBtnFace);
  Varnexa2->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
    Varnexa2MouseUp(Button, X, Y);
  };
  // Press and release share one handler, which gets the button and the position but not which of
  // the two events it was.
  Varnexa2->OnMouseUp = Varnexa2->OnMouseDown;

  ResultToSourceButton = makeControl<TButton>(this, "ResultToSourceButton", "<");
  ResultToSourceButton->SetBounds(216, 90, 24, 24);
  ResultToSourceButton->SetHint("Copy Result to Source");
  ResultToSourceButton->SetShowHint(true);
  ResultToSourceButton->OnClick = [this](TObject*) { ResultToSourceButtonClick(); };

  OkButton = makeControl<TButton>(this, "OkButton", "OK");
  OkButton->SetBounds(462, 24, 80, 25);
  OkButton->SetDefault(true);
  // The click closes the dialog with mrOk unless OkButtonClick sets the result back to mrNone, as
  // it does when the operation fails.
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TObject*) { OkButtonClick(); };
  CancelButton = makeControl<TButton>(this, "CancelButton", "Cancel");
  CancelButton->SetBounds(462, 56, 80, 25);
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  PreviewButton = makeControl<TButton>(this, "PreviewButton", "Preview");
  PreviewButton->SetBounds(462, 118, 80, 25);
  PreviewButton->OnClick = [this](TObject*) { PreviewButtonClick(); };
  ResetButton = makeControl<TButton>(this, "ResetButton", "Reset");
  ResetButton->SetBounds(462, 149, 80, 25);
  ResetButton->OnClick = [this](TObject*) { ResetButtonClick(); };

  PageControl1 = makeControl<TPageControl>(this, "PageControl1");
  PageControl1->SetBounds(12, 186, 530, 203);
  PageControl1->SetHotTrack(true);
  PageControl1->OnChange = [this](TObject*) { PageControl1Change(); };
  // Sheets are created in tab order but stored under their page number. Pages[n] and
  // PageControl1->Pages(n) may therefore be different sheets; code that holds a page number must
  // go through the Pages array.
  for (const TPreviewsPage number : kPreviewsPageOrder) {
    auto* sheet = new TTabSheet(this);
    sheet->SetName(kPreviewsPages[number].name);
    sheet->SetCaption(kPreviewsPages[number].designCaption);
    sheet->SetBiDiMode(BiDiMode());
    sheet->SetPageControl(PageControl1);
    Pages[number] = sheet;
  }

  chkLockPreview = makeControl<TCheckBox>(this, "chkLockPreview", "Lock Preview");
  chkLockPreview->SetBounds(12, 396, 200, 17);
  chkLockPreview->SetHint("Automatically updates your preview with the changes you have selected");
  chkLockPreview->SetShowHint(true);
  chkLockPreview->OnClick = [this](TObject*) { chkLockPreviewClick(); };

  tmrUpdatePreview = new TTimer(this);
  tmrUpdatePreview->SetName("tmrUpdatePreview");
  tmrUpdatePreview->SetEnabled(false);
  // UpdatePreview switches the timer off and on again at each change, so a run of quick changes,
  // such as dragging a slider, leads to one rebuild a quarter of a second after the last of them.
  tmrUpdatePreview->SetInterval(250);
  tmrUpdatePreview->OnTimer = [this](TObject*) { tmrUpdatePreviewTimer(); };

  fPrepareTimer = new TTimer(this);
  fPrepareTimer->SetEnabled(false);
  fPrepareTimer->SetInterval(1);
  fPrepareTimer->OnTimer = [this](TObject*) {
    // Makes the timer fire once. FormActivate processes messages, and a timer still running would
    // tick again inside it.
    fPrepareTimer->SetEnabled(false);
    // May free the form (and this timer) before it returns.
    FormActivate();
  };

  popScale = new TPopupMenu(this);
  popScale->SetName("popScale");
  popScale->OnPopup = [this](TObject*) { popScalePopup(); };
  auto item = [this](const char* Name, const char* Caption, TMenuItem*& Field) {
    auto made = std::make_unique<TMenuItem>(nullptr);
    made->SetName(Name);
    made->SetCaption(Caption);
    Field = made.get();
    // The click handler needs the item's address, which is taken before ownership moves to the
    // menu. The field and the captured pointer stay valid as long as the menu keeps the item.
    TMenuItem* raw = made.get();
    made->OnClick = [this, raw](TObject*) { popScaleItemClick(raw); };
    popScale->Items()->Add(std::move(made));
  };
  item("piLinear", "Linear", piLinear);
  item("piClipped", "Linear Clipped", piClipped);
  item("piLogarithmic", "Logarithmic", piLogarithmic);
}

// ---- lifecycle -------------------------------------------------------------------------

void TfPreviews::FormCreate() {
  fHaveActivated = false;
  CurrentOp.clear();
  Varnexa1->IO()->PreviewFont()->Assign(VXGetDialogFont(this));
  Varnexa2->IO()->PreviewFont()->Assign(VXGetDialogFont(this));
  // The result viewer's undo holds the clean copy that RefreshResult saves and UpdatePreview goes
  // back to. An undo step saved automatically by an effect would lie on top of it, and the next
  // Undo would no longer reach the clean copy.
  Varnexa2->Proc()->SetAutoUndo(false);
  PageControl1->SetActivePage(Pages[ppgContrast]);
  Varnexa2->Proc()->SetUndoLocation(vxMemory);
  UndoCaption.clear();
  Varnexa1->SetZoomFilter(VXGetGlobalSettings()->DefaultPreviewsZoomFilter);
  Varnexa2->SetZoomFilter(VXGetGlobalSettings()->DefaultPreviewsZoomFilter);
  tmrUpdatePreview->SetInterval(250);
  fUpdatingSize = false;
}

// Drops the transform object that RefreshResult makes on its first run and keeps for later ones.
void TfPreviews::FormDestroy() { FTImage.reset(); }

void TfPreviews::DoShow() {
  TForm::DoShow();
  // The pages are prepared once Show has returned: the events let through
  // during the preparation may free the form, and Show (and ShowModal
  // before its loop) still uses it after DoShow.
  if (!fHaveActivated) fPrepareTimer->SetEnabled(true);
}

// Prepares the dialog once, on the first tick of fPrepareTimer after the form is shown. The flag
// is set before the work starts, so a second call returns at once, while the view changes and
// clicks raised from here on are no longer ignored.
void TfPreviews::FormActivate() {
  if (fHaveActivated) return;
  fHaveActivated = true;
  fResized = false;
  if (OpList) OpList->Clear();
  fDoProgress = false;
  fDoChange = true;
  // Clears all loaded marks, so each page reads its parameters anew when it is first opened.
  InitPage(true);
  chkLockPreview->SetChecked(DefaultLockPreview);
  PreviewButton->SetEnabled(!chkLockPreview->Checked());
  PreviewButton->SetVisible(!chkLockPreview->Checked());
  ResetButton->SetVisible(ShowReset);
  hstEqualize->SetAttachedVarnexaProc(Varnexa2->Proc());
  hstLevels->SetAttachedVarnexaProc(Varnexa2->Proc());

  PageControl1->Hide();
  for (int32_t number = 0; number < kPreviewsPageCount; ++number) {
    Pages[size_t(number)]->SetTag(number);
    // A page gets its tab when the caller's set names it or holds peAll.
    Pages[size_t(number)]->SetTabVisible(pe.Contains(peAll) || pe.Contains(kPreviewsPages[size_t(number)].member));
  }
  // Without a page chosen by the caller, the first visible tab is taken. This must be settled
  // before the tabs are hidden below, because the search looks at visible tabs only.
  TTabSheet* start = InitialPage != nullptr ? InitialPage : PageControl1->FindNextPage(nullptr, true, true);
  // With a single page the tab strip is of no use: the tabs are hidden and the page's caption
  // becomes the form's title. The same branch is taken when no tab is visible, and then start may
  // be null, hence the check.
  if (!pe.Contains(peAll) && !MoreThanOneTabVisible()) {
    for (TTabSheet* page : Pages) page->SetTabVisible(false);
    PageControl1->SetStyle(tsFlatButtons);
    if (start != nullptr) SetCaption(start->Caption());
  }
  PageControl1->SetActivePage(start);
  PageControl1->Show();

  for (TVarnexaView* view : {Varnexa1, Varnexa2}) {
    view->SetChessboardStyle(12, bsSolid);
    view->SetBackground(
        VXGetStyleColor(this, 21, VXGetGlobalSettings()->PreviewImageBackgroundColor, false, true));
    view->SetBackgroundStyle(VXGetGlobalSettings()->PreviewImageBackgroundStyle);
  }
  Varnexa1->Fit(true);
  // Filled in preset order, so that an item's position in the list is the number of its preset.
  ListBox1->Items()->Clear();
  for (int32_t i = 0; i < VXGetFilterPresetCount(); ++i) ListBox1->Items()->Add(VXGetFilterPresetName(i));
  if (Application() != nullptr) {
    // The events processed here may close and free the form.
    const std::weak_ptr<int> alive = fAlive;
    Application()->ProcessMessages();
    if (alive.expired()) return;
  }
  // Loads the start page and builds the first result. fPrepared is set only after that, so it
  // stays false if the form was freed while messages were processed.
  PageControl1Change();
  fPrepared = true;
}

// Stops at the second visible tab; false therefore means one or none.
bool TfPreviews::MoreThanOneTabVisible() const {
  int32_t count = 0;
  for (int32_t i = 0; i < PageControl1->PageCount(); ++i)
    if (PageControl1->Pages(i)->TabVisible() && ++count > 1) return true;
  return false;
}

// Gives the page number, not the tab position: with the HSV tab active it is ppgHSV, although the
// tab index is 1. Without an active page it is -1, which callers must test before using it as an
// index.
int32_t TfPreviews::ActivePageNumber() const {
  TTabSheet* active = PageControl1->ActivePage();
  for (int32_t number = 0; number < kPreviewsPageCount; ++number)
    if (Pages[size_t(number)] == active) return number;
  return -1;
}

// InitPage(false) loads the page only on its first visit, so values the user has set survive
// switching to another tab and back. The result is rebuilt each time because the effect is now
// another one.
void TfPreviews::PageControl1Change() {
  InitPage(false);
  RefreshResult();
}

// ars marks the pages whose controls have been loaded since the last reset. Only the active page
// is loaded here, even with ResetAll; the others follow when they are opened. fDoChange is false
// meanwhile, to mark changes made by the loading and not by the user. The undo caption is fixed at
// this moment too, in the current language.
void TfPreviews::InitPage(bool ResetAll) {
  if (ResetAll) ars.fill(false);
  fDoChange = false;
  const int32_t number = ActivePageNumber();
  if (number >= 0 && !ars[size_t(number)]) {
    loadColourPage(number);
    loadTonePage(number);
    loadGeometryPage(number);
    loadFilterPage(number);
    loadEffectPage(number);
    loadReliefPage(number);
    ars[size_t(number)] = true;
    undos[size_t(number)] = detail::previewsUndoCaption(number);
  }
  fDoChange = true;
}

// Pages that were never loaded are left out: their controls do not show the stored parameters, and
// writing them back would overwrite those. OkButtonClick calls this only after the operation has
// succeeded.
void TfPreviews::StoreParams() {
  for (int32_t number = 0; number < kPreviewsPageCount; ++number) {
    if (!ars[size_t(number)]) continue;
    storeColourPage(number);
    storeTonePage(number);
    storeGeometryPage(number);
    storeFilterPage(number);
    storeEffectPage(number);
    storeReliefPage(number);
  }
}

// ---- the preview road -------------------------------------------------------------------

void TfPreviews::RefreshResult() {
  // Being static, the flag is shared by all dialogs of this type on the thread, not kept per form.
  static thread_local bool refreshing = false;
  // Fitting the source inside the computation reports a view change again.
  if (refreshing) return;
  refreshing = true;
  // Clears the flag on every way out, also when an exception leaves the function; otherwise no
  // later refresh would run.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{refreshing};
  // Painting stays off until the effect is in place, so the plain copy does not flash up. The
  // catch below lets nothing through, so UnlockPaint is reached after a failure as well.
  Varnexa2->LockPaint();
  try {
    TVXBitmap* source = Varnexa1->GetVXBitmap();
    TVXBitmap* result = Varnexa2->GetVXBitmap();
    const int32_t w = Varnexa1->ExtentX();
    const int32_t h = Varnexa1->ExtentY();
    // The result has the size of the view, not of the image. A source of 4000 x 3000 shown in a
    // 200 x 150 view is previewed on 30,000 pixels instead of 12 million. With an empty source, a
    // view without area or a failed allocation the old result stays.
    if (w > 0 && h > 0 && !source->IsEmpty() && result->Allocate(w, h, vx24RGB)) {
      int32_t xDst = 0, yDst = 0, dxDst = 0, dyDst = 0, xSrc = 0, ySrc = 0, dxSrc = 0, dySrc = 0;
      Varnexa1->GetRenderRectangles(xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc);
      // Stretches the visible part of the source over the whole result bitmap.
      source->StretchRectTo(result, 0, 0, w, h, xSrc, ySrc, dxSrc, dySrc,
                            VXGetGlobalSettings()->DefaultPreviewsZoomFilter, 255, 1.0);
      if (source->HasAlphaChannel() && result->HasAlphaChannel())
        result->AlphaChannel()->SetFull(source->AlphaChannel()->Full());
      Varnexa2->Update();
      // Keeps the copy before the effect touches it. UpdatePreview starts from this copy at each
      // change, so it must be saved after the stretch and before ApplyEffect.
      Varnexa2->Proc()->SaveUndo(vxuImage, false);
      if (!FTImage) {
        FTImage = std::make_unique<TVXFtImage>();
        FTImage->OnProgress = vxnFFT->Proc()->OnProgress;
      }
      // Has to run before the effect, on the fresh copy. UpdatePreview does not repeat it: a
      // changed setting on the FFT page works with what was prepared at the last refresh.
      if (ActivePageNumber() == ppgFFT) prepareFFTSource();
      ApplyEffect(Varnexa2, true);
    }
  } catch (...) {
    // The result keeps what it had.
  }
  Varnexa2->UnlockPaint();
  // The two histograms are attached to the result viewer and so are updated once its new image is
  // ready; the colour curve takes the source image instead.
  switch (ActivePageNumber()) {
    case ppgEqualization: hstEqualize->Update(); break;
    case ppgLevels: hstLevels->Update(); break;
    case ppgColorCurve: VXColorCurve1->AssignSource(Varnexa1->GetVXBitmap()); break;
    default: break;
  }
}

// Runs the active page's operation on Target: the small copy in Varnexa2 for a preview, the full
// image in Varnexa1 for OK and for copying the result to the source. Exceptions pass to the
// caller, and each caller that must keep an image intact has its own way back. CurrentOp is
// emptied first, so a caller that still needs the old text must take it before the call.
void TfPreviews::ApplyEffect(TVarnexaView* Target, bool IsPreview) {
  // Previews get an empty record and report no progress; OkButtonClick sets fDoProgress just
  // before the final run.
  const TProgressRec progress = fDoProgress ? Progress : TProgressRec{};
  CurrentOp.clear();
  const int32_t number = ActivePageNumber();
  if (number >= 0) {
    applyColourPage(number, Target, IsPreview, progress);
    applyTonePage(number, Target, progress);
    applyGeometryPage(number, Target, IsPreview);
    applyFilterPage(number, Target, progress);
    applyEffectPage(number, Target, IsPreview, progress);
    applyReliefPage(number, Target, IsPreview, progress);
  }
  if (IsPreview) {
    // On the resize page the result is shown at 100 percent, because fitting it to the view would
    // hide the change of size.
    if (PageControl1->ActivePageIndex() == kPrvResizePageIndex)
      Target->SetZoom(100);
    else
      Target->Fit(true);
  }
  UpdateSourceInteraction();
}

// The refresh at the end still uses the page's current settings, now on the changed source.
// ResultToSourceButtonClick therefore reloads the pages afterwards and refreshes once more.
void TfPreviews::ApplyToSource() {
  ApplyEffect(Varnexa1, false);
  Varnexa1->Update();
  Varnexa1->Repaint();
  RefreshResult();
}

// Not immediate, the call only restarts the timer, and only with the lock box checked; unchecked,
// nothing happens until the Preview button is clicked. Immediate, the result is rebuilt now,
// whatever the box says. In both cases a pending tick is cancelled first, so that it cannot repeat
// the work.
void TfPreviews::UpdatePreview(bool Immediate) {
  tmrUpdatePreview->SetEnabled(false);
  if (!Immediate) {
    if (chkLockPreview->Checked()) tmrUpdatePreview->SetEnabled(true);
    return;
  }
  // Before the first rebuild there is no clean copy to start from.
  if (!Varnexa2->Proc()->CanUndo()) return;
  // Goes back to the clean copy so that effects do not pile up: after a change from 10 to 20 the
  // preview shows 20 applied once, not 20 on top of 10.
  Varnexa2->Proc()->Undo(false);
  try {
    ApplyEffect(Varnexa2, true);
  } catch (...) {
    // As in RefreshResult: the preview keeps the clean copy.
  }
  Varnexa2->Repaint();
}

void TfPreviews::UpdateSourceInteraction() {
  const int32_t number = ActivePageNumber();
  if (number < 0) return;
  TVXMouseInteractGeneral interact = Varnexa1->MouseInteractGeneral();
  if (number == ppgCrop) {
    interact.Include(miSelect);
  } else {
    interact.Exclude(miZoom);
    interact.Exclude(miScroll);
  }
  TVXMouseWheelParams* wheel = Varnexa1->MouseWheelParams();
  if (prvFixedSourcePage(number)) {
    interact.Exclude(miZoom);
    if (wheel != nullptr) wheel->SetAction(vxmwNone);
  } else {
    interact.Include(miZoom);
    if (wheel != nullptr) wheel->SetAction(vxmwZoom);
  }
  Varnexa1->SetMouseInteract(interact);
  if (number == ppgCrop)
    CropControlChange(nullptr);
  else
    Varnexa1->Deselect();
  // These operations take the whole source, so all of it must be in view for the preview to match.
  // The fit can report a view change; when this runs inside RefreshResult, its guard ignores that.
  if (prvFixedSourcePage(number)) Varnexa1->Fit(true);
}

void TfPreviews::tmrUpdatePreviewTimer() { UpdatePreview(true); }

void TfPreviews::PreviewButtonClick() { UpdatePreview(true); }

// The preview is brought up to date on checking and on unchecking. The Preview button is offered
// only while the box is unchecked, since otherwise the timer does its work.
void TfPreviews::chkLockPreviewClick() {
  if (!fHaveActivated) return;
  UpdatePreview(true);
  PreviewButton->SetEnabled(!chkLockPreview->Checked());
  PreviewButton->SetVisible(!chkLockPreview->Checked());
}

void TfPreviews::Varnexa1ViewChange() {
  // Until the form is activated the pages are not loaded, so view changes from building and laying
  // out the form are ignored.
  if (fHaveActivated) RefreshResult();
}

// ---- buttons ----------------------------------------------------------------------------

void TfPreviews::OkButtonClick() {
  const TCursor saved = Screen()->Cursor();
  Screen()->SetCursor(crHourGlass);
  // Puts the old cursor back on the early return after an error as well as at the normal end.
  struct Restore {
    TCursor cursor;
    ~Restore() { Screen()->SetCursor(cursor); }
  } restore{saved};
  fDoProgress = true;
  // An operation that fails (too large a result, an image it cannot take)
  // is told to the user; the dialog stays open and the image as it was.
  try {
    TVXBitmap kept;
    // Copied outside the inner try on purpose: if the copy itself fails, for lack of memory for
    // instance, the outer handler reports it and the source is not overwritten with an incomplete
    // copy.
    kept.Assign(Varnexa1->GetVXBitmap());
    try {
      ApplyEffect(Varnexa1, false);
    } catch (...) {
      // The operation may have stopped halfway, so the whole image is put back before the error is
      // passed on to be shown.
      Varnexa1->GetVXBitmap()->Assign(&kept);
      throw;
    }
  } catch (const std::exception& e) {
    fDoProgress = false;
    CurrentOp.clear();
    Varnexa1->Update();
    // Takes back the mrOk that the button set, which keeps the dialog open. The return below skips
    // the undo caption, the stored parameters and the operation list, so a failed attempt leaves
    // no trace in them.
    SetModalResult(mrNone);
    detail::showMessageBox(e.what(), std::string(), true);
    return;
  }
  Varnexa1->Update();
  const int32_t number = ActivePageNumber();
  // Appends to what earlier copies to the source have left, so two steps might read
  // "Contrast/Brightness, Rotate".
  if (number >= 0) UndoCaption += (UndoCaption.empty() ? "" : ", ") + undos[size_t(number)];
  StoreParams();
  DefaultLockPreview = chkLockPreview->Checked();
  if (!CurrentOp.empty() && OpList) OpList->Add(CurrentOp);
}

void TfPreviews::ResultToSourceButtonClick() {
  // Must come before ApplyToSource: CurrentOp still holds the text of the last preview, and
  // ApplyEffect empties it.
  if (!CurrentOp.empty() && OpList) OpList->Add(CurrentOp);
  ApplyToSource();
  InitPage(true);
  RefreshResult();
  const int32_t number = ActivePageNumber();
  if (number >= 0) UndoCaption += (UndoCaption.empty() ? "" : ", ") + undos[size_t(number)];
}

// With HardReset the stored parameters themselves go back to their defaults; without it the
// controls return to the values last stored. Clearing a page's mark in ars makes InitPage load it
// again, for the active page alone or, with ResetAllTabs, for each page as it is opened. The
// preview follows at once, even when it is not locked.
void TfPreviews::ResetButtonClick() {
  if (HardReset && fIPDialogParams) fIPDialogParams->SetDefaultParams();
  const int32_t number = ActivePageNumber();
  if (!ResetAllTabs && number >= 0) ars[size_t(number)] = false;
  InitPage(ResetAllTabs);
  UpdatePreview(true);
}

// ---- layout -----------------------------------------------------------------------------

void TfPreviews::Resize() {
  FormResize();
  TForm::Resize();
}

void TfPreviews::FormResize() {
  if (Varnexa1 == nullptr || PageControl1 == nullptr || chkLockPreview == nullptr) return;
  const double s = VXGetDPIScale(this);
  // The layout is reckoned from a client area of 619 x 462 at scale 1, and dw and dh are what the
  // form has beyond it. Two viewers share the width, hence the half; they stand side by side, so
  // each gets the full extra height. At 719 x 562, dw is 50 and dh 100, giving viewers of 282 x
  // 288. A smaller form gives negative values: 554 x 422 yields -32 and -40, so 200 x 148.
  const int32_t dw = int32_t((ClientWidth() - 619 * s) / 2);
  const int32_t dh = int32_t(ClientHeight() - 462 * s);
  auto T = [](double x) { return int32_t(x); };
  fResized = true;
  // The least size of the form, as the window's least client size.
  if (auto* widget = static_cast<QWidget*>(detail::controlWidget(this))) {
    // 548 x 454 is meant for the outer window, while the widget's minimum applies to its inside,
    // so the frame is taken off: with a frame 16 wide the width becomes 532 at scale 1. The
    // maximum with 0 keeps the value from going negative.
    widget->setMinimumSize(std::max(0, T(548 * s) - (Width() - ClientWidth())),
                           std::max(0, T(454 * s) - (Height() - ClientHeight())));
  }
  Varnexa1->SetBounds(Varnexa1->Left(), Varnexa1->Top(), T(232 * s + dw), T(188 * s + dh));
  Varnexa2->SetBounds(T(275 * s + dw), Varnexa2->Top(), Varnexa1->Width(), Varnexa1->Height());
  // The Reset button ends level with the bottom of the result viewer and the Preview button sits
  // above it, so the viewer must be placed first and Reset before Preview.
  ResetButton->SetTop(Varnexa2->Top() + Varnexa2->Height() - ResetButton->Height());
  PreviewButton->SetTop(ResetButton->Top() - PreviewButton->Height() - T(6 * s));
  if (!VXIsLeftButtonDown() && fHaveActivated) Varnexa1->Fit(true);
  ResultToSourceButton->SetBounds(T(249 * s + dw), T(103 * s + dh / 2), ResultToSourceButton->Width(),
                                  ResultToSourceButton->Height());
  Label2->SetLeft(T(275 * s + dw));
  chkLockPreview->SetTop(ClientHeight() - chkLockPreview->Height() - T(11 * s));
  const int32_t pageTop = T(Varnexa1->Top() + Varnexa1->Height() + 10 * s);
  const int32_t pageLeft = Varnexa1->Left();
  // Fills the room between the viewers and the lock box, and so depends on both having their new
  // places already.
  PageControl1->SetBounds(pageLeft, pageTop, T(ClientWidth() - pageLeft - 12 * s),
                          T(chkLockPreview->Top() - 7 * s - pageTop));
  const int32_t buttonLeft = ClientWidth() - OkButton->Width() - T(12 * s);
  for (TButton* button : {OkButton, CancelButton, PreviewButton, ResetButton}) button->SetLeft(buttonLeft);
  detail::paintDialogBackground(Image1, chkLockPreview);
}

// With the left button down FormResize leaves the source as it is: it is
// fitted here, once, when the user lets go of the frame.
void TfPreviews::EndSizeMove() {
  // fResized is set by FormResize, so dragging the window without changing its size causes no new
  // fit and no rebuild of the result.
  if (fResized) Varnexa1->Fit(true);
  fResized = false;
}

void TfPreviews::WndProc(TMessage& Message) {
  // Windows sends this message when the user stops moving or sizing the window. It is passed on to
  // the base class like any other.
  if (Message.Msg == WM_EXITSIZEMOVE && Varnexa1 != nullptr) EndSizeMove();
  TForm::WndProc(Message);
}

// ---- language ---------------------------------------------------------------------------

void TfPreviews::UpdateLanguage() {
  // Held false while captions and page texts change, as in InitPage, so that those changes are not
  // taken for the user's.
  fDoChange = false;
  const MsgLanguageRow& row = VXLanguageTable[size_t(VXGetGlobalSettings()->MsgLanguage())];
  Font()->SetCharset(row.Charset);
  // A language row without a font name leaves the current font and sets only the character set.
  if (row.FontName[0] != '\0') Font()->SetName(row.FontName);
  // Also replaces the title that FormActivate takes from a single page. The undo captions already
  // held in undos keep the language in which their page was loaded.
  SetCaption(VXGetMsgWord(VXMSG_PREVIEW));
  Label1->SetCaption(VXGetMsgWord(VXMSG_SOURCE) + ":");
  Label2->SetCaption(VXGetMsgWord(VXMSG_RESULT) + ":");
  OkButton->SetCaption(VXGetMsgWord(VXMSG_OK));
  CancelButton->SetCaption(VXGetMsgWord(VXMSG_CANCEL));
  chkLockPreview->SetCaption(VXGetMsgWord(VXMSG_LOCKPREVIEW));
  chkLockPreview->SetHint(VXGetMsgWord(VXMSG_LOCKPREVIEWHINT));
  ResultToSourceButton->SetHint(VXGetMsgWord(VXMSG_COPYRESULTTOSOURCE));
  PreviewButton->SetCaption(VXGetMsgWord(VXMSG_PREVIEW));
  ResetButton->SetCaption(VXGetMsgWord(VXMSG_RESET));
  for (int32_t number = 0; number < kPreviewsPageCount; ++number)
    Pages[size_t(number)]->SetCaption(VXGetMsgWord(kPreviewsPages[size_t(number)].captionWord));
  colourPagesLanguage();
  tonePagesLanguage();
  geometryPagesLanguage();
  filterPagesLanguage();
  effectPagesLanguage();
  reliefPagesLanguage();
  fDoChange = true;
}

}  // namespace varnexa
