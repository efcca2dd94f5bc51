// Child processes for tests on POSIX: fork and exec, SIGKILL, waitpid.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/testing/child_process.h"

namespace qrv {

std::string TestProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  // readlink writes no terminating zero, so the length it returns sets the end.
  std::string folder(path, static_cast<std::size_t>(n));
  // The slash is kept, so a name can be appended directly: "/build/unit" gives "/build/".
  return folder.substr(0, folder.rfind('/') + 1);
}

ChildProcess StartChild(const std::string& program, const std::vector<std::string>& arguments) {
  // The pointers lead into the caller's strings, which live until this function returns; execv
  // needs the null at the end.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  return ChildProcess{pid > 0 ? pid : -1};
}

void KillChild(const ChildProcess& child) {
  // kill treats 0 and -1 as groups of processes, so a failed start must not get through.
  if (child.id > 0) kill(static_cast<pid_t>(child.id), SIGKILL);
}

int WaitChild(const ChildProcess& child) {
  int status = 0;
  if (child.id <= 0 || waitpid(static_cast<pid_t>(child.id), &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SleepMicroseconds(long microseconds) {
  usleep(static_cast<useconds_t>(microseconds));
}

}  // namespace qrv
