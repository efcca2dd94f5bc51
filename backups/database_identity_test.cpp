// A database's identity from the disk, whatever text named its folder, and where a backup stands
// to a database: here, at another place, or of another database.
#include "backups/database_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/windows_path.h"
#include "platform/file_layer.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

class DatabaseIdentityTest : public ::testing::Test {
 protected:
  DatabaseIdentityTest() {
    std::filesystem::create_directories(zt2019);
    std::filesystem::create_directories(other_install);
    EXPECT_EQ(IdentifyDatabase(files, zt2019.string(), 11, &here), FileResult::kOk);
  }

  // A note of a backup taken of `name` (version 11) at `place`.
  static BackupNote NoteOf(const std::string& name, const std::string& place) {
    BackupNote note;
    note.database = "whatever the settings said";
    note.identity = {name, 11, place};
    return note;
  }

  FileLayer& files = PlatformFileLayer();
  testing::TempFolder temp;
  const std::filesystem::path zt2019 =
      temp.path() / "Games" / "Quorvath 11" / "Databases" / "zt2019";
  const std::filesystem::path other_install = temp.path() / "Other" / "Databases" / "zt2019";
  DatabaseIdentity here;
};

// Any text that reaches the folder gives the same identity: its full path as the disk spells it.
TEST_F(DatabaseIdentityTest, IsTheSameWhateverTextNamedTheFolder) {
  EXPECT_EQ(here.name, "zt2019");
  EXPECT_EQ(here.version, 11);
  EXPECT_EQ(LastPathName(here.place), "zt2019");
  const std::string databases = zt2019.parent_path().string();
  const std::string texts[] = {
      zt2019.string() + "/",
      databases + "/./zt2019",
      databases + "/../Databases/./zt2019",
      JoinPath(databases, "zt2019"),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    DatabaseIdentity identity;
    ASSERT_EQ(IdentifyDatabase(files, text, 11, &identity), FileResult::kOk);
    EXPECT_EQ(identity.name, here.name);
    EXPECT_EQ(identity.place, here.place);
  }
  // Where the file system takes a name in another case, or with a dot at its end (Windows), it
  // is spelled as the folder lists it.
  for (const std::string& spelling : {std::string("ZT2019"), std::string("zt2019.")}) {
    DatabaseIdentity identity;
    if (IdentifyDatabase(files, JoinPath(databases, spelling), 11, &identity) != FileResult::kOk) {
      continue;  // a file system that holds to the spelling
    }
    EXPECT_EQ(identity.name, "zt2019") << spelling;
    EXPECT_EQ(identity.place, here.place) << spelling;
  }
  DatabaseIdentity none;
  EXPECT_EQ(IdentifyDatabase(files, databases + "/Nope", 11, &none), FileResult::kNotFound);
}

TEST_F(DatabaseIdentityTest, TellsHereElsewhereAndAnotherDatabase) {
  DatabaseIdentity other;
  ASSERT_EQ(IdentifyDatabase(files, other_install.string(), 11, &other), FileResult::kOk);
  BackupNote older;  // a note of the release before names and places were recorded
  older.database = ".\\Databases\\zt2019";
  BackupNote older_of_league = older;
  older_of_league.database = ".\\Databases\\League2020";
  BackupNote of_version_10 = NoteOf("zt2019", here.place);
  of_version_10.identity.version = 10;
  const struct {
    const char* what;
    BackupNote note;
    BackupOrigin origin;
  } cases[] = {
      {"taken here", NoteOf("zt2019", here.place), BackupOrigin::kThisDatabase},
      {"names compared without case", NoteOf("ZT2019", here.place), BackupOrigin::kThisDatabase},
      {"another install's", NoteOf("zt2019", other.place), BackupOrigin::kTakenElsewhere},
      {"a place that is gone", NoteOf("zt2019", "D:\\Games\\Quorvath 11\\Databases\\zt2019"),
       BackupOrigin::kTakenElsewhere},
      {"another name", NoteOf("League2020", here.place), BackupOrigin::kOtherDatabase},
      {"another version", of_version_10, BackupOrigin::kOtherDatabase},
      {"an older note of this name", older, BackupOrigin::kThisDatabase},
      {"an older note of another folder", older_of_league, BackupOrigin::kOtherDatabase},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OriginOf(files, c.note, here), c.origin) << c.what;
  }
}

// A name that an older note took from the settings (a short name, a trailing dot, another case)
// is this database's when the disk takes it for this folder.
TEST_F(DatabaseIdentityTest, AnOlderNotesNameIsHeldToTheFolderByTheDisk) {
  const std::string databases = zt2019.parent_path().string();
  for (const std::string& spelling : {std::string("ZT2019"), std::string("zt2019.")}) {
    std::string full;
    const bool taken =
        files.FullPath(JoinPath(databases, spelling).c_str(), &full) == FileResult::kOk;
    EXPECT_EQ(OriginOf(files, NoteOf(spelling, ""), here) == BackupOrigin::kThisDatabase,
              taken || spelling == "ZT2019")
        << spelling;
  }
  // Never a path or a pattern, whatever the disk would make of it.
  for (const std::string& name : {std::string("../Databases/zt2019"), std::string("zt20*")}) {
    EXPECT_EQ(OriginOf(files, NoteOf(name, ""), here), BackupOrigin::kOtherDatabase) << name;
  }
}

}  // namespace
}  // namespace qrv
