// Child processes for tests on Windows: CreateProcessA, TerminateProcess, the exit code.
#include <windows.h>

#include "platform/testing/child_process.h"

namespace qrv {

namespace {
// Links KillChild to WaitChild, which reports this code as -1. A child must not exit with it by
// itself, or it would be taken for a killed one.
constexpr UINT kKilledExitCode = 0xDEAD;
}

// Keeps the last separator, so a file name can be appended directly: "C:\t\a.exe" gives "C:\t\".
std::string TestProgramFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

ChildProcess StartChild(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = "\"" + program + "\"";
  for (const std::string& argument : arguments) command += " \"" + argument + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return ChildProcess{};
  }
  // Only the thread handle is let go. The process handle lives on in the returned id until
  // WaitChild closes it.
  CloseHandle(info.hThread);
  return ChildProcess{reinterpret_cast<long long>(info.hProcess)};
}

void KillChild(const ChildProcess& child) {
  if (child.id != -1) TerminateProcess(reinterpret_cast<HANDLE>(child.id), kKilledExitCode);
}

// Call it once for each started child, killed ones too, as it closes the handle behind the id.
int WaitChild(const ChildProcess& child) {
  if (child.id == -1) return -1;
  HANDLE process = reinterpret_cast<HANDLE>(child.id);
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code == kKilledExitCode ? -1 : static_cast<int>(code);
}

// Rounds up to whole milliseconds, so 1 becomes 1 and 1500 becomes 2.
void SleepMicroseconds(long microseconds) {
  Sleep(static_cast<DWORD>((microseconds + 999) / 1000));
}

}  // namespace qrv
