#include "foundation/system_info.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "foundation/vxsettings.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/printer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

extern char** environ;

namespace varnexa {

namespace {

// See systemInfoSystemPath in the file routines: a name with a NUL denotes nothing.
bool systemInfoSystemPath(std::string_view name, std::string& path) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  path.assign(name);
  return true;
}

int32_t countProcessors() {
  // The affinity mask is what this process may use (containers and taskset
  // narrow it); the machine's count is the fallback.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? static_cast<int32_t>(std::min<unsigned>(machine, INT32_MAX)) : 1;
}

// MemAvailable estimates what can be allocated without swapping; kernels
// before 3.14 lack it, and there free memory is the nearest fact.
uint64_t availableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib) {
    if (key == "MemAvailable:") return kib * 1024;
    std::getline(meminfo, unit);
  }
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return 0;
  return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

// Random numbers for names: the kernel's generator, so that names neither
// repeat across processes started alike nor consume the run-time library's
// reproducible sequence, and so that threads may ask at once.
uint32_t randomBelow(uint32_t bound) {
  uint32_t value = 0;
  if (::getrandom(&value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value))) {
    static std::atomic<uint32_t> counter{0};
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    value = static_cast<uint32_t>(now ^ (now >> 32)) * 2654435761u + counter.fetch_add(1) +
            static_cast<uint32_t>(::getpid());
  }
  return value % bound;
}

std::string systemTempFolder() {
  std::string folder = GetEnvironmentVariable("TMPDIR");
  if (folder.empty()) folder = "/tmp";
  return IncludeTrailingPathDelimiter(folder);
}

bool entryExists(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0;
}

bool sameFile(int a, int b) {
  struct stat infoA {};
  struct stat infoB {};
  return ::fstat(a, &infoA) == 0 && ::fstat(b, &infoB) == 0 && infoA.st_dev == infoB.st_dev &&
         infoA.st_ino == infoB.st_ino;
}

[[noreturn]] void raiseCreateError(const std::string& name, int error) {
  throw EFCreateError("Cannot create file \"" + name + "\". " + SysErrorMessage(error));
}

// ---- running commands --------------------------------------------------------

// A descriptor above the standard ones, so that the child's redirections of
// 0, 1 and 2 can never close or overwrite it.
int aboveStandard(int fd) {
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

class SpawnSetup {
public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

bool prepareSpawn(SpawnSetup& setup, int outputFd, const std::string& workFolder) {
  if (::posix_spawn_file_actions_adddup2(&setup.actions, outputFd, STDOUT_FILENO) != 0 ||
      ::posix_spawn_file_actions_adddup2(&setup.actions, outputFd, STDERR_FILENO) != 0 ||
      ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0)
    return false;
  if (!workFolder.empty() && ::posix_spawn_file_actions_addchdir_np(&setup.actions, workFolder.c_str()) != 0)
    return false;

  // A process group of its own lets a time-out reach the command's children
  // too; signals the caller blocks or ignores must not stay so in the command.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  return ::posix_spawnattr_setflags(&setup.attributes,
                                    POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
         ::posix_spawnattr_setpgroup(&setup.attributes, 0) == 0 &&
         ::posix_spawnattr_setsigmask(&setup.attributes, &none) == 0 &&
         ::posix_spawnattr_setsigdefault(&setup.attributes, &defaults) == 0;
}

// Appends what the pipe holds now; false once it is closed at the far end
// (or fails).
bool drainPipe(int fd, std::string& output) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof(chunk));
    if (n > 0) {
      output.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// True when the child has ended and is reaped (or was reaped by someone else,
// as happens when the application ignores SIGCHLD).
bool childEnded(pid_t pid, int options) {
  for (;;) {
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, options);
    if (result == pid) return true;
    if (result < 0 && errno == EINTR) continue;
    return result < 0;
  }
}

}  // namespace

TVXOpSys VXDetectOpSys() { return vxosUnknown; }

bool VXIsWindowsVistaOrNewer() { return VXGetGlobalSettings()->OpSys >= vxosWinVista; }

int32_t VXGetCoreCount() {
  // Threads may ask at once; they all store the same count, and the atomic
  // access keeps that harmless.
  std::atomic_ref<int32_t> cached(VXGetGlobalSettings()->DefaultCoresCount);
  int32_t count = cached.load(std::memory_order_relaxed);
  if (count == -1) {
    count = countProcessors();
    cached.store(count, std::memory_order_relaxed);
  }
  return count;
}

int32_t VXGetThreadCount(int32_t Width, int32_t Height) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // In 64 bits: a product that wrapped in 32 would send large images to a
  // single thread.
  const int64_t pixels = static_cast<int64_t>(Width) * Height;
  if (pixels < settings->ImageProcThreadsMinSize) return 1;
  return std::min(settings->ImageProcMaxThreads(), VXGetCoreCount());
}

