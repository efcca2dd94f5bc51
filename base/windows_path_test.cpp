// Windows paths: the join (one backslash between folder and name, both kept as they stand),
// and a path taken apart at its last separator of either kind.
#include "base/windows_path.h"

#include <gtest/gtest.h>

namespace qrv {
namespace {

// JoinPath never looks at how the folder ends, so each row expects exactly one added backslash:
// "C:\" gives two in a row, and the forward slashes of "/tmp/db" stay.
TEST(WindowsPathTest, JoinsFolderAndNameWithOneBackslash) {
  const struct {
    const char* folder;
    const char* name;
    const char* path;
  } cases[] = {
      {"C:\\Games\\Q11\\Databases\\zt2019", "qrvplyr",
       "C:\\Games\\Q11\\Databases\\zt2019\\qrvplyr"},
      {".\\Databases\\Fantasy", "VER", ".\\Databases\\Fantasy\\VER"},
      {"", "VER", "\\VER"},
      {"C:\\", "VER", "C:\\\\VER"},  // the folder is taken as it stands
      {"/tmp/db", "qrvplyr.dat", "/tmp/db\\qrvplyr.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.path) << c.folder;
}

// The three functions are checked independently on the same path. For two backslashes and a slash,
// the last separator is at index 2, so the folder is both backslashes and the name is empty, while
// trimming stops at one character. "/" and "name" both give an empty folder, so PathFolder alone
// cannot tell a root from no separator.
TEST(WindowsPathTest, TakesAPathApartAtItsLastSeparatorOfEitherKind) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* without_trailing;
  } cases[] = {
      {"C:\\Q11\\Databases\\zt2019", "C:\\Q11\\Databases", "zt2019", "C:\\Q11\\Databases\\zt2019"},
      {"db/zt2019fix-backup-1\\", "db/zt2019fix-backup-1", "", "db/zt2019fix-backup-1"},
      {"db\\sub/name", "db\\sub", "name", "db\\sub/name"},
      {"name", "", "name", "name"},
      {"/", "", "", "/"},
      {"\\\\/", "\\\\", "", "\\"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(LastPathName(c.path), c.name) << c.path;
    EXPECT_EQ(WithoutTrailingSeparators(c.path), c.without_trailing) << c.path;
  }
}

// The separator is at index 2 in "C:\zt2019fix-backup-1", "ab\x" and "1:\x", but only the first
// has a letter and then a colon before it, so only it keeps the separator.
TEST(WindowsPathTest, TheHoldingFolderOfAPathInARootIsThatRoot) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/zt2019fix-backup-1", "/"},
      {"\\qrvplyr.dat", "\\"},
      {"C:\\zt2019fix-backup-1", "C:\\"},
      {"c:/qrvplyr.dat", "c:/"},
      {"C:\\Q11\\Databases", "C:\\Q11"},
      {"/tmp/db/qrvplyr.jnl", "/tmp/db"},
      {"db\\qrvplyr.dat", "db"},
      {"ab\\x", "ab"},
      {"1:\\x", "1:"},  // no drive
      {"qrvplyr.dat", ""},
      {"C:qrvplyr.dat", ""},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed path tells which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(HoldingFolder(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace qrv
