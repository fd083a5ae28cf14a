// The acquisition front end: sources, selection and one acquisition.

#include <algorithm>
#include <memory>

#include "acquisition/acquire_twain_p.h"
#include "acquisition/vxwia.h"
#include "acquisition/vxxDCIM.h"
#include "acquisition/vxxAcquire.h"
#include "acquisition/vxxAcquireForm.h"
#include "bitmap/bitmap.h"
#include "foundation/ui/dpi_placement.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/list_box.h"
#include "viewer/vx_view.h"

namespace varnexa {

namespace {

constexpr const char* kNoDevices = "No acquisition devices could be located on your computer.";

// An empty set stands for "no restriction" and is widened to all three APIs, so the callers can go
// on to test each API with Contains and need no special case.
TVXAcquireApis allIfEmpty(TVXAcquireApis Apis) {
  return Apis.Empty() ? TVXAcquireApis{vxaTwain, vxaWIA, vxaDCIM} : Apis;
}

// True when the set holds Api and nothing else: {TWAIN, WIA} is not exactly TWAIN. The callers
// widen the set with allIfEmpty first, so an empty request counts as all APIs and never as a
// single one.
bool exactly(TVXAcquireApis Apis, TVXAcquireApi Api) { return Apis == TVXAcquireApis{Api}; }

// Folds ASCII letters alone, by subtracting 32 ('c', 99, becomes 'C', 67). Other bytes, such as
// those of accented letters, pass unchanged, and the locale plays no part.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string cannotOpen(const std::string& Name, const std::string& Why) {
  return "The scanner \"" + Name + "\" is busy or could not be opened: " + Why;
}

// Step 2.4 of an acquisition through TWAIN: the keyboard focus goes back to
// the window of the owner's nearest windowed control (VXGetOwnerWindowHandle),
// and so its form becomes the active window again, whatever window was
// active while the source ran.
void focusOwnerWindow(TComponent* Owner) {
  if (VXGetOwnerWindowHandle(Owner) == nullptr) return;
  TWinControl* control = nullptr;
  // The search begins with the owner itself and climbs the Owner chain, so a non-visual component
  // placed on a form ends at that form.
  for (TComponent* c = Owner; c != nullptr && control == nullptr; c = c->Owner())
    control = dynamic_cast<TWinControl*>(c);
  if (control == nullptr) return;
  TCustomForm* form = GetParentForm(control);
  // A hidden or disabled form is left as it is, since it could not take the activation.
  if (form == nullptr || !form->Visible() || !form->Enabled()) return;
  // The form is activated first and the control asked afterwards. If the control cannot take the
  // focus, the form is still the active window.
  activateFormWindow(form->Handle());
  if (control->CanFocus()) control->SetFocus();
}

}  // namespace

TVXAcquireParams::TVXAcquireParams(TComponent* Owner) : fOwner(Owner) {}

TVXAcquireParams::~TVXAcquireParams() = default;

// Can return null: the lookup succeeds only for an owner that is a TVarnexaIO and whose WIA
// parameters are a TVXWia.
TVXWia* TVXAcquireParams::AttachedWIAParams() {
  EnsureWiaParams();
  return fWiaParams;
}

// Fetches the WIA object from the owner on first need. A found pointer is kept and the owner is
// not asked again; a failed lookup is not remembered, so the next call tries once more. Callers
// must therefore still test fWiaParams for null afterwards.
void TVXAcquireParams::EnsureWiaParams() {
  if (fWiaParams != nullptr) return;
  if (auto* io = dynamic_cast<TVarnexaIO*>(fOwner)) fWiaParams = dynamic_cast<TVXWia*>(io->WIAParams());
}

// Gives an empty span when WIA is not selected or has no object, so a caller can take one without
// checking the API first, as PhysicalWidthPixels does under TWAIN too. Keep the result in a named
// local: the device is held as long as that object lives.
WiaDeviceSpan TVXAcquireParams::HoldWiaDevice() {
  if (GetSelectedSourceApi() != vxaWIA || fWiaParams == nullptr) return {};
  return fWiaParams->HoldDevice();
}

