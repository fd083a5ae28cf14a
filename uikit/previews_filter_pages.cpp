// The user-filter page of the previews dialog: a 3 x 3 convolution filter
// typed in a grid, chosen from the presets or read from a filter file.

#include <exception>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/word_lookup.h"
#include "io/file_prompts.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/number_text.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/list_box.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "processing/filter_3x3.h"
#include "procfront/dialog_params.h"
#include "uikit/form_building_p.h"
#include "uikit/previews.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

using detail::makeControl;

namespace {

// The design names of the grid's edits by Tag.
const char* const kFltEditNames[10] = {"Edit8",  "Edit11", "Edit14", "Edit9",  "Edit12",
                                       "Edit15", "Edit10", "Edit13", "Edit16", "Edit20"};

}  // namespace

// Lays out the ten edits by Tag: 0 to 8 are the grid row by row, 9 is the divisor under it. Tag 5,
// for example, is row 5 / 3 = 1, column 5 % 3 = 2, so it stands at left 168, top 60. The centre
// cell starts at 1 and its neighbours at 0, the kernel that keeps a pixel's own value.
void TfPreviews::buildFilterPages() {
  TTabSheet* page = Pages[ppgFilters];
  lblFilter = makeControl<TLabel>(page, "lblFilter", "Filter values:");
  lblFilter->SetBounds(8, 8, 200, 16);
  for (int32_t tag = 0; tag < 10; ++tag) {
    const int32_t left = tag < 9 ? 8 + (tag % 3) * 80 : 8;
    const int32_t top = tag < 9 ? 30 + (tag / 3) * 30 : 130;
    TEdit* edit = makeControl<TEdit>(page, kFltEditNames[tag], tag == 4 ? "1" : "0");
    edit->SetBounds(tag < 9 ? left : 90, top, 50, 22);
    edit->SetTag(tag);
    // The pointer is captured by value, because the loop variable is gone by the time the edit
    // changes.
    edit->OnChange = [this, edit](TObject*) { Edit8Change(edit); };
    TUpDown* upDown = makeControl<TUpDown>(page, std::string("upd") + kFltEditNames[tag]);
    upDown->SetMin(-100);
    upDown->SetMax(100);
    upDown->SetPosition(tag == 4 ? 1 : 0);
    upDown->SetBounds(edit->Left() + edit->Width(), top, 17, 22);
    upDown->SetAssociate(edit);
    // The index equals the Tag; LoadFilterControls and Edit8Change rely on that to match edits
    // with filter cells.
    FilterEdits[size_t(tag)] = edit;
    FilterUpDowns[size_t(tag)] = upDown;
  }
  Label15 = makeControl<TLabel>(page, "Label15", "Divisor:");
  Label15->SetAutoSize(false);
  Label15->SetBounds(8, 134, 80, 16);
  Button4 = makeControl<TButton>(page, "Button4", "&Load");
  Button4->SetBounds(260, 30, 90, 25);
  Button4->OnClick = [this](TObject*) { Button4Click(); };
  Button5 = makeControl<TButton>(page, "Button5", "&Save");
  Button5->SetBounds(260, 62, 90, 25);
  Button5->OnClick = [this](TObject*) { Button5Click(); };
  lblPresets = makeControl<TLabel>(page, "lblPresets", "Presets:");
  lblPresets->SetBounds(370, 8, 150, 16);
  ListBox1 = makeControl<TListBox>(page, "ListBox1");
  ListBox1->SetBounds(370, 30, 190, 124);
  ListBox1->OnClick = [this](TObject*) { ListBox1Click(); };
}

void TfPreviews::filterPagesLanguage() {
  lblFilter->SetCaption(VXGetMsgWord(VXMSG_FILTERVALUES) + ":");
  Label15->SetCaption(VXGetMsgWord(VXMSG_DIVISOR));
  Button4->SetCaption(VXGetMsgWord(VXMSG_LOAD));
  Button5->SetCaption(VXGetMsgWord(VXMSG_SAVE));
  lblPresets->SetCaption(VXGetMsgWord(VXMSG_PRESETS) + ":");
}

