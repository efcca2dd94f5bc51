// The path join: one backslash between folder and name, both kept as they stand.
#include "base/windows_path.h"

#include <gtest/gtest.h>

namespace qrv {
namespace {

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

}  // namespace
}  // namespace qrv
