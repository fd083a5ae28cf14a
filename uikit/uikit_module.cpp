/*
 * Connects the ready-made dialogs, the viewer's hover toolbar and the popup menu fillers to front
 * ends that reach them through hook structs. Two install functions fill those structs with the
 * functions and lambdas below, and two matching ones put empty structs or null back. Each run
 * function builds its dialog from the request and the owner's settings, shows it modally and
 * returns true only when the user accepted. The form-based ones also hand the form to the event
 * handlers of the owner, viewer or grid before it shows, so a handler can still change it. The
 * dialogs belong to the call and are destroyed when it returns.
 */
#include "uikit/uikit_module.h"

#include <algorithm>
#include <memory>

#include "io/io_params.h"
#include "layers/text_layer.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "mio/varnexa_mio.h"
#include "mio/multi_image_view.h"
#include "mio/varnexa_mio_hooks.h"
#include "procfront/dialog_params.h"
#include "procfront/proc_dialog_hooks.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/application.h"
#include "foundation/ui/vx_edit.h"
#include "foundation/vxsettings.h"
#include "uikit/contact_sheet_form.h"
#include "uikit/hover_toolbars.h"
#include "uikit/iopreviews.h"
#include "uikit/popup_menus.h"
#include "uikit/previews.h"
#include "uikit/print_forms.h"
#include "uikit/vxopensavedlg.h"
#include "uikit/vxxBrushProps.h"
#include "uikit/vxxColorButton.h"
#include "uikit/vxxLayerPropsForm.h"
#include "uikit/vxxRichEdit.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_hooks.h"

