// The location slots: loading them from the settings file, and filling the database list.
#include "locations/game_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "locations/game_folder.h"
#include "platform/ini_reader.h"
#include "platform/installed.h"
#include "platform/sorted_list.h"
#include "platform/testing/memory_file_layer.h"
#include "platform/testing/temp_folder.h"

namespace qrv {
namespace {

using testing::MemoryFileLayer;

// Settings as a map of key to value in section Locations; remembers what was asked.
class MapProfileReader final : public ProfileReader {
 public:
  explicit MapProfileReader(std::map<std::string, std::string> values)
      : values_(std::move(values)) {}
  std::string GetProfileString(const char* section, const char* key) override {
    // Notes the request before the section is looked at, so that a request for a wrong section
    // shows up in asked() too.
    asked_.push_back(std::string(section) + "/" + key);
    if (std::string(section) != "Locations") return std::string();
    const auto found = values_.find(key);
    return found == values_.end() ? std::string() : found->second;
  }
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> asked_;
};

// Version files in memory: each folder gets a VER of the given version.
class Databases {
 public:
  Databases() : use_(files_) {}
  void Add(const std::string& folder, char version) {
    files_.Add(folder + "\\VER", std::string(1, version));
  }
  MemoryFileLayer& files() { return files_; }

 private:
  // Declared before use_, because members are built in this order and destroyed in reverse: the
  // layer exists when use_ takes it and outlives it.
  MemoryFileLayer files_;
  ScopedUse<FileLayer> use_;
};

// Keeps the slot number with each non-empty folder, so comparing the whole map also shows that the
// other slots are empty.
std::map<int, std::string> FilledSlots(const GameSettings& settings) {
  std::map<int, std::string> filled;
  for (int slot = 0; slot < kLocationSlotCount; ++slot) {
    if (!settings.location_slots[slot].empty()) filled[slot] = settings.location_slots[slot];
  }
  return filled;
}

// The settings go by the key as written, the expected folders by slot, one less: PlayerPath7
// belongs to slot 6.
struct LoadCase {
  const char* name;
  std::map<std::string, std::string> settings;
  std::map<int, std::string> expected;
};

TEST(GameSettingsLoad, FillsSlotsOfTheWantedVersionWithoutTrailingBackslashes) {
  // PlayerPath200 lands in slot 199, while PlayerPath007 is passed over because Load asks for the
  // exact text PlayerPath7. Trailing backslashes go one at a time: "D:\Db7\\\" becomes "D:\Db7",
  // and a value of nothing else becomes empty and is not tested. "C:\" shrinks to "C:", whose
  // version is then looked up in C:\VER. Two keys may name one folder; both slots keep it.
  const LoadCase cases[] = {
      {"only PlayerPath7", {{"PlayerPath7", "D:\\Db7"}}, {{6, "D:\\Db7"}}},
      {"keys outside 1 to 200 or not as %d writes them",
       {{"PlayerPath0", "D:\\Db7"},
        {"PlayerPath201", "D:\\Db7"},
        {"PlayerPath007", "D:\\Db7"},
        {"PlayerPath 7", "D:\\Db7"},
        {"PlayerPath200", "D:\\Db7"}},
       {{199, "D:\\Db7"}}},
      {"one, three or only backslashes at the end",
       {{"PlayerPath1", "D:\\Db7\\"},
        {"PlayerPath2", "D:\\Db7\\\\\\"},
        {"PlayerPath3", "\\\\\\"},
        {"PlayerPath4", "\\"}},
       {{0, "D:\\Db7"}, {1, "D:\\Db7"}}},
      {"inner backslashes stay", {{"PlayerPath9", "D:\\\\Db7"}}, {{8, "D:\\\\Db7"}}},
      {"a drive root", {{"PlayerPath3", "C:\\"}}, {{2, "C:"}}},
      {"the same folder twice",
       {{"PlayerPath2", "D:\\Db7"}, {"PlayerPath150", "D:\\Db7\\"}},
       {{1, "D:\\Db7"}, {149, "D:\\Db7"}}},
      {"other versions, missing folders",
       {{"PlayerPath1", "D:\\Db10"},
        {"PlayerPath2", "D:\\Nowhere"},
        {"PlayerPath3", "D:\\Old"},
        {"PlayerPath4", "D:\\Db7"}},
       {{3, "D:\\Db7"}}},
      {"nothing set", {}, {}},
  };
  for (const LoadCase& c : cases) {
    Databases databases;
    databases.Add("D:\\Db7", 11);
    // The inner double backslash survives loading, so the version is looked up under this
    // spelling, which needs its own VER.
    databases.Add("D:\\\\Db7", 11);
    databases.Add("C:", 11);
    databases.Add("D:\\Db10", 10);
    databases.files().Add("D:\\Old\\PLYR200", "", 300000);
    MapProfileReader reader(c.settings);
    GameSettings settings;
    // With "." as the game folder FromGameFolder hands the text back unchanged, so the versions
    // are looked up under the very folder texts given above.
    settings.Load(reader, Installed<FileLayer>::Current(), ".", kWantedVersion);
    EXPECT_EQ(FilledSlots(settings), c.expected) << c.name;
    EXPECT_EQ(settings.CountLocations(), static_cast<int>(c.expected.size())) << c.name;
    EXPECT_EQ(databases.files().open_count(), 0);
  }
}

// PlayerPath4 consists of backslashes, ends up empty and causes no open; the other 198 keys are
// missing and read as empty as well.
TEST(GameSettingsLoad, AsksForPlayerPath1To200InOrderAndTestsOnlyNonEmptyFolders) {
  Databases databases;
  databases.Add("C:", 11);
  MapProfileReader reader(
      std::map<std::string, std::string>{{"PlayerPath3", "C:\\"}, {"PlayerPath4", "\\\\"}});
  GameSettings settings;
  settings.Load(reader, Installed<FileLayer>::Current(), ".", kWantedVersion);
  ASSERT_EQ(reader.asked().size(), 200u);
  for (int n = 1; n <= 200; ++n) {
    EXPECT_EQ(reader.asked()[n - 1], "Locations/PlayerPath" + std::to_string(n));
  }
  // Only the drive root was tested, through C:\VER.
  EXPECT_EQ(databases.files().opened_paths(), std::vector<std::string>{"C:\\VER"});
}

// The second reader lacks PlayerPath1, so slot 0 has to be emptied rather than kept, and slot 1
// goes from D:\B to D:\A.
TEST(GameSettingsLoad, ReplacesEverySlotOnASecondLoad) {
  Databases databases;
  databases.Add("D:\\A", 11);
  databases.Add("D:\\B", 11);
  MapProfileReader first(
      std::map<std::string, std::string>{{"PlayerPath1", "D:\\A"}, {"PlayerPath2", "D:\\B"}});
  MapProfileReader second(std::map<std::string, std::string>{{"PlayerPath2", "D:\\A"}});
  GameSettings settings;
  settings.Load(first, Installed<FileLayer>::Current(), ".", kWantedVersion);
  settings.Load(second, Installed<FileLayer>::Current(), ".", kWantedVersion);
  EXPECT_EQ(FilledSlots(settings), (std::map<int, std::string>{{1, "D:\\A"}}));
}

TEST(GameSettings, FilePathJoinsTheSlotFolderAndTheFileName) {
  GameSettings settings;
  settings.location_slots[4] = "D:\\Leagues\\Db19";
  EXPECT_EQ(settings.FilePath("qrvplyr", 4), "D:\\Leagues\\Db19\\qrvplyr");
  EXPECT_EQ(settings.FilePath("qrvplyr", 5), "\\qrvplyr");
  EXPECT_EQ(settings.LocationFolder(4), "D:\\Leagues\\Db19");
}

// What the list shows: each entry's text and item data in list order, and the selection.
struct Shown {
  std::vector<std::pair<std::string, std::intptr_t>> entries;
  int selected;
  bool operator==(const Shown&) const = default;
};

Shown Show(const DatabaseList& list) {
  Shown shown{{}, list.GetCurSel()};
  for (int i = 0; i < list.GetCount(); ++i)
    shown.entries.emplace_back(list.GetText(i), list.GetItemData(i));
  return shown;
}

// GoogleTest finds this overload through the argument's namespace and prints a failed comparison
// with it instead of the raw bytes.
void PrintTo(const Shown& shown, std::ostream* out) {
  for (const auto& [text, data] : shown.entries) *out << "[" << text << " " << data << "] ";
  *out << "selected " << shown.selected;
}

struct FillCase {
  const char* name;
  std::map<int, std::string> slots;  // as loaded
  // These get VER 12 instead of 11, so the slot is filled but the version read while filling the
  // list drops it.
  std::set<std::string> stale;       // folders whose version changed since loading
  Shown expected;
};

TEST(GameSettingsFillDatabaseList, ListsSlotsInSortOrderAndPreselectsBySlot0) {
  // The expected order is the list's, not that of the bytes: d:\db\Sub stands before D:\Db2
  // although '2' has the smaller code. The selection is a search for the first entry that begins
  // with slot 0's text, whatever the case of its letters. So D:\Db, itself unlisted, picks
  // d:\db\Sub at index 1, while D:\Db2 picks its own entry at index 3, because neither D:\Db nor
  // d:\db\Sub begins with it. Without a match index 0 is taken, and an empty list stays without a
  // selection.
  const FillCase cases[] = {
      {"one slot", {{6, "D:\\Db7"}}, {}, {{{"D:\\Db7", 6}}, 0}},
      {"slot 0 empty: the first in sort order",
       {{3, "D:\\Zeta"}, {1, "C:\\Alpha"}, {2, "D:\\Beta"}},
       {},
       {{{"C:\\Alpha", 1}, {"D:\\Beta", 2}, {"D:\\Zeta", 3}}, 0}},
      {"slot 0 sorting last is preselected",
       {{0, "E:\\Last"}, {1, "C:\\Alpha"}, {2, "D:\\Beta"}},
       {},
       {{{"C:\\Alpha", 1}, {"D:\\Beta", 2}, {"E:\\Last", 0}}, 2}},
      {"slot 0 of another version now: the first in sort order",
       {{0, "E:\\Last"}, {1, "C:\\Alpha"}, {2, "D:\\Beta"}},
       {"E:\\Last"},
       {{{"C:\\Alpha", 1}, {"D:\\Beta", 2}}, 0}},
      {"slot 0 unlisted still picks an entry that begins with its text",
       {{0, "D:\\Db"}, {1, "C:\\Alpha"}, {2, "d:\\db\\Sub"}},
       {"D:\\Db"},
       {{{"C:\\Alpha", 1}, {"d:\\db\\Sub", 2}}, 1}},
      {"an entry that begins with slot 0's text and sorts first wins",
       {{0, "D:\\Db2"}, {1, "D:\\Db"}, {2, "d:\\db\\Sub"}, {3, "A:\\x"}},
       {},
       {{{"A:\\x", 3}, {"D:\\Db", 1}, {"d:\\db\\Sub", 2}, {"D:\\Db2", 0}}, 3}},
      {"the same folder twice",
       {{0, "D:\\Same"}, {5, "D:\\Same"}, {1, "C:\\Alpha"}},
       {},
       {{{"C:\\Alpha", 1}, {"D:\\Same", 0}, {"D:\\Same", 5}}, 1}},
      {"every folder changed: nothing selected",
       {{0, "D:\\A"}, {1, "D:\\B"}},
       {"D:\\A", "D:\\B"},
       {{}, DatabaseList::kError}},
  };
  for (const FillCase& c : cases) {
    Databases databases;
    GameSettings settings;
    for (const auto& [slot, folder] : c.slots) {
      // Writes the slots directly instead of through Load, as Load would leave a stale folder's
      // slot empty.
      settings.location_slots[slot] = folder;
      databases.Add(folder, c.stale.count(folder) != 0 ? 12 : 11);
    }
    SortedList list;
    // An old entry and selection; neither may be left once the list is filled.
    list.AddString("left over from before");
    list.SetCurSel(0);
    settings.FillDatabaseList(list, Installed<FileLayer>::Current(), ".", kWantedVersion, 0);
    Shown shown = Show(list);
    // Two entries of one text may stand in either order; compare them sorted by data.
    std::stable_sort(shown.entries.begin(), shown.entries.end(), [](const auto& a, const auto& b) {
      return a.first == b.first && a.second < b.second;
    });
    EXPECT_EQ(shown, c.expected) << c.name;
  }
}

TEST(GameSettingsFillDatabaseList, PreselectsByTheGivenSlot) {
  Databases databases;
  GameSettings settings;
  for (const auto& [slot, folder] :
       std::map<int, std::string>{{0, "C:\\Alpha"}, {7, "D:\\Beta"}, {9, "E:\\Gamma"}}) {
    settings.location_slots[slot] = folder;
    databases.Add(folder, 11);
  }
  SortedList list;
  settings.FillDatabaseList(list, Installed<FileLayer>::Current(), ".", kWantedVersion, 7);
  // D:\Beta sits at index 1, so the item data 7 shows that the given slot chose it and not the
  // fallback to index 0.
  EXPECT_EQ(list.GetItemData(list.GetCurSel()), 7);
  settings.FillDatabaseList(list, Installed<FileLayer>::Current(), ".", kWantedVersion,
                            5);  // empty slot: the first entry
  // The same list was filled again: the selection at index 1 from the first fill is gone and the
  // first entry is taken.
  EXPECT_EQ(list.GetCurSel(), 0);
}

// A list that refuses some texts, as a full control does.
class RefusingList final : public DatabaseList {
 public:
  // `error` is what AddString returns for a text in `refused`; other texts go to a real
  // SortedList.
  RefusingList(std::set<std::string> refused, int error) : refused_(refused), error_(error) {}
  void ResetContent() override { list_.ResetContent(); }
  int AddString(const char* text) override {
    return refused_.count(text) != 0 ? error_ : list_.AddString(text);
  }
  int SetItemData(int index, std::intptr_t data) override {
    // Counted before forwarding, so that a call with an error value as its index would be noticed
    // too.
    ++set_item_data_calls;
    return list_.SetItemData(index, data);
  }
  std::intptr_t GetItemData(int index) const override { return list_.GetItemData(index); }
  int SelectString(int start, const char* prefix) override {
    return list_.SelectString(start, prefix);
  }
  int GetCurSel() const override { return list_.GetCurSel(); }
  int SetCurSel(int index) override { return list_.SetCurSel(index); }
  int GetCount() const override { return list_.GetCount(); }
  std::string GetText(int index) const override { return list_.GetText(index); }

