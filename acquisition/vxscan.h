#pragma once
// The TWAIN engine: the connection record and its state walk over the
// source manager's DSM_Entry, capability negotiation, image transfers, the
// public entry points, and the engine's log.
//
// Everything runs on the user-interface thread. Failures are reported by
// results (false, an unset handle, an empty name) with the details in the
// parameters' LastError/LastErrorStr and the log; no TWAIN failure raises.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/vxtwain.h"
#include "foundation/definitions.h"
#include "platform/devices/twain_manager.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;
class TCustomForm;
class TIOParams;
struct TProgressRec;

enum ErrorDetail : uint8_t {
  ED_NONE, ED_START_TRIPLET_ERRS, ED_CAP_GET, ED_CAP_SET, ED_DSM_FAILURE, ED_DS_FAILURE, ED_END_TRIPLET_ERRS,
  ED_NOT_STATE_4, ED_NULL_HCON, ED_BAD_HCON, ED_BAD_CONTYPE, ED_BAD_ITEMTYPE, ED_CAP_GET_EMPTY, ED_CAP_SET_EMPTY
};

enum TVXTransferMode : uint8_t { tmNative, tmBuffered, tmFile };

using TVXTWCloseCallBack = std::function<void()>;

struct tgrec;
using pgrec = tgrec*;

// The hidden window of a modeless connection; its messages go to WndProc.
class VARNEXA_API TVXProxyWin {
public:
  explicit TVXProxyWin(pgrec Grec);
  ~TVXProxyWin();  // runs the modeless tear-down of its connection first
  TVXProxyWin(const TVXProxyWin&) = delete;
  TVXProxyWin& operator=(const TVXProxyWin&) = delete;
  void WndProc(const TwainWindowMessage& Msg);

  pgrec grec;
  TW_HANDLE handle = nullptr;

private:
  int fDepth = 0;  // nested WndProc calls
};

struct VARNEXA_API tgrec {
  int32_t nState = 1;
  void* hDSMLib = nullptr;
  DSMENTRYPROC DSM_Entry = nullptr;
  TW_HANDLE hwndSM = nullptr;
  uint16_t rc = 0;
  TW_IDENTITY AppId{};
  TW_IDENTITY SourceId{};
  TW_USERINTERFACE twUI{};
  ErrorDetail nErrDetail = ED_NONE;
  uint16_t nErrRC = 0;
  uint16_t nErrCC = 0;
  bool driverException = false;
  TW_PENDINGXFERS pendingXfers{};
  bool gmulti = false;
  TVXMultiCallBack MultiCallBack;
  bool fAborting = false;
  TVXTwainParams* TWParams = nullptr;
  TIOParams* IOParams = nullptr;
  bool NativePixelFormat = false;
  TVXTransferMode TransferMode = tmNative;
  bool transferdone = false;
  bool closedsok = false;
  bool breakmodalloop = false;
  TVXBitmap* fBitmap = nullptr;
  TProgressRec* Progress = nullptr;
  PVXTwainShared PTwainShared = nullptr;
  HWND actwnd = nullptr;
  HWND callwnd = nullptr;
  TW_HANDLE proxywnd = nullptr;
  bool BWToInvert = false;
  bool uionly = false;
  TVXProxyWin* ProxyWin = nullptr;
  bool modal = false;
  bool sending = false;
  TVXTWCloseCallBack fclosecallback;
  bool fWindowListActive = false;  // the application's windows are disabled
  // The forms disabled while the source is enabled.
  std::vector<TCustomForm*> fWindowList;
  // The condition code fetched with the last failure, -1 when none waits:
  // the manager forgets a condition once it has been asked for it.
  int32_t pendingCC = -1;
  // A modeless connection's source asked to close; the connection is
  // released once the message handling that got the request has unwound
  // (TVXProxyWin::WndProc), never under the routines still using it.
  bool closeRequested = false;
  struct {
    int32_t Left, Top, Right, Bottom;
  } ReceivedRect{};
};

// ---- log and condition texts ---------------------------------------------------------------
VARNEXA_API void TwainLog(const std::string& Text);
// printf-style text for the log lines (at most 511 characters).
VARNEXA_API std::string TwainFormat(const char* Fmt, ...) __attribute__((format(printf, 1, 2)));
VARNEXA_API std::string ConditionText(uint16_t Code);

// ---- core ------------------------------------------------------------------------------------
VARNEXA_API void InitConnectionRecord(tgrec& g);
VARNEXA_API void CopyAppIdentity(tgrec& g);
VARNEXA_API bool VXTW_DS(tgrec& g, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data);
VARNEXA_API bool VXTW_Mgr(tgrec& g, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF Data);
VARNEXA_API bool VXTW_LoadSourceManager(tgrec& g);
VARNEXA_API bool VXTW_UnloadSourceManager(tgrec& g, bool Force);
VARNEXA_API bool VXTW_OpenSourceManager(tgrec& g, TW_HANDLE Wnd);
VARNEXA_API bool VXTW_CloseSourceManager(tgrec& g, TW_HANDLE Wnd);
VARNEXA_API bool VXTW_OpenSource(tgrec& g);
// Enabling disables the application's forms but the active one; disabling
// (and restoreTaskWindows) enables them again.
VARNEXA_API bool VXTW_EnableSource(tgrec& g, TW_HANDLE Wnd);
VARNEXA_API void restoreTaskWindows(tgrec& g);
VARNEXA_API bool VXTW_DisableSource(tgrec& g);
VARNEXA_API bool VXTW_CloseSource(tgrec& g);
VARNEXA_API bool VXTW_AbortAllPendingXfers(tgrec& g);
VARNEXA_API void ClearErrorDetail(tgrec& g);
VARNEXA_API uint16_t LastResultCode(const tgrec& g);
VARNEXA_API uint16_t GetConditionCode(tgrec& g);
VARNEXA_API void RecordErrorDetail(tgrec& g, ErrorDetail Detail);
VARNEXA_API void GetSourceSettings(tgrec& g);
VARNEXA_API void SetSourceSettings(tgrec& g);
VARNEXA_API TW_HANDLE CreateProxyWindow(tgrec& g);
VARNEXA_API void DestroyProxyWindow(tgrec& g, bool Force);
VARNEXA_API bool VXTW_MessageHook(tgrec& g, const TwainWindowMessage& Msg);
VARNEXA_API void VXTW_EmptyMessageQueue(tgrec& g);
VARNEXA_API void VXTW_ModalEventLoop(tgrec& g);

