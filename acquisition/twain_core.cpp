// The engine's core: the connection record, the call wrappers, the state
// walk, error details, source settings, proxy windows and the message
// handling of an enabled source.

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "acquisition/vxscan.h"
#include "foundation/fp_exceptions.h"
#include "foundation/vxsettings.h"
#include "platform/widgets/forms.h"

namespace varnexa {

namespace {

// Our manager is part of the pack; this token stands for its library.
int gManagerLibrary = 0;

void copyText(char (&Dest)[34], const std::string& Text)
{
  // Clearing the whole array first leaves the bytes after the text at zero. At most 33 bytes are
  // copied, so byte 34 remains the terminator: a 40-byte name is cut to 33 bytes plus the zero.
  std::memset(Dest, 0, sizeof(Dest));
  std::memcpy(Dest, Text.data(), std::min<size_t>(Text.size(), 33));
}

// The length is bounded by the array, so an identity string that a source filled to all 34 bytes
// without a terminator is not read past its end.
std::string textOf(const char (&Text)[34])
{
  return std::string(Text, strnlen(Text, sizeof(Text)));
}

// The condition that goes with a failed call, asked of whoever failed it.
void recordFailure(tgrec& g, bool ToSource, const char* Who)
{
  // Results other than TWRC_FAILURE, such as a cancel or the end of a list, carry no condition to
  // ask for. They are reported with TWCC_SUCCESS and leave pendingCC at -1.
  uint16_t Condition = TWCC_SUCCESS;
  if (g.rc == TWRC_FAILURE) {
    TW_STATUS Status{};
    // The entry point is called directly, not through VXTW_DS or VXTW_Mgr. Those would overwrite
    // g.rc, which is still to be reported below, and would come back here if the status query
    // failed too.
    const TW_UINT16 R = g.DSM_Entry(&g.AppId, ToSource ? &g.SourceId : nullptr, DG_CONTROL, DAT_STATUS, MSG_GET,
                                    &Status);
    Condition = R == TWRC_SUCCESS ? Status.ConditionCode : TWCC_BUMMER;
    // Reading the status clears it in TWAIN, so the condition is kept here for a later
    // GetConditionCode.
    g.pendingCC = Condition;
  }
  // The condition is stored before this test, so connections without parameters, such as the
  // source listing, still have it in pendingCC.
  if (!g.TWParams)
    return;
  g.TWParams->LastError = int16_t(g.rc);
  g.TWParams->LastErrorStr = ConditionText(Condition);
  TwainLog(TwainFormat("%s : %s", Who, g.TWParams->LastErrorStr.c_str()));
}


// A control call to the source manager that moves the engine to NewState
// when it succeeds; the outcome goes to the log under Name.
void managerStep(tgrec& g, const char* Name, uint16_t DAT, uint16_t MSG, void* Data, int32_t NewState)
{
  if (VXTW_Mgr(g, DG_CONTROL, DAT, MSG, Data)) {
    g.nState = NewState;
    TwainLog(std::string(Name) + " : Ok");
  } else {
    TwainLog(std::string(Name) + " : FAILED!");
  }
}

}  // namespace

void InitConnectionRecord(tgrec& g)
{
  // Everything in the record is reset, so callers must set their own fields after this call, as
  // startRecord and VXTWAINAcquireOpen do.
  g = tgrec{};
  g.nState = 1;
  g.AppId.Id = 0;
  g.AppId.Version.MajorNum = 1;
  g.AppId.Version.MinorNum = 0;
  g.AppId.Version.Language = TWLG_USERLOCALE;
  g.AppId.Version.Country = TWCY_USA;
  copyText(g.AppId.Version.Info, " ");
  g.AppId.ProtocolMajor = 1;
  g.AppId.ProtocolMinor = 9;
  g.AppId.SupportedGroups = DG_CONTROL | DG_IMAGE;
  copyText(g.AppId.Manufacturer, " ");
  copyText(g.AppId.ProductFamily, " ");
  copyText(g.AppId.ProductName, " ");
  g.ReceivedRect = {2147483647, 2147483647, 0, 0};
  // The form active now is remembered so that a modal acquisition can activate it again when it
  // ends.
  g.actwnd = activeFormWindow();
}

// Replaces the blank identity of InitConnectionRecord with the application's own. It has to run
// before the manager is opened, because AppId accompanies each call to it. Texts longer than 33
// bytes are cut by copyText.
void CopyAppIdentity(tgrec& g)
{
  if (!g.TWParams)
    return;
  copyText(g.AppId.Version.Info, g.TWParams->AppVersionInfo());
  copyText(g.AppId.Manufacturer, g.TWParams->AppManufacturer());
  copyText(g.AppId.ProductFamily, g.TWParams->AppProductFamily());
  copyText(g.AppId.ProductName, g.TWParams->AppProductName());
  g.AppId.Version.Language = g.TWParams->Language();
  g.AppId.Version.Country = g.TWParams->Country();
}

// Sends one operation to the open source. True means exactly TWRC_SUCCESS: results such as
// TWRC_XFERDONE, TWRC_DSEVENT or TWRC_CHECKSTATUS return false although nothing failed, so callers
// that expect them must look at g.rc.
bool VXTW_DS(tgrec& g, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data)
{
  g.rc = TWRC_FAILURE;
  if (!g.DSM_Entry)
    return false;
  // A condition left by an earlier call must not be taken for the result of this one.
  g.pendingCC = -1;
  try {
    // The guard's scope is the try block, so it covers the source's code and has ended before
    // recordFailure runs.
    TVXFPExceptionsDisabler Guard;
    g.rc = g.DSM_Entry(&g.AppId, &g.SourceId, DG, DAT, MSG, Data);
  } catch (const std::exception& E) {
    TwainLog(TwainFormat("VXTW_DS : Exception -> %s", E.what()));
    // Besides the failure code, the record notes that the source threw. No condition is asked for
    // in this case, so pendingCC stays at -1.
    g.driverException = true;
    g.rc = TWRC_FAILURE;
    return false;
  }
  // DAT_EVENT is left out because a message that does not belong to the source is a normal answer
  // there, and it would otherwise overwrite LastError for ordinary window messages.
  if (g.rc != TWRC_SUCCESS && g.rc != TWRC_XFERDONE && DAT != DAT_EVENT)
    recordFailure(g, true, "VXTW_DS");
  return g.rc == TWRC_SUCCESS;
}

// Same contract as VXTW_DS, but the null destination addresses the manager itself. Here each
// result other than success goes to recordFailure, including the end of a source list or a
// cancelled selection dialog.
bool VXTW_Mgr(tgrec& g, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data)
{
  g.rc = TWRC_FAILURE;
  if (!g.DSM_Entry)
    return false;
  g.pendingCC = -1;
  try {
    TVXFPExceptionsDisabler Guard;
    g.rc = g.DSM_Entry(&g.AppId, nullptr, DG, DAT, MSG, Data);
  } catch (const std::exception&) {
    g.rc = TWRC_FAILURE;
    return false;
  }
  if (g.rc != TWRC_SUCCESS)
    recordFailure(g, false, "VXTW_Mgr");
  return g.rc == TWRC_SUCCESS;
}

// Returns the condition of the last failure and uses it up: the first call takes the value kept in
// pendingCC, a second one has to query again. That query goes to the source from state 4 up and to
// the manager in state 3. Below that there is nobody to ask, so the answer is TWCC_SEQERROR.
uint16_t GetConditionCode(tgrec& g)
{
  if (g.pendingCC >= 0) {
    const auto Code = uint16_t(g.pendingCC);
    g.pendingCC = -1;
    return Code;
  }
  TW_STATUS Status{};
  // The status query goes through the wrappers, which overwrite g.rc. Saving and restoring it
  // keeps the result of the failed call visible to LastResultCode.
  const uint16_t SavedRc = g.rc;
  bool Ok = false;
  if (g.nState >= 4)
    Ok = VXTW_DS(g, DG_CONTROL, DAT_STATUS, MSG_GET, &Status);
  else if (g.nState == 3)
    Ok = VXTW_Mgr(g, DG_CONTROL, DAT_STATUS, MSG_GET, &Status);
  else
    return TWCC_SEQERROR;
  g.rc = SavedRc;
  return Ok ? Status.ConditionCode : TWCC_BUMMER;
}

uint16_t LastResultCode(const tgrec& g)
{
  return g.rc;
}

void ClearErrorDetail(tgrec& g)
{
  g.nErrDetail = ED_NONE;
}

void RecordErrorDetail(tgrec& g, ErrorDetail Detail)
{
  // The first error wins until ClearErrorDetail is called, so follow-up failures during the
  // unwinding do not hide the cause.
  if (g.nErrDetail != ED_NONE)
    return;
  g.nErrDetail = Detail;
  // The two markers are exclusive bounds. Only details between them stem from a TWAIN call and
  // therefore have a result and a condition; for others both are set to 0.
  if (Detail > ED_START_TRIPLET_ERRS && Detail < ED_END_TRIPLET_ERRS) {
    g.nErrRC = g.rc;
    g.nErrCC = GetConditionCode(g);
  } else {
    g.nErrRC = 0;
    g.nErrCC = 0;
  }
}

// Takes the connection from state 1 to 2 by filling in the manager's entry point. An entry point
// held by the shared record is used first, so connections with the same shared record load it
// once.
bool VXTW_LoadSourceManager(tgrec& g)
{
  TwainLog("VXTW_LoadSourceManager");
  if (g.nState >= 2) {
    TwainLog("VXTW_LoadSourceManager : already loaded");
    return true;
  }
  if (g.PTwainShared && g.PTwainShared->hDSMLib) {
    g.hDSMLib = g.PTwainShared->hDSMLib;
    g.DSM_Entry = g.PTwainShared->DSM_Entry;
    g.nState = 2;
    TwainLog("VXTW_LoadSourceManager : already loaded");
    return true;
  }
  // The manager is built into the pack (over SANE): loading it is taking
  // its entry point.
  g.hDSMLib = &gManagerLibrary;
  TwainLog("VXTW_LoadSourceManager : Load OK");
  g.DSM_Entry = twainManagerEntry();
  if (!g.DSM_Entry)
    g.hDSMLib = nullptr;
  else
    g.nState = 2;
  // Published for the next connection. If no entry point was found, both shared fields become null
  // and the next attempt tries again.
  if (g.PTwainShared) {
    g.PTwainShared->hDSMLib = g.hDSMLib;
    g.PTwainShared->DSM_Entry = g.DSM_Entry;
  }
  return g.nState >= 2;
}

bool VXTW_UnloadSourceManager(tgrec& g, bool Force)
{
  TwainLog("VXTW_UnloadSourceManager");
  // Force clears the shared entry as well and drops to state 1 from whatever state the record is
  // in, so source and manager should be closed before. Without Force, or with nothing shared, only
  // a record in state 2 lets go of its own pointers, and the shared ones stay for the next
  // connection.
  if (Force && g.PTwainShared && g.PTwainShared->hDSMLib) {
    g.hDSMLib = nullptr;
    g.DSM_Entry = nullptr;
    g.PTwainShared->hDSMLib = nullptr;
    g.PTwainShared->DSM_Entry = nullptr;
    g.nState = 1;
    TwainLog("VXTW_UnloadSourceManager : Unload OK");
  } else if (g.nState == 2) {
    g.hDSMLib = nullptr;
    g.DSM_Entry = nullptr;
    g.nState = 1;
    TwainLog("VXTW_UnloadSourceManager not Unloaded, for future uses");
  }
  return g.nState == 1;
}

bool VXTW_OpenSourceManager(tgrec& g, TW_HANDLE Wnd)
{
  TwainLog("VXTW_OpenSourceManager");
  // The manager receives the address of the handle, and the modeless tear-down later closes the
  // manager with this stored value.
  g.hwndSM = Wnd;
  managerStep(g, "VXTW_OpenSourceManager", DAT_PARENT, MSG_OPENDSM, &g.hwndSM, 3);
  return g.nState >= 3;
}

bool VXTW_CloseSourceManager(tgrec& g, TW_HANDLE Wnd)
{
  TwainLog("VXTW_CloseSourceManager");
  // Waiting messages are delivered while the manager is still open. With the source closed,
  // VXTW_MessageHook declines them and they go to their windows.
  VXTW_EmptyMessageQueue(g);
  g.rc = 0;
  TW_HANDLE Copy = Wnd;
  managerStep(g, "VXTW_CloseSourceManager", DAT_PARENT, MSG_CLOSEDSM, &Copy, 2);
  return g.nState <= 2;
}

bool VXTW_OpenSource(tgrec& g)
{
  TwainLog("VXTW_OpenSource");
  if (g.nState != 3) {
    TwainLog("VXTW_OpenSource : already loaded");
    return false;
  }
  // A negative selection is treated as the first source, index 0. Without parameters the name is
  // empty and the default source is opened.
  const std::string Name = g.TWParams ? g.TWParams->GetSourceName(std::max(0, g.TWParams->SelectedSource())) : "";
  if (!Name.empty()) {
    // The manager is asked for its complete identity record, since opening by name needs the Id
    // and version fields as well. The record is cleared before each step so that nothing of the
    // previous source remains in it.
    TW_IDENTITY Record{};
    bool Ok = VXTW_Mgr(g, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &Record);
    while (Ok && textOf(Record.ProductName) != Name) {
      Record = TW_IDENTITY{};
      Ok = VXTW_Mgr(g, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &Record);
    }
    g.SourceId = Record;
    TwainLog("Opening \"" + textOf(g.SourceId.ProductName) + "\"");
  } else {
    // An empty product name with Id 0 is TWAIN's way of asking for the default source.
    g.SourceId.ProductName[0] = '\0';
    g.SourceId.Id = 0;
    TwainLog("Opening default source");
  }
  if (VXTW_Mgr(g, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &g.SourceId)) {
    g.nState = 4;
    TwainLog("Success opening name:\"" + textOf(g.SourceId.ProductName) + "\" ver:\"" +
             textOf(g.SourceId.Version.Info) + "\"" +
             TwainFormat(" twain:%u.%u", unsigned(g.SourceId.ProtocolMajor), unsigned(g.SourceId.ProtocolMinor)));
    // Custom settings can be set only in state 4. They go in right after opening, before the
    // callers negotiate single capabilities on top of them.
    SetSourceSettings(g);
  } else {
    RecordErrorDetail(g, ED_DSM_FAILURE);
    TwainLog("VXTW_OpenSource : FAILED!");
    // The manager's condition, as the failed call recorded it: what the
    // front end tells the user about a source that cannot be opened.
    if (g.TWParams)
      g.TWParams->SourceOpenError = g.TWParams->LastErrorStr.empty() ? ConditionText(TWCC_BUMMER)
                                                                     : g.TWParams->LastErrorStr;
  }
  return g.nState == 4;
}

// Enables the forms that VXTW_EnableSource disabled. The list is moved out and emptied first, so
// repeated calls, which the closing paths make, find an empty list.
void restoreTaskWindows(tgrec& g)
{
  const std::vector<TCustomForm*> Windows = std::move(g.fWindowList);
  g.fWindowList.clear();
  g.fWindowListActive = false;
  enableTaskWindows(Windows);
}

// Takes the source from state 4 to 5. Messages of the source are handled from then on by
// VXTW_MessageHook, which ignores them below state 5.
bool VXTW_EnableSource(tgrec& g, TW_HANDLE Wnd)
{
  TwainLog("VXTW_EnableSource");
  if (g.nState != 4) {
    TwainLog("VXTW_EnableSource : already enabled");
    return false;
  }
  g.twUI.ShowUI = (g.TWParams && g.TWParams->VisibleDialog()) ? 0xFFFF : 0;
  g.twUI.hParent = Wnd;
  g.twUI.ModalUI = g.modal ? 0xFFFF : 0;
  // While the source is enabled only the active form takes input.
  restoreTaskWindows(g);
  TCustomForm* Active = activeCustomForm();
  g.fWindowList = disableTaskWindows(Active && Active->HandleAllocated() ? Active : nullptr);
  g.fWindowListActive = true;
  TwainLog(TwainFormat("VXTW_EnableSource : ShowUI=%u hParent=%" PRIuPTR " ModalUI=%u", unsigned(g.twUI.ShowUI),
                  uintptr_t(Wnd), unsigned(g.twUI.ModalUI)));
  if (g.uionly) {
    TwainLog("VXTW_EnableSource : UIOnly");
    VXTW_DS(g, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDSUIONLY, &g.twUI);
  } else {
    TwainLog("VXTW_EnableSource : Scanning");
    VXTW_DS(g, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &g.twUI);
  }
  // The result code is tested instead of the return value, because TWRC_CHECKSTATUS also means
  // that the source is enabled, for instance when it cannot hide its dialog as requested.
  if (g.rc == TWRC_FAILURE || g.rc == TWRC_CANCEL) {
    RecordErrorDetail(g, ED_DS_FAILURE);
    restoreTaskWindows(g);
    TwainLog("VXTW_EnableSource : FAILED!");
  } else {
    g.nState = 5;
    TwainLog("VXTW_EnableSource : Ok");
  }
  return g.nState == 5;
}

bool VXTW_DisableSource(tgrec& g)
{
  TwainLog("VXTW_DisableSource");
  // Ends a VXTW_ModalEventLoop that may be running further up the call stack.
  g.breakmodalloop = true;
  if (g.nState == 5) {
    if (VXTW_DS(g, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &g.twUI))
      TwainLog("VXTW_DisableSource : Ok");
    else
      TwainLog("VXTW_DisableSource : FAILED!");
    // The state drops to 4 even if the source refused, so that closing can go on. In states 6 and
    // 7 this block is skipped and the method returns false: transfers must be ended with
    // VXTW_AbortAllPendingXfers first.
    g.nState = 4;
  }
  restoreTaskWindows(g);
  VXTW_EmptyMessageQueue(g);
  return g.nState <= 4;
}

bool VXTW_CloseSource(tgrec& g)
{
  TwainLog("VXTW_CloseSource");
  g.breakmodalloop = true;
  g.rc = 0;
  // Each step lowers the state for the next test: 5 becomes 4, then 4 becomes 3. From state 6 or 7
  // neither step runs and the source stays open.
  if (g.nState == 5)
    VXTW_DisableSource(g);
  if (g.nState == 4)
    managerStep(g, "VXTW_CloseSource", DAT_IDENTITY, MSG_CLOSEDS, &g.SourceId, 3);
  return g.nState <= 3;
}

bool VXTW_AbortAllPendingXfers(tgrec& g)
{
  TwainLog("VXTW_AbortAllPendingXfers");
  g.breakmodalloop = true;
  if (g.nState == 7) {
    // Ending the current transfer updates Count. With 3 images left the state goes 7, 6 and, after
    // the reset below, 5; with 0 left it goes straight to 5. A Count of 0xFFFF, meaning an unknown
    // number, also takes the way through 6.
    if (VXTW_DS(g, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &g.pendingXfers))
      g.nState = g.pendingXfers.Count != 0 ? 6 : 5;
  }
  if (g.nState == 6) {
    if (VXTW_DS(g, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &g.pendingXfers))
      g.nState = 5;
  }
  TwainLog(g.nState <= 5 ? "VXTW_AbortAllPendingXfers : Ok" : "VXTW_AbortAllPendingXfers : FAILED!");
  VXTW_EmptyMessageQueue(g);
  return g.nState <= 5;
}

void GetSourceSettings(tgrec& g)
{
  if (!g.TWParams)
    return;
  TW_CUSTOMDSDATA Data{};
  // On failure the settings stored earlier remain as they are.
  if (!VXTW_DS(g, DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, &Data))
    return;
  // The block must really be as large as the source claims, or the write below would read past its
  // end. The stream is cleared only once the new data can be read.
  if (Data.InfoLength > 0 && GlobalSize(Data.hData) >= Data.InfoLength) {
    if (const void* P = GlobalLock(Data.hData)) {
      TMemoryStream* S = g.TWParams->SourceSettings();
      S->Clear();
      S->Write(P, Data.InfoLength);
      GlobalUnlock(Data.hData);
    }
  }
  // The source allocates this block, but under TWAIN the application has to free it.
  GlobalFree(Data.hData);
}

void SetSourceSettings(tgrec& g)
{
  if (!g.TWParams || g.TWParams->SourceSettings()->Size() == 0)
    return;
  TMemoryStream* S = g.TWParams->SourceSettings();
  TW_HANDLE H = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size_t(S->Size()));
  if (void* P = GlobalLock(H)) {
    std::memcpy(P, S->Memory(), size_t(S->Size()));
    // Unlocked before the handle is passed on, so that the source can lock the block itself. It
    // stays ours and is freed below whatever the source answers.
    GlobalUnlock(H);
    TW_CUSTOMDSDATA Data{uint32_t(S->Size()), H};
    VXTW_DS(g, DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &Data);
  }
  GlobalFree(H);
}

