// Every line that qrvdb writes goes through the console seam, which converts it for a console of
// another code page: each command and each guided entry run with a console double that writes
// nothing, while the process's standard output and error (descriptors 1 and 2) go to a file,
// which must stay empty. Only export's raw records to "-" are bytes, not lines. POSIX only.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backups/testing/test_backups.h"
#include "base/windows_path.h"
#include "platform/console.h"
#include "platform/file_layer.h"
#include "platform/installed.h"
#include "platform/process.h"
#include "platform/testing/fixed_process.h"
#include "platform/testing/temp_folder.h"
#include "tools/qrvdb/commands.h"
#include "tools/qrvdb/guided.h"

namespace qrv {
namespace {

// A console that keeps what it is given and writes none of it.
class KeepingConsole final : public Console {
 public:
  // Text for standard output and standard error runs together here, as Write ignores the stream;
  // the test clears it before each case.
  std::string kept;
  bool HasConsoleToItself() override { return false; }
  void Write(std::FILE*, std::string_view text) override { kept += text; }
};

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Descriptors 1 and 2 sent to `file` for the life of the object, then put back.
class Redirected {
 public:
  // The initializers duplicate the real descriptors before the body points 1 and 2 elsewhere; the
  // destructor needs these duplicates to put them back.
  explicit Redirected(const std::filesystem::path& file)
      : output_(dup(STDOUT_FILENO)), error_(dup(STDERR_FILENO)) {
    // Flushed first, so that text still buffered from before, such as the test runner's own,
    // reaches the real output and is not taken for the command's.
    std::fflush(stdout);
    std::fflush(stderr);
    // O_TRUNC empties the file, as the cases share one path: bytes of an earlier case would
    // otherwise count against a later one.
    const int to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ok_ = output_ >= 0 && error_ >= 0 && to >= 0 && dup2(to, STDOUT_FILENO) >= 0 &&
          dup2(to, STDERR_FILENO) >= 0;
    // Descriptors 1 and 2 keep the file open by themselves.
    if (to >= 0) close(to);
  }
  ~Redirected() {
    // Flushed while 1 and 2 still lead to the file: what a command left in the stdio buffers must
    // land there, or it would slip out to the real output unnoticed.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(output_, STDOUT_FILENO);
    dup2(error_, STDERR_FILENO);
    close(output_);
    close(error_);
  }
  // A copy would restore and close the same descriptors twice.
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;
  bool ok() const { return ok_; }