uint64_t VXGetPhysicalMemory(bool Available) {
  if (Available) return availableMemory();
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return 0;
  return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

bool VXIsKeyDown(int32_t VirtKey) { return (GetKeyState(VirtKey) & 0x8000) != 0; }

bool VXIsDirectory(std::string_view Path) {
  std::string path;
  struct stat info {};
  return systemInfoSystemPath(Path, path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TShiftState VXGetKeyboardShift() {
  TShiftState state;
  if (VXIsKeyDown(VK_CONTROL)) state.Include(ssCtrl);
  if (VXIsKeyDown(VK_SHIFT)) state.Include(ssShift);
  if (VXIsKeyDown(VK_MENU)) state.Include(ssAlt);
  return state;
}

bool VXIsReadOnlyFile(std::string_view Path) {
  std::string path;
  struct stat info {};
  if (!systemInfoSystemPath(Path, path) || ::stat(path.c_str(), &info) != 0) return false;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return false;
  return errno == EACCES || errno == EROFS || errno == EPERM;
}

void VXGetFileVersion(std::string_view FileName, std::string& Version) {}

std::string VXGetTempFileName(std::string_view Prefix, std::string_view Folder, std::string_view Extension) {
  const std::string prefix = Prefix.empty() ? std::string("~vxtemp") : std::string(Prefix);
  std::string folder(Folder);
  if (folder.empty()) folder = VXGetGlobalSettings()->DefTempPath;
  folder = folder.empty() ? systemTempFolder() : IncludeTrailingPathDelimiter(folder);
  const std::string extension = Extension.empty() ? std::string(".tmp") : std::string(Extension);

  std::string name;
  do {
    name = folder + prefix + "-" + IntToHex(randomBelow(2147483647), 8) + extension;
  } while (entryExists(name));
  return name;
}

std::unique_ptr<TFileStream> createTempFile(std::string_view Prefix, std::string_view Folder,
                                              std::string_view Extension, std::string& FileName) {
  // Each failed attempt means another file took the name between the test
  // and the creation; so many in a row mean something else is wrong.
  constexpr int kAttempts = 100;
  std::string name;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    name = VXGetTempFileName(Prefix, Folder, Extension);
    if (name.find('\0') != std::string::npos) raiseCreateError(name, EINVAL);
    int created = -1;
    do {
      created = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (created < 0 && errno == EINTR);
    if (created < 0) {
      if (errno == EEXIST) continue;
      raiseCreateError(name, errno);
    }

    // Reopened through the run-time layer so the file takes part in its share
    // checks; the name must still lead to the file just made.
    std::unique_ptr<TFileStream> stream;
    try {
      stream = std::make_unique<TFileStream>(name, fmOpenReadWrite | fmShareExclusive);
    } catch (const Exception&) {
      ::unlink(name.c_str());
      ::close(created);
      throw;
    }
    const bool same = sameFile(created, stream->Handle());
    ::close(created);
    if (!same) {
      // The name now leads to someone else's file; neither is ours to remove.
      raiseCreateError(name, EEXIST);
    }
    FileName = name;
    return stream;
  }
  raiseCreateError(name, EEXIST);
}

int createNamelessTempFile(std::string_view Prefix, std::string& FileName) {
  FileName = VXGetTempFileName(Prefix, "", "");
  const size_t slash = FileName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : FileName.substr(0, slash + 1);
  const auto failure = [&FileName](int Error) {
    return EInOutError("Unable to create " + FileName + ": " + std::strerror(Error));
  };
  int handle = -1;
  do {
    handle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (handle < 0 && errno == EINTR);
  if (handle >= 0) return handle;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw failure(errno);

  // Each failed attempt means another file took the name in between.
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) FileName = VXGetTempFileName(Prefix, "", "");
    do {
      handle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (handle < 0 && errno == EINTR);
    if (handle >= 0) {
      ::unlink(FileName.c_str());
      return handle;
    }
    if (errno != EEXIST) throw failure(errno);
  }
  throw failure(EEXIST);
}

void VXResetPrinterDevMode() { Printer()->ResetDevice(); }

void VXRunCommand(const std::string& CommandLine, const std::string& WorkFolder, std::string& Output,
                  uint32_t TimeLimitMs) {
  Output.clear();
  if (CommandLine.find('\0') != std::string::npos || WorkFolder.find('\0') != std::string::npos) return;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const int readFd = aboveStandard(fds[0]);
  const int writeFd = aboveStandard(fds[1]);
  if (readFd < 0 || writeFd < 0) {
    if (readFd >= 0) ::close(readFd);
    if (writeFd >= 0) ::close(writeFd);
    return;
  }

  pid_t pid = -1;
  int spawned = -1;
  {
    SpawnSetup setup;
    if (prepareSpawn(setup, writeFd, WorkFolder)) {
      std::string shell = "sh";
      std::string option = "-c";
      std::string command = CommandLine;
      char* argv[] = {shell.data(), option.data(), command.data(), nullptr};
      spawned = ::posix_spawn(&pid, "/bin/sh", &setup.actions, &setup.attributes, argv, environ);
    }
  }
  ::close(writeFd);
  if (spawned != 0) {
    ::close(readFd);
    return;
  }

  ::fcntl(readFd, F_SETFL, ::fcntl(readFd, F_GETFL) | O_NONBLOCK);
  using Clock = std::chrono::steady_clock;
  const bool limited = TimeLimitMs > 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(TimeLimitMs);
  auto remainingMs = [&](int cap) {
    if (!limited) return cap;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, cap));
  };

  bool open = true;
  bool reaped = false;
  for (;;) {
    if (open) {
      pollfd entry{readFd, POLLIN, 0};
      const int ready = ::poll(&entry, 1, remainingMs(1000));
      if (ready > 0) open = drainPipe(readFd, Output);
      else if (ready < 0 && errno != EINTR) open = false;
    } else {
      // Output is closed; the command may still be finishing.
      reaped = childEnded(pid, WNOHANG);
      if (reaped) break;
      ::poll(nullptr, 0, remainingMs(10));
    }
    if (limited && Clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      if (open) drainPipe(readFd, Output);
      break;
    }
  }
  if (!reaped) childEnded(pid, 0);
  ::close(readFd);
}

}  // namespace varnexa
