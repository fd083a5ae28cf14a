#pragma once
// Our TWAIN source manager: the entry point DSM_Entry of the standard, with
// the SANE scanners as its sources (one source per SANE device; the
// device's SANE name is the source's ProductName, its vendor the
// Manufacturer and its model the ProductFamily).
//
// The manager keeps the standard's states: 1-3 for each application
// (identified by the Id it gets at MSG_OPENDSM), 4-7 for each open source.
// Sources have no user interface of their own: MSG_ENABLEDS starts the
// acquisition at once (the source posts MSG_XFERREADY), and
// MSG_ENABLEDSUIONLY and MSG_USERSELECT are not supported (TWRC_FAILURE,
// TWCC_BADPROTOCOL), so that no dialog is ever reported as confirmed
// without having been shown.
//
// Sources notify the application as the standard has them do: by a message
// posted to the parent window given at MSG_OPENDSM, which the application
// hands back through DG_CONTROL/DAT_EVENT/MSG_PROCESSEVENT. Windows here
// are the small handles of twainCreateWindow, and the posted messages wait
// in one queue (twainPeekMessage). A source posts only from inside a call
// of the manager, so an empty queue means that nothing more will come.
//
// Capabilities map to SANE options (see twain_source_caps.cpp for the full
// map); a capability without a counterpart answers TWRC_FAILURE with
// TWCC_CAPUNSUPPORTED, as a source that does not support it.

#include <cstdint>
#include <functional>

#include "platform/devices/twain_defs.h"
#include "platform/rtl/export.h"

namespace varnexa {

VARNEXA_API TW_UINT16 DSM_Entry(TW_IDENTITY* Origin, TW_IDENTITY* Dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                    TW_MEMREF Data);

// The entry point the engine loads: DSM_Entry unless a replacement was set
// (nullptr restores it).
VARNEXA_API DSMENTRYPROC twainManagerEntry();
VARNEXA_API void setTwainManagerEntry(DSMENTRYPROC Entry);

// The message a source posts to notify its application.
inline constexpr uint32_t WM_TWAIN_NOTIFY = 0x8000 + 0x0754;

struct VARNEXA_API TwainWindowMessage {
  TW_HANDLE window = nullptr;
  uint32_t message = 0;
  TW_UINT16 twMessage = MSG_NULL;  // the source's notification
  TW_UINT32 sourceId = 0;          // the source that posted it
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

using TwainWindowProc = std::function<void(const TwainWindowMessage& Message)>;

// A window that messages can be posted to; with a procedure,
// twainDispatchMessage hands it its messages.
VARNEXA_API TW_HANDLE twainCreateWindow(TwainWindowProc Proc = nullptr);
VARNEXA_API void twainDestroyWindow(TW_HANDLE Window);  // its waiting messages go too
VARNEXA_API bool twainIsWindow(TW_HANDLE Window);
VARNEXA_API void twainPostMessage(const TwainWindowMessage& Message);
// Takes the oldest waiting message; false when none waits.
VARNEXA_API bool twainPeekMessage(TwainWindowMessage& Message);
// Gives the message to its window's procedure (nothing without one).
VARNEXA_API void twainDispatchMessage(const TwainWindowMessage& Message);
// Delivers every waiting message to its window; for a program whose own
// loop serves windows with procedures (the modeless acquisition).
VARNEXA_API void twainDispatchWaitingMessages();
// Called after each post, e.g. so that a GUI loop schedules
// twainDispatchWaitingMessages; nullptr removes it.
VARNEXA_API void setTwainMessagePostedHook(std::function<void()> Hook);

}  // namespace varnexa
