#pragma once
// Running part of a test in a child process whose files may grow to a few
// bytes only, as on a full disk: past the limit a write fails with EFBIG
// (the signal that would end the process is ignored in the child).

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace varnexa::testing {

// The exit status of Body (0 to 255) run in a child whose files are limited
// to Limit bytes; 255 when the limit could not be set, -1 when the child
// could not be started or did not exit normally. Body ends the child: what
// it returns is the status, and it must not return into the test.
inline int runWithFileSizeLimit(rlim_t Limit, const std::function<int()>& Body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = Limit;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(255);
    ::_exit(Body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Save run in a child whose files are limited to Limit bytes: 0 when it
// raised, as a save must when its file cannot be written whole; 1 when it
// returned as if it had succeeded, 255 when the limit could not be set.
inline int saveUnderFileSizeLimit(rlim_t Limit, const std::function<void()>& Save) {
  return runWithFileSizeLimit(Limit, [&] {
    try {
      Save();
      return 1;
    } catch (...) {
      return 0;
    }
  });
}

}  // namespace varnexa::testing
