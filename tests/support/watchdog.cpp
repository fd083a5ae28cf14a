// Compiled into every test program: a test case that runs past its time ends
// the program with the case's name, so a hang fails within minutes and says
// where, instead of running into CTest's limit for the whole program with
// nothing said. The limit comes in seconds from VARNEXA_TEST_CASE_TIMEOUT
// (set per program by CMake; 0 turns the watchdog off).

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class CaseWatchdog : public ::testing::EmptyTestEventListener {
public:
  explicit CaseWatchdog(std::chrono::seconds Limit) : fLimit(Limit) {}

  void OnTestProgramStart(const ::testing::UnitTest&) override {
    fThread = std::thread([this] { watch(); });
  }

  void OnTestStart(const ::testing::TestInfo& Info) override {
    std::lock_guard<std::mutex> lock(fMutex);
    fCase = std::string(Info.test_suite_name()) + "." + Info.name();
    fDeadline = Clock::now() + fLimit;
    fRunning = true;
    fChanged.notify_all();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard<std::mutex> lock(fMutex);
    fRunning = false;
    fChanged.notify_all();
  }

  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fStopping = true;
      fChanged.notify_all();
    }
    if (fThread.joinable()) fThread.join();
  }

private:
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
      // Nothing below takes a lock the hanging case may hold: the message is
      // written straight to the descriptor and the process ends at once.
      const std::string message = "\n[ WATCHDOG ] " + fCase + " did not finish within " +
                                  std::to_string(fLimit.count()) + " s; the program is stopped\n";
      [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
      std::_Exit(124);
    }
  }

  const std::chrono::seconds fLimit;
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::thread fThread;
  std::string fCase;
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

// gtest_main runs the cases; the listener joins before it does.
const bool gWatchdogInstalled = [] {
  const std::chrono::seconds limit = caseLimit();
  if (limit.count() > 0)
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchdog(limit));
  return true;
}();

}  // namespace
