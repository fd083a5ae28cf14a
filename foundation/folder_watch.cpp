/*
 * Turns inotify events into add, remove, modify and rename notifications for one folder or its
 * whole sub-tree. Start checks the path and startWatch builds a Watch, whose socket notifier calls
 * read from the event loop. That function drains the descriptor, settles renames, and passes each
 * change through deliver to DoNotify, or an overflow to reportError. The setters for path,
 * options, actions and sub-tree rebuild a running watch, since its mask, root and folder list are
 * fixed when it starts.
 */
#include "foundation/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <map>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/file_routines.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

// Several options share one event group: woSize alone gives IN_MODIFY, as does woLastWrite, and
// any of the name or creation options brings in all four create, delete and move events. The two
// self events are set even for an empty option set.
uint32_t maskOf(const TWatchOptions& options) {
  uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF;
  if (options.Contains(woFileName) || options.Contains(woFolderName) || options.Contains(woCreation))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (options.Contains(woAttributes) || options.Contains(woSecurity)) mask |= IN_ATTRIB;
  if (options.Contains(woSize) || options.Contains(woLastWrite)) mask |= IN_MODIFY;
  if (options.Contains(woLastAccess)) mask |= IN_ACCESS;
  return mask;
}

}  // namespace

// One running watch: the inotify instance, its watches (one per folder of
// the sub-tree when asked) and the notifier that reads it from the event
// loop of the component's thread.
struct TVXFolderWatch::Watch {
  TVXFolderWatch* owner = nullptr;
  int fd = -1;
  uint32_t mask = 0;
  bool subTree = false;
  std::size_t bufferBytes = 0;
  std::map<int, std::string> folders;  // watch → folder relative to the root ("" or "a/b/")
  std::string root;
  std::unique_ptr<QSocketNotifier> notifier;

  ~Watch() {
    // The notifier may be the one whose signal is running right now.
    if (notifier) {
      // Disabled before the descriptor below is closed, so the event loop does not poll a closed
      // one; release hands the deletion to deleteLater alone.
      notifier->setEnabled(false);
      notifier.release()->deleteLater();
    }
    if (fd >= 0) ::close(fd);
  }

  // Adds the folder and, for a sub-tree, every folder below it.
  int add(const std::string& relative) {
    // Plain joining works because root ends with a delimiter and relative is either empty or ends
    // with "/".
    const std::string full = root + relative;
    const int wd = ::inotify_add_watch(fd, full.c_str(), mask | IN_ONLYDIR);
    if (wd < 0) return errno;
    // inotify returns the existing descriptor for a folder it already watches, so adding a renamed
    // folder again overwrites its old relative name here.
    folders[wd] = relative;
    if (!subTree) return 0;
    std::error_code error;
    // Failures below the first folder are ignored: a sub-folder that vanishes or cannot be read
    // ends only its own part of the walk, and the caller still gets 0. Symbolic links are skipped,
    // so a link to a parent folder cannot make the recursion endless.
    for (std::filesystem::directory_iterator it(full, error), end; !error && it != end; it.increment(error)) {
      if (it->is_directory(error) && !it->is_symlink(error)) (void)add(relative + it->path().filename().string() + "/");
    }
    return 0;
  }

  // Works in three passes: collect all pending events, settle unpaired moves, then notify.
  // Handlers run only in the last pass, when the folder map is no longer needed.
  void read() {
    // The lower bound holds one event with the longest name; inotify refuses a read into a buffer
    // too small for the next event.
    std::vector<char> buffer(std::max<std::size_t>(bufferBytes, sizeof(inotify_event) + NAME_MAX + 1));
    struct Change {
      int32_t action;
      std::string name;
      uint32_t cookie;
    };
    std::vector<Change> changes;
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of
      // waiting.
      if (got <= 0) break;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        inotify_event event;
        // Copied out because a position in a char buffer is not a properly typed event object.
        std::memcpy(&event, buffer.data() + at, sizeof event);
        const std::size_t length = std::strlen(buffer.data() + at + sizeof event);
        const std::string name(buffer.data() + at + sizeof event, std::min<std::size_t>(length, event.len));
        // event.len counts the padding after the name, so the step uses it and not the length of
        // the text.
        at += static_cast<ssize_t>(sizeof event + event.len);
        // Tested before the folder lookup, because an overflow event carries descriptor -1 and
        // would be dropped there. Changes gathered so far in this call give way to the single
        // action 0; later ones are still appended.
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
          changes.clear();
          changes.push_back({0, {}, 0});
          continue;
        }
        const auto folder = folders.find(event.wd);
        if (folder == folders.end()) continue;
        // The kernel has dropped this watch, for instance because the folder was deleted, and its
        // descriptor must no longer resolve to a name.
        if ((event.mask & IN_IGNORED) != 0) {
          folders.erase(folder);
          continue;
        }
        if (name.empty()) continue;  // the watched folder itself
        const std::string relative = folder->second + name;
        const bool isDir = (event.mask & IN_ISDIR) != 0;
        // inotify does not descend by itself, so a folder that appears in a watched sub-tree needs
        // watches of its own.
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0 && isDir && subTree) (void)add(relative + "/");
        if ((event.mask & IN_CREATE) != 0) changes.push_back({1, relative, 0});
        if ((event.mask & IN_DELETE) != 0) changes.push_back({2, relative, 0});
        if ((event.mask & (IN_MODIFY | IN_ATTRIB | IN_ACCESS)) != 0) changes.push_back({3, relative, 0});
        if ((event.mask & IN_MOVED_FROM) != 0) changes.push_back({4, relative, event.cookie});
        if ((event.mask & IN_MOVED_TO) != 0) changes.push_back({5, relative, event.cookie});
      }
    }
    // A move whose other half lies outside the watch is an addition or a
    // removal.
    for (Change& change : changes) {
      if (change.action != 4 && change.action != 5) continue;
      const int32_t other = change.action == 4 ? 5 : 4;
      bool paired = false;
      // Halves are matched by cookie within this batch only. An old name (4) with cookie 7 and no
      // new name (5) with cookie 7 becomes a removal (2); a lone 5 becomes an addition (1).
      for (const Change& c : changes) paired = paired || (c.action == other && c.cookie == change.cookie);
      if (!paired) change.action = change.action == 4 ? 2 : 1;
    }
    // Consecutive modifications of one name arrive as one. A handler may stop
    // the watch and so free this object: only locals are used from here on.
    TVXFolderWatch* const target = owner;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      // Compares with the direct predecessor only: modifications of a, a, b give two
      // notifications, while a, b, a give three.
      if (i > 0 && changes[i].action == 3 && changes[i - 1].action == 3 && changes[i].name == changes[i - 1].name)
        continue;
      if (changes[i].action == 0) {
        target->reportError(ERROR_NOTIFY_ENUM_DIR, "The folder changed faster than its changes could be read");
      } else {
        target->deliver(changes[i].action, changes[i].name);
      }
    }
  }
};

