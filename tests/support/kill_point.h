#pragma once
// Running part of a test in a child process that is killed with SIGKILL at
// a point of its choosing, as when the power goes or the system ends a
// program in the middle of a save: nothing of the child's own clean-up runs.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace varnexa::testing {

// Runs Work in a child process. Work calls the KillPoint it is handed where
// the child is to die; the child is then killed with SIGKILL before it goes
// on. True when the child was killed there; false when it could not be
// started, or ended (or crashed) without reaching the point. Work must not
// return into the test: the child ends when it returns.
inline bool killAtPoint(const std::function<void(const std::function<void()>& KillPoint)>& Work) {
  int ready[2] = {-1, -1};
  if (::pipe(ready) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return false;
  }
  if (child == 0) {
    ::close(ready[0]);
    const std::function<void()> point = [&] {
      const char reached = 'k';
      (void)!::write(ready[1], &reached, 1);
      // The parent kills the child now; it never goes past here.
      for (;;) ::pause();
    };
    try {
      Work(point);
    } catch (...) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  char reached = 0;
  ssize_t got = 0;
  do {
    got = ::read(ready[0], &reached, 1);
  } while (got < 0 && errno == EINTR);
  ::close(ready[0]);
  if (got == 1) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return got == 1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace varnexa::testing
