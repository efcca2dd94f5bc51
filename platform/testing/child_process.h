// Starting, killing and waiting for a helper process in tests, on either platform.
#pragma once

#include <string>
#include <vector>

namespace qrv {

struct ChildProcess {
  long long id = -1;  // platform process id or handle; -1 when none was started
};

// The folder of the running test program, with a trailing separator.
std::string TestProgramFolder();

// Starts `program` (a path) with `arguments`. id is -1 when it could not be started.
ChildProcess StartChild(const std::string& program, const std::vector<std::string>& arguments);

// Ends the child at once (SIGKILL, TerminateProcess), wherever it is.
void KillChild(const ChildProcess& child);

// Waits for the child to end and returns its exit status; -1 when it was killed.
int WaitChild(const ChildProcess& child);

// Sleeps `microseconds`.
void SleepMicroseconds(long microseconds);

}  // namespace qrv
