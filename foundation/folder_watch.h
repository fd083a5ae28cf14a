#pragma once
// Watching a folder for changes (inotify): each change is reported on the
// thread that made the component, from its event loop, as a name relative
// to the watched folder turned into a full one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

enum TWatchOption : uint8_t {
  woFileName,
  woFolderName,
  woAttributes,
  woSize,
  woLastWrite,
  woLastAccess,
  woCreation,
  woSecurity
};
using TWatchOptions = TSet<TWatchOption>;

enum TWatchAction : uint8_t { waAdded, waRemoved, waModified, waRenamedOld, waRenamedNew };
using TWatchActions = TSet<TWatchAction>;

using TOnError = std::function<void(TObject* Sender, int32_t ErrorCode, const std::string& ErrorMessage)>;
using TFileChangeNotifyEvent = std::function<void(TObject* Sender, TWatchAction Action, const std::string& FileName)>;

// The error code of a change buffer that overflowed: changes were lost.
inline constexpr int32_t ERROR_NOTIFY_ENUM_DIR = 1022;

class VARNEXA_API TVXFolderWatch : public TComponent {
public:
  explicit TVXFolderWatch(TComponent* AOwner);
  ~TVXFolderWatch() override;

  // WatchPath, when not empty, becomes Path (trimmed) without restarting a
  // running watch. Raises EVXException "No Path!" without a path, and
  // "Error trying to create file handle for "%s". Error code: %d" (with the
  // system's errno) when the folder cannot be watched.
  void Start(const std::string& WatchPath = std::string());
  void Stop();
  bool Running() const noexcept;

  bool AutoStart() const noexcept { return fAutoStart; }
  void SetAutoStart(bool Value);
  TWatchOptions WatchOptions() const noexcept { return fWatchOptions; }
  void SetWatchOptions(const TWatchOptions& Value);
  TWatchActions WatchActions() const noexcept { return fWatchActions; }
  void SetWatchActions(const TWatchActions& Value);
  bool WatchSubTree() const noexcept { return fWatchSubTree; }
  void SetWatchSubTree(bool Value);
  // In records of 532 bytes, as the change buffer is sized.
  int32_t BufferSize() const noexcept { return fBufferSize; }
  void SetBufferSize(int32_t Value) { fBufferSize = Value; }
  const std::string& Path() const noexcept { return fPath; }
  // Trimmed; the same folder in another letter case changes nothing.
  void SetPath(const std::string& Value);

  TOnError OnError;
  TNotifyEvent OnChange;
  TFileChangeNotifyEvent OnNotify;

protected:
  virtual void DoChange();
  // Action: 1 added, 2 removed, 3 modified, 4 old and 5 new name of a
  // renaming. Names of editors' scratch files ("~" and ".tmp") are not
  // reported.
  virtual void DoNotify(int32_t Action, const std::string& FileName);

private:
  struct Watch;
  void restart();
  void startWatch();
  void deliver(int32_t Action, const std::string& FileName);
  void reportError(int32_t Code, const std::string& Message);

  bool fAutoStart = false;
  TWatchOptions fWatchOptions{woFileName, woFolderName, woAttributes, woSize,
                              woLastWrite, woLastAccess, woCreation, woSecurity};
  TWatchActions fWatchActions{waAdded, waRemoved, waModified, waRenamedOld, waRenamedNew};
  bool fWatchSubTree = false;
  int32_t fBufferSize = 32;
  std::string fPath;
  std::unique_ptr<Watch> fWatch;
};

}  // namespace varnexa
