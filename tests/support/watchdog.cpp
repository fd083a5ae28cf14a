// Compiled into every test program: a test case (or a suite's set-up or
// tear-down) that runs past its time ends the program with its name, so a
// hang fails within minutes and says where, instead of running into CTest's
// limit for the whole program with nothing said. The limit comes in seconds
// from VARNEXA_TEST_CASE_TIMEOUT (set per program by CMake; 0 turns the
// watchdog off).

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Ends the processes this program started (a test's local servers, a
// converter): left behind, they would keep the program's output open after
// it is gone, and CTest would wait for them. Runs while the program hangs,
// so it allocates nothing.
void endChildren() {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  const pid_t self = ::getpid();
  alignas(dirent64) char entries[8192];
  for (;;) {
    const ssize_t got = ::getdents64(proc, entries, sizeof(entries));
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
      char path[64];
      std::snprintf(path, sizeof(path), "/proc/%ld/stat", pid);
      const int stat = ::open(path, O_RDONLY | O_CLOEXEC);
      if (stat < 0) continue;
      char text[512];
      const ssize_t read = ::read(stat, text, sizeof(text) - 1);
      ::close(stat);
      if (read <= 0) continue;
      text[read] = '\0';
      // "<pid> (<name>) <state> <parent> ...": the name may hold spaces.
      const char* close = std::strrchr(text, ')');
      if (!close || std::strlen(close) < 5) continue;
      if (std::strtol(close + 4, nullptr, 10) == self) ::kill(pid_t(pid), SIGKILL);
    }
  }
  ::close(proc);
}

class CaseWatchdog : public ::testing::EmptyTestEventListener {
public:
  explicit CaseWatchdog(std::chrono::seconds Limit) : fLimit(Limit) {}

  // Also reached when a test calls exit() while the program runs.
  ~CaseWatchdog() override { stop(); }

  void OnTestProgramStart(const ::testing::UnitTest&) override {
    fThread = std::thread([this] { watch(); });
  }

  void OnTestSuiteStart(const ::testing::TestSuite& Suite) override {
    arm(std::string(Suite.name()) + " (its set-up)");
  }

  void OnTestStart(const ::testing::TestInfo& Info) override {
    arm(std::string(Info.test_suite_name()) + "." + Info.name());
  }

  void OnTestEnd(const ::testing::TestInfo& Info) override {
    arm(std::string(Info.test_suite_name()) + " (after " + Info.name() + ")");
  }

  void OnTestSuiteEnd(const ::testing::TestSuite&) override { disarm(); }

  void OnTestProgramEnd(const ::testing::UnitTest&) override { stop(); }

private:
  // From now on, What has the limit to finish. The message is made here, on
  // the test's thread: when the time is up, nothing that may wait for a lock
  // the hanging code holds (the allocator's, for one) is called.
  void arm(const std::string& What) {
    std::string message = "\n[ WATCHDOG ] " + What + " did not finish within " + std::to_string(fLimit.count()) +
                          " s; the program is stopped\n";
    std::lock_guard<std::mutex> lock(fMutex);
    fMessage.swap(message);
    fDeadline = Clock::now() + fLimit;
    fRunning = true;
    fChanged.notify_all();
  }

  void disarm() {
    std::lock_guard<std::mutex> lock(fMutex);
    fRunning = false;
    fChanged.notify_all();
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fStopping = true;
      fChanged.notify_all();
    }
    if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id()) fThread.join();
  }

  void watch() {
    std::unique_lock<std::mutex> lock(fMutex);
    while (!fStopping) {
      if (!fRunning) {
        fChanged.wait(lock);
        continue;
      }
      if (Clock::now() < fDeadline) {
        fChanged.wait_until(lock, fDeadline);
        continue;
      }
      [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, fMessage.data(), fMessage.size());
      endChildren();
      std::_Exit(124);
    }
  }

  const std::chrono::seconds fLimit;
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::thread fThread;
  std::string fMessage;
  Clock::time_point fDeadline{};
  bool fRunning = false;
  bool fStopping = false;
};

std::chrono::seconds caseLimit() {
  const char* text = std::getenv("VARNEXA_TEST_CASE_TIMEOUT");
  if (!text || !*text) return std::chrono::seconds(120);
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (*end != '\0' || seconds < 0) return std::chrono::seconds(120);
  return std::chrono::seconds(seconds);
}

// Installed before main() runs: GoogleTest owns the listener from here on
// and sends it the events of the run that gtest_main starts.
const bool gWatchdogInstalled = [] {
  const std::chrono::seconds limit = caseLimit();
  if (limit.count() > 0)
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchdog(limit));
  return true;
}();

}  // namespace
