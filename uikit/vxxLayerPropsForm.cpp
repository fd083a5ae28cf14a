// The layer property dialog and the viewer's way to it.

#include "uikit/vxxLayerPropsForm.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/varnexa_io.h"
#include "platform/gui/screen.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/std_controls.h"
#include "uikit/form_building_p.h"
#include "uikit/vxxLayerProps.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The page shown when the dialog was last closed, for this process.
int32_t& lpdLastPage() {
  // Starts at -1, which FormShow's range check rejects, so the first dialog keeps whatever page
  // the panel has chosen.
  static int32_t page = -1;
  return page;
}

// Restores the cursor the scope found.
struct LpdCursor {
  // The scope spans the whole of ShowProperties, and being declared before the form there it is
  // destroyed after it, so the old cursor returns once the dialog is gone.
  LpdCursor() : saved(Screen()->Cursor()) { Screen()->SetCursor(crHourGlass); }
  ~LpdCursor() { Screen()->SetCursor(saved); }
  TCursor saved;
};

}  // namespace

TVXLayerPropertiesDlg::TVXLayerPropertiesDlg(TComponent* AOwner) : TForm(AOwner) {
  SetName("VXLayerPropertiesDlg");
  SetBiDiMode(detail::languageBiDiMode());
  SetBorderStyle(bsSizeable);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientSize(387, 455);
  pnlButtons = detail::makeControl<TPanel>(this, "pnlButtons");
  pnlButtons->SetBevelOuter(bvNone);
  pnlButtons->SetBounds(0, 410, 387, 45);
  pnlButtons->SetAlign(alBottom);
  btnOK = detail::makeControl<TButton>(pnlButtons, "btnOK", "OK");
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);
  // Edits still waiting for the panel's apply timer reach the layer first.
  btnOK->OnClick = [this](TObject*) { VXLayerProps->FlushChanges(); };
  btnCancel = detail::makeControl<TButton>(pnlButtons, "btnCancel", "Cancel");
  btnCancel->SetCancel(true);
  // The button just sets the modal result; ShowProperties does the rollback, by calling
  // CancelChanges once ShowModal has returned.
  btnCancel->SetModalResult(mrCancel);
  pnlButtons->OnResize = [this](TObject*) { layoutButtons(); };
  pnlMain = detail::makeControl<TPanel>(this, "pnlMain");
  pnlMain->SetBevelOuter(bvNone);
  pnlMain->SetAlign(alClient);
  VXLayerProps = new TVXLayerProps(pnlMain);
  VXLayerProps->SetParent(pnlMain);
  // The panel keeps a border of 6 pixels inside pnlMain.
  pnlMain->OnResize = [this](TObject*) {
    // The 12 is the border on both sides: a client area of 387 by 410 gives a panel of 375 by 398.
    // The lower bound of 0 keeps a very small window from producing a negative size.
    VXLayerProps->SetBounds(6, 6, std::max(0, pnlMain->ClientWidth() - 12), std::max(0, pnlMain->ClientHeight() - 12));
  };
  layoutButtons();
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  // Called last because it already uses VXLayerProps.
  FormCreate(this);
}

TVXLayerPropertiesDlg::~TVXLayerPropertiesDlg() = default;

void TVXLayerPropertiesDlg::layoutButtons() {
  // Places the buttons from the right and bottom edges. With a 387 by 45 panel, Cancel lands at
  // 289, 10 and OK at 191, 10, leaving 8 pixels between them.
  const int32_t w = pnlButtons->ClientWidth(), h = pnlButtons->ClientHeight();
  btnCancel->SetBounds(w - 8 - 90, h - 8 - 27, 90, 27);
  btnOK->SetBounds(btnCancel->Left() - 8 - 90, btnCancel->Top(), 90, 27);
}

// Takes any index unchecked, since the pages to test it against exist only once a dialog is shown.
void TVXLayerPropertiesDlg::SetStartPage(int32_t PageIndex) noexcept { lpdLastPage() = PageIndex; }