// With nothing chosen yet, TWAIN is reported as soon as it lists a source, but the choice is not
// stored here; GetSelectedSource does that. For WIA the object is looked up on the way, which is
// why callers may test fWiaParams directly after this call.
TVXAcquireApi TVXAcquireParams::GetSelectedSourceApi() {
  TVXAcquireApi api = fSelectedSourceApi;
  if (api == vxaNone && fTwainParams != nullptr && detail::twainSourceCount(fTwainParams) > 0) api = vxaTwain;
  if (api == vxaWIA) EnsureWiaParams();
  return api;
}

TVXAcquireSource TVXAcquireParams::TwainSourceInfo(int32_t Index) {
  // An index outside the list, -1 included, gives a default source instead of reaching the name
  // lookup.
  if (Index < 0 || Index >= detail::twainSourceCount(fTwainParams)) return {};
  const std::string name = detail::twainSourceName(fTwainParams, Index);
  const std::string big = upper(name);
  TVXAcquireDeviceType type = vxadUnknown;
  // The type is guessed from the name. "SCAN" is tested before "CAM", so "ScanCam" counts as a
  // scanner, "WebCam" as a camera, and a name with neither stays unknown.
  if (big.find("SCAN") != std::string::npos) type = vxadScanner;
  else if (big.find("CAM") != std::string::npos) type = vxadCamera;
  return MakeAcquireSource(vxaTwain, Index, name, type);
}

TVXAcquireSource TVXAcquireParams::WiaSourceInfo(int32_t Index) {
  EnsureWiaParams();
  if (fWiaParams == nullptr) return {};
  // The range is not checked here; a null result stands for an index without a device.
  TVXWiaDeviceInfo* info = fWiaParams->GetDevicesInfo(Index);
  if (info == nullptr) return {};
  TVXAcquireDeviceType type = vxadUnknown;
  switch (info->DeviceType) {
    case vxwScanner: type = vxadScanner; break;
    // Still cameras and video devices share one type; a device type not listed here stays
    // vxadUnknown.
    case vxwDigitalCamera:
    case vxwStreamingVideo: type = vxadCamera; break;
  }
  return MakeAcquireSource(vxaWIA, Index, info->Name, type);
}

// The cast gives null both when no copier is set and when the object is of another class, so
// callers test the result before using it.
TVXDcimAcquire* TVXAcquireParams::dcim() const noexcept { return dynamic_cast<TVXDcimAcquire*>(fDcimParams); }

TVXAcquireSource TVXAcquireParams::DcimSourceInfo(int32_t Index) {
  TVXDcimAcquire* copier = dcim();
  if (copier == nullptr || Index < 0 || Index >= copier->SourceCount()) return {};
  const TVXPortableDevicesSource source = copier->GetSources(Index);
  // A source without a name is labelled "Device", so that its entry still has a readable text.
  return MakeAcquireSource(vxaDCIM, Index, source.Name.empty() ? std::string("Device") : source.Name,
                           source.IsDrive ? vxadDrive : vxadDevice);
}

// More than a reader: if no API is chosen and TWAIN lists a source, this stores TWAIN as the API
// and selects its default source. Later calls then see that choice as if it had been made
// explicitly.
TVXAcquireSource TVXAcquireParams::GetSelectedSource() {
  if (fSelectedSourceApi == vxaNone && fTwainParams != nullptr && detail::twainSourceCount(fTwainParams) > 0) {
    fSelectedSourceApi = vxaTwain;
    detail::twainSetSelectedSource(fTwainParams, detail::twainDefaultSource(fTwainParams));
  }
  switch (fSelectedSourceApi) {
    case vxaTwain: return TwainSourceInfo(detail::twainSelectedSource(fTwainParams));
    case vxaWIA:
      EnsureWiaParams();
      return fWiaParams != nullptr ? WiaSourceInfo(fWiaParams->ConnectedDeviceIndex()) : TVXAcquireSource{};
    case vxaDCIM: return dcim() != nullptr ? DcimSourceInfo(dcim()->SelectedSource()) : TVXAcquireSource{};
    default: return {};
  }
}