// ---- capabilities -----------------------------------------------------------------------
VARNEXA_API void DoubleToFIX32(TW_FIX32& Fix, double Value);
VARNEXA_API bool GetCapability(tgrec& g, TW_CAPABILITY& Cap, uint16_t CapId);
VARNEXA_API bool GetFix32asDouble(tgrec& g, TVXDoubleList& List, uint16_t Cap);
VARNEXA_API bool GetUINT16asInteger(tgrec& g, TVXIntegerList& List, uint16_t Cap);
VARNEXA_API bool GetOneFIX32asDouble(tgrec& g, double& Value, uint16_t Cap);
VARNEXA_API bool GetOneBool(tgrec& g, bool& Value, uint16_t Cap);
VARNEXA_API bool GetOneUINT16(tgrec& g, int32_t& Value, uint16_t Cap);
VARNEXA_API bool GetOneINT16(tgrec& g, int32_t& Value, uint16_t Cap);
VARNEXA_API bool GetOneINT32(tgrec& g, int32_t& Value, uint16_t Cap);
VARNEXA_API bool GetStringCapability(tgrec& g, std::string& Text, uint16_t Cap);
VARNEXA_API bool SetIntegerAsUINT16Capability(tgrec& g, TVXIntegerList& List, uint16_t Cap);
VARNEXA_API bool SetDoubleAsFIX32Capability(tgrec& g, TVXDoubleList& List, uint16_t Cap);
VARNEXA_API bool SetOneDoubleAsFIX32Capability(tgrec& g, uint16_t Cap, double Value);
VARNEXA_API bool SetOneUINT16Capability(tgrec& g, uint16_t Value, uint16_t Cap);
VARNEXA_API bool SetOneINT16Capability(tgrec& g, int16_t Value, uint16_t Cap);
VARNEXA_API bool SetOneINT32Capability(tgrec& g, int32_t Value, uint16_t Cap);
VARNEXA_API bool SetOnBoolCapability(tgrec& g, bool Value, uint16_t Cap);
VARNEXA_API bool GetAcquireFrame(tgrec& g, TVXDRect& Frame);
VARNEXA_API void SetAcquireFrame(tgrec& g, double Left, double Top, double Right, double Bottom);
VARNEXA_API bool VXTW_SetCapabilities(tgrec& g);
// The reading part of VXTW_GetFromScanner, on an open source.
VARNEXA_API void readAllCapabilities(tgrec& g, TVXTWSourceCaps& C, bool SetFirst);

// ---- transfers ----------------------------------------------------------------------------
VARNEXA_API void VXTW_XferReady(tgrec& g, const TwainWindowMessage& Msg);
VARNEXA_API void VXTW_XferReadyMulti(tgrec& g, const TwainWindowMessage& Msg);
VARNEXA_API void FixBitmapSize(tgrec& g);
VARNEXA_API void TransferFileName(TW_SETUPFILEXFER& Setup);

// ---- entry points ------------------------------------------------------------------------
VARNEXA_API bool VXTW_Acquire(TVXBitmap* Bitmap, bool Multi, TVXTwainParams* TWParams, TVXMultiCallBack MultiCallBack,
                  TIOParams* IOParams, TProgressRec* Progress, PVXTwainShared TwainShared, HWND CallWnd,
                  bool NativePixelFormat);
VARNEXA_API pgrec VXTWAINAcquireOpen(TVXTwainParams* TWParams, PVXTwainShared TwainShared, TIOParams* IOParams,
                         TVXTWCloseCallBack CloseCallBack, TVXMultiCallBack MultiCallBack, bool NativePixelFormat);
VARNEXA_API void VXTWAINAcquireClose(pgrec& Handle);
VARNEXA_API bool VXTW_GetSourceList(TList* List, PVXTwainShared TwainShared, HWND CallWnd);
VARNEXA_API void VXTW_GetDefaultSource(PVXTwainShared TwainShared, HWND CallWnd, std::string& Name);
VARNEXA_API bool VXTW_SelectImageSource(std::string& Name, PVXTwainShared TwainShared, HWND CallWnd);
VARNEXA_API bool VXTW_IsCapabilitySupported(TVXTwainParams* TWParams, PVXTwainShared TwainShared, HWND CallWnd, uint16_t Cap);
VARNEXA_API bool VXTW_GetFromScanner(TVXTwainParams* TWParams, TVXTWSourceCaps& Caps, bool SetFirst, HWND CallWnd,
                         PVXTwainShared TwainShared);
VARNEXA_API void VXTW_FreeResources(PVXTwainShared TwainShared, HWND CallWnd);

}  // namespace varnexa
