// The names the utility owns in a database folder, made and told apart one way, and the one
// cleaner of leftovers, which removes exactly the kinds it is asked to and never a commit note.
#include "backups/backup_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/file_layer.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

TEST(BackupNames, KindOfNameTellsEachNameAndFoldersFromFiles) {
  // Several names stand here twice, once as a file and once as a folder, because is_folder alone
  // must change the answer. "zt2019fix-backup-20240102-08000" is one digit short of a stamp, so
  // even as a folder it is nobody's.
  const struct {
    const char* name;
    bool is_folder;
    OwnedName kind;
  } kinds[] = {
      {"qrvplyr.dat", false, OwnedName::kPlayerFile},
      {"QRVPLYR.IDX", false, OwnedName::kPlayerFile},
      {"QrvPlyr.Extra", false, OwnedName::kPlayerFile},
      {"qrvplyr.idx", true, OwnedName::kNone},
      {"qrvplyr.", false, OwnedName::kNone},
      {"qrvplyr", false, OwnedName::kNone},
      {"my-qrvplyr.dat", false, OwnedName::kNone},
      {"qrvplyr.dat:stream", false, OwnedName::kNone},
      {"VER", false, OwnedName::kNone},
      {"ZT2019FIX-BACKUP-20240102-080005", true, OwnedName::kBackupFolder},
      {"zt2019fix-backup-20240102-080005-2", true, OwnedName::kBackupFolder},
      {"zt2019fix-backup-20240102-080005", false, OwnedName::kNone},
      {"zt2019fix-backup-20240102-08000", true, OwnedName::kNone},
      {"zt2019fix-partial-20240102-080005", true, OwnedName::kPartialFolder},
      {"zt2019fix-partial-20240102-080005", false, OwnedName::kNone},
      {"zt2019fix-restore-new-qrvplyr.dat", false, OwnedName::kRestoreCopy},
      {"zt2019fix-restore-new-qrvplyr.dat", true, OwnedName::kNone},
      {"zt2019fix-restore-commit.new", false, OwnedName::kRestoreDraft},
      {"zt2019fix-restore-commit.txt", false, OwnedName::kRestoreCommit},
      {"ZT2019FIX-RESTORE-COMMIT.TXT", false, OwnedName::kRestoreCommit},
      {"zt2019fix-restore-commit.txt", true, OwnedName::kNone},
  };
  for (const auto& k : kinds) {
    // The message adds "/" for a folder, which tells apart the rows that share a name.
    EXPECT_EQ(KindOfName(k.name, k.is_folder), k.kind) << k.name << (k.is_folder ? "/" : "");
  }
  // A player file's name is one the folder may hold as a file: no path in it.
  for (const char* name : {"qrvplyr.dat", "QRVPLYR.JNL", "qrvplyr.x"}) {
    EXPECT_TRUE(IsPlayerFileName(name)) << name;
  }
  // These fail for different reasons: nothing after the dot, no dot, a path or stream character
  // that would lead elsewhere, a prefix that is not at the start, and the empty name.
  for (const char* name : {"qrvplyr.", "qrvplyr", "qrvplyr.dat\\..\\VER", "qrvplyr.d/x",
                           "qrvplyr.dat:stream", "xqrvplyr.dat", ""}) {
    EXPECT_FALSE(IsPlayerFileName(name)) << name;
  }
}

TEST(BackupNames, BackupFolderNamesOrderByTimeThenAttempt) {
  // Month, day and time are single digits here, so a missing zero in the padding would show: 3, 4,
  // 5 must become "030405".
  EXPECT_EQ(BackupFolderName({2019, 1, 2, 3, 4, 5}, 1), "zt2019fix-backup-20190102-030405");
  EXPECT_EQ(BackupFolderName({2019, 1, 2, 3, 4, 5}, 12), "zt2019fix-backup-20190102-030405-12");
  EXPECT_EQ(PartialFolderName("zt2019fix-backup-20190102-030405"),
            "zt2019fix-partial-20190102-030405");
  EXPECT_EQ(PartialFolderName("zt2019fix-backup-20190102-030405-2"),
            "zt2019fix-partial-20190102-030405-2");
  // Each neighbour pair tests one step of the order: no suffix before "-2" with the prefix in
  // another case, 9 before 10 as numbers, a later second before any attempt, and a later year.
  const char* in_order[] = {
      "zt2019fix-backup-20190102-030405",   "ZT2019FIX-BACKUP-20190102-030405-2",
      "zt2019fix-backup-20190102-030405-9", "zt2019fix-backup-20190102-030405-10",
      "zt2019fix-backup-20190102-030406",   "zt2019fix-backup-20200101-000000",
  };
  for (std::size_t i = 0; i + 1 < std::size(in_order); ++i) {
    EXPECT_TRUE(IsBackupFolderName(in_order[i])) << in_order[i];
    // Both directions are asked, so a comparison that answers true for everything fails as well.
    EXPECT_TRUE(BackupFolderTakenBefore(in_order[i], in_order[i + 1])) << in_order[i];
    EXPECT_FALSE(BackupFolderTakenBefore(in_order[i + 1], in_order[i])) << in_order[i];
  }
  // A name is not before itself, which std::sort and its like require of an ordering.
  EXPECT_FALSE(BackupFolderTakenBefore(in_order[0], in_order[0]));
  // Near misses of the format. "2019010-2030405" has the right 15 characters but its hyphen one
  // place early; "-1" and "-02" are attempts that BackupFolderName does not write.
  for (const char* other :
       {"zt2019fix-backup-2019012-030405", "zt2019fix-backup-20190102-03040",
        "zt2019fix-backup-20190102-030405-", "zt2019fix-backup-20190102-030405-1",
        "zt2019fix-backup-20190102-030405-02", "zt2019fix-backup-20190102_030405",
        "zt2019fix-backup-20190102-030405x", "zt2019fix-backup-2019010-2030405",
        "zt2019fix-partial-20190102-030405", "backup-20190102-030405"}) {
    EXPECT_FALSE(IsBackupFolderName(other)) << other;
  }
}

