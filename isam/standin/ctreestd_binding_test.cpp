// The ctreestd.dll binding against probe libraries of both calling conventions: every entry
// reaches its ordinal with its arguments in order, the result is AX read as signed 16-bit,
// and a library that is missing or lacks an ordinal does not start.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "isam/standin/probe_library.h"
#include "platform/database_library.h"
#include "platform/testing/child_process.h"
#include "playerdb/player_file.h"

namespace qrv {
namespace {

using probe::ProbeCall;

// Makes `subfolder` of the program folder the working folder for one scope. The probe
// libraries sit in subfolders, never beside the program, so that only the working folder
// decides which one is loaded.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::string& subfolder) {
    GetCurrentDirectoryA(MAX_PATH, previous_);
    const std::string folder = TestProgramFolder() + subfolder;
    CreateDirectoryA(folder.c_str(), nullptr);
    EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
  }
  ~ScopedWorkingFolder() { SetCurrentDirectoryA(previous_); }

 private:
  char previous_[MAX_PATH];
};

HMODULE LoadedLibrary() {
  return GetModuleHandleA("ctreestd.dll");
}

const ProbeCall& LastCall() {
  auto last_call = reinterpret_cast<probe::LastCallFunction>(reinterpret_cast<void*>(
      GetProcAddress(LoadedLibrary(), MAKEINTRESOURCEA(probe::kLastCallOrdinal))));
  return *last_call();
}

void SetResult(std::int32_t value) {
  auto set_result = reinterpret_cast<probe::SetResultFunction>(reinterpret_cast<void*>(
      GetProcAddress(LoadedLibrary(), MAKEINTRESOURCEA(probe::kSetResultOrdinal))));
  set_result(value);
}

std::int32_t Address(const void* pointer) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

void ExpectCall(int ordinal, std::vector<std::int32_t> values) {
  const ProbeCall& call = LastCall();
  EXPECT_EQ(call.ordinal, ordinal);
  ASSERT_EQ(call.arguments, static_cast<std::int32_t>(values.size())) << ordinal;
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(call.values[i], values[i]) << "ordinal " << ordinal << " argument " << i;
  }
}

// Every entry fails while the library is not started, and none fails as "no more records".
void ExpectNotStarted() {
  DatabaseLibrary& library = Installed<DatabaseLibrary>::Default();
  FileDefinition definition{};
  char buffer[kPlayerRecordLength];
  for (std::int16_t code :
       {library.OpenFile(definition), library.CloseFile(definition), library.FirstRecord(1, buffer),
        library.NextRecord(1, buffer), library.RewriteRecord(0, buffer), library.End()}) {
    EXPECT_NE(code, kLibrarySuccess);
    EXPECT_NE(code, kLibraryNoMoreRecords);
  }
  EXPECT_EQ(LoadedLibrary(), nullptr);
}

class CtreestdBindingTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CtreestdBindingTest, EveryEntryReachesItsOrdinalWithItsArguments) {
  ExpectNotStarted();
  ScopedWorkingFolder folder(GetParam());
  ASSERT_EQ(OpenDatabaseLibrary(), 1);  // the probe's AX is 0 under a non-zero upper half
  ASSERT_NE(LoadedLibrary(), nullptr);
  ExpectCall(79, {6, 24, 4, 6, 161, 0, 0, 0});

  DatabaseLibrary& library = Installed<DatabaseLibrary>::Default();
  FileDefinition definition{};
  char buffer[kPlayerRecordLength];
  EXPECT_EQ(library.OpenFile(definition), 0);
  ExpectCall(103, {Address(&definition)});
  EXPECT_EQ(library.CloseFile(definition), 0);
  ExpectCall(13, {Address(&definition)});
  EXPECT_EQ(library.FirstRecord(-2, buffer), 0);
  ExpectCall(56, {-2, Address(buffer)});
  EXPECT_EQ(library.NextRecord(0x7FFE, buffer), 0);
  ExpectCall(98, {0x7FFE, Address(buffer)});
  EXPECT_EQ(library.RewriteRecord(-32768, buffer), 0);
  ExpectCall(131, {-32768, Address(buffer)});
  EXPECT_EQ(library.Start(-1, 1, 2, 3, 0xFFFF, "u", "p", "s"), 0);
  ExpectCall(79, {-1, 1, 2, 3, 0xFFFF, Address("u"), Address("p"), Address("s")});

  // The result is AX alone, as a signed number; many calls in a row keep the stack whole.
  const struct {
    std::uint32_t register_value;
    std::int16_t expected;
  } results[] = {{0x7FFF0065u, 101},
                 {0x0000FFF9u, -7},
                 {0xFFFF0000u, 0},
                 {0x00018000u, -32768},
                 {0x00000001u, 1}};
  for (const auto& result : results) {
    SetResult(static_cast<std::int32_t>(result.register_value));
    for (int repeat = 0; repeat < 1000; ++repeat) {
      ASSERT_EQ(library.NextRecord(2, buffer), result.expected)
          << std::hex << result.register_value;
    }
    EXPECT_EQ(library.OpenFile(definition), result.expected);
  }

  SetResult(probe::kDefaultResult);
  EXPECT_EQ(CloseDatabaseLibrary(), 1);
  ExpectNotStarted();  // ending unloads the library
}

TEST_P(CtreestdBindingTest, RefusedEndKeepsTheLibraryStarted) {
  ScopedWorkingFolder folder(GetParam());
  ASSERT_EQ(OpenDatabaseLibrary(), 1);
  SetResult(1);
  EXPECT_EQ(CloseDatabaseLibrary(), 0);  // still started: entries keep working
  EXPECT_EQ(Installed<DatabaseLibrary>::Default().FirstRecord(2, nullptr), 1);
  SetResult(probe::kDefaultResult);
  ASSERT_EQ(CloseDatabaseLibrary(), 1);
  ExpectNotStarted();
}

INSTANTIATE_TEST_SUITE_P(BothConventions, CtreestdBindingTest,
                         ::testing::Values("probe\\stdcall", "probe\\cdecl"));

TEST(CtreestdBindingLoadTest, MissingLibraryOrOrdinalDoesNotStart) {
  for (const char* subfolder : {"probe\\none", "probe\\missing_ordinal"}) {
    ScopedWorkingFolder folder(subfolder);
    EXPECT_EQ(OpenDatabaseLibrary(), 0) << subfolder;
    ExpectNotStarted();
  }
}

}  // namespace
}  // namespace qrv