void TVXLayerPropertiesDlg::FormCreate(TObject*) {
  // The snapshot taken when the dialog opens lasts until OK or Cancel.
  VXLayerProps->SetLiveUpdate(false);
  // The platform's buttons carry no glyphs, so the setting that removes
  // them (UseButtonGlyphsInDialogs) has nothing to remove here.
}

void TVXLayerPropertiesDlg::UpdateLanguage() {
  btnOK->SetCaption(VXGetMsgWord(VXMSG_OK));
  btnCancel->SetCaption(VXGetMsgWord(VXMSG_CANCEL));
}

void TVXLayerPropertiesDlg::FormShow(TObject*) {
  UpdateLanguage();
  TPageControl* pages = VXLayerProps->Frame()->pgcLayers;
  const int32_t last = lpdLastPage();
  // The remembered page may come from a dialog on another kind of layer, so it is used only if the
  // index exists and its tab is visible here; otherwise the active page stays.
  if (last >= 0 && last < pages->PageCount() && pages->Pages(last)->TabVisible()) pages->SetActivePageIndex(last);
  // Replaces the hourglass set by ShowProperties, which would otherwise stay on while the user
  // edits.
  Screen()->SetCursor(crDefault);
}

void TVXLayerPropertiesDlg::FormClose(TObject*, TCloseAction&) {
  lpdLastPage() = VXLayerProps->Frame()->pgcLayers->ActivePageIndex();
}

void TVXLayerPropertiesDlg::attach(TVarnexaView* View, int32_t LayerIdx) {
  SetCaption(VXGetMsgWord(VXMsg_SetLayerProperties));
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const double scale = VXGetDPIScale(this);
  // The stored size is free of DPI scaling: 400 at a scale of 1.5 opens 600 wide. If either value
  // is zero or negative, the constructor's size stays.
  if (settings->LayerPropertiesDialogWidth > 0 && settings->LayerPropertiesDialogHeight > 0)
    SetClientSize(int32_t(settings->LayerPropertiesDialogWidth * scale),
                  int32_t(settings->LayerPropertiesDialogHeight * scale));
  VXLayerProps->SetAttachedVarnexaView(View);
  VXLayerProps->SetLayerIndex(LayerIdx);
  TVarnexaIO* io = View ? View->IO() : nullptr;
  SetFont(io && io->PreviewFontEnabled() && io->PreviewFont() ? io->PreviewFont() : VXGetDialogFont(this));
}

TVXLayerPropertiesDlg* TVXLayerPropertiesDlg::CreateForLayer(TComponent* Owner, TVarnexaView* View, int32_t LayerIdx,
                                                             const std::string& Caption) {
  // The unique_ptr frees the form if attach throws; release then hands it to the caller.
  auto form = std::make_unique<TVXLayerPropertiesDlg>(Owner);
  form->attach(View, LayerIdx);
  // An empty caption keeps the title set by attach and the panel's own heading mode.
  if (!Caption.empty()) {
    form->SetCaption(Caption);
    form->VXLayerProps->SetHeading(Caption);
    form->VXLayerProps->SetHeadingMode(vxhCustom);
  }
  return form.release();
}

bool TVXLayerPropertiesDlg::ShowProperties(TVarnexaView* View, int32_t LayerIdx) {
  LpdCursor cursor;
  auto form = std::make_unique<TVXLayerPropertiesDlg>(nullptr);
  form->attach(View, LayerIdx);
  // Runs after attach, so the handler gets a dialog already bound to its layer and can adjust it
  // before it appears.
  if (View && View->OnShowDialog) View->OnShowDialog(View, vxfLayerProperties, form.get());
  // Any result other than mrCancel counts as accepted.
  const bool result = form->ShowModal() != mrCancel;
  if (!result) form->VXLayerProps->CancelChanges();
  const double scale = VXGetDPIScale(form.get());
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The size is kept after a cancel too. Dividing by the scale undoes the multiplication in
  // attach: 600 at 1.5 is stored as 400.
  settings->LayerPropertiesDialogWidth = int32_t(Round(form->ClientWidth() / scale));
  settings->LayerPropertiesDialogHeight = int32_t(Round(form->ClientHeight() / scale));
  return result;
}

}  // namespace varnexa
