#include "tests/support/tools.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnexa::testing {

bool runProgram(const std::vector<std::string>& Argv, std::string* Output, ErrorOutput Errors) {
  if (Argv.empty()) return false;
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
  if (Output != nullptr) {
    ::close(pipeFds[1]);
    if (spawned == 0) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) Output->append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
  }
  if (spawned != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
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

}  // namespace varnexa::testing