TVXFolderWatch::TVXFolderWatch(TComponent* AOwner) : TComponent(AOwner) {}

TVXFolderWatch::~TVXFolderWatch() { fWatch.reset(); }

bool TVXFolderWatch::Running() const noexcept { return fWatch != nullptr; }

// The path is stored before the running check, and OnChange fires only when a new watch was really
// made.
void TVXFolderWatch::Start(const std::string& WatchPath) {
  if (!WatchPath.empty()) fPath = Trim(WatchPath);
  if (fPath.empty()) throw EVXException("No Path!");
  if (fWatch) return;
  startWatch();
  DoChange();
}

// Builds the watch in a local pointer and stores it in fWatch last. If a step throws, the local's
// destructor closes the descriptor and the component stays stopped.
void TVXFolderWatch::startWatch() {
  if (QCoreApplication::instance() == nullptr) detail::ensureGuiApplication();
  auto watch = std::make_unique<Watch>();
  watch->owner = this;
  watch->mask = maskOf(fWatchOptions);
  watch->subTree = fWatchSubTree;
  // The default of 32 records gives 32 x 532 = 17024 bytes; the clamp keeps zero or negative
  // settings at one record.
  watch->bufferBytes = static_cast<std::size_t>(std::clamp(fBufferSize, 1, 65536)) * 532u;
  watch->root = VXIncludeTrailingPathDelimiter(fPath);
  watch->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  const int error = watch->fd < 0 ? errno : watch->add("");
  if (error != 0)
    throw EVXException(Format("Error trying to create file handle for \"%s\". Error code: %d", {fPath, error}));
  watch->notifier = std::make_unique<QSocketNotifier>(watch->fd, QSocketNotifier::Read);
  Watch* raw = watch.get();
  // The raw pointer stays valid for the connection because the destructor of Watch disables the
  // notifier first.
  QObject::connect(watch->notifier.get(), &QSocketNotifier::activated, [raw] { raw->read(); });
  fWatch = std::move(watch);
}

void TVXFolderWatch::Stop() {
  if (!fWatch) return;
  fWatch.reset();
  DoChange();
}

// Stop and Start each call DoChange, and the calling setter does so once more. If Start throws,
// the watch stays stopped with the new setting kept.
void TVXFolderWatch::restart() {
  Stop();
  if (!fPath.empty()) Start();
}

void TVXFolderWatch::SetPath(const std::string& Value) {
  const std::string path = Trim(Value);
  if (SameText(path, fPath)) return;
  fPath = path;
  if (fWatch) {
    restart();
  } else if (fAutoStart && !fPath.empty()) {
    // Calls startWatch and not Start, so that DoChange runs once, at the end.
    startWatch();
  }
  DoChange();
}

void TVXFolderWatch::SetAutoStart(bool Value) {
  if (Value == fAutoStart) return;
  fAutoStart = Value;
  if (fAutoStart && !fPath.empty() && !fWatch) Start();
}

void TVXFolderWatch::SetWatchOptions(const TWatchOptions& Value) {
  if (Value == fWatchOptions) return;
  fWatchOptions = Value;
  if (fWatch) restart();
  DoChange();
}

void TVXFolderWatch::SetWatchActions(const TWatchActions& Value) {
  if (Value == fWatchActions) return;
  fWatchActions = Value;
  if (fWatch) restart();
  DoChange();
}

void TVXFolderWatch::SetWatchSubTree(bool Value) {
  if (Value == fWatchSubTree) return;
  fWatchSubTree = Value;
  if (fWatch) restart();
  DoChange();
}

void TVXFolderWatch::DoChange() {
  if (OnChange) OnChange(this);
}

void TVXFolderWatch::deliver(int32_t Action, const std::string& FileName) { DoNotify(Action, FileName); }

void TVXFolderWatch::reportError(int32_t Code, const std::string& Message) {
  if (OnError) OnError(this, Code, Message);
}

// A name is dropped only when it has both the extension and a "~": "~a.tmp" is skipped, "a.tmp" is
// reported. Action codes are one above the enum values, so 3 becomes waModified (2).
void TVXFolderWatch::DoNotify(int32_t Action, const std::string& FileName) {
  if (VXIsExtension(FileName, ".tmp") && FileName.find('~') != std::string::npos) return;
  if (Action < 1 || Action > 5) return;
  const auto action = static_cast<TWatchAction>(Action - 1);
  if (OnNotify && fWatchActions.Contains(action)) OnNotify(this, action, VXIncludeTrailingPathDelimiter(fPath) + FileName);
}

}  // namespace varnexa