TW_HANDLE CreateProxyWindow(tgrec& g)
{
  // The shared handle is reused only while it still names a window; otherwise a new one is created
  // and replaces it.
  if (g.PTwainShared && g.PTwainShared->hproxy && twainIsWindow(g.PTwainShared->hproxy)) {
    TwainLog("CreateProxyWindow : already created");
    return g.PTwainShared->hproxy;
  }
  TW_HANDLE H = twainCreateWindow();
  if (g.PTwainShared)
    g.PTwainShared->hproxy = H;
  TwainLog("CreateProxyWindow : created");
  return H;
}

void DestroyProxyWindow(tgrec& g, bool Force)
{
  if (!Force) {
    TwainLog("DestroyProxyWindow : not destroyed, for future uses");
    return;
  }
  // The shared handle takes precedence, and both fields are cleared afterwards so that no later
  // connection picks up a destroyed window.
  TW_HANDLE H = g.PTwainShared ? g.PTwainShared->hproxy : g.proxywnd;
  if (twainIsWindow(H))
    twainDestroyWindow(H);
  if (g.PTwainShared)
    g.PTwainShared->hproxy = nullptr;
  g.proxywnd = nullptr;
  TwainLog("DestroyProxyWindow : destroyed");
}

// Offers a message to the enabled source and carries out what the source answers. True means the
// source consumed it and the caller must not dispatch it.
bool VXTW_MessageHook(tgrec& g, const TwainWindowMessage& Msg)
{
  TwainLog("VXTW_MessageHook");
  const bool Modal = g.modal;
  if (g.nState < 5) {
    TwainLog(TwainFormat("VXTW_MessageHook : state = %d", int(g.nState)));
    return false;
  }
  TwainLog("VXTW_MessageHook : state>=5");
  TW_EVENT Event{};
  Event.pEvent = const_cast<TwainWindowMessage*>(&Msg);
  Event.TWMessage = MSG_NULL;
  VXTW_DS(g, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &Event);
  TwainLog(TwainFormat("VXTW_MessageHook : event.msg=$%.4x", unsigned(Event.TWMessage)));
  // Kept now because the calls made by the cases below overwrite g.rc.
  const bool Consumed = g.rc == TWRC_DSEVENT;
  switch (Event.TWMessage) {
    case MSG_XFERREADY:
      // A transfer may process further messages, and another MSG_XFERREADY arriving meanwhile must
      // not start a second one inside it.
      if (!g.sending) {
        g.sending = true;
        g.nState = 6;
        if (g.gmulti)
          VXTW_XferReadyMulti(g, Msg);
        else
          VXTW_XferReady(g, Msg);
        if (g.fAborting)
          VXTW_DisableSource(g);
        g.sending = false;
        TwainLog("VXTW_MessageHook : processed MSG_XFERREADY");
      }
      break;
    case MSG_CLOSEDSREQ:
      TwainLog("VXTW_MessageHook : processed MSG_CLOSEDSREQ");
      VXTW_DisableSource(g);
      // Only a request is noted for a modeless connection. The proxy may be running this very
      // call, so TVXProxyWin::WndProc frees it once its outermost call has finished.
      if (!Modal && g.ProxyWin)
        g.closeRequested = true;
      break;
    case MSG_CLOSEDSOK:
      TwainLog("VXTW_MessageHook : processed MSG_CLOSEDSOK");
      // For a settings-only run this is the success flag that VXTW_Acquire returns.
      g.closedsok = true;
      VXTW_DisableSource(g);
      // Read after disabling, since the source hands out its custom data only in state 4.
      GetSourceSettings(g);
      if (!Modal && g.ProxyWin)
        g.closeRequested = true;
      break;
    case MSG_NULL:
      TwainLog("VXTW_MessageHook : MSG_NULL");
      break;
    default:
      break;
  }
  if (Modal)
    TwainLog("VXTW_MessageHook : end");
  return Consumed;
}