// A database folder holding an entry of every kind, and names of the utility's spelled as
// the other kind (a file named like a partial folder, a folder named like a restore's copy):
// each value of Leftovers removes exactly its kinds, a partial folder with the files in it.
TEST(BackupNames, ClearLeftoversRemovesExactlyWhatItIsAskedTo) {
  // What must become of an entry: kKept survives both cleanings, kPartial survives neither, and
  // kRestoreLeftover goes only under kAll.
  enum class Is { kKept, kPartial, kRestoreLeftover };
  // A folder must stand before the files in it, because the loop creates entries in this order and
  // std::ofstream makes no folders.
  const struct {
    const char* name;  // inside the database folder
    bool is_folder;
    Is is;
  } laid_down[] = {
      {"VER", false, Is::kKept},
      {"qrvplyr.dat", false, Is::kKept},
      {"notes.txt", false, Is::kKept},
      {"zt2019fix-backup-20240101-000000", true, Is::kKept},
      {"zt2019fix-backup-20240101-000000/qrvplyr.dat", false, Is::kKept},
      {"zt2019fix-partial-20240101-000001", false, Is::kKept},
      {"zt2019fix-restore-new-qrvplyr.idx", true, Is::kKept},
      {"zt2019fix-restore-commit.txt", false, Is::kKept},
      {"zt2019fix-partial-20240101-000000", true, Is::kPartial},
      {"zt2019fix-partial-20240101-000000/qrvplyr.dat", false, Is::kPartial},
      {"zt2019fix-partial-20240101-000000/SHA256SUMS", false, Is::kPartial},
      {"ZT2019FIX-PARTIAL-20240102-000000", true, Is::kPartial},
      {"zt2019fix-restore-new-qrvplyr.dat", false, Is::kRestoreLeftover},
      {"zt2019fix-restore-commit.new", false, Is::kRestoreLeftover},
  };
  for (const Leftovers which : {Leftovers::kPartialBackups, Leftovers::kAll}) {
    SCOPED_TRACE(which == Leftovers::kAll ? "all" : "partial backups");
    // A fresh folder for each value of Leftovers, so the second cleaning does not start from what
    // the first left.
    testing::TempFolder temp;
    const std::filesystem::path& folder = temp.path();
    std::set<std::string> expected;
    for (const auto& entry : laid_down) {
      if (entry.is_folder) {
        std::filesystem::create_directories(folder / entry.name);
      } else {
        // The stream is a temporary that closes at the end of this statement, so no file is still
        // open when the cleaner tries to remove it; Windows could refuse that.
        std::ofstream(folder / entry.name, std::ios::binary) << entry.name;
      }
      const bool removed = entry.is == Is::kPartial ||
                           (entry.is == Is::kRestoreLeftover && which == Leftovers::kAll);
      if (!removed) expected.insert(entry.name);
    }
    std::vector<FolderEntry> entries;
    // Stops the test on failure, since cleaning from an empty listing would say nothing about the
    // cleaner.
    ASSERT_EQ(PlatformFileLayer().ListFolder(folder.string().c_str(), &entries), FileResult::kOk);

    ClearLeftovers(PlatformFileLayer(), folder.string(), entries, which);

    std::set<std::string> left;
    // Walks into folders too, so a file lost from inside the kept backup folder is noticed.
    // generic_string gives forward slashes on Windows as well, as the table spells its paths.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      left.insert(std::filesystem::relative(entry.path(), folder).generic_string());
    }
    // Comparing whole sets catches an entry removed wrongly as well as one left behind, and the
    // order of the walk does not matter.
    EXPECT_EQ(left, expected);
  }
}

}  // namespace
}  // namespace qrv