 private:
  int output_;
  int error_;
  bool ok_ = false;
};

// What reached descriptors 1 and 2 while `run` ran.
std::string WrittenPastTheSeam(const std::filesystem::path& file,
                               const std::function<void()>& run) {
  {
    // The inner scope ends before the file is read, since the destructor's flush may still add to
    // it.
    Redirected redirected(file);
    // A text that is not empty, so that the caller's comparison with "" fails and shows the
    // reason.
    if (!redirected.ok()) return "the descriptors cannot be redirected";
    run();
  }
  return FileBytes(file);
}

// Puts a name in argv[0], as the commands expect: one argument makes argc 2. The pointers are
// taken after the insertion, which may move the strings, and point into this function's own copy,
// so they last through the call.
int RunWith(int (*command)(int, char**), std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "command");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return command(static_cast<int>(argv.size()), argv.data());
}

TEST(ConsoleLines, EveryLineOfEveryCommandGoesThroughTheConsoleSeam) {
  testing::TempFolder temp;
  KeepingConsole console;
  ScopedUse<Console> use_console{console};
  testing::FixedProcess process;
  process.time = {2024, 1, 2, 8, 0, 0};
  ScopedUse<Process> use_process{process};
  const std::string game = (temp.path() / "game").string();
  const std::string database = JoinPath(game, "Databases\\zt2019");
  const std::string base = JoinPath(database, "qrvplyr");
  const std::string records = temp.File("records.bin");
  const std::string created = temp.File("created");
  const std::string missing = temp.File("missing");
  // An empty file: the guided entries meet the end of the input at their first question, so none
  // of them waits for an answer.
  const std::filesystem::path input = temp.path() / "no answers";
  std::ofstream(input).close();
  // Captured by reference: empty while the list is built, set when the backup case runs, and read
  // by the later case that drops the backup and by the last checks.
  std::string backup;  // the backup taken on the way
  // Built part by part for the direct std::filesystem calls, because a backslash, as in
  // `database`, is no separator for them on POSIX.
  const std::filesystem::path databases = temp.path() / "game" / "Databases";

  struct Case {
    const char* what;
    std::function<void()> run;
    bool says_something;  // false where the command writes nothing when it succeeds
  };
  // The order matters, as the cases share one folder: demo makes the databases, export writes the
  // records that load reads, create makes the file that load fills, and the backup must stand
  // before restore has anything to bring back.
  const std::vector<Case> cases = {
      {"demo", [&] { RunWith(RunDemo, {game}); }, true},
      {"demo again", [&] { RunWith(RunDemo, {game}); }, true},
      {"demo's usage", [&] { RunWith(RunDemo, {}); }, true},
      {"scan", [&] { RunWith(RunScan, {game}); }, true},
      {"scan --tsv",
       [&] {
         RunWith(RunScan, {"--tsv", database});
       },
       true},
      {"scan of nothing", [&] { RunWith(RunScan, {missing}); }, true},
      {"scan's usage", [&] { RunWith(RunScan, {}); }, true},
      {"an unknown option",
       [&] {
         RunWith(RunScan, {"--colour", game});
       },
       true},
      {"the game's library natively",
       [&] {
         RunWith(RunScan, {"--library=game", game});
       },
       true},
      {"dump", [&] { RunWith(RunDump, {base}); }, true},
      {"dump's usage", [&] { RunWith(RunDump, {}); }, true},
      {"verify", [&] { RunWith(RunVerify, {base}); }, true},
      {"verify of nothing", [&] { RunWith(RunVerify, {missing}); }, true},
      {"verify's usage", [&] { RunWith(RunVerify, {}); }, true},
      {"export",
       [&] {
         // Exports to a file, since raw records sent to "-" would rightly reach descriptor 1 and
         // fail the check.
         RunWith(RunExport, {base, records});
       },
       false},
      {"export's usage", [&] { RunWith(RunExport, {base}); }, true},
      {"create", [&] { RunWith(RunCreate, {created}); }, false},
      {"create again", [&] { RunWith(RunCreate, {created}); }, true},
      {"create's usage", [&] { RunWith(RunCreate, {}); }, true},
      {"load",
       [&] {
         RunWith(RunLoad, {created, records});
       },
       false},
      {"load of nothing",
       [&] {
         RunWith(RunLoad, {created, missing});
       },
       true},
      {"load's usage", [&] { RunWith(RunLoad, {created}); }, true},
      {"backups of a database without any", [&] { RunWith(RunBackups, {database}); }, true},
      {"restore without a backup", [&] { RunWith(RunRestore, {database}); }, true},
      {"a backup taken, then the player files replaced by another database's",
       [&] {
         // Called directly, not through a command, so this case has no line to expect.
         backup = testing::TakeBackupOf(PlatformFileLayer(), process, database,
                                        kTakenBeforeCorrection, 1, "")
                      .folder;
         // Now the folder differs from its backup, which gives the first restore below something
         // to do; the second then finds the backup's files already there.
         for (const char* name : {"qrvplyr.dat", "qrvplyr.idx"}) {
           // The demo left files of these names here, and without overwrite_existing copy_file
           // throws.
           std::filesystem::copy_file(databases / "League2020" / name, databases / "zt2019" / name,
                                      std::filesystem::copy_options::overwrite_existing);
         }
       },
       false},
      {"backups", [&] { RunWith(RunBackups, {database}); }, true},
      {"backups --check",
       [&] {
         RunWith(RunBackups, {"--check", database});
       },
       true},
      {"backups' usage", [&] { RunWith(RunBackups, {}); }, true},
      {"restore", [&] { RunWith(RunRestore, {database}); }, true},
      {"restore of what the folder holds", [&] { RunWith(RunRestore, {database}); }, true},
      {"restore of no backup",
       [&] {
         RunWith(RunRestore, {database, "old stuff"});
       },
       true},
      {"restore's usage", [&] { RunWith(RunRestore, {}); }, true},
      {"the guided mode",
       [&] {
         std::FILE* in = std::fopen(input.c_str(), "rb");
         // `stdout` is passed as the stream to write to, so any write that bypasses the console
         // ends up in the redirected file.
         RunGuided(Installed<FileLayer>::Current(), Installed<Process>::Current(), in, stdout,
                   game);
         std::fclose(in);
       },
       true},
      {"a database dropped",
       [&] {
         std::FILE* in = std::fopen(input.c_str(), "rb");
         RunDroppedDatabase(Installed<FileLayer>::Current(), Installed<Process>::Current(),
                            database, in, stdout);
         std::fclose(in);
       },
       true},
      {"a backup dropped",
       [&] {
         std::FILE* in = std::fopen(input.c_str(), "rb");
         RunDroppedBackup(Installed<FileLayer>::Current(), Installed<Process>::Current(), backup,
                          in, stdout);
         std::fclose(in);
       },
       true},
      {"something else dropped",
       [&] {
         std::FILE* in = std::fopen(input.c_str(), "rb");
         RunDroppedOther(Installed<FileLayer>::Current(), records, in, stdout);
         std::fclose(in);
       },
       true},
  };
  const std::filesystem::path past = temp.path() / "written past the seam";
  for (const Case& c : cases) {
    console.kept.clear();
    // Each case gets a time of its own: the 36 cases run at 08:00:01 to 08:00:36. Past 59 cases
    // the second would no longer be valid.
    process.time.second += 1;
    const std::string written = WrittenPastTheSeam(past, c.run);
    EXPECT_EQ(written, "") << c.what;
    // A case marked false is not required to be silent; only its descriptors are checked.
    if (c.says_something) {
      EXPECT_NE(console.kept, "") << c.what;
    }
  }
  // The cases did what they say: the demo, an export, a load, a backup, a restore.
  EXPECT_GT(std::filesystem::file_size(records), 0u);
  EXPECT_GT(std::filesystem::file_size(created + ".dat"), 1000u);
  ASSERT_FALSE(backup.empty());
  // League2020's file was copied over this one, so it can equal the backup's only if the restore
  // put it back.
  EXPECT_EQ(testing::FilesIn(databases / "zt2019")["qrvplyr.dat"],
            testing::FilesIn(databases / "zt2019" / LastPathName(backup))["qrvplyr.dat"]);
}

}  // namespace
}  // namespace qrv