  int set_item_data_calls = 0;

 private:
  SortedList list_;
  std::set<std::string> refused_;
  int error_;
};

TEST(GameSettingsFillDatabaseList, SkipsEntriesTheListRefusesAndGoesOn) {
  // The list has two error values, and AddComboItem has to treat both as not added.
  for (const int error : {DatabaseList::kError, DatabaseList::kErrorSpace}) {
    Databases databases;
    GameSettings settings;
    for (const auto& [slot, folder] : std::map<int, std::string>{
             {0, "A:\\Refused"}, {1, "B:\\Kept"}, {2, "C:\\Refused too"}, {3, "D:\\Kept"}}) {
      settings.location_slots[slot] = folder;
      databases.Add(folder, 11);
    }
    RefusingList list({"A:\\Refused", "C:\\Refused too"}, error);
    settings.FillDatabaseList(list, Installed<FileLayer>::Current(), ".", kWantedVersion, 0);
    // Slot 0's text was refused and no entry begins with it, so the selection falls to index 0.
    // Slots 1 and 3 got in, hence two SetItemData calls.
    EXPECT_EQ(Show(list), (Shown{{{"B:\\Kept", 1}, {"D:\\Kept", 3}}, 0}));
    EXPECT_EQ(list.set_item_data_calls, 2);
    EXPECT_EQ(AddComboItem(list, "A:\\Refused", 9), error);
    EXPECT_EQ(list.set_item_data_calls, 2);
  }
}

// Natively, from a settings file in the game's own form with Windows paths, through our
// INI reader and the platform's files.
TEST(GameSettingsLoad, ReadsTheGamesSettingsFileWithWindowsPaths) {
  testing::TempFolder game;
  game.Write("Db1/VER", "\x0B");
  game.Write("Db2/VER", "\x0A");
  game.Write("Db3/VER", "\x0B");
  // Slot 0 takes its value from the Locations section and loses the trailing backslash, slot 1
  // falls out because its VER holds 10, slot 4 shows that blanks around '=' are ignored, and slot
  // 5 names a folder that does not exist.
  const std::string ini = "[Options]\r\nPlayerPath1=wrong section\r\n[Locations]\r\nPlayerPath1=" +
                          game.WindowsPath("Db1") + "\\\r\nPlayerPath2=" + game.WindowsPath("Db2") +
                          "\r\nPlayerPath5 = " + game.WindowsPath("Db3") +
                          "\r\nPlayerPath6=" + game.WindowsPath("Missing") + "\r\n";
  game.Write("baseball.ini", ini);
  IniFileReader reader(Installed<FileLayer>::Current(), game.WindowsPath("baseball.ini"));
  GameSettings settings;
  settings.Load(reader, Installed<FileLayer>::Current(), ".", kWantedVersion);
  EXPECT_EQ(FilledSlots(settings), (std::map<int, std::string>{{0, game.WindowsPath("Db1")},
                                                               {4, game.WindowsPath("Db3")}}));
  EXPECT_EQ(settings.FilePath("qrvplyr", 4), game.WindowsPath("Db3") + "\\qrvplyr");
}

TEST(GameSettingsLoad, ABadSettingsFileLeavesEverySlotEmpty) {
  testing::TempFolder game;
  game.Write("Db1/VER", "\x0B");
  game.Write("empty.ini", "");
  std::mt19937 random(7);
  std::string binary(1 << 20, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  game.Write("binary.ini", binary);
  // Larger than any settings file, and its one key would name a good folder.
  const std::string huge_key = "[Locations]\nPlayerPath1=" + game.WindowsPath("Db1") + "\n";
  game.Write("huge.ini", huge_key);
  // Grows the file to one byte over the reader's limit. The key still stands at the front and Db1
  // is a version 11 folder, so an empty slot means that the whole file was turned down.
  std::filesystem::resize_file(game.path() / "huge.ini", IniFileReader::kLargestFile + 1);
  std::filesystem::create_directories(game.path() / "folder.ini");

  for (const char* name : {"missing.ini", "empty.ini", "binary.ini", "huge.ini", "folder.ini"}) {
    IniFileReader reader(Installed<FileLayer>::Current(), game.WindowsPath(name));
    GameSettings settings;
    // Load has to clear this as well, though the reader finds no key.
    settings.location_slots[3] = "left over";
    settings.Load(reader, Installed<FileLayer>::Current(), ".", kWantedVersion);
    EXPECT_EQ(settings.CountLocations(), 0) << name;
  }
}

// The game reads its settings and the folder texts in them from the game folder: so does
// everything that lists a game folder's databases from elsewhere, without moving there.
TEST(ListGameDatabases, ReadsTheSettingsAndRelativeFoldersFromTheGameFolder) {
  Databases databases;
  MemoryFileLayer& files = databases.files();
  files.Add("Game\\baseball.ini",
            "[Locations]\r\nPlayerPath1=Db1\r\nPlayerPath2=C:\\Db2\\\r\nPlayerPath3=Db3\r\n");
  databases.Add("Game\\Db1", 11);
  databases.Add("C:\\Db2", 11);
  databases.Add("Db3", 11);  // beside the game folder, not in it: not the game's Db3
  // The trailing backslash is taken off before joining, so the settings are read from
  // Game\baseball.ini. The listing leaves out Db3, since Game\Db3 has no VER.
  const std::vector<ListedDatabase> listed = ListGameDatabases(files, "Game\\");
  ASSERT_EQ(listed.size(), 2u);
  // The order is the list's, not the slots': C:\Db2 from slot 1 sorts before Db1 from slot 0. The
  // absolute folder is its own path, the relative one gets the game folder in front.
  EXPECT_EQ(listed[0].folder, "C:\\Db2");
  EXPECT_EQ(listed[0].path, "C:\\Db2");
  EXPECT_EQ(listed[1].folder, "Db1");
  EXPECT_EQ(listed[1].path, "Game\\Db1");
  // From the game folder itself the texts are the paths.
  files.Add(".\\baseball.ini", "[Locations]\r\nPlayerPath1=Db3\r\n");
  // Db3 is found this time, because from "." it is looked up as Db3\VER.
  const std::vector<ListedDatabase> here = ListGameDatabases(files, ".");
  ASSERT_EQ(here.size(), 1u);
  EXPECT_EQ(here[0].path, "Db3");
}

}  // namespace
}  // namespace qrv
