/*
 * Starts programs without a shell, collects what they print through a pipe and waits for their
 * exit status, within a time limit if one is given. With output wanted, a run first drains the
 * pipe until it closes and then reaps the child, so a child that prints a lot cannot block on a
 * full pipe. One deadline, taken just after the start, covers both phases.
 */
#include "tests/support/tools.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace varnexa::testing {

namespace {

using Clock = std::chrono::steady_clock;

// What is left of the time until Deadline, for poll(): -1 without one.
int pollTimeout(bool Limited, Clock::time_point Deadline) {
  // A wait is capped at 1000 ms, which also keeps it within an int: with 2500 ms left, poll() gets
  // 1000 and the caller's loop asks again.
  if (!Limited) return -1;
  const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
  return Left > 0 ? int(std::min<long long>(Left, 1000)) : 0;
}

}  // namespace

bool runProgram(const std::vector<std::string>& Argv, std::string* Output, ErrorOutput Errors,
                std::chrono::milliseconds Limit) {
  if (Argv.empty()) return false;
  // The spawn call takes pointers to writable characters, so they point into this copy, which must
  // neither change nor go away before the call.
  std::vector<std::string> words = Argv;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (Output != nullptr) {
    if (::pipe(pipeFds) != 0) {
      ::posix_spawn_file_actions_destroy(&actions);
      return false;
    }
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    if (Errors == ErrorOutput::Collected) ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    ::posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  }
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  const bool Limited = Limit > std::chrono::milliseconds::zero();
  const Clock::time_point Deadline = Clock::now() + Limit;
  bool TimedOut = false;
  // The parent must give up its own write end, or the read below would never see the end of the
  // output.
  if (Output != nullptr) {
    ::close(pipeFds[1]);
    if (spawned == 0) {
      char buffer[4096];
      for (;;) {
        pollfd Ready{pipeFds[0], POLLIN, 0};
        const int Polled = ::poll(&Ready, 1, pollTimeout(Limited, Deadline));
        if (Polled < 0 && errno == EINTR) continue;
        if (Polled == 0) {
          if (Limited && Clock::now() >= Deadline) {
            TimedOut = true;
            break;
          }
          continue;
        }
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        Output->append(buffer, static_cast<size_t>(n));
      }
    }
    ::close(pipeFds[0]);
  }
  if (spawned != 0) return false;
  int status = 0;
  for (;;) {
    if (TimedOut) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    // With a limit the wait returns 0 at once while the child runs, so the loop can check the
    // deadline every 10 ms; without one it blocks. A killed child is still waited for, so that no
    // zombie stays.
    const pid_t Done = ::waitpid(pid, &status, Limited ? WNOHANG : 0);
    if (Done == pid) break;
    if (Done < 0 && errno != EINTR) return false;
    if (Done == 0) {
      if (Clock::now() >= Deadline)
        TimedOut = true;
      else
        ::usleep(10000);
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string& imageMagickConvert() {
  static const std::string path = VARNEXA_IMAGEMAGICK_CONVERT;
  return path;
}

bool runImageMagick(const std::vector<std::string>& Args) {
  std::vector<std::string> words{imageMagickConvert()};
  words.insert(words.end(), Args.begin(), Args.end());
  return runProgram(words);
}

bool programAvailable(const std::string& Name) {
  if (Name.empty()) return false;
  if (Name.find('/') != std::string::npos) return ::access(Name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    // In "/usr/bin:/bin" the first folder ends at 8 and the second, with no colon after it, at the
    // size, 13; start then becomes 14 and the loop ends.
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && ::access((folder + "/" + Name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace varnexa::testing
