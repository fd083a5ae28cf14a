/*
 * Two services live here, each with its own lock: a small window and message queue, and the
 * manager behind DSM_Entry. DSM_Entry finds the application by the origin's Id and sends the call
 * to managerCall when there is no destination, or else to the open source with the destination's
 * Id. An application has to pass MSG_OPENDSM and then MSG_OPENDS first, since these hand out the
 * Ids. Sources post into the queue while the manager's lock is held, so the locks are taken in the
 * order manager, then messages.
 */
#include "platform/devices/twain_manager.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/devices/sane_device.h"
#include "platform/devices/twain_source_p.h"

namespace varnexa {

namespace {

// ---- windows and messages --------------------------------------------------------

struct WindowRecord {
  TwainWindowProc proc;
};

std::recursive_mutex gMessagesMutex;
// A function-local static is built on first use, so windows can be created even while other static
// objects are still being initialised.
std::map<TW_HANDLE, std::shared_ptr<WindowRecord>>& windows()
{
  static std::map<TW_HANDLE, std::shared_ptr<WindowRecord>> Windows;
  return Windows;
}
std::deque<TwainWindowMessage>& queue()
{
  static std::deque<TwainWindowMessage> Queue;
  return Queue;
}
std::function<void()>& postedHook()
{
  static std::function<void()> Hook;
  return Hook;
}

// ---- the manager ---------------------------------------------------------------

struct Application {
  // The last failure of a call to the manager itself; each open source keeps its own.
  TW_UINT16 condition = TWCC_SUCCESS;
  TW_HANDLE parent = nullptr;
  std::vector<SaneDeviceInfo> listed;  // the enumeration in progress
  // Index into listed of the device MSG_GETNEXT reports next.
  size_t next = 0;
  // Owns the open sources, keyed by Id; erasing an entry destroys the source, which cancels and
  // closes its device.
  std::map<TW_UINT32, std::unique_ptr<detail::TwainSource>> sources;
};

// libsane is not thread-safe: the manager serves one call at a time.
std::recursive_mutex gManagerMutex;
std::map<TW_UINT32, Application>& applications()
{
  static std::map<TW_UINT32, Application> Apps;
  return Apps;
}
// Applications and sources draw from the same counter. It starts at 1 because an Id of 0 means not
// opened.
TW_UINT32 gNextId = 1;
DSMENTRYPROC gEntryOverride = nullptr;

std::string nameOf(const TW_IDENTITY& Identity)
{
  // The length is bounded by the field, so a name without a terminator is not read past its end.
  return std::string(Identity.ProductName, strnlen(Identity.ProductName, sizeof(Identity.ProductName)));
}

// App is nullptr when the origin has no open manager. The DAT_PARENT branch therefore comes before
// the general test of App, as MSG_OPENDSM has to work without one.
TW_UINT16 managerCall(Application* App, TW_IDENTITY* Origin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                      TW_MEMREF Data)
{
  auto fail = [&](TW_UINT16 Condition) {
    if (App)
      App->condition = Condition;
    return TWRC_FAILURE;
  };
  if (DG != DG_CONTROL)
    return fail(TWCC_BADPROTOCOL);

  if (DAT == DAT_PARENT) {
    if (MSG == MSG_OPENDSM) {
      if (App)
        return fail(TWCC_SEQERROR);
      const TW_UINT32 Id = gNextId++;
      // Written into the caller's own record, which must be passed as the origin from now on.
      Origin->Id = Id;
      Application& New = applications()[Id];
      New.parent = Data ? *static_cast<TW_HANDLE*>(Data) : nullptr;
      return TWRC_SUCCESS;
    }
    if (MSG == MSG_CLOSEDSM) {
      if (!App)
        return TWRC_FAILURE;
      // Sources the application left open are closed with it: no device
      // stays open behind a closed manager.
      applications().erase(TW_UINT32(Origin->Id));
      return TWRC_SUCCESS;
    }
    return fail(TWCC_BADPROTOCOL);
  }
  if (!App)
    return TWRC_FAILURE;  // state 2: only MSG_OPENDSM is known

  if (DAT == DAT_STATUS && MSG == MSG_GET) {
    if (!Data)
      return fail(TWCC_BADVALUE);
    auto* Status = static_cast<TW_STATUS*>(Data);
    Status->ConditionCode = App->condition;
    Status->Reserved = 0;
    // Reading consumes the condition, as it does for a source.
    App->condition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (DAT != DAT_IDENTITY || !Data)
    return fail(DAT == DAT_IDENTITY ? TWCC_BADVALUE : TWCC_BADPROTOCOL);

  auto* Identity = static_cast<TW_IDENTITY*>(Data);
  switch (MSG) {
    case MSG_GETFIRST:
      // The list is taken once and then walked. With two devices MSG_GETFIRST gives the first,
      // MSG_GETNEXT the second and the next call TWRC_ENDOFLIST; MSG_GETNEXT without a list ends
      // at once.
      App->listed = SaneSession::devices();
      App->next = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (App->next >= App->listed.size())
        return TWRC_ENDOFLIST;
      // Id 0 marks an identity that is listed but not open.
      detail::TwainSource::fillIdentity(*Identity, 0, App->listed[App->next++]);
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT: {
      const auto Devices = SaneSession::devices();
      if (Devices.empty())
        return fail(TWCC_NODS);
      detail::TwainSource::fillIdentity(*Identity, 0, Devices.front());
      return TWRC_SUCCESS;
    }
    case MSG_USERSELECT:
      // No selection dialog of the manager's own: the application lists
      // the sources itself.
      return fail(TWCC_BADPROTOCOL);
    case MSG_OPENDS: {
      const auto Devices = SaneSession::devices();
      const std::string Name = nameOf(*Identity);
      const SaneDeviceInfo* Found = nullptr;
      for (const SaneDeviceInfo& D : Devices)
        if (D.name == Name) {
          Found = &D;
          break;
        }
      // An empty name (Id 0) asks for the default source.
      if (!Found && Name.empty() && Identity->Id == 0 && !Devices.empty())
        Found = &Devices.front();
      if (!Found)
        return fail(TWCC_NODS);
      // A device can be open once per application; a second request is refused before the device
      // is touched.
      for (const auto& [Id, Source] : App->sources)
        if (Source->identity().ProductName == Found->name)
          return fail(TWCC_MAXCONNECTIONS);
      const TW_UINT32 Id = gNextId++;
      auto Source = std::make_unique<detail::TwainSource>(Id, *Found, App->parent);
      TW_UINT16 Condition = TWCC_SUCCESS;
      // On failure the unique_ptr destroys the source, so nothing half-open gets into the map.
      if (!Source->open(Condition))
        return fail(Condition);
      *Identity = Source->identity();
      App->sources[Id] = std::move(Source);
      return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS: {
      auto It = App->sources.find(TW_UINT32(Identity->Id));
      if (It == App->sources.end())
        return fail(TWCC_NODS);
      // Closed from any state: an acquisition still running is cancelled
      // and the device closed, so that a failed transfer leaves nothing open.
      App->sources.erase(It);
      return TWRC_SUCCESS;
    }
    default:
      return fail(TWCC_BADPROTOCOL);
  }
}

}  // namespace

TW_UINT16 DSM_Entry(TW_IDENTITY* Origin, TW_IDENTITY* Dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                    TW_MEMREF Data)
{
  if (!Origin)
    return TWRC_FAILURE;
  // Held for the whole call, scanning included. It is recursive, so a posted-message hook that
  // runs inside a call may enter the manager again on the same thread.
  std::lock_guard<std::recursive_mutex> Lock(gManagerMutex);
  // Packed records: their fields are read into values, never bound to
  // references.
  const TW_UINT32 OriginId = Origin->Id;
  auto AppIt = applications().find(OriginId);
  Application* App = (OriginId != 0 && AppIt != applications().end()) ? &AppIt->second : nullptr;
  if (!Dest)
    return managerCall(App, Origin, DG, DAT, MSG, Data);
  if (!App)
    return TWRC_FAILURE;
  const TW_UINT32 DestId = Dest->Id;
  auto It = App->sources.find(DestId);
  if (It == App->sources.end()) {
    // There is no source to keep this condition, so the application reads it from the manager,
    // with a null destination.
    App->condition = TWCC_BADDEST;
    return TWRC_FAILURE;
  }
  return It->second->call(Origin, DG, DAT, MSG, Data);
}

DSMENTRYPROC twainManagerEntry()
{
  return gEntryOverride ? gEntryOverride : &DSM_Entry;
}

void setTwainManagerEntry(DSMENTRYPROC Entry)
{
  gEntryOverride = Entry;
}

TW_HANDLE twainCreateWindow(TwainWindowProc Proc)
{
  auto Record = std::make_shared<WindowRecord>();
  Record->proc = std::move(Proc);
  // The handle is the record's address, taken before the move below empties Record.
  TW_HANDLE Handle = Record.get();
  std::lock_guard<std::recursive_mutex> Lock(gMessagesMutex);
  windows()[Handle] = std::move(Record);
  return Handle;
}

void twainDestroyWindow(TW_HANDLE Window)
{
  // Declared before Lock and so destroyed after it.
  std::shared_ptr<WindowRecord> Keep;  // freed outside the lock
  std::lock_guard<std::recursive_mutex> Lock(gMessagesMutex);
  auto It = windows().find(Window);
  if (It == windows().end())
    return;
  Keep = std::move(It->second);
  windows().erase(It);
  auto& Q = queue();
  // Handles are addresses and can recur, so a message left behind could reach a later window.
  Q.erase(std::remove_if(Q.begin(), Q.end(), [&](const TwainWindowMessage& M) { return M.window == Window; }),
          Q.end());
}

bool twainIsWindow(TW_HANDLE Window)
{
  std::lock_guard<std::recursive_mutex> Lock(gMessagesMutex);
  return Window && windows().count(Window) != 0;
}

void twainPostMessage(const TwainWindowMessage& Message)
{
  // Copied under the lock but called after its release, so the hook does not run with the queue
  // locked.
  std::function<void()> Hook;
  {
    std::lock_guard<std::recursive_mutex> Lock(gMessagesMutex);
    queue().push_back(Message);
    Hook = postedHook();
  }
  if (Hook)
    Hook();
}

bool twainPeekMessage(TwainWindowMessage& Message)
{
  std::lock_guard<std::recursive_mutex> Lock(gMessagesMutex);
  if (queue().empty())
    return false;
  Message = queue().front();
  queue().pop_front();
  return true;
}

void twainDispatchMessage(const TwainWindowMessage& Message)
{
  std::shared_ptr<WindowRecord> Record;
  {
    std::lock_guard<std::recursive_mutex> Lock(gMessagesMutex);
    auto It = windows().find(Message.window);
    if (It == windows().end())
      return;
    // The shared copy keeps the record alive if the procedure destroys its own window while
    // running.
    Record = It->second;
  }
  if (Record->proc)
    Record->proc(Message);
}

void twainDispatchWaitingMessages()
{
  TwainWindowMessage Message;
  // Messages posted by the procedures during the loop are delivered too, before it returns.
  while (twainPeekMessage(Message))
    twainDispatchMessage(Message);
}

void setTwainMessagePostedHook(std::function<void()> Hook)
{
  std::lock_guard<std::recursive_mutex> Lock(gMessagesMutex);
  postedHook() = std::move(Hook);
}

}  // namespace varnexa
