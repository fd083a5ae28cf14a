#include "platform/devices/sane_device.h"

#include <sane/sane.h>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/rtl/shared_library.h"

namespace varnexa {

namespace {

// SANE, opened by the first session: a program that never scans maps none
// of it (nor the USB and network libraries its backends use).
struct SaneEntries {
  decltype(&::sane_init) init = nullptr;
  decltype(&::sane_exit) exit = nullptr;
  decltype(&::sane_get_devices) get_devices = nullptr;
  decltype(&::sane_open) open = nullptr;
  decltype(&::sane_close) close = nullptr;
  decltype(&::sane_get_option_descriptor) get_option_descriptor = nullptr;
  decltype(&::sane_control_option) control_option = nullptr;
  decltype(&::sane_get_parameters) get_parameters = nullptr;
  decltype(&::sane_start) start = nullptr;
  decltype(&::sane_read) read = nullptr;
  decltype(&::sane_cancel) cancel = nullptr;
  decltype(&::sane_set_io_mode) set_io_mode = nullptr;
  decltype(&::sane_get_select_fd) get_select_fd = nullptr;
  decltype(&::sane_strstatus) strstatus = nullptr;
  bool ok = false;

  SaneEntries() {
    SharedLibrary library;
    ok = library.openSystem({"libsane.so.1"}) &&
         library.bind(init, "sane_init") &&
         library.bind(exit, "sane_exit") &&
         library.bind(get_devices, "sane_get_devices") &&
         library.bind(open, "sane_open") &&
         library.bind(close, "sane_close") &&
         library.bind(get_option_descriptor, "sane_get_option_descriptor") &&
         library.bind(control_option, "sane_control_option") &&
         library.bind(get_parameters, "sane_get_parameters") &&
         library.bind(start, "sane_start") &&
         library.bind(read, "sane_read") &&
         library.bind(cancel, "sane_cancel") &&
         library.bind(set_io_mode, "sane_set_io_mode") &&
         library.bind(get_select_fd, "sane_get_select_fd") &&
         library.bind(strstatus, "sane_strstatus");
  }
};

const SaneEntries& libsane() {
  static const SaneEntries entries;
  return entries;
}

std::mutex gSessionMutex;
int gSessionUsers = 0;
bool gSessionOk = false;

SaneStatus toStatus(SANE_Status Status)
{
  if (Status < SANE_STATUS_GOOD || Status > SANE_STATUS_ACCESS_DENIED)
    return SaneStatus::IoError;
  return static_cast<SaneStatus>(Status);
}

SaneValueType toValueType(SANE_Value_Type Type)
{
  switch (Type) {
    case SANE_TYPE_BOOL: return SaneValueType::Bool;
    case SANE_TYPE_INT: return SaneValueType::Int;
    case SANE_TYPE_FIXED: return SaneValueType::Fixed;
    case SANE_TYPE_STRING: return SaneValueType::String;
    case SANE_TYPE_BUTTON: return SaneValueType::Button;
    default: return SaneValueType::Group;
  }
}

SaneUnit toUnit(SANE_Unit Unit)
{
  switch (Unit) {
    case SANE_UNIT_PIXEL: return SaneUnit::Pixel;
    case SANE_UNIT_BIT: return SaneUnit::Bit;
    case SANE_UNIT_MM: return SaneUnit::Mm;
    case SANE_UNIT_DPI: return SaneUnit::Dpi;
    case SANE_UNIT_PERCENT: return SaneUnit::Percent;
    case SANE_UNIT_MICROSECOND: return SaneUnit::Microsecond;
    default: return SaneUnit::None;
  }
}

double wordToNumber(SANE_Word Word, SANE_Value_Type Type)
{
  return Type == SANE_TYPE_FIXED ? SANE_UNFIX(Word) : double(Word);
}

SANE_Word numberToWord(double Value, SANE_Value_Type Type)
{
  if (Type == SANE_TYPE_FIXED) {
    // 16.16 fixed point holds -32768 .. 32767.99998.
    Value = std::clamp(Value, -32768.0, 32767.0);
    return SANE_FIX(Value);
  }
  if (Type == SANE_TYPE_BOOL)
    return Value != 0 ? SANE_TRUE : SANE_FALSE;
  Value = std::clamp(std::round(Value), -2147483648.0, 2147483647.0);
  return SANE_Word(Value);
}

SaneOption describe(int Index, const SANE_Option_Descriptor& D)
{
  SaneOption O;
  O.index = Index;
  O.name = D.name ? D.name : "";
  O.title = D.title ? D.title : "";
  O.description = D.desc ? D.desc : "";
  O.type = toValueType(D.type);
  O.unit = toUnit(D.unit);
  O.count = (D.type == SANE_TYPE_STRING || D.type == SANE_TYPE_BUTTON || D.type == SANE_TYPE_GROUP)
                ? 1
                : std::max<int>(1, D.size / int(sizeof(SANE_Word)));
  O.active = SANE_OPTION_IS_ACTIVE(D.cap);
  O.settable = SANE_OPTION_IS_SETTABLE(D.cap);
  O.automatic = (D.cap & SANE_CAP_AUTOMATIC) != 0;
  switch (D.constraint_type) {
    case SANE_CONSTRAINT_RANGE:
      if (D.constraint.range) {
        O.constraint = SaneConstraint::Range;
        O.rangeMin = wordToNumber(D.constraint.range->min, D.type);
        O.rangeMax = wordToNumber(D.constraint.range->max, D.type);
        O.rangeQuant = wordToNumber(D.constraint.range->quant, D.type);
      }
      break;
    case SANE_CONSTRAINT_WORD_LIST:
      if (D.constraint.word_list) {
        O.constraint = SaneConstraint::WordList;
        // The first word is the count of those that follow.
        const SANE_Int N = std::max<SANE_Int>(0, D.constraint.word_list[0]);
        for (SANE_Int i = 1; i <= N; ++i)
          O.wordList.push_back(wordToNumber(D.constraint.word_list[i], D.type));
      }
      break;
    case SANE_CONSTRAINT_STRING_LIST:
      if (D.constraint.string_list) {
        O.constraint = SaneConstraint::StringList;
        for (const SANE_String_Const* s = D.constraint.string_list; *s; ++s)
          O.stringList.emplace_back(*s);
      }
      break;
    default:
      break;
  }
  return O;
}

// ---- the backend's reader threads ---------------------------------------------
//
// Many backends hand the data to sane_read() through a pipe that a reader of
// their own fills: a thread started by sane_start(), which the backend stops
// with an asynchronous pthread_cancel() when the frame ends (inside the
// sane_read() that delivers its last bytes), when a read fails, or when the
// acquisition is cancelled. A thread cancelled inside malloc() or free()
// dies holding the allocator's lock, and the next allocation (its own exit,
// or any thread's) waits for ever: the program freezes. A reader allocates
// when it starts and when it ends, around its work; between them it waits in
// system calls (writing to a full pipe, reading the device, sleeping). So
// before every call that may stop it, the device waits until each thread the
// backend started has ended or sits in such a wait. That does not make an
// asynchronous cancel safe in general (a backend may allocate anywhere), but
// it keeps the cancel away from the moments a reader is known to allocate.
// The wait is bounded: a thread that does not settle within the limit (one
// that is no reader, or waits on a lock for its own reasons) is dropped from
// the list, so it costs one wait per acquisition, never a hang.

// The threads of this process.
std::vector<pid_t> processThreads()
{
  std::vector<pid_t> Threads;
  DIR* Dir = opendir("/proc/self/task");
  if (!Dir)
    return Threads;
  while (const dirent* Entry = readdir(Dir)) {
    char* End = nullptr;
    const long Id = std::strtol(Entry->d_name, &End, 10);
    if (End != Entry->d_name && *End == '\0' && Id > 0)
      Threads.push_back(pid_t(Id));
  }
  closedir(Dir);
  std::sort(Threads.begin(), Threads.end());
  return Threads;
}

enum class ReaderState { Gone, Settled, Busy };

// Whether a thread of this process is gone, waiting in a system call (see
// above), or anywhere else (running, preempted in its own code, or waiting on
// a lock, which may be the allocator's).
ReaderState readerState(pid_t Thread)
{
  char Path[64];
  std::snprintf(Path, sizeof(Path), "/proc/self/task/%d/stat", int(Thread));
  FILE* Stat = std::fopen(Path, "r");
  if (!Stat)
    return ReaderState::Gone;
  char Line[512] = {};
  const bool Read = std::fgets(Line, sizeof(Line), Stat) != nullptr;
  std::fclose(Stat);
  // "<tid> (<name>) <state> ...": the name may hold spaces and parentheses.
  const char* Close = Read ? std::strrchr(Line, ')') : nullptr;
  if (!Close || Close[1] != ' ')
    return ReaderState::Gone;
  const char State = Close[2];
  if (State == 'Z' || State == 'X' || State == 'x')
    return ReaderState::Gone;
  if (State != 'S' && State != 'D')
    return ReaderState::Busy;
  std::snprintf(Path, sizeof(Path), "/proc/self/task/%d/syscall", int(Thread));
  FILE* Call = std::fopen(Path, "r");
  if (!Call)
    return ReaderState::Settled;  // no way to tell more: a sleeping thread is the best sign there is
  char Text[128] = {};
  const bool Got = std::fgets(Text, sizeof(Text), Call) != nullptr;
  std::fclose(Call);
  if (!Got)
    return ReaderState::Settled;
  char* End = nullptr;
  const long Number = std::strtol(Text, &End, 10);
  if (End == Text || Number < 0 || Number == SYS_futex)
    return ReaderState::Busy;
  return ReaderState::Settled;
}

// Waits until every thread of Readers has ended or settled (see above), at
// most Limit. Threads found gone, and those still busy when the limit runs
// out, are dropped from the list.
void settleReaders(std::vector<pid_t>& Readers, std::chrono::milliseconds Limit = std::chrono::milliseconds(2000))
{
  using Clock = std::chrono::steady_clock;
  const Clock::time_point Deadline = Clock::now() + Limit;
  std::chrono::microseconds Pause(50);
  for (;;) {
    const bool Late = Clock::now() >= Deadline;
    bool Settled = true;
    for (auto It = Readers.begin(); It != Readers.end();) {
      const ReaderState State = readerState(*It);
      if (State == ReaderState::Gone || (State == ReaderState::Busy && Late)) {
        It = Readers.erase(It);
        continue;
      }
      if (State == ReaderState::Busy)
        Settled = false;
      ++It;
    }
    if (Settled)
      return;
    std::this_thread::sleep_for(Pause);
    Pause = std::min<std::chrono::microseconds>(Pause * 2, std::chrono::milliseconds(2));
  }
}

}  // namespace

std::string saneStatusText(SaneStatus Status)
{
  if (!libsane().ok) return Status == SaneStatus::Good ? "Success" : "SANE is not available";
  const char* Text = libsane().strstatus(static_cast<SANE_Status>(Status));
  return Text ? Text : "";
}

// ---- session -----------------------------------------------------------------

SaneSession::SaneSession()
{
  std::lock_guard<std::mutex> Lock(gSessionMutex);
  if (gSessionUsers++ == 0) {
    SANE_Int Version = 0;
    gSessionOk = libsane().ok && libsane().init(&Version, nullptr) == SANE_STATUS_GOOD;
  }
  fOk = gSessionOk;
}

SaneSession::~SaneSession()
{
  std::lock_guard<std::mutex> Lock(gSessionMutex);
  if (--gSessionUsers == 0) {
    if (gSessionOk)
      libsane().exit();
    gSessionOk = false;
  }
}

std::vector<SaneDeviceInfo> SaneSession::devices(bool LocalOnly)
{
  std::vector<SaneDeviceInfo> List;
  SaneSession Session;
  if (!Session.ok())
    return List;
  const SANE_Device** Devices = nullptr;
  if (libsane().get_devices(&Devices, LocalOnly ? SANE_TRUE : SANE_FALSE) != SANE_STATUS_GOOD || !Devices)
    return List;
  for (const SANE_Device** d = Devices; *d; ++d) {
    SaneDeviceInfo Info;
    Info.name = (*d)->name ? (*d)->name : "";
    Info.vendor = (*d)->vendor ? (*d)->vendor : "";
    Info.model = (*d)->model ? (*d)->model : "";
    Info.type = (*d)->type ? (*d)->type : "";
    if (!Info.name.empty())
      List.push_back(std::move(Info));
  }
  return List;
}

// ---- device ------------------------------------------------------------------

struct SaneDevice::Impl {
  SaneSession session;
  SANE_Handle handle = nullptr;
  bool scanning = false;
  // The threads that appeared with the last sane_start(): the backend's
  // readers (see settleReaders).
  std::vector<pid_t> readers;

