// Runs qrvdb as a user runs it, through the shell, for the tests that check it as a program:
// its exit status and everything it wrote to standard output and standard error. POSIX only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qrv::testing {

struct QrvdbRun {
  int status;          // the exit status; -1 when it did not exit
  std::string output;  // standard output
  std::string error;   // standard error
};

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `program` (the path of qrvdb) with the shell words `arguments`.
inline QrvdbRun RunQrvdb(const std::string& program, const std::string& arguments) {
  const std::filesystem::path error_file =
      std::filesystem::temp_directory_path() / ("qrv-qrvdb-stderr-" + std::to_string(getpid()));
  const std::string command = program + " " + arguments + " 2>" + error_file.string();
  std::FILE* pipe = popen(command.c_str(), "r");
  QrvdbRun run{-1, "", ""};
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.error = FileBytes(error_file);
  std::filesystem::remove(error_file);
  return run;
}

}  // namespace qrv::testing
