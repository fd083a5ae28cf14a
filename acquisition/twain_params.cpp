/*
 * Keeps the settings of a TWAIN session, the list of sources and the capabilities read from the
 * selected one. The list and the capabilities are fetched on first use and guarded by two flags,
 * fSourceListDataValid and fCapabilitiesValid; selecting another source clears the second and
 * reads the new source at once. The driver calls made here go through the VXTW_ functions and
 * share one TwainShared record, which FreeResources and the destructor release. The trace log's
 * name lives outside the object, so setting it through one instance changes it for the whole
 * process.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "acquisition/vxscan.h"
#include "acquisition/vxxAcquire.h"
#include "foundation/log_files.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "io/varnexa_io.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"

namespace varnexa {

namespace detail {
std::string& twainLogName();
}

namespace {

// Works byte by byte. The cast matters because toupper is undefined for a negative char, which a
// byte of 0x80 or more can be.
std::string twainParamsUpper(std::string S)
{
  for (char& c : S)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return S;
}

// Strips control characters as well as spaces. The casts keep bytes of 0x80 and above from
// comparing as negative and being cut off; a blank string comes back empty.
std::string trim(const std::string& S)
{
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
    ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
    --E;
  return S.substr(B, E - B);
}

// The name is a fixed array, so strnlen bounds the read even when the driver filled it without a
// terminator.
std::string productName(const TW_IDENTITY* Identity)
{
  return std::string(Identity->ProductName, strnlen(Identity->ProductName, sizeof(Identity->ProductName)));
}

// The changed marks are set after Assign, so that Dest ends with the marks of Source whatever
// Assign does to them.
template <typename List>
void takeList(List& Dest, List& Source)
{
  Dest.Assign(&Source);
  Dest.SetChanged(Source.Changed());
}

}  // namespace

// The settings stream has to exist before the body runs, because SetDefaultParams clears it.
TVXTwainParams::TVXTwainParams(TComponent* Owner) : fOwner(Owner), fSourceSettings(std::make_unique<TMemoryStream>())
{
  SetDefaultParams();
}

TVXTwainParams::~TVXTwainParams()
{
  VXTW_FreeResources(&TwainShared, OwnerWindow());
  freeSourceList();
}

HWND TVXTwainParams::OwnerWindow() const
{
  // The manager takes our own window handles; the owner's window is not
  // needed to parent anything.
  return nullptr;
}

// The list holds bare pointers and this object owns the records, so they are deleted one by one,
// with their real type, before the list is emptied.
void TVXTwainParams::freeSourceList()
{
  for (int32_t i = 0; i < fSourceListData.Count(); ++i)
    delete static_cast<TW_IDENTITY*>(fSourceListData.Items(i));
  fSourceListData.Clear();
}

void TVXTwainParams::clearLists()
{
  auto& C = fCapabilities;
  for (TVXDoubleList* L : {&C.fXResolution, &C.fYResolution, &C.fXScaling, &C.fYScaling, &C.fContrast,
                           &C.fBrightness, &C.fThreshold, &C.fRotation}) {
    L->Clear();
    L->SetChanged({});
  }
  for (TVXIntegerList* L : {&C.fPixelType, &C.fBitDepth, &C.fOrientation, &C.fStandardSize}) {
    L->Clear();
    L->SetChanged({});
  }
}

// Also drops the source list and both validity flags, so the next query goes back to the driver.
// TwainShared is left as it is.
void TVXTwainParams::SetDefaultParams()
{
  freeSourceList();
  fVisibleDialog = true;
  fShowSettingsOnly = false;
  fCompatibilityMode = false;
  fLanguage = TWLG_USERLOCALE;
  fCountry = TWCY_USA;
  fSelectedSource = 0;
  fSourceListDataValid = false;
  fCapabilitiesValid = false;
  fSourceSettings->Clear();
  clearLists();
  auto& C = fCapabilities;
  C.fGamma = 2.2;
  C.fPhysicalHeight = 0;
  C.fPhysicalWidth = 0;
  // A multi-page owner would start with the feeder; the owners here are
  // single-image front ends.
  C.fFeederEnabled = false;
  C.fAutoFeed = false;
  C.fDuplexEnabled = false;
  C.fIndicators = true;
  C.fAcquireFrame = TVXDRect{};
  C.fBufferedTransfer = true;
  C.fUseMemoryHandle = true;
  C.fFileTransfer = false;
  C.fAcquireFrameEnabled = false;
  C.fUndefinedImageSize = false;
  C.fAutoDeskew = C.fAutoBorderDetection = C.fAutoBright = C.fAutoRotate = C.fAutoScan = false;
  C.fAutoDiscardBlankPages = -2;
  C.fFilter = vxtwUndefined;
  C.fHighlight = -1.0;
  C.fShadow = -1.0;
  C.fAcceptedImages = -2;
  C.fDeviceOnline = false;
  fAppVersionInfo = fAppManufacturer = fAppProductFamily = fAppProductName = "n/a";
  LastError = 0;
  LastErrorStr.clear();
}

void TVXTwainParams::Assign(TVXTwainParams* Source)
{
  // Self-assignment has to stop here: the clearing below would destroy the stream and the list
  // before they were copied.
  if (!Source || Source == this)
    return;
  fVisibleDialog = Source->fVisibleDialog;
  fShowSettingsOnly = Source->fShowSettingsOnly;
  fCompatibilityMode = Source->fCompatibilityMode;
  fLanguage = Source->fLanguage;
  fCountry = Source->fCountry;
  fSelectedSource = Source->fSelectedSource;
  fSourceListDataValid = Source->fSourceListDataValid;
  fSourceSettings->Clear();
  if (Source->fSourceSettings->Size() > 0)
    fSourceSettings->Write(Source->fSourceSettings->Memory(), Source->fSourceSettings->Size());
  freeSourceList();
  // The records are cloned, since each object deletes its own; sharing the pointers would free
  // them twice.
  for (int32_t i = 0; i < Source->fSourceListData.Count(); ++i)
    fSourceListData.Add(new TW_IDENTITY(*static_cast<TW_IDENTITY*>(Source->fSourceListData.Items(i))));
  auto& C = fCapabilities;
  auto& S = Source->fCapabilities;
  takeList(C.fXResolution, S.fXResolution);
  takeList(C.fYResolution, S.fYResolution);
  takeList(C.fXScaling, S.fXScaling);
  takeList(C.fYScaling, S.fYScaling);
  takeList(C.fPixelType, S.fPixelType);
  takeList(C.fBitDepth, S.fBitDepth);
  takeList(C.fOrientation, S.fOrientation);
  takeList(C.fContrast, S.fContrast);
  takeList(C.fBrightness, S.fBrightness);
  takeList(C.fThreshold, S.fThreshold);
  takeList(C.fRotation, S.fRotation);
  takeList(C.fStandardSize, S.fStandardSize);
  C.fGamma = S.fGamma;
  C.fPhysicalHeight = S.fPhysicalHeight;
  C.fPhysicalWidth = S.fPhysicalWidth;
  C.fFeederEnabled = S.fFeederEnabled;
  C.fAutoFeed = S.fAutoFeed;
  C.fAutoDeskew = S.fAutoDeskew;
  C.fAutoBorderDetection = S.fAutoBorderDetection;
  C.fAutoBright = S.fAutoBright;
  C.fAutoRotate = S.fAutoRotate;
  C.fAutoDiscardBlankPages = S.fAutoDiscardBlankPages;
  C.fFilter = S.fFilter;
  C.fHighlight = S.fHighlight;
  C.fShadow = S.fShadow;
  C.fAcceptedImages = S.fAcceptedImages;
  C.fAutoScan = S.fAutoScan;
  C.fDeviceOnline = S.fDeviceOnline;
  C.fDuplexEnabled = S.fDuplexEnabled;
  C.fAcquireFrameEnabled = S.fAcquireFrameEnabled;
  C.fIndicators = S.fIndicators;
  C.fAcquireFrame = S.fAcquireFrame;
  C.fBufferedTransfer = S.fBufferedTransfer;
  C.fUseMemoryHandle = S.fUseMemoryHandle;
  C.fFileTransfer = S.fFileTransfer;
  C.fUndefinedImageSize = S.fUndefinedImageSize;
  fAppVersionInfo = Source->fAppVersionInfo;
  fAppManufacturer = Source->fAppManufacturer;
  fAppProductFamily = Source->fAppProductFamily;
  fAppProductName = Source->fAppProductName;
}

void TVXTwainParams::EnsureCapabilities()
{
  if (fCapabilitiesValid)
    return;
  (void)VXTW_GetFromScanner(this, fCapabilities, false, OwnerWindow(), &TwainShared);
  // Set whatever the call returned, so a scanner that does not answer is asked once and not again
  // at each property read.
  fCapabilitiesValid = true;
}

void TVXTwainParams::FillSourceList()
{
  if (fSourceListDataValid)
    return;
  freeSourceList();
  // The flag takes the call's result, so a failed listing is tried again at the next use.
  fSourceListDataValid = VXTW_GetSourceList(&fSourceListData, &TwainShared, OwnerWindow());
}

int32_t TVXTwainParams::SourceCount()
{
  FillSourceList();
  return fSourceListData.Count();
}

// The two ends are treated differently: with two sources, index 2 gives an empty string while -1
// throws.
std::string TVXTwainParams::GetSourceName(int32_t Index)
{
  FillSourceList();
  if (Index < 0)
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  if (Index >= fSourceListData.Count())
    return "";
  return productName(static_cast<TW_IDENTITY*>(fSourceListData.Items(Index)));
}

// Ignores case but compares the whole name, blanks included, and gives -1 when nothing matches.
int32_t TVXTwainParams::SourceNameToIndex(const std::string& Name)
{
  FillSourceList();
  const std::string U = twainParamsUpper(Name);
  for (int32_t i = 0; i < fSourceListData.Count(); ++i)
    if (twainParamsUpper(productName(static_cast<TW_IDENTITY*>(fSourceListData.Items(i)))) == U)
      return i;
  return -1;
}

// Choosing a TWAIN source makes TWAIN the selected interface of the owner's
// acquisition front end, when the owner is a front end.
void TVXTwainParams::selectTwainApi()
{
  // A null owner, or one of another class, makes the cast null and the call does nothing.
  if (auto* io = dynamic_cast<TVarnexaIO*>(fOwner))
    if (auto* params = dynamic_cast<TVXAcquireParams*>(io->AcquireParams())) params->noteSelectedApi(vxaTwain);
}

void TVXTwainParams::SetSelectedSource(int32_t Value)
{
  selectTwainApi();
  if (Value != fSelectedSource) {
    fSelectedSource = Value;
    // Cleared before the next call, which would otherwise return at once and keep the previous
    // source's capabilities.
    fCapabilitiesValid = false;
    EnsureCapabilities();
  }
}

// Looks first for an equal name, ignoring case and the blanks around the listed names. Failing
// that, it takes the source sharing the longest start with Name, where the shorter of the two must
// match in full. For "Scan Pro" against "Scan" and "Scan Pro 2" the matches are 4 and 8 long, so
// the second source is selected. False leaves the selection as it was.
bool TVXTwainParams::SelectSourceByName(const std::string& Name)
{
  FillSourceList();
  const std::string Target = twainParamsUpper(Name);
  int32_t Found = -1;
  for (int32_t i = 0; i < fSourceListData.Count() && Found < 0; ++i)
    if (twainParamsUpper(trim(productName(static_cast<TW_IDENTITY*>(fSourceListData.Items(i))))) == Target)
      Found = i;
  if (Found < 0) {
    size_t Best = 0;
    for (int32_t i = 0; i < fSourceListData.Count(); ++i) {
      const std::string P = twainParamsUpper(trim(productName(static_cast<TW_IDENTITY*>(fSourceListData.Items(i)))));
      const size_t L = std::min(P.size(), Target.size());
      // The strict comparison keeps the first of equally long matches and rejects a match of
      // length zero, so an empty name finds nothing here.
      if (L > Best && P.compare(0, L, Target, 0, L) == 0) {
        Best = L;
        Found = i;
      }
    }
  }
  if (Found < 0)
    return false;
  if (Found != fSelectedSource)
    SetSelectedSource(Found);
  // Needed when the source found was already the selected one, since SetSelectedSource was then
  // not called.
  selectTwainApi();
  return true;
}

// Gives -1 when there are no sources and falls back to index 0 when no name fits the default.
int32_t TVXTwainParams::GetDefaultSource()
{
  std::string Default;
  VXTW_GetDefaultSource(&TwainShared, OwnerWindow(), Default);
  FillSourceList();
  if (fSourceListData.Count() == 0)
    return -1;
  const std::string U = twainParamsUpper(Default);
  // Each name is cut to the length of the default before comparing, so "Scan" fits "SCAN PRO". An
  // empty default fits the first source.
  for (int32_t i = 0; i < fSourceListData.Count(); ++i)
    if (twainParamsUpper(productName(static_cast<TW_IDENTITY*>(fSourceListData.Items(i))).substr(0, Default.size())) == U)
      return i;
  return 0;
}

// Asks the scanner even when the capabilities are already marked valid, unlike EnsureCapabilities.
bool TVXTwainParams::GetFromScanner()
{
  const bool Result = VXTW_GetFromScanner(this, fCapabilities, false, OwnerWindow(), &TwainShared);
  fCapabilitiesValid = true;
  return Result;
}

void TVXTwainParams::Update()
{
  (void)VXTW_GetFromScanner(this, fCapabilities, true, OwnerWindow(), &TwainShared);
  fCapabilitiesValid = true;
}

bool TVXTwainParams::IsCapabilitySupported(uint16_t Cap)
{
  return VXTW_IsCapabilitySupported(this, &TwainShared, OwnerWindow(), Cap);
}

void TVXTwainParams::FreeResources()
{
  VXTW_FreeResources(&TwainShared, OwnerWindow());
  // Back to a fresh record, because the destructor passes the same one to VXTW_FreeResources
  // again.
  TwainShared = TVXTwainShared{};
}

// Reading an edge can start a scanner query through EnsureCapabilities. Indexes 0 to 3 are left,
// top, right and bottom; others give 0.
double TVXTwainParams::AcquireFrame(int32_t Index)
{
  EnsureCapabilities();
  const TVXDRect& F = fCapabilities.fAcquireFrame;
  switch (Index) {
    case 0: return F.Left;
    case 1: return F.Top;
    case 2: return F.Right;
    case 3: return F.Bottom;
    default: return 0;
  }
}

void TVXTwainParams::SetAcquireFrame(int32_t Index, double Value)
{
  TVXDRect& F = fCapabilities.fAcquireFrame;
  switch (Index) {
    case 0: F.Left = Value; break;
    case 1: F.Top = Value; break;
    case 2: F.Right = Value; break;
    case 3: F.Bottom = Value; break;
    default: break;
  }
}

std::string TVXTwainParams::LogFile()
{
  return detail::twainLogName();
}

void TVXTwainParams::SetLogFile(const std::string& Value)
{
  // A log that cannot be created stays off rather than keeping a name every
  // later line would fail on.
  detail::twainLogName().clear();
  if (Value.empty())
    return;
  // Truncates, so setting a name starts a new log, while TwainLog later appends to it.
  const int Fd = detail::openLog(Value, O_CREAT | O_TRUNC);
  if (Fd < 0)
    throw EInOutError("Cannot create the TWAIN log file \"" + Value + "\": " + SysErrorMessage(errno));
  char Header[128];
  std::snprintf(Header, sizeof(Header), "Twain log. Core version %s %d-%d-%d * %d bit\n", "1.0", 15, 2, 2021, 32);
  const bool Ok = detail::writeAll(Fd, Header);
  if (::close(Fd) != 0 || !Ok)
    throw EInOutError("Cannot write the TWAIN log file \"" + Value + "\"");
  // Stored last: a throw above leaves the name empty and logging off.
  detail::twainLogName() = Value;
}

std::unique_ptr<IVXIOTwainParams> createTwainParams(TVarnexaIO* Owner)
{
  return std::make_unique<TVXTwainParams>(Owner);
}

}  // namespace varnexa