namespace varnexa {

namespace {

// Shows the open or the save dialog and passes the choice back through the two reference
// parameters. A cancelled dialog returns false and leaves both of them as the caller had them.
bool runFileDialog(TVarnexaIO* Owner, const IoFileDialogRequest& Request, std::string& FileName,
                   int32_t& SelectedFrame) {
  std::unique_ptr<TOpenVarnexaDialog> dialog;
  // A second, non-owning pointer to the object that dialog owns. It stays null for an open dialog
  // and is what lets the save-only setter further down be reached after the move into the base
  // pointer.
  TSaveVarnexaDialog* save = nullptr;
  if (Request.Save) {
    auto made = std::make_unique<TSaveVarnexaDialog>(Owner);
    save = made.get();
    dialog = std::move(made);
  } else {
    dialog = std::make_unique<TOpenVarnexaDialog>(Owner);
  }
  dialog->SetInitialDir(Request.InitialDir);
  dialog->SetFileName(Request.InitialFileName);
  dialog->SetAlwaysAnimate(Request.AlwaysAnimate);
  // The options are read, extended and written back, so those the dialog starts with stay in
  // force. The overwrite prompt is considered just for saving and multiple selection just for
  // opening.
  TOpenOptions options = dialog->Options();
  options.Include(ofEnableSizing);
  if (Request.Save && Request.OverwritePrompt) options.Include(ofOverwritePrompt);
  if (!Request.Save && Request.MultiSelect) options.Include(ofAllowMultiSelect);
  dialog->SetOptions(options);
  // A filter in the request replaces the automatic one, so the automatic setting is switched off
  // before the text goes in. With an empty filter the dialog keeps its own setting.
  if (!Request.Filter.empty()) {
    dialog->SetAutoSetFilter(false);
    dialog->SetFilter(Request.Filter);
  }
  dialog->SetAutoSetFilterFileType(Request.LimitToFileType);
  if (save != nullptr) save->SetAttachedVarnexaIO(Owner);
  dialog->SetFilterDefault(Request.DefaultFilter);
  dialog->SetFilterIndex(Request.FilterIndex);
  dialog->SetAutoAdjustDPI(Owner->AutoAdjustDPI());
  dialog->SetFilteredAdjustDPI(Owner->FilteredAdjustDPI());
  dialog->SetExtendedFilters(Request.ExtendedFilters);
  dialog->SetShowFormats(Request.ShowFormats);
  if (!Request.Title.empty()) dialog->SetTitle(Request.Title);
  if (!dialog->Execute()) return false;
  FileName = dialog->FileNameW();
  // With several files the names come back in one string, separated by bars: a.png and b.png give
  // "a.png|b.png", and a single file has no bar. If the list is empty, the plain file name taken
  // above stands.
  if (Request.MultiSelect && !dialog->Files().empty()) {
    FileName.clear();
    for (const std::string& name : dialog->Files()) FileName += (FileName.empty() ? "" : "|") + name;
  }
  SelectedFrame = dialog->SelectedFrame();
  return true;
}

// Shows the save-parameters form for the pages asked for. The attached component need not be a
// TVarnexaView: viewer is then null, and the mouse wheel settings and the viewer's OnShowDialog
// are skipped.
bool runPreviewsForm(TVarnexaIO* Owner, TPreviewParams Pages) {
  auto* viewer = dynamic_cast<TVarnexaView*>(Owner->AttachedVarnexa());
  auto form = std::make_unique<TfIOPreviews>(nullptr);
  form->DefaultLockPreview = Owner->PreviewsParams().Contains(ioppDefaultLockPreview);
  form->SetApplyButtonVisible(Owner->PreviewsParams().Contains(ioppApplyButton));
  form->Params = Owner->Params();
  form->Simplified = Owner->SimplifiedParamsDialogs();
  form->DitherMethod = Owner->DefaultDitherMethod();
  form->UpdateLanguage();
  form->SetFont(Owner->PreviewFontEnabled() && Owner->PreviewFont() != nullptr ? Owner->PreviewFont()
                                                                                : VXGetDialogFont(form.get()));
  // The source shows the front end's image itself, never a copy.
  form->vxnSource()->SetExternalBitmap(Owner->VXBitmap());
  if (viewer != nullptr) {
    form->vxnSource()->SetMouseWheelParams(viewer->MouseWheelParams());
    form->vxnPreview()->SetMouseWheelParams(viewer->MouseWheelParams());
  }
  form->vxnSource()->Update();
  form->vxnPreview()->Blank();
  bool result = false;
  try {
    // When the form does not accept the pages, neither the handlers nor the dialog run and the
    // result stays false, just as for a cancelled dialog.
    if (form->SetPreviewParams(Pages)) {
      if (Owner->OnIOPreview) Owner->OnIOPreview(Owner, form.get());
      if (viewer != nullptr && viewer->OnShowDialog) viewer->OnShowDialog(viewer, vxfIOPreview, form.get());
      result = form->ShowModal() == mrOk;
    }
  } catch (...) {
    // The bitmap is borrowed from Owner, so it is detached before the exception goes on and the
    // form is destroyed. The normal path does the same after the try block.
    form->vxnSource()->SetExternalBitmap(nullptr);
    throw;
  }
  form->vxnSource()->SetExternalBitmap(nullptr);
  return result;
}

// The program's file name without folder and extension.
std::string programName() {
  // Traced: "/opt/app/view.bin" becomes "view.bin" and then "view". Only the last extension goes,
  // so "a.b.c" gives "a.b". The dot > 0 test keeps a name such as ".tool" from being cut down to
  // nothing.
  std::string name = Application()->ExeName();
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Shows the single-image print preview: TfvxPrnForm1 for vxdtMaxi, TfvxPrnForm2 for any other
// dialog type. Both are driven through their common base, so the steps below hold for either form.
bool runPrintPreviewForm(TVarnexaIO* Owner, const IoPrintPreviewRequest& Request) {
  std::unique_ptr<detail::PrintFormBase> form;
  if (Request.DialogType == vxdtMaxi)
    form = std::make_unique<TfvxPrnForm1>(nullptr);
  else
    form = std::make_unique<TfvxPrnForm2>(nullptr);
  // From here on the form gets its inputs, and InitializeForm follows once they are in. A setting
  // moved below that call would come too late for whatever InitializeForm takes from the form.
  form->IO = Owner;
  form->DialogsMeasureUnit = Owner->DialogsMeasureUnit();
  form->PrintPreviewParams = Owner->PrintPreviewParams();
  form->SetFont(Owner->PreviewFontEnabled() && Owner->PreviewFont() != nullptr ? Owner->PreviewFont()
                                                                                : VXGetDialogFont(form.get()));
  // An empty task name falls back to the program's file name here, whereas the multi-image preview
  // falls back to the application's title.
  form->TaskName = Request.TaskName.empty() ? programName() : Request.TaskName;
  if (Request.DialogType == vxdtMaxi) {
    // The large form opens at the top left corner in its own size. poDesigned makes it keep the
    // bounds given on the next line instead of being placed automatically.
    form->SetPosition(poDesigned);
    form->SetBounds(0, 0, form->Width(), form->Height());
  }
  form->PrintAnnotations = Request.PrintAnnotations;
  form->PrintLayers = Request.PrintLayers;
  form->PrintingMaintainAR = Owner->PrintingMaintainAR();
  form->InitializeForm();
  form->SetDialogCaption(Request.Caption.empty() ? VXGetMsgWord(VXMSG_PRINT) : Request.Caption);
  if (Owner->OnIOPreview) Owner->OnIOPreview(Owner, form.get());
  auto* viewer = dynamic_cast<TVarnexaView*>(Owner->AttachedVarnexa());
  if (viewer != nullptr && viewer->OnShowDialog)
    viewer->OnShowDialog(viewer, Request.DialogType == vxdtMaxi ? vxfMaxiPrintPreview : vxfPrintPreview, form.get());
  const TIOPrintPreviewParams* params = Owner->PrintPreviewParams();
  // Each form has its own remembered flag: MaxiDlgMaximized for the large one, DlgMaximized for
  // the others. The border icons change for vxdtDialog alone, and only when it opens maximized.
  if (Request.DialogType == vxdtMaxi ? params->MaxiDlgMaximized : params->DlgMaximized) {
    form->SetWindowState(wsMaximized);
    if (Request.DialogType == vxdtDialog) form->SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
  }
  // Runs after the handlers and the window state, so the preview starts from the settings and size
  // they left behind.
  form->PrintPreview();
  return form->ShowModal() == mrOk;
}

// The grid the multi-image front end is attached to, if it is one.
TVXView* umAttachedGrid(TVarnexaMIO* Owner) {
  IVXMultiImageView* view = Owner->AttachedMView();
  // Null both when nothing is attached and when the attached view's component is not a TVXView.
  // The callers test for null before they touch OnShowDialog.
  return view != nullptr ? dynamic_cast<TVXView*>(view->ViewComponent()) : nullptr;
}

// The multi-image counterpart of runPrintPreviewForm. There is a single form class, and the
// handler told about the dialog is the attached grid's OnShowDialog; Owner has no handler called
// here.
bool runMultiPrintPreviewForm(TVarnexaMIO* Owner, const MioPrintPreviewRequest& Request) {
  auto form = std::make_unique<TfvxPrnForm3>(nullptr);
  form->MIO = Owner;
  form->SetFont(Owner->PreviewFontEnabled() ? Owner->PreviewFont() : VXGetDialogFont(form.get()));
  form->TaskName = Request.TaskName.empty() ? Application()->Title() : Request.TaskName;
  form->DialogsMeasureUnit = Owner->DialogsMeasureUnit();
  form->PrintPreviewParams = Owner->PrintPreviewParams();
  form->PrintAnnotations = Request.PrintAnnotations;
  form->PrintingMaintainAR = Owner->PrintingMaintainAR();
  form->InitializeForm();
  form->SetDialogCaption(Request.Caption.empty() ? VXGetMsgWord(VXMSG_PRINT) : Request.Caption);
  if (TVXView* grid = umAttachedGrid(Owner); grid != nullptr && grid->OnShowDialog)
    grid->OnShowDialog(grid, vxfMultiPrintPreview, form.get());
  if (Owner->PrintPreviewParams()->DlgMaximized) form->SetWindowState(wsMaximized);
  form->PrintPreview();
  return form->ShowModal() == mrOk;
}

// Shows the contact sheet saving form. It follows the steps of the multi-image print preview but
// restores its settings with LoadParameters instead of calling InitializeForm.
bool runSavePreviewForm(TVarnexaMIO* Owner, const MioSavePreviewRequest& Request) {
  auto form = std::make_unique<TfvxPrnForm4>(nullptr);
  form->MIO = Owner;
  form->PrintPreviewParams = Owner->PrintPreviewParams();
  form->SetFont(Owner->PreviewFontEnabled() ? Owner->PreviewFont() : VXGetDialogFont(form.get()));
  form->LoadParameters();
  form->SetDialogCaption(Request.Caption.empty() ? VXGetMsgWord(VXMsg_SaveContactSheets) : Request.Caption);
  if (TVXView* grid = umAttachedGrid(Owner); grid != nullptr && grid->OnShowDialog)
    grid->OnShowDialog(grid, vxfMultiSavePreview, form.get());
  if (Owner->PrintPreviewParams()->DlgMaximized) form->SetWindowState(wsMaximized);
  // The heading goes in after LoadParameters, so nothing restored there can replace it, and before
  // PrintPreview, so the first preview already has it.
  form->SetHeadingText(Request.Heading);
  form->PrintPreview();
  return form->ShowModal() == mrOk;
}

std::unique_ptr<IVXViewHoverToolbar> createViewHoverToolbar(TVarnexaView* View) {
  // Owned by the view as well, so that a language change reaches its
  // toolbar; the view frees it before its owned components.
  auto toolbar = std::make_unique<TVarnexaViewHoverToolbar>(View, 1);
  // The View given to the constructor is the toolbar's component owner. Which view the toolbar
  // works on is a separate setting, made here.
  toolbar->SetAttachedVarnexaView(View);
  return toolbar;
}

void fillVXEditPopupMenu(TPopupMenu* Menu, TVXEdit* Edit) {
  // The global settings are read on each call, so a changed RichEditorPopupMenu takes effect the
  // next time a menu is filled.
  VXFillRichEditPopupMenu(Menu, Edit, VXGetGlobalSettings()->RichEditorPopupMenu);
}

// Runs the image processing dialog. Request carries data both ways: after OK it holds the
// processed image, the undo caption and the lock state, while any other way of closing returns
// false before those are written.
bool runProcPreviewsForm(TVarnexaProc* Owner, ProcPreviewsRequest& Request) {
  auto* viewer = dynamic_cast<TVarnexaView*>(Owner->AttachedVarnexa());
  // Owned here alone: the processing component going while the dialog is
  // up must not free it a second time.
  auto form = std::make_unique<TfPreviews>(nullptr);
  if (Request.IsResizeable) {
    form->SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
    form->SetBorderStyle(bsSizeable);
  } else {
    form->SetBorderIcons(TBorderIcons{biSystemMenu});
    form->SetBorderStyle(bsDialog);
  }
  TIPDialogParams* params = Owner->IPDialogParams();
  // The remembered dialog size is kept free of the screen's scale. At scale 1.5 a stored width of
  // 800 opens as 1200 pixels, and on closing 1200 / 1.5 stores 800 again.
  const double scale = VXGetDPIScale(form.get());
  form->Varnexa1->SetBackground(Owner->Background());
  form->Varnexa2->SetBackground(Owner->Background());
  form->btnRotateBackground->SetSelectedColor(Owner->Background());
  form->btnCropBackground->SetSelectedColor(Owner->Background());
  if (viewer != nullptr) {
    form->Varnexa1->SetEnableAlphaChannel(viewer->EnableAlphaChannel());
    form->Varnexa2->SetEnableAlphaChannel(viewer->EnableAlphaChannel());
  }
  // The first positive value wins: the request's width, used as pixels without scaling, then the
  // remembered width times the scale, then the default. The default sets the client width, not the
  // outer one, and is truncated: at scale 1.5, 619 gives 928.5 and so 928.
  if (Request.FormWidth > 0)
    form->SetWidth(Request.FormWidth);
  else if (params->DialogWidth > 0)
    form->SetWidth(int32_t(Round(params->DialogWidth * scale)));
  else
    form->SetClientWidth(int32_t(619 * scale));
  // The height follows the same order as the width but is chosen independently, so a request may
  // fix one and leave the other to the remembered size.
  if (Request.FormHeight > 0)
    form->SetHeight(Request.FormHeight);
  else if (params->DialogHeight > 0)
    form->SetHeight(int32_t(Round(params->DialogHeight * scale)));
  else
    form->SetClientHeight(int32_t(462 * scale));
  // One coordinate of 0 or more is enough to place the form, and a negative partner counts as 0:
  // left 200 with top -1 gives (200, 0). Centring needs both to be negative.
  if (Request.FormLeft >= 0 || Request.FormTop >= 0) {
    form->SetPosition(poDesigned);
    form->SetBounds(std::max(Request.FormLeft, 0), std::max(Request.FormTop, 0), form->Width(), form->Height());
  } else {
    form->SetPosition(poScreenCenter);
  }
  const TPRPreviewsParams previews = Owner->PreviewsParams();
  form->DefaultLockPreview = Request.LockPreview;
  form->ShowReset = previews.Contains(prppShowResetButton);
  form->HardReset = previews.Contains(prppHardReset);
  // The flag is stored the other way round: prppResetSelectedTab limits a reset to one tab, so its
  // absence means all tabs.
  form->ResetAllTabs = !previews.Contains(prppResetSelectedTab);
  form->UpdateLanguage();
  form->SetFont(Owner->PreviewFontEnabled() && Owner->PreviewFont() != nullptr ? Owner->PreviewFont()
                                                                                : VXGetDialogFont(form.get()));
  form->Progress.fOnProgress = Owner->OnProgress;
  // Progress events name the processing component as their sender, so Owner's handler sees the
  // same sender it would expect without the dialog.
  form->Progress.Sender = Owner;
  form->SetFiltersInitialDir(Owner->FiltersInitialDir());
  form->Varnexa1->GetVXBitmap()->Assign(Request.Source);
  form->Varnexa1->Update();
  form->Varnexa2->Update();
  form->pe = Request.Effects;
  form->InitialPage = nullptr;
  // The form works on Owner's own parameter object, the same one that receives the dialog size at
  // the end.
  form->fIPDialogParams = params;
  form->OpList = Owner->PreviewsLog();
  if (viewer != nullptr) {
    form->Varnexa1->SetMouseWheelParams(viewer->MouseWheelParams());
    form->Varnexa2->SetMouseWheelParams(viewer->MouseWheelParams());
  }
  // The dialog's size is remembered whichever way it closes.
  struct RememberSize {
    TfPreviews* form;
    TIPDialogParams* params;
    double scale;
    // Runs on OK, on cancel and when an exception leaves the function. It is declared after form
    // and therefore destroyed before it, so the form's width and height can still be read.
    ~RememberSize() {
      params->DialogWidth = int32_t(Round(form->Width() / scale));
      params->DialogHeight = int32_t(Round(form->Height() / scale));
    }
  } remember{form.get(), params, scale > 0 ? scale : 1.0};
  if (Owner->OnPreview) Owner->OnPreview(Owner, form.get());
  if (viewer != nullptr && viewer->OnShowDialog) viewer->OnShowDialog(viewer, vxfProcPreview, form.get());
  if (form->ShowModal() != mrOk) return false;
  // Varnexa1 was given the source image above and now supplies the result. Until this line Source
  // is not written here, which is what makes cancelling leave the image alone.
  Request.Source->Assign(form->Varnexa1->GetVXBitmap());
  Request.UndoCaption = form->UndoCaption;
  Request.LockPreview = form->DefaultLockPreview;
  return true;
}

}  // namespace

// The hooks are collected in a local struct and handed over in one call. The function is noexcept,
// so an exception from an installer would end the program instead of reaching the caller.
void installUikitToolbarHooks() noexcept {
  ViewToolbarHooks hooks;
  hooks.CreateHoverToolbar = createViewHoverToolbar;
  hooks.FillPopupMenu = VXFillViewPopupMenu;
  installViewToolbarHooks(hooks);
  installVXEditPopupMenuFiller(fillVXEditPopupMenu);
}

// Puts an empty struct and a null filler in place. Hooks that were there before the install call
// were not kept, so they do not come back.
void uninstallUikitToolbarHooks() noexcept {
  installViewToolbarHooks(ViewToolbarHooks{});
  installVXEditPopupMenuFiller(nullptr);
}

void installUikitDialogHooks() noexcept {
  RichTextEditorHooks richHooks;
  // The editor is handed out as a plain pointer whose lifetime follows its component owner. A
  // caller that passes no owner has to delete it.
  richHooks.Create = [](TComponent* Owner) -> TCustomRichEdit* { return new TVXRichEdit(Owner); };
  richHooks.SetAutoToolbar = [](TCustomRichEdit* Editor, bool Value) {
    // An editor of another class is left alone without an error, because only TVXRichEdit has this
    // setting.
    if (auto* pack = dynamic_cast<TVXRichEdit*>(Editor)) pack->SetAutoToolbar(Value);
  };
  installRichTextEditorHooks(richHooks);
  installTextLayerWordImport([](const std::string& FileName, std::string& Rtf) {
    // A temporary editor without an owner does the conversion and is gone when the lambda returns.
    // If the import fails, Rtf keeps what the caller had in it.
    TVXRichEdit editor(nullptr);
    if (!editor.ImportFromWord(FileName)) return false;
    Rtf = editor.RTFText();
    return true;
  });
  IoDialogHooks hooks;
  hooks.RunFileDialog = runFileDialog;
  hooks.RunPreviewsForm = runPreviewsForm;
  hooks.RunPrintPreviewForm = runPrintPreviewForm;
  installIoDialogHooks(hooks);
  MioDialogHooks mioHooks;
  mioHooks.RunSavePreviewForm = runSavePreviewForm;
  mioHooks.RunPrintPreviewForm = runMultiPrintPreviewForm;
  installMioDialogHooks(mioHooks);
  LayerDialogHooks layerHooks;
  layerHooks.ShowProperties = [](TVarnexaView* View, int32_t LayerIdx) {
    return TVXLayerPropertiesDlg::ShowProperties(View, LayerIdx);
  };
  layerHooks.CreateDialog = [](TComponent* Owner, TVarnexaView* View, int32_t LayerIdx,
                               const std::string& Caption) -> TForm* {
    return TVXLayerPropertiesDlg::CreateForLayer(Owner, View, LayerIdx, Caption);
  };
  installLayerDialogHooks(layerHooks);
  BrushDialogHooks brushHooks;
  brushHooks.ShowProperties = [](TVarnexaView* View, bool ApplyAll) {
    return TVXBrushProps::ShowProperties(View, ApplyAll);
  };
  installBrushDialogHooks(brushHooks);
  ProcDialogHooks procHooks;
  procHooks.RunPreviewsForm = runProcPreviewsForm;
  installProcDialogHooks(procHooks);
}

// Mirrors installUikitDialogHooks hook for hook. A hook added there needs its reset here too, or
// the front ends would go on calling into these dialogs after removal.
void uninstallUikitDialogHooks() noexcept {
  installRichTextEditorHooks(RichTextEditorHooks{});
  installTextLayerWordImport(nullptr);
  installIoDialogHooks(IoDialogHooks{});
  installMioDialogHooks(MioDialogHooks{});
  installLayerDialogHooks(LayerDialogHooks{});
  installBrushDialogHooks(BrushDialogHooks{});
  installProcDialogHooks(ProcDialogHooks{});
}

}  // namespace varnexa
