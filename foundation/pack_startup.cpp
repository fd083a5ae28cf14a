#include "foundation/pack_startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <utility>

#include "foundation/colour_spaces.h"
#include "foundation/log_files.h"
#include "foundation/plugin_loader.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/pointer_input.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// ---- start-up ------------------------------------------------------------------

constexpr char kStartedMarker[] = "STATICINIT";

constexpr PackModule kStartOrder[] = {
    PackModule::GdiPlus,  PackModule::Definitions, PackModule::Utilities, PackModule::VectorObjects,
    PackModule::TextMemo, PackModule::InputOutput, PackModule::Formats,   PackModule::Processing,
    PackModule::Viewer,   PackModule::FaxCodec,    PackModule::Gestures,
};

// The start order reversed, except that the input/output front end ends
// before the format registry, with the places that only end in between.
constexpr PackModule kEndOrder[] = {
    PackModule::Gestures,        PackModule::FaxCodec,    PackModule::Viewer,      PackModule::Processing,
    PackModule::InputOutput,     PackModule::Formats,     PackModule::TextMemo,    PackModule::VectorObjects,
    PackModule::Jpeg2000,        PackModule::Utilities,   PackModule::Definitions, PackModule::GdiPlus,
    PackModule::PluginLibraries, PackModule::ImageMagick,
};

static_assert(std::size(kEndOrder) == kPackModuleCount);

bool hasStartRoutine(PackModule slot) { return slot < PackModule::Jpeg2000; }

struct ModuleRoutines {
  std::function<void()> start;
  std::function<void()> end;
  bool started = false;
};

void releasePluginLibraries() {
  VXUnloadVXLib();
  VXUnloadNoctel();
  // The engine rule must not load a library again once the pack has ended.
  detail::openCodecLibraryQuestions(false);
}

struct PackState {
  PackState() {
    modules[static_cast<int>(PackModule::Definitions)] = {VXDefsInitUnit, VXDefsFinUnit};
    modules[static_cast<int>(PackModule::Utilities)] = {VXUtilsInitUnit, VXUtilsFinUnit};
    modules[static_cast<int>(PackModule::Gestures)] = {VXBindGestureFunctions, VXUnbindGestureFunctions};
    modules[static_cast<int>(PackModule::PluginLibraries)] = {nullptr, releasePluginLibraries};
  }

  std::string marker;
  int32_t counter = 0;
  std::array<ModuleRoutines, kPackModuleCount> modules;
};

// The lock exists from the first use on and is never freed, so a caller
// waiting on it can never find it gone.
TCriticalSection& startLock() {
  static TCriticalSection lock;
  return lock;
}

// Made on first use, never at namespace scope: the shared library registers
// the modules from a static initialiser of another translation unit, which
// may run before this file's own initialisers.
PackState& packState() {
  static PackState state;
  return state;
}

class StartLock {
public:
  StartLock() { startLock().Enter(); }
  ~StartLock() { startLock().Leave(); }
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;
};

ModuleRoutines& routinesOf(PackState& state, PackModule slot) { return state.modules[static_cast<int>(slot)]; }

void runStartRoutines(PackState& state) {
  for (PackModule slot : kStartOrder) {
    ModuleRoutines& module = routinesOf(state, slot);
    // An empty place starts nothing, so a module that fills it later is not
    // ended before it was started.
    if (module.started || (!module.start && !module.end)) continue;
    if (module.start) module.start();
    module.started = true;
  }
}

void runEndRoutines(PackState& state) {
  for (PackModule slot : kEndOrder) {
    ModuleRoutines& module = routinesOf(state, slot);
    if (hasStartRoutine(slot)) {
      if (!module.started) continue;
      // Counted as ended even when its end raises: it is never ended twice.
      module.started = false;
    }
    if (module.end) module.end();
  }
}

// ---- raised-cosine table -------------------------------------------------------

void fillCosineTable(std::array<int32_t, 256>& table) {
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<int32_t>(Round(64.0 - 64.0 * std::cos(std::numbers::pi * i / 255.0)));
}

// Filled on first use as well, so blending that reads it works before the
// pack's start-up has run.
std::array<int32_t, 256>& cosineTable() {
  static std::array<int32_t, 256> table = [] {
    std::array<int32_t, 256> values{};
    fillCosineTable(values);
    return values;
  }();
  return table;
}

// ---- debug log -----------------------------------------------------------------

struct DebugLog {
  std::mutex mutex;
  std::string path;
};

DebugLog& debugLog() {
  static DebugLog log;
  return log;
}

[[noreturn]] void raiseLogError(const std::string& action, const std::string& path, int error) {
  throw EInOutError(action + " debug log \"" + path + "\": " + SysErrorMessage(error));
}

// ---- gradients -----------------------------------------------------------------

uint8_t interpolate(uint8_t from, uint8_t to, int64_t step, int64_t steps) {
  if (steps <= 1) return from;
  return static_cast<uint8_t>(from + (static_cast<int64_t>(to) - from) * step / (steps - 1));
}

}  // namespace

