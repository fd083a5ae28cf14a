// The engine's public entry points: modal and modeless acquisitions, the
// source list, the default source, source selection, capability support,
// reading every capability and the release of the kept resources.

#include <cstdio>
#include <cstring>

#include "acquisition/vxscan.h"
#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "platform/widgets/forms.h"

namespace varnexa {

namespace {

// The guard of the routines that must not run inside one another: the
// default result when another runs, else IsInsideTwain for the duration.
class InsideTwain {
public:
  // The flag's state at construction decides whether this guard owns it. A refused guard must not
  // clear the flag in its destructor, or it would open the engine while the outer routine is still
  // running.
  InsideTwain() : fEntered(!VXGetGlobalSettings()->IsInsideTwain)
  {
    if (fEntered)
      VXGetGlobalSettings()->IsInsideTwain = true;
  }
  ~InsideTwain()
  {
    if (fEntered)
      VXGetGlobalSettings()->IsInsideTwain = false;
  }
  InsideTwain(const InsideTwain&) = delete;
  InsideTwain& operator=(const InsideTwain&) = delete;
  bool entered() const { return fEntered; }

private:
  bool fEntered;
};

// At the end of a modal acquisition, whatever ended it: the disabled forms
// are enabled again and the form active at its start is activated again.
class TaskWindowsBack {
public:
  // Keeps a reference, so it has to be declared after the record and is then destroyed before it,
  // on early returns and exceptions alike.
  explicit TaskWindowsBack(tgrec& g) : fG(g) {}
  ~TaskWindowsBack()
  {
    // Enabling comes first, since the form to activate may be among the disabled ones.
    restoreTaskWindows(fG);
    activateFormWindow(fG.actwnd);
  }
  TaskWindowsBack(const TaskWindowsBack&) = delete;
  TaskWindowsBack& operator=(const TaskWindowsBack&) = delete;

private:
  tgrec& fG;
};

// The result serves as the Force argument for unloading and for destroying the proxy. False keeps
// the shared entry point and window for the next call.
bool releaseResources()
{
  return VXGetGlobalSettings()->ReleaseTwainResources;
}

void startRecord(tgrec& g, PVXTwainShared Shared, HWND CallWnd, TVXTwainParams* Params)
{
  // Must come first, because it resets the whole record, including the three fields set below.
  InitConnectionRecord(g);
  g.callwnd = CallWnd;
  g.PTwainShared = Shared;
  g.TWParams = Params;
}

// The walk back after a source was opened: close source, close manager,
// unload, destroy the proxy window.
void unwind(tgrec& g, bool SourceOpen, bool ManagerOpen, bool Loaded)
{
  // The three flags say how far the opening got. If the source failed to open, for example,
  // openSource passes false, true, true: the manager is closed and unloaded, and no source is
  // closed.
  const bool Release = releaseResources();
  if (SourceOpen)
    VXTW_CloseSource(g);
  if (ManagerOpen)
    VXTW_CloseSourceManager(g, g.proxywnd);
  if (Loaded)
    VXTW_UnloadSourceManager(g, Release);
  DestroyProxyWindow(g, Release);
}

TVXTransferMode transferModeOf(TVXTwainParams* P)
{
  // Compatibility mode changes the caller's parameters: it switches file transfer on, and so the
  // result is tmFile. Otherwise file goes before buffered, and native is what remains.
  if (P->CompatibilityMode())
    P->SetFileTransfer(true);
  return P->FileTransfer() ? tmFile : P->BufferedTransfer() ? tmBuffered : tmNative;
}

std::string nameOf(const TW_IDENTITY& Identity)
{
  return std::string(Identity.ProductName, strnlen(Identity.ProductName, sizeof(Identity.ProductName)));
}

// Opens manager and source of a parameters object; false after unwinding.
bool openSource(tgrec& g)
{
  // The window comes first because it is the parent for opening the manager. After false
  // everything is already undone, so the caller must not unwind again; after true the caller owes
  // the full unwind.
  g.proxywnd = CreateProxyWindow(g);
  if (!VXTW_LoadSourceManager(g)) {
    unwind(g, false, false, false);
    return false;
  }
  if (!VXTW_OpenSourceManager(g, g.proxywnd)) {
    unwind(g, false, false, true);
    return false;
  }
  if (!VXTW_OpenSource(g)) {
    unwind(g, false, true, true);
    return false;
  }
  return true;
}

// A call that talks to the selected source needs the parameters and, unless
// we are inside the engine already, the list of sources filled.
bool haveSourceList(TVXTwainParams* TWParams)
{
  if (!TWParams)
    return false;
  // Callers run this before they construct InsideTwain. Afterwards the flag would be set and the
  // list would not be filled.
  if (!VXGetGlobalSettings()->IsInsideTwain && !TWParams->SourceListValid())
    TWParams->FillSourceList();
  return true;
}

}  // namespace

bool VXTW_Acquire(TVXBitmap* Bitmap, bool Multi, TVXTwainParams* TWParams, TVXMultiCallBack MultiCallBack,
                  TIOParams* IOParams, TProgressRec* Progress, PVXTwainShared TwainShared, HWND CallWnd,
                  bool NativePixelFormat)
{
  if (!TWParams)
    return false;
  // Tested before the preparations below, which work with the scanner on their own and therefore
  // have to finish before this call takes the guard.
  if (VXGetGlobalSettings()->IsInsideTwain)
    return false;
  if (!TWParams->SourceListValid())
    TWParams->FillSourceList();
  if (!TWParams->CapabilitiesValid())
    TWParams->GetFromScanner();
  InsideTwain Guard;
  if (!Guard.entered())
    return false;
  tgrec g;
  startRecord(g, TwainShared, CallWnd, TWParams);
  // From here on each way out, including the early returns, enables the forms again.
  TaskWindowsBack Back(g);
  g.NativePixelFormat = NativePixelFormat;
  g.modal = true;
  g.transferdone = false;
  g.closedsok = false;
  g.uionly = TWParams->ShowSettingsOnly();
  g.gmulti = Multi;
  g.IOParams = IOParams;
  g.fBitmap = Bitmap;
  g.MultiCallBack = std::move(MultiCallBack);
  g.Progress = Progress;
  TwainLog("VXTW_Acquire");
  g.TransferMode = transferModeOf(TWParams);
  CopyAppIdentity(g);
  ClearErrorDetail(g);
  // An error text from an earlier run would otherwise be taken for one of this run.
  TWParams->SourceOpenError.clear();
  if (!openSource(g))
    return false;
  // Capabilities are negotiated in state 4, after the source is opened and before it is enabled.
  VXTW_SetCapabilities(g);
  if (!VXTW_EnableSource(g, g.proxywnd)) {
    unwind(g, true, true, true);
    return false;
  }
  try {
    VXTW_ModalEventLoop(g);
  } catch (...) {
    // Whatever the transfer raised, the source is closed below.
  }
  // Lowers state 5 to 4. In state 6 or 7 it only restores the forms and empties the queue, which
  // is why the state is tested again below.
  VXTW_DisableSource(g);
  // A transfer that ended in the middle (an exception, a failure) may have
  // left the connection in state 6 or 7: end it, so that the source can be
  // closed and the device is not left open.
  if (g.nState > 5) {
    VXTW_AbortAllPendingXfers(g);
    VXTW_DisableSource(g);
    if (g.nState > 4) {
      // If the abort did not succeed either, the source is told once more to disable, and the
      // state is set to 4 regardless. VXTW_CloseSource sends its close only from there.
      VXTW_DS(g, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &g.twUI);
      g.nState = 4;
    }
  }
  VXTW_CloseSource(g);
  VXTW_CloseSourceManager(g, g.proxywnd);
  VXTW_UnloadSourceManager(g, releaseResources());
  DestroyProxyWindow(g, releaseResources());
  // Line art that arrived with 0 = black.
  if (Bitmap && !Multi && Bitmap->PixelFormat() == vx1g && g.BWToInvert) {
    // Bits are rounded up to whole bytes: a width of 10 gives (10 + 7) / 8 = 2. The 6 unused bits
    // of the second byte are inverted along with the pixels, while alignment bytes after it stay
    // untouched.
    const int64_t RowBytes = (int64_t(Bitmap->Width()) + 7) / 8;
    for (int32_t y = 0; y < Bitmap->Height(); ++y) {
      auto* Row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
      for (int64_t b = 0; b < RowBytes; ++b)
        Row[b] = uint8_t(~Row[b]);
    }
  }
  // A settings-only run transfers nothing, so there the user's confirmation counts as success.
  const bool Result = g.transferdone || (g.closedsok && g.uionly);
  TwainLog("VXTW_Acquire : end");
  return Result;
}

// Closes a modeless connection from whatever state it has reached and frees its record. It runs
// from the proxy's destructor, with Field being the proxy's own pointer.
void modelessTearDown(pgrec& Field)
{
  if (!Field)
    return;
  TwainLog("_VXTWAINAcquireClose : begin");
  tgrec& g = *Field;
  g.ProxyWin = nullptr;  // the proxy is going away already
  VXTW_DisableSource(g);
  // Still above 4 means a transfer was under way, because disabling works only from state 5. After
  // the abort the state is forced to 4 so that the source gets closed.
  if (g.nState > 4) {
    VXTW_AbortAllPendingXfers(g);
    VXTW_DS(g, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &g.twUI);
    g.nState = 4;
  }
  VXTW_CloseSource(g);
  VXTW_CloseSourceManager(g, g.hwndSM);
  // Unloading is forced here whatever ReleaseTwainResources says, so a shared entry point is
  // dropped too and the next connection loads it again.
  VXTW_UnloadSourceManager(g, true);
  // Moved out because the record is deleted before the callback runs. By then the connection is
  // fully closed and Field is null.
  TVXTWCloseCallBack Callback = std::move(g.fclosecallback);
  delete Field;
  Field = nullptr;
  if (Callback)
    Callback();
  TwainLog("_VXTWAINAcquireClose : end");
}

// Starts an acquisition that goes on after the return, driven by messages to the proxy window. The
// record belongs to the proxy and dies with it, also when the source asks to close; the close
// callback reports that end. Images are handled as a multiple acquisition.
pgrec VXTWAINAcquireOpen(TVXTwainParams* TWParams, PVXTwainShared TwainShared, TIOParams* IOParams,
                         TVXTWCloseCallBack CloseCallBack, TVXMultiCallBack MultiCallBack, bool NativePixelFormat)
{
  if (!TWParams)
    return nullptr;
  auto* g = new tgrec;
  InitConnectionRecord(*g);
  g->transferdone = false;
  g->closedsok = false;
  g->TWParams = TWParams;
  g->NativePixelFormat = NativePixelFormat;
  g->PTwainShared = TwainShared;
  g->modal = false;
  g->IOParams = IOParams;
  g->TransferMode = transferModeOf(TWParams);
  g->MultiCallBack = std::move(MultiCallBack);
  g->Progress = nullptr;
  g->gmulti = true;
  g->fclosecallback = std::move(CloseCallBack);
  CopyAppIdentity(*g);
  ClearErrorDetail(*g);
  // Created before anything is opened, since its handle is the parent for both the manager and the
  // source.
  g->ProxyWin = new TVXProxyWin(g);
  const bool Release = releaseResources();
  bool Ok = VXTW_LoadSourceManager(*g);
  bool ManagerOpen = false, SourceOpen = false;
  if (Ok)
    Ok = ManagerOpen = VXTW_OpenSourceManager(*g, g->ProxyWin->handle);
  if (Ok)
    Ok = SourceOpen = VXTW_OpenSource(*g);
  if (Ok) {
    VXTW_SetCapabilities(*g);
    Ok = VXTW_EnableSource(*g, g->ProxyWin->handle);
  }
  if (!Ok) {
    if (SourceOpen)
      VXTW_CloseSource(*g);
    if (ManagerOpen)
      VXTW_CloseSourceManager(*g, g->hwndSM);
    VXTW_UnloadSourceManager(*g, Release);
    // Freeing the proxy runs the tear-down, which releases the record and
    // calls the close callback once.
    delete g->ProxyWin;
    return nullptr;
  }
  char Text[64];
  std::snprintf(Text, sizeof(Text), "VXTWAINAcquireOpen : result= %p", static_cast<void*>(g));
  TwainLog(Text);
  return g;
}

void VXTWAINAcquireClose(pgrec& Handle)
{
  TwainLog("VXTWAINAcquireClose : begin");
  if (Handle && Handle->ProxyWin) {
    // The pointer is copied first because deleting the proxy also deletes the record that holds
    // it. A null Handle only writes the two log lines.
    TVXProxyWin* P = Handle->ProxyWin;
    Handle->ProxyWin = nullptr;
    delete P;
  }
  Handle = nullptr;
  TwainLog("VXTWAINAcquireClose : end");
}

bool VXTW_GetSourceList(TList* List, PVXTwainShared TwainShared, HWND CallWnd)
{
  // The list owns its entries as TW_IDENTITY objects and must hold nothing else. Old entries are
  // freed even if the guard then refuses, so a false result leaves an empty list.
  if (List) {
    for (int32_t i = 0; i < List->Count(); ++i)
      delete static_cast<TW_IDENTITY*>(List->Items(i));
    List->Clear();
  }
  InsideTwain Guard;
  if (!Guard.entered())
    return false;
  tgrec g;
  startRecord(g, TwainShared, CallWnd, nullptr);
  g.proxywnd = CreateProxyWindow(g);
  if (!VXTW_LoadSourceManager(g)) {
    DestroyProxyWindow(g, releaseResources());
    return false;
  }
  if (!VXTW_OpenSourceManager(g, g.proxywnd)) {
    DestroyProxyWindow(g, releaseResources());
    return false;
  }
  auto Record = std::make_unique<TW_IDENTITY>();
  bool Ok = VXTW_Mgr(g, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, Record.get());
  while (Ok) {
    // Ownership passes to the list on adding. Records without a name are not listed and are freed
    // when Record is replaced below.
    if (!nameOf(*Record).empty() && List)
      List->Add(Record.release());
    Record = std::make_unique<TW_IDENTITY>();
    Ok = VXTW_Mgr(g, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, Record.get());
  }
  VXTW_CloseSourceManager(g, g.proxywnd);
  VXTW_UnloadSourceManager(g, releaseResources());
  DestroyProxyWindow(g, releaseResources());
  // True means the manager could be asked; the list may still be empty.
  return true;
}

void VXTW_GetDefaultSource(PVXTwainShared TwainShared, HWND CallWnd, std::string& Name)
{
  // An empty name therefore covers a refused guard, a manager that did not open and a failed query
  // for the default.
  Name.clear();
  InsideTwain Guard;
  if (!Guard.entered())
    return;
  tgrec g;
  startRecord(g, TwainShared, CallWnd, nullptr);
  g.proxywnd = CreateProxyWindow(g);
  if (!VXTW_LoadSourceManager(g) || !VXTW_OpenSourceManager(g, g.proxywnd)) {
    DestroyProxyWindow(g, releaseResources());
    return;
  }
  TW_IDENTITY Identity{};
  if (VXTW_Mgr(g, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &Identity))
    Name = nameOf(Identity);
  VXTW_CloseSourceManager(g, g.proxywnd);
  VXTW_UnloadSourceManager(g, releaseResources());
  DestroyProxyWindow(g, releaseResources());
}

bool VXTW_SelectImageSource(std::string& Name, PVXTwainShared TwainShared, HWND CallWnd)
{
  InsideTwain Guard;
  if (!Guard.entered())
    return false;
  tgrec g;
  startRecord(g, TwainShared, CallWnd, nullptr);
  // Our windows are the manager's handles: the parent is always one of them.
  const bool OwnProxy = true;
  TW_HANDLE Parent = CreateProxyWindow(g);
  g.proxywnd = Parent;
  bool Result = false;
  if (VXTW_LoadSourceManager(g)) {
    if (!VXTW_OpenSourceManager(g, Parent)) {
      if (OwnProxy)
        DestroyProxyWindow(g, releaseResources());
      return false;
    }
    TW_IDENTITY Identity{};
    // The default source goes in as the starting choice for the selection dialog. A failure here
    // is ignored, and the dialog then starts from an empty identity.
    VXTW_Mgr(g, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &Identity);
    Result = VXTW_Mgr(g, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &Identity);
    // Written whether or not the user confirmed, so callers must go by the return value. If the
    // manager cannot be loaded or opened, Name keeps its old content.
    Name = nameOf(Identity);
    VXTW_CloseSourceManager(g, Parent);
    VXTW_UnloadSourceManager(g, releaseResources());
  }
  if (OwnProxy)
    DestroyProxyWindow(g, releaseResources());
  return Result;
}

bool VXTW_IsCapabilitySupported(TVXTwainParams* TWParams, PVXTwainShared TwainShared, HWND CallWnd, uint16_t Cap)
{
  if (!haveSourceList(TWParams))
    return false;
  InsideTwain Guard;
  if (!Guard.entered())
    return false;
  tgrec g;
  startRecord(g, TwainShared, CallWnd, TWParams);
  ClearErrorDetail(g);
  if (!openSource(g))
    return false;
  TW_CAPABILITY C{};
  const bool Result = GetCapability(g, C, Cap);
  // The container of a capability query is the application's to free. The result was taken before,
  // so the source can be closed next.
  GlobalFree(C.hContainer);
  unwind(g, true, true, true);
  return Result;
}

bool VXTW_GetFromScanner(TVXTwainParams* TWParams, TVXTWSourceCaps& Caps, bool SetFirst, HWND CallWnd,
                         PVXTwainShared TwainShared)
{
  if (!haveSourceList(TWParams))
    return false;
  InsideTwain Guard;
  if (!Guard.entered())
    return false;
  tgrec g;
  startRecord(g, TwainShared, CallWnd, TWParams);
  g.TransferMode = transferModeOf(TWParams);
  ClearErrorDetail(g);
  if (!openSource(g))
    return false;
  // Applying the parameters first lets the values read below reflect them. The return value tells
  // only that the source was opened, not how the reading went.
  if (SetFirst)
    VXTW_SetCapabilities(g);
  readAllCapabilities(g, Caps, SetFirst);
  unwind(g, true, true, true);
  return true;
}

void VXTW_FreeResources(PVXTwainShared TwainShared, HWND CallWnd)
{
  if (!TwainShared)
    return;
  tgrec g;
  startRecord(g, TwainShared, CallWnd, nullptr);
  // A temporary record is given the shared entry point so that the normal routines can do the
  // release. It stays in state 1, which the forced unload accepts. Afterwards the shared fields
  // are null and the next connection starts afresh.
  g.hDSMLib = TwainShared->hDSMLib;
  g.DSM_Entry = TwainShared->DSM_Entry;
  if (TwainShared->hproxy)
    DestroyProxyWindow(g, true);
  if (TwainShared->hDSMLib)
    VXTW_UnloadSourceManager(g, true);
}

}  // namespace varnexa
