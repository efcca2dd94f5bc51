// Version detection: the VER byte, the PLYR200 banner and its length test, the order of the
// two files, and that every file is closed whichever way the call ends.
#include "locations/database_version.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/installed.h"
#include "platform/testing/memory_file_layer.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

using testing::MemoryFileLayer;

// Checks GetDatabaseVersion against an in-memory file layer and, in the last test, against real
// files. Each in-memory test creates a layer, installs it with ScopedUse so that
// Installed<FileLayer>::Current() hands it out, adds VER or PLYR200 as needed, then compares the
// result and the layer's record of opens. The layer has to be installed before the call and
// outlive it. opened_paths lists attempts, failed ones included, opened_count the opens that
// succeeded, and open_count the files still open, which has to be 0 afterwards.
constexpr std::int64_t kBannerOffset = 248390;
const std::string kFolder = "D:\\Leagues\\Db19";

// A PLYR200 of `length` bytes with `banner` at the banner offset (zeros before it).
void AddLegacyFile(MemoryFileLayer& files, const std::string& banner, std::int64_t length) {
  // A file that ends at or before the offset has no room for a banner, so the text is dropped and
  // just the length counts.
  if (length <= kBannerOffset) {
    files.Add(kFolder + "\\PLYR200", "", length);
    return;
  }
  std::string tail = banner;
  if (kBannerOffset + static_cast<std::int64_t>(tail.size()) < length) {
    // Pads behind the banner up to the length: for 300000 the tail is 51610 bytes, 8 of banner and
    // 51602 of 'x'.
    tail.append(static_cast<std::size_t>(length - kBannerOffset) - tail.size(), 'x');
  } else {
    // Cuts the banner where the file ends: length 248397 leaves 7 bytes, "ver 3.0", without the
    // final digit.
    tail.resize(static_cast<std::size_t>(length - kBannerOffset));
  }
  files.Add(kFolder + "\\PLYR200", tail, length);
}

struct VerCase {
  const char* name;
  std::string ver;
  DatabaseVersion expected;
};

TEST(GetDatabaseVersion, TakesTheFirstVerByteAsSigned8BitEvenWithABanner) {
  // The explicit lengths keep "\x00" a one-byte string; without them the constructor would stop at
  // the NUL and the case would equal the zero-length one.
  const VerCase cases[] = {
      {"current", std::string("\x0B", 1), 11},
      {"0xFF", std::string("\xFF", 1), -1},
      {"0x80", std::string("\x80", 1), -128},
      {"0x7F", std::string("\x7F", 1), 127},
      {"0x00", std::string("\x00", 1), 0},
      {"several bytes", std::string("\x0B\x04\xFF", 3), 11},
      {"zero length", std::string(), 0},
  };
  for (const VerCase& c : cases) {
    for (const bool with_banner : {false, true}) {
      MemoryFileLayer files;
      ScopedUse<FileLayer> use(files);
      files.Add(kFolder + "\\VER", c.ver);
      // This banner alone would give 4, a value no case expects, so a result taken from PLYR200
      // cannot pass, not even for an empty VER.
      if (with_banner) AddLegacyFile(files, "ver 3.04", kBannerOffset + 8);
      EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), kFolder), c.expected)
          << c.name << " banner " << with_banner;
      // VER is final: PLYR200 is never opened once VER opened.
      EXPECT_EQ(files.opened_paths(), std::vector<std::string>{kFolder + "\\VER"}) << c.name;
      EXPECT_EQ(files.open_count(), 0) << c.name;
    }
  }
}

struct BannerCase {
  const char* name;
  std::string banner;
  std::int64_t length;
  DatabaseVersion expected;
};