  // sane_cancel(), once the backend's readers may safely be stopped.
  void cancelScan()
  {
    settleReaders(readers);
    libsane().cancel(handle);
    readers.clear();
  }

  // The index and descriptor of the option called Name, or -1.
  int find(const std::string& Name, const SANE_Option_Descriptor*& D)
  {
    D = nullptr;
    if (!handle)
      return -1;
    SANE_Int Count = 0;
    if (libsane().control_option(handle, 0, SANE_ACTION_GET_VALUE, &Count, nullptr) != SANE_STATUS_GOOD)
      return -1;
    for (SANE_Int i = 1; i < Count; ++i) {
      const SANE_Option_Descriptor* Desc = libsane().get_option_descriptor(handle, i);
      if (Desc && Desc->name && Name == Desc->name) {
        D = Desc;
        return i;
      }
    }
    return -1;
  }
};

SaneDevice::SaneDevice() : fImpl(std::make_unique<Impl>()) {}

SaneDevice::~SaneDevice()
{
  close();
}

bool SaneDevice::fail(SaneStatus Status, const std::string& What)
{
  fLastStatus = Status;
  fLastError = What + ": " + saneStatusText(Status);
  return false;
}

bool SaneDevice::failText(const std::string& What)
{
  fLastStatus = SaneStatus::Invalid;
  fLastError = What;
  return false;
}

bool SaneDevice::open(const std::string& Name)
{
  close();
  if (!fImpl->session.ok())
    return failText("SANE could not be initialised");
  SANE_Handle Handle = nullptr;
  const SANE_Status S = libsane().open(Name.c_str(), &Handle);
  if (S != SANE_STATUS_GOOD || !Handle)
    return fail(toStatus(S == SANE_STATUS_GOOD ? SANE_STATUS_INVAL : S), "Cannot open device \"" + Name + "\"");
  fImpl->handle = Handle;
  fName = Name;
  fLastStatus = SaneStatus::Good;
  fLastError.clear();
  return true;
}

void SaneDevice::close()
{
  if (!fImpl->handle)
    return;
  if (fImpl->scanning)
    fImpl->cancelScan();
  libsane().close(fImpl->handle);
  fImpl->readers.clear();
  fImpl->handle = nullptr;
  fImpl->scanning = false;
  fName.clear();
}

bool SaneDevice::isOpen() const
{
  return fImpl->handle != nullptr;
}

std::vector<SaneOption> SaneDevice::options()
{
  std::vector<SaneOption> List;
  if (!fImpl->handle)
    return List;
  SANE_Int Count = 0;
  if (libsane().control_option(fImpl->handle, 0, SANE_ACTION_GET_VALUE, &Count, nullptr) != SANE_STATUS_GOOD)
    return List;
  for (SANE_Int i = 1; i < Count; ++i)
    if (const SANE_Option_Descriptor* D = libsane().get_option_descriptor(fImpl->handle, i))
      List.push_back(describe(i, *D));
  return List;
}

std::optional<SaneOption> SaneDevice::option(const std::string& Name)
{
  const SANE_Option_Descriptor* D = nullptr;
  const int Index = fImpl->find(Name, D);
  if (Index < 0)
    return std::nullopt;
  return describe(Index, *D);
}

bool SaneDevice::getNumber(const std::string& Name, double& Value)
{
  const SANE_Option_Descriptor* D = nullptr;
  const int Index = fImpl->find(Name, D);
  if (Index < 0)
    return failText("No option \"" + Name + "\"");
  if (D->type != SANE_TYPE_BOOL && D->type != SANE_TYPE_INT && D->type != SANE_TYPE_FIXED)
    return failText("Option \"" + Name + "\" is not a number");
  if (!SANE_OPTION_IS_ACTIVE(D->cap))
    return failText("Option \"" + Name + "\" is inactive");
  // Room for every word of an array option; the first one is returned.
  std::vector<SANE_Word> Words(std::max<size_t>(1, size_t(std::max<SANE_Int>(D->size, 0)) / sizeof(SANE_Word)));
  const SANE_Status S = libsane().control_option(fImpl->handle, Index, SANE_ACTION_GET_VALUE, Words.data(), nullptr);
  if (S != SANE_STATUS_GOOD)
    return fail(toStatus(S), "Cannot read option \"" + Name + "\"");
  Value = wordToNumber(Words[0], D->type);
  return true;
}

bool SaneDevice::getString(const std::string& Name, std::string& Value)
{
  const SANE_Option_Descriptor* D = nullptr;
  const int Index = fImpl->find(Name, D);
  if (Index < 0)
    return failText("No option \"" + Name + "\"");
  if (D->type != SANE_TYPE_STRING)
    return failText("Option \"" + Name + "\" is not a text");
  if (!SANE_OPTION_IS_ACTIVE(D->cap))
    return failText("Option \"" + Name + "\" is inactive");
  std::vector<char> Buffer(size_t(std::max<SANE_Int>(D->size, 1)) + 1, '\0');
  const SANE_Status S = libsane().control_option(fImpl->handle, Index, SANE_ACTION_GET_VALUE, Buffer.data(), nullptr);
  if (S != SANE_STATUS_GOOD)
    return fail(toStatus(S), "Cannot read option \"" + Name + "\"");
  Buffer.back() = '\0';
  Value = Buffer.data();
  return true;
}

bool SaneDevice::setNumber(const std::string& Name, double Value, double* Actual)
{
  fLastInexact = false;
  const SANE_Option_Descriptor* D = nullptr;
  const int Index = fImpl->find(Name, D);
  if (Index < 0)
    return failText("No option \"" + Name + "\"");
  if (D->type != SANE_TYPE_BOOL && D->type != SANE_TYPE_INT && D->type != SANE_TYPE_FIXED)
    return failText("Option \"" + Name + "\" is not a number");
  if (!SANE_OPTION_IS_SETTABLE(D->cap) || !SANE_OPTION_IS_ACTIVE(D->cap))
    return failText("Option \"" + Name + "\" cannot be set");
  // An array option gets the value in every word.
  std::vector<SANE_Word> Words(std::max<size_t>(1, size_t(std::max<SANE_Int>(D->size, 0)) / sizeof(SANE_Word)),
                               numberToWord(Value, D->type));
  SANE_Int Info = 0;
  const SANE_Status S = libsane().control_option(fImpl->handle, Index, SANE_ACTION_SET_VALUE, Words.data(), &Info);
  if (S != SANE_STATUS_GOOD)
    return fail(toStatus(S), "Cannot set option \"" + Name + "\"");
  fLastInexact = (Info & SANE_INFO_INEXACT) != 0;
  if (Actual)
    *Actual = wordToNumber(Words[0], D->type);
  return true;
}

bool SaneDevice::setString(const std::string& Name, const std::string& Value, std::string* Actual)
{
  fLastInexact = false;
  const SANE_Option_Descriptor* D = nullptr;
  const int Index = fImpl->find(Name, D);
  if (Index < 0)
    return failText("No option \"" + Name + "\"");
  if (D->type != SANE_TYPE_STRING)
    return failText("Option \"" + Name + "\" is not a text");
  if (!SANE_OPTION_IS_SETTABLE(D->cap) || !SANE_OPTION_IS_ACTIVE(D->cap))
    return failText("Option \"" + Name + "\" cannot be set");
  // The backend may write the value it chose back into the buffer, up to
  // the option's size.
  std::vector<char> Buffer(std::max<size_t>(size_t(std::max<SANE_Int>(D->size, 0)), Value.size() + 1) + 1, '\0');
  std::memcpy(Buffer.data(), Value.data(), Value.size());
  SANE_Int Info = 0;
  const SANE_Status S = libsane().control_option(fImpl->handle, Index, SANE_ACTION_SET_VALUE, Buffer.data(), &Info);
  if (S != SANE_STATUS_GOOD)
    return fail(toStatus(S), "Cannot set option \"" + Name + "\" to \"" + Value + "\"");
  fLastInexact = (Info & SANE_INFO_INEXACT) != 0;
  Buffer.back() = '\0';
  if (Actual)
    *Actual = Buffer.data();
  return true;
}

bool SaneDevice::setAutomatic(const std::string& Name)
{
  const SANE_Option_Descriptor* D = nullptr;
  const int Index = fImpl->find(Name, D);
  if (Index < 0)
    return failText("No option \"" + Name + "\"");
  SANE_Int Info = 0;
  const SANE_Status S = libsane().control_option(fImpl->handle, Index, SANE_ACTION_SET_AUTO, nullptr, &Info);
  if (S != SANE_STATUS_GOOD)
    return fail(toStatus(S), "Cannot set option \"" + Name + "\" to automatic");
  return true;
}

bool SaneDevice::start()
{
  if (!fImpl->handle)
    return failText("No device is open");
  const std::vector<pid_t> Before = processThreads();
  const SANE_Status S = libsane().start(fImpl->handle);
  fImpl->readers.clear();
  for (pid_t Thread : processThreads())
    if (!std::binary_search(Before.begin(), Before.end(), Thread))
      fImpl->readers.push_back(Thread);
  if (S != SANE_STATUS_GOOD) {
    // SANE wants a cancel after a failed start too, so that the next start
    // begins a new acquisition.
    fImpl->cancelScan();
    fImpl->scanning = false;
    return fail(toStatus(S), "Cannot start scanning");
  }
  fImpl->scanning = true;
  return true;
}

bool SaneDevice::parameters(SaneParameters& Params)
{
  if (!fImpl->handle)
    return failText("No device is open");
  SANE_Parameters P;
  std::memset(&P, 0, sizeof(P));
  const SANE_Status S = libsane().get_parameters(fImpl->handle, &P);
  if (S != SANE_STATUS_GOOD)
    return fail(toStatus(S), "Cannot read the scan parameters");
  switch (P.format) {
    case SANE_FRAME_GRAY: Params.frame = SaneFrame::Gray; break;
    case SANE_FRAME_RGB: Params.frame = SaneFrame::Rgb; break;
    case SANE_FRAME_RED: Params.frame = SaneFrame::Red; break;
    case SANE_FRAME_GREEN: Params.frame = SaneFrame::Green; break;
    case SANE_FRAME_BLUE: Params.frame = SaneFrame::Blue; break;
    default: return failText("The device sends a frame format that is not supported");
  }
  Params.lastFrame = P.last_frame != SANE_FALSE;
  Params.bytesPerLine = P.bytes_per_line;
  Params.pixelsPerLine = P.pixels_per_line;
  Params.lines = P.lines;
  Params.depth = P.depth;
  return true;
}

SaneRead SaneDevice::read(uint8_t* Buffer, size_t MaxLength, size_t& Length)
{
  Length = 0;
  if (!fImpl->handle || !fImpl->scanning) {
    failText("No scan is in progress");
    return SaneRead::Failed;
  }
  SANE_Int Got = 0;
  const SANE_Int Max = SANE_Int(std::min<size_t>(MaxLength, 0x7FFFFFFF));
  // A read that ends the frame, early or not, or fails, stops the backend's
  // reader.
  settleReaders(fImpl->readers);
  const SANE_Status S = libsane().read(fImpl->handle, Buffer, Max, &Got);
  if (S == SANE_STATUS_EOF)
    return SaneRead::EndOfFrame;
  if (S != SANE_STATUS_GOOD) {
    fail(toStatus(S), "Scanning failed");
    return SaneRead::Failed;
  }
  Length = size_t(std::clamp<SANE_Int>(Got, 0, Max));
  return SaneRead::Data;
}

void SaneDevice::cancel()
{
  if (fImpl->handle && fImpl->scanning)
    fImpl->cancelScan();
  fImpl->scanning = false;
}

bool SaneDevice::setNonBlocking(bool NonBlocking)
{
  if (!fImpl->handle || !fImpl->scanning)
    return failText("No scan is in progress");
  const SANE_Status S = libsane().set_io_mode(fImpl->handle, NonBlocking ? SANE_TRUE : SANE_FALSE);
  if (S != SANE_STATUS_GOOD)
    return fail(toStatus(S), "Cannot change the reading mode");
  return true;
}

int SaneDevice::selectFd()
{
  SANE_Int Fd = -1;
  if (!fImpl->handle || !fImpl->scanning || libsane().get_select_fd(fImpl->handle, &Fd) != SANE_STATUS_GOOD)
    return -1;
  return Fd;
}

bool SaneDevice::scanImage(SaneImage& Image, uint64_t MaxBytes)
{
  Image = SaneImage();
  bool First = true;
  int Plane = -1;  // -1: an interleaved frame; 0..2: the plane of a three-pass frame
  for (;;) {
    if (!start())
      return false;
    SaneParameters P;
    if (!parameters(P))
      return false;
    if (P.pixelsPerLine <= 0 || P.bytesPerLine <= 0 || (P.depth != 1 && P.depth != 8 && P.depth != 16))
      return failText("The device announces an image of a shape that cannot be read");
    const bool Separate = P.frame == SaneFrame::Red || P.frame == SaneFrame::Green || P.frame == SaneFrame::Blue;
    const int Channels = P.frame == SaneFrame::Rgb ? 3 : 1;
    const uint64_t MinLine = (uint64_t(P.pixelsPerLine) * uint64_t(Channels) * uint64_t(P.depth) + 7) / 8;
    if (uint64_t(P.bytesPerLine) < MinLine)
      return failText("The device announces lines shorter than their pixels");
    if (Separate && P.depth == 1)
      return failText("The device sends one-bit colour planes, which cannot be read");
    if (First) {
      Image.width = P.pixelsPerLine;
      Image.depth = P.depth;
      Image.channels = Separate ? 3 : Channels;
      Image.bytesPerLine = Separate ? P.bytesPerLine * 3 : P.bytesPerLine;
      if (Separate && P.bytesPerLine > 0x7FFFFFFF / 3)
        return failText("The device announces absurd dimensions");
    } else if (!Separate || P.pixelsPerLine != Image.width || P.depth != Image.depth ||
               P.bytesPerLine * 3 != Image.bytesPerLine) {
      return failText("The frames of one image do not agree");
    }
    Plane = !Separate ? -1 : P.frame == SaneFrame::Red ? 0 : P.frame == SaneFrame::Green ? 1 : 2;

    // The frame's bytes, read whole; the height is known beforehand unless
    // lines is -1.
    std::vector<uint8_t> Frame;
    const uint64_t Announced = P.lines > 0 ? uint64_t(P.lines) * uint64_t(P.bytesPerLine) : 0;
    if (Announced > MaxBytes || (Separate && Announced * 3 > MaxBytes))
      return failText("The device announces absurd dimensions");
    Frame.reserve(size_t(Announced));
    std::vector<uint8_t> Chunk(64 * 1024);
    for (;;) {
      size_t Got = 0;
      const SaneRead R = read(Chunk.data(), Chunk.size(), Got);
      if (R == SaneRead::EndOfFrame)
        break;
      if (R == SaneRead::Failed)
        return false;
      if (uint64_t(Frame.size()) + Got > (P.lines > 0 ? Announced : MaxBytes))
        return failText("The device sends more data than it announced");
      Frame.insert(Frame.end(), Chunk.begin(), Chunk.begin() + ptrdiff_t(Got));
    }
    // A device may end a page early (a feeder detecting the paper's end);
    // the whole lines that came are the image.
    const int64_t Rows = int64_t(Frame.size() / size_t(P.bytesPerLine));
    if (Rows <= 0)
      return failText("The device sent no image data");
    Frame.resize(size_t(Rows) * size_t(P.bytesPerLine));

    if (Plane < 0) {
      Image.height = int32_t(Rows);
      Image.data = std::move(Frame);
    } else {
      if (First) {
        Image.height = int32_t(Rows);
        Image.data.assign(size_t(Rows) * size_t(Image.bytesPerLine), 0);
      }
      const int Bytes = Image.depth / 8;
      const int64_t Height = std::min<int64_t>(Rows, Image.height);
      for (int64_t y = 0; y < Height; ++y) {
        const uint8_t* Src = Frame.data() + size_t(y) * size_t(P.bytesPerLine);
        uint8_t* Dst = Image.data.data() + size_t(y) * size_t(Image.bytesPerLine);
        for (int32_t x = 0; x < Image.width; ++x)
          std::memcpy(Dst + (size_t(x) * 3 + size_t(Plane)) * size_t(Bytes), Src + size_t(x) * size_t(Bytes),
                      size_t(Bytes));
      }
    }
    First = false;
    if (P.lastFrame)
      break;
  }
  return true;
}

}  // namespace varnexa
