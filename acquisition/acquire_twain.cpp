// The acquisition front end's calls into the TWAIN parameters and engine.

#include "acquisition/acquire_twain_p.h"

#include "acquisition/vxscan.h"
#include "acquisition/vxtwain.h"
#include "foundation/typed_lists.h"

namespace varnexa::detail {

namespace {

// The cast gives nullptr both for no object and for an object of another class, so the calls below
// need only one test for both cases.
TVXTwainParams* twain(IVXIOTwainParams* Params) { return dynamic_cast<TVXTwainParams*>(Params); }

}  // namespace

// Without parameters the count is 0, so a loop over the source indexes runs no round.
int32_t twainSourceCount(IVXIOTwainParams* Params) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr ? p->SourceCount() : 0;
}

std::string twainSourceName(IVXIOTwainParams* Params, int32_t Index) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr ? p->GetSourceName(Index) : std::string();
}

// The fallback is -1 and not 0, because 0 is the index of the first source.
int32_t twainSourceNameToIndex(IVXIOTwainParams* Params, const std::string& Name) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr ? p->SourceNameToIndex(Name) : -1;
}

// The test for nullptr comes first and ends the expression, so the selection is tried only on an
// existing object.
bool twainSelectSourceByName(IVXIOTwainParams* Params, const std::string& Name) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr && p->SelectSourceByName(Name);
}

int32_t twainSelectedSource(IVXIOTwainParams* Params) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr ? p->SelectedSource() : -1;
}

void twainSetSelectedSource(IVXIOTwainParams* Params, int32_t Index) {
  if (TVXTwainParams* p = twain(Params)) p->SetSelectedSource(Index);
}

int32_t twainDefaultSource(IVXIOTwainParams* Params) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr ? p->GetDefaultSource() : -1;
}

void twainSetDefaultParams(IVXIOTwainParams* Params) {
  if (TVXTwainParams* p = twain(Params)) p->SetDefaultParams();
}

// Name is emptied before anything else, so a caller's old text does not pass for a choice when
// there are no parameters. The component argument is unused: the dialog gets its parent window
// from the parameters.
bool twainSelectImageSource(IVXIOTwainParams* Params, TComponent*, std::string& Name) {
  Name.clear();
  TVXTwainParams* p = twain(Params);
  return p != nullptr && VXTW_SelectImageSource(Name, &p->TwainShared, p->OwnerWindow());
}

// Without parameters this returns false before the bitmap, the callback or the progress record is
// touched. The engine works on the parameters' own TwainShared, and it receives Progress by
// address, so both must stay alive for the whole call.
bool twainAcquire(IVXIOTwainParams* Params, TComponent*, TVXBitmap* DestBitmap, bool bMultiple,
                  TVXMultiCallBack OnGetImage, TIOParams* DestIOParams, TProgressRec& Progress,
                  bool NativePixelFormat) {
  TVXTwainParams* p = twain(Params);
  if (p == nullptr) return false;
  return VXTW_Acquire(DestBitmap, bMultiple, p, std::move(OnGetImage), DestIOParams, &Progress, &p->TwainShared,
                      p->OwnerWindow(), NativePixelFormat);
}

// The error number and its text are cleared together, so that neither describes an older failure
// than the other. SourceOpenError is left as it is.
void twainClearLastError(IVXIOTwainParams* Params) {
  if (TVXTwainParams* p = twain(Params)) {
    p->LastError = 0;
    p->LastErrorStr.clear();
  }
}

std::string twainSourceOpenError(IVXIOTwainParams* Params) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr ? p->SourceOpenError : std::string();
}

// The switch has no default, which lets a compiler warn when a new enumerator has no case. The
// return after it serves a value outside the enumeration, so nullptr does not prove that
// parameters are missing.
TVXDoubleList* twainList(IVXIOTwainParams* Params, TwainList Which) {
  TVXTwainParams* p = twain(Params);
  if (p == nullptr) return nullptr;
  switch (Which) {
    case TwainList::XResolution: return p->XResolution();
    case TwainList::YResolution: return p->YResolution();
    case TwainList::Contrast: return p->Contrast();
    case TwainList::Brightness: return p->Brightness();
    case TwainList::Threshold: return p->Threshold();
    case TwainList::Rotation: return p->Rotation();
  }
  return nullptr;
}

TVXIntegerList* twainIntList(IVXIOTwainParams* Params, TwainIntList Which) {
  TVXTwainParams* p = twain(Params);
  if (p == nullptr) return nullptr;
  switch (Which) {
    case TwainIntList::PixelType: return p->PixelType();
    case TwainIntList::BitDepth: return p->BitDepth();
    case TwainIntList::Orientation: return p->Orientation();
  }
  return nullptr;
}

// False means either that the flag is off or that there are no parameters; a caller that must tell
// them apart has to test Params itself.
bool twainFlag(IVXIOTwainParams* Params, TwainFlag Which) {
  TVXTwainParams* p = twain(Params);
  if (p == nullptr) return false;
  switch (Which) {
    case TwainFlag::VisibleDialog: return p->VisibleDialog();
    case TwainFlag::FeederEnabled: return p->FeederEnabled();
    case TwainFlag::AutoFeed: return p->AutoFeed();
    case TwainFlag::FeederLoaded: return p->FeederLoaded();
    case TwainFlag::PaperDetectable: return p->PaperDetectable();
    case TwainFlag::DuplexEnabled: return p->DuplexEnabled();
    case TwainFlag::DuplexSupported: return p->DuplexSupported();
    case TwainFlag::AcquireFrameEnabled: return p->AcquireFrameEnabled();
  }
  return false;
}

// Setting one of the source's read-only states is ignored without an error, though twainFlag can
// read it. These states are listed by name so that a new flag without a case can still draw a
// compiler warning.
void twainSetFlag(IVXIOTwainParams* Params, TwainFlag Which, bool Value) {
  TVXTwainParams* p = twain(Params);
  if (p == nullptr) return;
  switch (Which) {
    case TwainFlag::VisibleDialog: p->SetVisibleDialog(Value); break;
    case TwainFlag::FeederEnabled: p->SetFeederEnabled(Value); break;
    case TwainFlag::AutoFeed: p->SetAutoFeed(Value); break;
    case TwainFlag::DuplexEnabled: p->SetDuplexEnabled(Value); break;
    case TwainFlag::AcquireFrameEnabled: p->SetAcquireFrameEnabled(Value); break;
    // Read-only states of the source.
    case TwainFlag::FeederLoaded:
    case TwainFlag::PaperDetectable:
    case TwainFlag::DuplexSupported: break;
  }
}

// The result is 0 without parameters, so test it before dividing by it, for instance when working
// out a scale.
double twainPhysicalWidth(IVXIOTwainParams* Params) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr ? p->PhysicalWidth() : 0;
}

double twainPhysicalHeight(IVXIOTwainParams* Params) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr ? p->PhysicalHeight() : 0;
}

// Edge is handed on unchecked; the caller keeps it within 0 to 3. A result of 0 can be a real edge
// position or mean that there are no parameters.
double twainFrame(IVXIOTwainParams* Params, int Edge) {
  TVXTwainParams* p = twain(Params);
  return p != nullptr ? p->AcquireFrame(Edge) : 0;
}

void twainSetFrame(IVXIOTwainParams* Params, int Edge, double Value) {
  if (TVXTwainParams* p = twain(Params)) p->SetAcquireFrame(Edge, Value);
}

}  // namespace varnexa::detail
