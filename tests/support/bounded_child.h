#pragma once
// Running part of a test in a child process whose memory is bounded and
// whose temporary folder is a fresh one, so that a test can state how much a
// load may take and that it leaves no file behind: a time bound expressed as
// the work (memory) it may do rather than as a timer.
//
// In a build without sanitizers the bound is an address-space limit
// (RLIMIT_AS) of the child's size at the fork plus the bound: an allocation
// past it fails. Under AddressSanitizer the address space is mostly shadow
// reservations, so the limit cannot be set; the child's peak resident size
// is measured instead (what the parent had resident at the fork subtracted)
// and weighed after it ends.

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace varnexa::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(VARNEXA_SANITIZER_RUNTIME)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// This process's address-space size and resident size in bytes.
inline void processSizes(int64_t& Virtual, int64_t& Resident) {
  Virtual = Resident = 0;
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0, resident = 0;
  if (statm >> pages >> resident) {
    const int64_t page = ::sysconf(_SC_PAGESIZE);
    Virtual = pages * page;
    Resident = resident * page;
  }
}

struct BoundedRun {
  // The child's exit status (0 to 255), -1 when it did not exit normally.
  int status = -1;
  // How far the child's peak resident size rose above the parent's at the
  // fork; measured in every build, weighed only under sanitizers.
  int64_t growth = 0;
  // False when the bound was passed: under sanitizers when the growth
  // exceeded it (without, the child's allocations past it failed and the
  // status tells what became of the work).
  bool withinBound = false;
};

// Runs Body in a child with TMPDIR set to TempFolder and its memory bounded
// by Bound bytes. Body's result is the child's exit status; it must not
// return into the test.
inline BoundedRun runBounded(int64_t Bound, const std::string& TempFolder, const std::function<int()>& Body) {
  BoundedRun run;
  int64_t parentVirtual = 0, parentResident = 0;
  processSizes(parentVirtual, parentResident);
  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    ::setenv("TMPDIR", TempFolder.c_str(), 1);
    if (!kSanitizedBuild) {
      int64_t size = 0, resident = 0;
      processSizes(size, resident);
      rlimit limit{};
      ::getrlimit(RLIMIT_AS, &limit);
      limit.rlim_cur = static_cast<rlim_t>(size + Bound);
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(254);
    }
    int status = 255;
    try {
      status = Body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  rusage usage{};
  pid_t ended = -1;
  do {
    ended = ::wait4(child, &status, 0, &usage);
  } while (ended < 0 && errno == EINTR);
  if (ended != child) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.growth = static_cast<int64_t>(usage.ru_maxrss) * 1024 - parentResident;
  run.withinBound = !kSanitizedBuild || run.growth <= Bound;
  return run;
}

}  // namespace varnexa::testing