void VXTW_EmptyMessageQueue(tgrec& g)
{
  TwainLog("VXTW_EmptyMessageQueue");
  TwainWindowMessage Msg;
  while (twainPeekMessage(Msg)) {
    if (!VXTW_MessageHook(g, Msg))
      twainDispatchMessage(Msg);
  }
  TwainLog("VXTW_EmptyMessageQueue : end");
}

void VXTW_ModalEventLoop(tgrec& g)
{
  TwainLog("VXTW_ModalEventLoop");
  // An earlier disable or close may have left the flag set, which would end the loop before its
  // first message.
  g.breakmodalloop = false;
  while (g.nState >= 5 && !g.transferdone && !g.breakmodalloop) {
    TwainWindowMessage Msg;
    // Our sources post only from inside the manager's calls: an empty queue
    // means nothing more will come, and waiting would never end.
    if (!twainPeekMessage(Msg))
      break;
    TwainLog(TwainFormat("VXTW_ModalEventLoop : event.msg=$%.4x", unsigned(Msg.message)));
    if (!VXTW_MessageHook(g, Msg)) {
      // An exception from a window's own handler is dropped so that it cannot end the scan. One
      // thrown by VXTW_MessageHook does leave the loop and is caught in VXTW_Acquire.
      try {
        twainDispatchMessage(Msg);
      } catch (...) {
      }
    }
  }
  g.breakmodalloop = false;
  TwainLog("VXTW_ModalEventLoop : end");
}