// Replaces the contents of ssDest with the sources of the wanted APIs. With bNameOnly the entries
// are plain names; otherwise they are raw device strings, which SetSourceByStr can turn back into
// a selection.
void TVXAcquireParams::FillListWithSources(TStrings* ssDest, TVXAcquireApis Apis, bool bNameOnly) {
  Apis = allIfEmpty(Apis);
  if (Apis.Contains(vxaWIA)) EnsureWiaParams();
  ssDest->Clear();
  if (Apis.Contains(vxaTwain)) {
    const int32_t count = detail::twainSourceCount(fTwainParams);
    for (int32_t i = 0; i < count; ++i)
      ssDest->Add(bNameOnly ? detail::twainSourceName(fTwainParams, i) : AcquireSourceToStr(TwainSourceInfo(i)));
  }
  if (Apis.Contains(vxaWIA) && fWiaParams != nullptr) {
    const int32_t count = fWiaParams->DevicesInfoCount();
    for (int32_t i = 0; i < count; ++i)
      ssDest->Add(bNameOnly ? fWiaParams->GetDevicesInfo(i)->Name : AcquireSourceToStr(WiaSourceInfo(i)));
  }
  if (Apis.Contains(vxaDCIM) && dcim() != nullptr) {
    const int32_t count = dcim()->SourceCount();
    for (int32_t i = 0; i < count; ++i)
      ssDest->Add(bNameOnly ? dcim()->GetSources(i).Name : AcquireSourceToStr(DcimSourceInfo(i)));
  }
  // A list box's items are not a TStringList: the source-selection form
  // keeps TWAIN first, in the sources' own order.
  if (!exactly(Apis, vxaTwain) && !exactly(Apis, vxaWIA))
    if (auto* list = dynamic_cast<TStringList*>(ssDest)) list->Sort();
}

// Takes a raw device string or a plain name. A name is looked up in TWAIN, then WIA, then the
// camera folders, and the first hit wins: a device known to both TWAIN and WIA under one name is
// found as TWAIN. No hit gives a default source.
TVXAcquireSource TVXAcquireParams::FindSourceByName(const std::string& sName) {
  if (IsAcquireSourceStr(sName)) return StrToAcquireSource(sName);
  if (sName.empty()) return {};
  if (const int32_t i = detail::twainSourceNameToIndex(fTwainParams, sName); i > -1) return TwainSourceInfo(i);
  EnsureWiaParams();
  if (fWiaParams != nullptr)
    if (const int32_t i = fWiaParams->SourceNameToIndex(sName); i > -1) return WiaSourceInfo(i);
  if (dcim() != nullptr)
    if (const int32_t i = dcim()->SourceNameToIndex(sName); i > -1) return DcimSourceInfo(i);
  return {};
}

bool TVXAcquireParams::SetSource(TVXAcquireApi Api, const AcquireLocation& Location) {
  bool result = false;
  if (Api == vxaWIA) EnsureWiaParams();
  // The location is an index or a name. Index -1 with an empty name means "the default": TWAIN's
  // own default source, or entry 0 for WIA and the camera folders.
  int32_t index = -1;
  std::string name;
  if (auto* i = std::get_if<int32_t>(&Location)) index = *i;
  else if (auto* s = std::get_if<std::string>(&Location)) name = *s;
  switch (Api) {
    case vxaTwain:
      if (!name.empty()) {
        result = detail::twainSelectSourceByName(fTwainParams, name);
      } else {
        if (index == -1) index = detail::twainDefaultSource(fTwainParams);
        if (index > -1) {
          // A source that cannot be selected is reported as false; the exception does not reach
          // the caller.
          try {
            detail::twainSetSelectedSource(fTwainParams, index);
            result = true;
          } catch (...) {
            result = false;
          }
        }
      }
      break;
    case vxaWIA:
      if (fWiaParams != nullptr) {
        if (!name.empty()) {
          result = fWiaParams->ConnectTo(name);
        } else {
          if (index == -1) index = 0;
          result = fWiaParams->ConnectTo(index);
        }
      }
      break;
    case vxaDCIM:
      if (dcim() == nullptr) return false;
      if (!name.empty()) {
        index = dcim()->SourceNameToIndex(name);
        if (index < 0) return false;
      } else if (index == -1) {
        index = 0;
      }
      dcim()->SetSelectedSource(index);
      result = true;
      break;
    case vxaNone:
      break;
  }
  // Also reached after a failed TWAIN or WIA selection, so a false result can still have switched
  // the API. The early returns for camera folders leave the former choice in place.
  fSelectedSourceApi = Api;
  return result;
}

