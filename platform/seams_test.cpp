// How a seam is installed and decorated: ScopedUse installs for one scope and puts back what
// was there, also when scopes nest; the forwarding bases pass every call on, each argument
// and each result unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/database_library.h"
#include "platform/installed.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/testing/fixed_process.h"
#include "platform/testing/library_entry.h"
#include "platform/testing/recording_database_library.h"
#include "platform/testing/recording_messages.h"

namespace qrv {

struct ExampleSeam {
  int id = 0;
};

template <>
ExampleSeam& Installed<ExampleSeam>::Default() {
  static ExampleSeam platform{1};
  return platform;
}

namespace {

using testing::LibraryCall;
using testing::LibraryEntry;

TEST(ScopedUseTest, InstallsForItsScopeAndPutsBackWhatWasThere) {
  ExampleSeam outer{2}, inner{3};
  EXPECT_EQ(Installed<ExampleSeam>::Current().id, 1);
  {
    ScopedUse<ExampleSeam> use_outer(outer);
    EXPECT_EQ(&Installed<ExampleSeam>::Current(), &outer);
    {
      ScopedUse<ExampleSeam> use_inner(inner);
      EXPECT_EQ(&Installed<ExampleSeam>::Current(), &inner);
    }
    EXPECT_EQ(&Installed<ExampleSeam>::Current(), &outer);
  }
  EXPECT_EQ(&Installed<ExampleSeam>::Current(), &Installed<ExampleSeam>::Default());
}

// A record of the in-memory file behind the wrapper.
struct SmallRecord {
  std::uint8_t bytes[8];
};

TEST(DatabaseLibraryWrapperTest, EveryEntryReachesTheWrappedLibraryWithItsArguments) {
  testing::RecordingDatabaseLibrary<SmallRecord> wrapped;
  DatabaseLibraryWrapper wrapper(wrapped);
  // A code of its own for each entry, so that a result handed back from another entry shows.
  for (int entry = 0; entry < testing::kLibraryEntryCount; ++entry) {
    wrapped.ScriptResult(static_cast<LibraryEntry>(entry), static_cast<std::int16_t>(40 + entry));
  }
  FileDefinition definition{};
  SmallRecord buffer{};
  const char user[] = "user", password[] = "password", server[] = "server";
  EXPECT_EQ(wrapper.Start(6, 24, 4, 7, 161, user, password, server), 40);
  EXPECT_EQ(wrapper.End(), 41);
  EXPECT_EQ(wrapper.OpenFile(definition), 42);
  EXPECT_EQ(wrapper.CloseFile(definition), 43);
  EXPECT_EQ(wrapper.FirstRecord(11, &buffer), 44);
  EXPECT_EQ(wrapper.NextRecord(12, &buffer), 45);
  EXPECT_EQ(wrapper.RewriteRecord(13, &buffer), 46);

  const std::vector<LibraryCall>& calls = wrapped.calls;
  ASSERT_EQ(calls.size(), 7u);
  for (int entry = 0; entry < testing::kLibraryEntryCount; ++entry) {
    EXPECT_EQ(calls[entry].entry, static_cast<LibraryEntry>(entry));
  }
  const testing::StartArguments& start = calls[0].start;
  EXPECT_EQ(start.index_buffers, 6);
  EXPECT_EQ(start.files, 24);
  EXPECT_EQ(start.node_sectors, 4);
  EXPECT_EQ(start.data_buffers, 7);
  EXPECT_EQ(start.profile, 161);
  EXPECT_EQ(start.user, user);
  EXPECT_EQ(start.password, password);
  EXPECT_EQ(start.server, server);
  EXPECT_EQ(calls[2].definition, &definition);
  EXPECT_EQ(calls[3].definition, &definition);
  for (int i = 4; i < 7; ++i) {
    EXPECT_EQ(calls[i].file_number, 11 + (i - 4));
    EXPECT_EQ(calls[i].buffer, &buffer);
  }

  // Unscripted, the wrapped library's effects come through as well: the file number it
  // assigns, the record it reads, the end of the records.
  const SmallRecord stored{{1, 2, 3, 4, 5, 6, 7, 8}};
  wrapped.records = {stored};
  ASSERT_EQ(wrapper.OpenFile(definition), kLibrarySuccess);
  EXPECT_EQ(definition.open_file_number, wrapped.assigned_file_number);
  const auto index = static_cast<std::int16_t>(wrapped.assigned_file_number + 1);
  ASSERT_EQ(wrapper.FirstRecord(index, &buffer), kLibrarySuccess);
  EXPECT_EQ(std::memcmp(&buffer, &stored, sizeof buffer), 0);
  EXPECT_EQ(wrapper.NextRecord(index, &buffer), kLibraryNoMoreRecords);
}

TEST(MessagesWrapperTest, EveryCallReachesTheWrappedMessages) {
  testing::RecordingMessages wrapped;
  MessagesWrapper wrapper(wrapped);
  wrapper.ShowMessage("Unable to open QRVPLYR file");
  wrapper.WriteOutput("Unable to read player database\n");
  EXPECT_EQ(wrapped.shown, std::vector<std::string>{"Unable to open QRVPLYR file"});
  EXPECT_EQ(wrapped.output, std::vector<std::string>{"Unable to read player database\n"});
}

TEST(ProcessWrapperTest, EveryCallReachesTheWrappedProcess) {
  testing::FixedProcess wrapped;
  wrapped.time = {2019, 4, 1, 12, 0, 30};
  wrapped.step_seconds = 45;
  wrapped.mutex_held_elsewhere = true;
  ProcessWrapper wrapper(wrapped);
  const LocalTime now = wrapper.Now();
  EXPECT_EQ(now.year, 2019);
  EXPECT_EQ(now.month, 4);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 12);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 30);
  EXPECT_EQ(wrapper.Now().minute, 1);  // the wrapped clock moved on: 12:01:15
  EXPECT_EQ(wrapper.HoldNamedMutex("first"), MutexResult::kInUse);
  wrapped.mutex_held_elsewhere = false;
  EXPECT_EQ(wrapper.HoldNamedMutex("second"), MutexResult::kHeld);
  const OwnedMutex owned = wrapper.OwnNamedMutex("third");
  EXPECT_EQ(owned.result, MutexResult::kHeld);
  EXPECT_EQ(owned.handle, wrapped.owned_mutex_handle());
  EXPECT_EQ(wrapped.mutexes_asked(), (std::vector<std::string>{"first", "second", "third"}));
}

}  // namespace
}  // namespace qrv