TVXProxyWin::TVXProxyWin(pgrec Grec) : grec(Grec)
{
  // The window's callback holds this object's address, so the window must not outlive the object;
  // the destructor destroys it.
  handle = twainCreateWindow([this](const TwainWindowMessage& Msg) { WndProc(Msg); });
}

void modelessTearDown(pgrec& Field);

TVXProxyWin::~TVXProxyWin()
{
  // Comes before the window is destroyed, because closing the manager still needs the handle as
  // its parent. It also deletes the record and sets grec to null.
  modelessTearDown(grec);
  twainDestroyWindow(handle);
}

void TVXProxyWin::WndProc(const TwainWindowMessage& Msg)
{
  // Messages can still arrive between the tear-down and the destruction of the window, when the
  // record is already gone.
  if (!grec) {
    TwainLog(TwainFormat("TVXProxyWin.WndProc. Msg=%.4x grec=%.4" PRIxPTR " grec no assigned!", unsigned(Msg.message),
                    uintptr_t(0)));
    return;
  }
  TwainLog(TwainFormat("TVXProxyWin.WndProc. Msg=%.4x grec=%.4" PRIxPTR " state=%d", unsigned(Msg.message),
                  uintptr_t(grec), int(grec->nState)));
  // Counts nested calls, since handling a message can deliver others to this window. Only the
  // outermost call may free the object.
  ++fDepth;
  if (grec->nState >= 5)
    VXTW_MessageHook(*grec, Msg);
  --fDepth;
  // The source asked to close: once nothing of the connection is running
  // any more, freeing the proxy closes it (this object goes with it).
  if (fDepth == 0 && grec && grec->closeRequested && grec->ProxyWin == this) {
    // Cleared before the deletion so that the record no longer points to the proxy. No member may
    // be touched after the delete.
    grec->ProxyWin = nullptr;
    delete this;
  }
}

}  // namespace varnexa