// Text that does not parse as a raw device string is taken as a source name: "My Scanner" has no
// separators, so the parser throws and the name search runs. Empty text clears the selection.
bool TVXAcquireParams::SetSourceByStr(const std::string& sRawDeviceStr) {
  if (sRawDeviceStr.empty()) {
    fSelectedSourceApi = vxaNone;
    return false;
  }
  TVXAcquireSource source;
  try {
    source = StrToAcquireSource(sRawDeviceStr);
  } catch (const EVXException&) {
    source = FindSourceByName(sRawDeviceStr);
  }
  return SetSource(source.Api, AcquireLocation{source.Location});
}

// TWAIN alone and WIA alone show their own selection dialogs; any other set goes through
// TVXAcquireForm, which lists the sources of the wanted APIs together.
bool TVXAcquireParams::SelectSource(TVXAcquireApis Apis) {
  Apis = allIfEmpty(Apis);
  if (Apis.Contains(vxaWIA)) EnsureWiaParams();
  if (exactly(Apis, vxaTwain)) {
    std::string name;
    const bool confirmed = detail::twainSelectImageSource(fTwainParams, fOwner, name);
    (void)detail::twainSelectSourceByName(fTwainParams, name);
    // The API changes only on confirmation, so a cancelled dialog keeps the former one.
    if (confirmed) fSelectedSourceApi = vxaTwain;
    return confirmed;
  }
  if (exactly(Apis, vxaWIA)) {
    const bool result = fWiaParams != nullptr && fWiaParams->ConnectToUsingDialog();
    if (result) fSelectedSourceApi = vxaWIA;
    return result;
  }
  auto form = std::make_unique<TVXAcquireForm>(nullptr);
  // Full raw strings go into the list, not bare names, because the chosen entry is handed to
  // SetSourceByStr at the end.
  FillListWithSources(form->lbxSources()->Items(), Apis, false);
  form->SetSelectedSource(AcquireSourceToStr(GetSelectedSource()));
  auto* io = dynamic_cast<TVarnexaIO*>(fOwner);
  if (io != nullptr && io->PreviewFontEnabled() && io->PreviewFont() != nullptr) form->SetFont(io->PreviewFont());
  else form->SetFont(VXGetDialogFont(form.get()));
  // The handler runs after the list, selection and font are set and before the form is shown, so
  // it can still change them. The test for an empty list comes later and thus counts the items as
  // the handler left them.
  if (io != nullptr)
    if (auto* view = dynamic_cast<TVXView*>(io->AttachedVarnexa()); view != nullptr && view->OnShowDialog)
      view->OnShowDialog(view, vxfAcquireSource, form.get());
  if (form->lbxSources()->Items()->Count() == 0) {
    detail::showMessageBox(kNoDevices, {}, true);
    return false;
  }
  if (form->ShowModal() != mrOk) return false;
  return SetSourceByStr(form->SelectedSource());
}

// WIA is refreshed only if its object has already been looked up; this method does not fetch it.
void TVXAcquireParams::Refresh(TVXAcquireApis Apis) {
  Apis = allIfEmpty(Apis);
  if (Apis.Contains(vxaTwain)) detail::twainSetDefaultParams(fTwainParams);
  if (Apis.Contains(vxaWIA) && fWiaParams != nullptr) fWiaParams->Refresh();
  if (Apis.Contains(vxaDCIM) && dcim() != nullptr) (void)dcim()->Refresh();
}

// Without a progress handler of its own, the call borrows the one of a TVarnexaIO owner. The
// overload below uses just the handler it is given.
bool TVXAcquireParams::Acquire(TVXBitmap* DestBitmap, TIOParams* DestIOParams, bool NativePixelFormat) {
  TVXProgressEvent progress;
  if (auto* io = dynamic_cast<TVarnexaIO*>(fOwner)) progress = io->OnProgress;
  return DoAcquire(false, DestBitmap, DestIOParams, nullptr, progress, NativePixelFormat);
}

bool TVXAcquireParams::Acquire(TVXBitmap* DestBitmap, TIOParams* DestIOParams, TVXProgressEvent OnProgress,
                               bool NativePixelFormat) {
  return DoAcquire(false, DestBitmap, DestIOParams, nullptr, std::move(OnProgress), NativePixelFormat);
}

// Several pages have no single destination, so no bitmap is passed on and the pages reach the
// caller through OnGetImage.
bool TVXAcquireParams::Acquire(TVXMultiCallBack OnGetImage, TVXProgressEvent OnProgress, bool NativePixelFormat) {
  return DoAcquire(true, nullptr, nullptr, std::move(OnGetImage), std::move(OnProgress), NativePixelFormat);
}