TEST(GetDatabaseVersion, TellsTheLegacyVersionFromTheBannerOfALongEnoughFile) {
  // The length has to reach 248390 + 8 = 248398 before the banner counts. From there "ver 3.0"
  // with '4' as its eighth byte gives 4, the same seven bytes with another eighth give 3, and
  // other text gives 2. In "ver\0003.04" the octal escape ends after three digits, so the bytes
  // are "ver", a NUL and "3.04", 8 in all.
  const BannerCase cases[] = {
      {"ver 3.04 at exact length", "ver 3.04", 248398, 4},
      {"ver 3.04 in a longer file", "ver 3.04", 300000, 4},
      {"one byte short", "ver 3.04", 248397, 0},
      {"far too short", "", 1000, 0},
      {"empty file", "", 0, 0},
      {"digit 5", "ver 3.05", 248398, 3},
      {"NUL as byte 7", std::string("ver 3.0\0", 8), 248398, 3},
      {"blank as byte 7", "ver 3.0 ", 248398, 3},
      {"capital V", "Ver 3.04", 248398, 2},
      {"eight NULs", std::string(8, '\0'), 248398, 2},
      {"NUL inside the first seven", std::string("ver\0003.04", 8), 248398, 2},
      {"one byte late", "xver 3.04", 248399, 2},
      {"ver 3.1", "ver 3.1 ", 248398, 2},
  };
  for (const BannerCase& c : cases) {
    MemoryFileLayer files;
    ScopedUse<FileLayer> use(files);
    AddLegacyFile(files, c.banner, c.length);
    EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), kFolder), c.expected) << c.name;
    EXPECT_EQ(files.opened_paths(),
              (std::vector<std::string>{kFolder + "\\VER", kFolder + "\\PLYR200"}))
        << c.name;
    EXPECT_EQ(files.open_count(), 0) << c.name;
  }
}

TEST(GetDatabaseVersion, GivesNoVersionWithoutFilesAndBuildsPathsFromAnEmptyFolder) {
  MemoryFileLayer files;
  ScopedUse<FileLayer> use(files);
  EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), ""), 0);
  EXPECT_EQ(files.opened_paths(), (std::vector<std::string>{"\\VER", "\\PLYR200"}));
}

TEST(GetDatabaseVersion, ALockedVerSendsTheTestOnToTheLegacyFile) {
  MemoryFileLayer files;
  ScopedUse<FileLayer> use(files);
  files.Add(kFolder + "\\VER", "\x0B");
  files.Lock(kFolder + "\\VER");
  AddLegacyFile(files, "ver 3.04", 248398);
  EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), kFolder), 4);
  files.Lock(kFolder + "\\PLYR200");
  EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), kFolder), 0);
  EXPECT_EQ(files.open_count(), 0);
}

TEST(GetDatabaseVersion, AFailingReadOrLengthGivesNoVersionAndClosesTheFile) {
  using Fail = MemoryFileLayer::Fail;
  for (const Fail fail : {Fail::kRead, Fail::kSize}) {
    MemoryFileLayer files;
    ScopedUse<FileLayer> use(files);
    AddLegacyFile(files, "ver 3.04", 248398);
    files.FailCalls(fail);
    EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), kFolder), 0)
        << static_cast<int>(fail);
    // VER is absent here, so the one successful open is PLYR200, and the failure comes after it.
    EXPECT_EQ(files.opened_count(), 1);
    EXPECT_EQ(files.open_count(), 0) << static_cast<int>(fail);

    files.Add(kFolder + "\\VER", "\x0B");
    // The failure set above still holds. A failing length call does not disturb VER, whose byte
    // gives 11 without it, while a failing read gives 0.
    const DatabaseVersion expected = fail == Fail::kRead ? 0 : 11;
    EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), kFolder), expected)
        << static_cast<int>(fail);
    EXPECT_EQ(files.open_count(), 0) << static_cast<int>(fail);
  }
}

// The same through the platform's own files, with the folder written the Windows way.
TEST(GetDatabaseVersion, ReadsRealVersionFiles) {
  testing::TempFolder folder;
  folder.Write("current/VER", "\x0B");
  std::string legacy(248398, 'x');
  // The 8 banner bytes end exactly at the file's end; the short copy below loses the last one, the
  // '4'.
  legacy.replace(kBannerOffset, 8, "ver 3.04");
  folder.Write("legacy/PLYR200", legacy);
  folder.Write("short/PLYR200", legacy.substr(0, 248397));
  // A folder named VER is no version file.
  std::filesystem::create_directories(folder.path() / "folder_ver" / "VER");
  folder.Write("folder_ver/PLYR200", legacy);

  EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), folder.WindowsPath("current")), 11);
  EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), folder.WindowsPath("legacy")), 4);
  EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), folder.WindowsPath("short")), 0);
  EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), folder.WindowsPath("folder_ver")),
            4);
  EXPECT_EQ(GetDatabaseVersion(Installed<FileLayer>::Current(), folder.WindowsPath("missing")), 0);
}

}  // namespace
}  // namespace qrv