// Shows Filter in the edits. Edit8Change must stay off meanwhile: it rereads the divisor from its
// edit, so the first cell written would replace Filter.Divisor with the old text before that edit
// is filled.
void TfPreviews::LoadFilterControls() {
  fDoFilters = false;
  for (int32_t tag = 0; tag < 9; ++tag)
    FilterEdits[size_t(tag)]->SetText(IntToStr(Filter.Values[size_t(tag / 3)][size_t(tag % 3)]));
  FilterEdits[9]->SetText(IntToStr(Filter.Divisor));
  fDoFilters = true;
}

// Without dialog parameters the page keeps the filter it has.
void TfPreviews::loadFilterPage(int32_t Page) {
  if (Page != ppgFilters || fIPDialogParams == nullptr) return;
  Filter = fIPDialogParams->USERFILTER_Values;
  ListBox1->SetItemIndex(0);
  LoadFilterControls();
}

// Takes one typed value into Filter and renews the preview. A cell whose text is no number, such
// as an empty one or a lone minus sign, counts as 0, so typing is not interrupted.
void TfPreviews::Edit8Change(TEdit* Edit) {
  if (!fDoFilters) return;
  Filter.Divisor = StrToIntDef(FilterEdits[9]->Text(), 1);
  const auto tag = int32_t(Edit->Tag());
  const int32_t value = StrToIntDef(Edit->Text(), 0);
  if (tag == 9)
    Filter.Divisor = value;
  else if (tag >= 0 && tag < 9)
    Filter.Values[size_t(tag / 3)][size_t(tag % 3)] = value;
  UpdatePreview(false);
}

// The row number is used directly as the preset index, so the list has to hold the presets in
// their own order. No selection (-1) is ignored.
void TfPreviews::ListBox1Click() {
  if (!fDoChange) return;
  const int32_t index = ListBox1->ItemIndex();
  if (index < 0 || index >= VXGetFilterPresetCount()) return;
  // The preset is copied, so later typing in the grid changes Filter and not the preset.
  Filter = *VXGetFilterPreset(index);
  LoadFilterControls();
  UpdatePreview(false);
}

void TfPreviews::Button4Click() {
  std::string name;
  if (!VXPromptToOpen("Filter (*.flt)|*.flt|All Files|*.*", VXGetMsgWord(VXMSG_LOADFILTER), fFiltersInitialDir,
                      std::string(), 0, -1, TOpenOptions{ofHideReadOnly, ofEnableSizing}, nullptr, name))
    return;
  // A file that cannot be read (missing, or not a filter file) leaves the
  // filter as it was, and the user is told.
  bool loaded = false;
  std::string failure;
  try {
    loaded = VXLoadFilterFromFile(name, Filter);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // A false result and an exception both end here; an empty failure text selects the wording for a
  // file in another format. The return keeps the grid and the preview as they are.
  if (!loaded) {
    detail::showMessageBox("The filter file \"" + name + "\" could not be read" +
                               (failure.empty() ? std::string(": it is not a filter file.") : ": " + failure),
                           std::string(), true);
    return;
  }
  LoadFilterControls();
  UpdatePreview(false);
}

// Writes Filter, the values as they were parsed, rather than the texts of the edits. Cancelling
// the prompt writes nothing.
void TfPreviews::Button5Click() {
  std::string name;
  if (!VXPromptToSave("Filter (*.flt)|*.flt", VXGetMsgWord(VXMSG_SAVEFILTER), fFiltersInitialDir, std::string(), 0,
                      -1, TOpenOptions{ofHideReadOnly, ofEnableSizing}, name))
    return;
  VXSaveFilterToFile(name, Filter);
}

void TfPreviews::applyFilterPage(int32_t Page, TVarnexaView* Target, const TProgressRec& Progress) {
  if (Page != ppgFilters) return;
  TVXBitmap* image = Target->GetVXBitmap();
  // The filter run gets its own copy, as the caller's record is const.
  TProgressRec progress = Progress;
  VXApplyFilter3x3(image, Filter, 0, 0, image->Width(), image->Height(), progress);
  std::string text;
  VXFilterToText(Filter, text);
  // Set after the filter has run, so an exception from it leaves the earlier operation text in
  // place.
  CurrentOp = "Filter " + text;
}

// Counterpart of loadFilterPage: what is kept here is what the page shows when it is loaded again
// from the same parameters.
void TfPreviews::storeFilterPage(int32_t Page) {
  if (Page == ppgFilters && fIPDialogParams != nullptr) fIPDialogParams->USERFILTER_Values = Filter;
}

}  // namespace varnexa