bool TVXAcquireParams::DoAcquire(bool bMultiple, TVXBitmap* DestBitmap, TIOParams* DestIOParams,
                                 TVXMultiCallBack OnGetImage, TVXProgressEvent OnProgress, bool NativePixelFormat) {
  // The abort flag and the error text are reset first, so that what they hold afterwards belongs
  // to this acquisition.
  fAborting = false;
  fLastSourceError.clear();
  const TVXAcquireApi api = GetSelectedSourceApi();
  switch (api) {
    case vxaTwain: {
      TProgressRec progress;
      progress.fOnProgress = std::move(OnProgress);
      progress.Sender = fOwner;
      // The record points at fAborting itself, so a change made on either side while the source
      // runs is seen by the other.
      progress.Aborting = &fAborting;
      if (!bMultiple) detail::twainClearLastError(fTwainParams);
      const bool result = detail::twainAcquire(fTwainParams, fOwner, DestBitmap, bMultiple, std::move(OnGetImage),
                                               DestIOParams, progress, NativePixelFormat);
      focusOwnerWindow(fOwner);
      if (!result) {
        const std::string why = detail::twainSourceOpenError(fTwainParams);
        // The message is set only if TWAIN gives a reason for not opening the source. A false
        // result with an empty fLastSourceError means no such reason was reported.
        if (!why.empty()) fLastSourceError = cannotOpen(GetSelectedSource().Name, why);
      }
      return result;
    }
    case vxaWIA: {
      EnsureWiaParams();
      if (fWiaParams == nullptr) return false;
      // From the choice of the device to the last page the device is opened
      // once, and closed on every way out.
      const WiaDeviceSpan span = fWiaParams->HoldDevice();
      // A declined dialog leaves before the WIA object has been given a bitmap or callback, so
      // there is nothing to take back yet.
      if (fWIAVisibleDialog && !fWiaParams->ShowAcquireDialog(true)) return false;
      std::unique_ptr<TVXBitmap> scratch;
      // A transfer without a destination still needs a bitmap to work in. The scratch one is
      // declared before the restore object and so is destroyed after it, when ProcessingBitmap no
      // longer points there.
      if (DestBitmap == nullptr) {
        scratch = std::make_unique<TVXBitmap>();
        DestBitmap = scratch.get();
      }
      // The WIA object outlives this call: what it is given here is taken
      // back on every way out, so no later transfer writes into a bitmap or
      // calls a callback that is gone.
      struct Restore {
        TVXWia* wia;
        TVXMultiCallBack previous;
        ~Restore() {
          wia->ProcessingBitmap = nullptr;
          wia->OnGetPage = std::move(previous);
        }
      } restore{fWiaParams, fWiaParams->OnGetPage};
      fWiaParams->ProcessingBitmap = DestBitmap;
      if (OnGetImage) fWiaParams->OnGetPage = OnGetImage;
      if (bMultiple) {
        // Several pages are fetched only if the feeder is selected, the same property and bit that
        // FeederEnabled reads. Without it the transfer falls back to a single page.
        bMultiple = WiaDevicePropertyHasFlags(3088, 1);
        // The value 5 is 1 + 4: the feeder bit together with the duplex bit that SetDuplexEnabled
        // writes.
        if (bMultiple) {
          (void)fWiaParams->SetDeviceProperty(3088, fDuplex ? 5 : 1);
          (void)fWiaParams->SetDeviceProperty(3096, 0);
        }
      }
      const bool result = fWiaParams->Transfer(nullptr, bMultiple);
      if (!result && !fWiaParams->LastDeviceError().empty())
        fLastSourceError = cannotOpen(GetSelectedSource().Name, fWiaParams->LastDeviceError());
      // A single image's parameters: those of the page received.
      if (result && DestIOParams != nullptr && dynamic_cast<TVarnexaIO*>(fOwner) == nullptr) {
        DestIOParams->SetDpiX(fWiaParams->ProcessingInfo.DPIX);
        DestIOParams->SetDpiY(fWiaParams->ProcessingInfo.DPIY);
      }
      return result;
    }
    case vxaDCIM:
      return dcim() != nullptr && dcim()->AcquireEx(bMultiple, DestBitmap, DestIOParams, std::move(OnGetImage),
                                                    std::string(), false, std::move(OnProgress));
    default: return false;
  }
}

}  // namespace varnexa