namespace detail {

int openLog(const std::string& path, int flags) {
  // The folder may be shared with other users: a link planted under the
  // log's name must not redirect the writes.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace detail

// ---- start-up ------------------------------------------------------------------

void registerModule(PackModule Slot, std::function<void()> Start, std::function<void()> End) {
  const int index = static_cast<int>(Slot);
  if (index < 0 || index >= kPackModuleCount) throw EArgumentException("Unknown pack module place");
  if (Start && !hasStartRoutine(Slot)) throw EArgumentException("This pack module place has no start routine");
  StartLock lock;
  ModuleRoutines& module = routinesOf(packState(), Slot);
  module.start = std::move(Start);
  module.end = std::move(End);
}

void VXPackInitialize() {
  StartLock lock;
  PackState& state = packState();
  if (state.marker != kStartedMarker) {
    state.marker = kStartedMarker;
    state.counter = 0;
  }
  if (state.counter == 0) runStartRoutines(state);
  ++state.counter;
}

void VXPackFinalize() {
  StartLock lock;
  PackState& state = packState();
  // An unmatched call must not take the count below 0: the next start-up
  // would then count without starting anything.
  if (state.marker != kStartedMarker || state.counter <= 0) return;
  if (--state.counter != 0) return;
  runEndRoutines(state);
  DestroySingletonInstance();
  state.marker.clear();
}

void VXDefsInitUnit() {}
void VXDefsFinUnit() {}

void VXUtilsInitUnit() {
  // Nothing loaded: the first word lookup fills the table.
  VXLoadedLanguage() = kNoMsgLanguageLoaded;
  VXGetGlobalSettings();
  VXInitCosineTable();
  detail::openCodecLibraryQuestions(true);
}

void VXUtilsFinUnit() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  if (settings->DefaultDialogFont() != nullptr) settings->SetDefaultDialogFont(nullptr);
}

namespace {
bool& gestureFunctionsBound() {
  static bool bound = false;
  return bound;
}
}  // namespace

void VXBindGestureFunctions() { gestureFunctionsBound() = GestureFunctionsPresent(); }
void VXUnbindGestureFunctions() { gestureFunctionsBound() = false; }
bool VXGesturesAvailable() { return gestureFunctionsBound(); }

// ---- raised-cosine table -------------------------------------------------------

void VXInitCosineTable() { fillCosineTable(cosineTable()); }

const std::array<int32_t, 256>& RaisedCosineTable() { return cosineTable(); }

// ---- gradients -----------------------------------------------------------------

bool VXLoadMsImg32() { return true; }

bool VXGradientFillRect(const TRect& Rect, TCanvas* Canvas, TColor StartColor, TColor EndColor, bool Vertical) {
  if (Canvas == nullptr) return false;
  HDC dc = Canvas->Handle();
  if (Rect.IsEmpty()) return true;
  const COLORREF from = static_cast<COLORREF>(VXResolveColor(StartColor));
  const COLORREF to = static_cast<COLORREF>(VXResolveColor(EndColor));

  // Only the strips inside the clipping box are drawn; the colours still
  // follow the whole rectangle.
  const TRect clip = Canvas->ClipRect();
  const int64_t first = Vertical ? Rect.Top : Rect.Left;
  const int64_t last = Vertical ? Rect.Bottom : Rect.Right;
  const int64_t visibleFirst = std::max<int64_t>(first, Vertical ? clip.Top : clip.Left);
  const int64_t visibleLast = std::min<int64_t>(last, Vertical ? clip.Bottom : clip.Right);
  const int64_t steps = last - first;
  for (int64_t position = visibleFirst; position < visibleLast; ++position) {
    const int64_t step = position - first;
    const COLORREF colour = RGB(interpolate(GetRValue(from), GetRValue(to), step, steps),
                                interpolate(GetGValue(from), GetGValue(to), step, steps),
                                interpolate(GetBValue(from), GetBValue(to), step, steps));
    const auto at = static_cast<int32_t>(position);
    const TRect strip = Vertical ? TRect{Rect.Left, at, Rect.Right, at + 1} : TRect{at, Rect.Top, at + 1, Rect.Bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush == nullptr) return false;
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
  }
  return true;
}

// ---- debug log -----------------------------------------------------------------

void SetDebugLogFile(const std::string& FileName) {
  DebugLog& log = debugLog();
  std::lock_guard<std::mutex> guard(log.mutex);
  log.path.clear();
  if (FileName.empty()) return;
  if (FileName.find('\0') != std::string::npos)
    throw EInOutError("The debug log file name holds a NUL character");
  // Kept as a full path, so a later change of the current folder does not
  // move the log.
  std::error_code error;
  const std::string path = std::filesystem::absolute(FileName, error).string();
  if (error) raiseLogError("Cannot create", FileName, error.value());
  const int fd = detail::openLog(path, O_CREAT | O_TRUNC);
  if (fd < 0) raiseLogError("Cannot create", path, errno);
  ::close(fd);
  log.path = path;
}

std::string DebugLogFile() {
  DebugLog& log = debugLog();
  std::lock_guard<std::mutex> guard(log.mutex);
  return log.path;
}

void VXLogWrite(const std::string& Message) {
  DebugLog& log = debugLog();
  std::lock_guard<std::mutex> guard(log.mutex);
  if (log.path.empty()) return;
  const TDateTime now = Now();
  const std::string line = FormatDateTime("ddddd", now) + " " + FormatDateTime("tt", now) + " : " + Message + "\n";
  // Opened for each line, so the file is complete whenever the process
  // stops; a log file removed meanwhile is an error, not made anew.
  const int fd = detail::openLog(log.path, O_APPEND);
  if (fd < 0) raiseLogError("Cannot open", log.path, errno);
  const bool written = detail::writeAll(fd, line);
  const int error = errno;
  ::close(fd);
  if (!written) raiseLogError("Cannot write", log.path, error);
}

}  // namespace varnexa
