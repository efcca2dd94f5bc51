// Our in-memory sorted list against a real sorted combo box: the same texts in the same
// order with the same item data, and the same selections.
#include "platform/win32/combo_box_list.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "locations/game_settings.h"
#include "platform/installed.h"
#include "platform/sorted_list.h"
#include "platform/testing/memory_file_layer.h"

namespace qrv {
namespace {

constexpr int kListId = 1001;

// A hidden window holding a sorted drop-down list, as the main dialog's database list is.
class ComboBoxWindow {
 public:
  ComboBoxWindow() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    parent_ = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr,
                              nullptr, instance, nullptr);
    combo_ = CreateWindowExA(
        0, "COMBOBOX", "", WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 0, 0,
        250, 200, parent_, reinterpret_cast<HMENU>(kListId), instance, nullptr);
  }
  ~ComboBoxWindow() { DestroyWindow(parent_); }
  ComboBoxWindow(const ComboBoxWindow&) = delete;
  ComboBoxWindow& operator=(const ComboBoxWindow&) = delete;

  HWND combo() const { return combo_; }

 private:
  HWND parent_ = nullptr;
  HWND combo_ = nullptr;
};

// A random folder text of the kinds people give the game: drive letters, backslashes,
// digits, blanks, underscores, dots, hyphens, apostrophes and mixed case.
std::string RandomFolder(std::mt19937& random) {
  static const std::string kPieces[] = {
      "C:", "c:", "D:", "\\", "\\",   "Db",    "db",   "DB", "1",       "2", "10", "19",
      " ",  "_",  ".",  "-",  "'",    "Games", "QRV",  "zt", "Leagues", "a", "B",  "[",
      "(",  "!",  "~",  "+",  "Db-1", "Db'2",  "Db 2", "@",  "=",       "&", ","};
  std::string text;
  const int count = 1 + static_cast<int>(random() % 7);
  for (int i = 0; i < count; ++i) text += kPieces[random() % std::size(kPieces)];
  return text;
}

// A text close to `base`: other letter case, a hyphen or apostrophe put in, a byte added.
std::string Variant(std::string base, std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      for (char& c : base) {
        if (random() % 2 == 0)
          c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                            : std::toupper(c));
      }
      return base;
    case 1: {
      const std::size_t at = random() % (base.size() + 1);
      return base.substr(0, at) + (random() % 2 == 0 ? "-" : "'") + base.substr(at);
    }
    case 2:
      return base + static_cast<char>("0a_\\. -"[random() % 7]);
    default:
      return base.substr(0, random() % (base.size() + 1));
  }
}

struct Entry {
  std::string text;
  std::intptr_t data;
  bool operator<(const Entry& other) const {
    return text != other.text ? text < other.text : data < other.data;
  }
  bool operator==(const Entry& other) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "[" << entry.text << "] " << entry.data;
}

std::vector<Entry> Entries(const DatabaseList& list) {
  std::vector<Entry> entries;
  for (int i = 0; i < list.GetCount(); ++i)
    entries.push_back({list.GetText(i), list.GetItemData(i)});
  return entries;
}

// The two lists agree: the same entries in the same order, except that a run of entries
// whose texts are the same but for the case of their ASCII letters (texts a case-insensitive
// sorted list takes as equal) may stand in any order within the run.
void ExpectSameOrder(const std::vector<Entry>& ours, const std::vector<Entry>& control) {
  ASSERT_EQ(ours.size(), control.size());
  std::size_t start = 0;
  while (start < ours.size()) {
    std::size_t end = start + 1;
    while (end < ours.size() && EqualIgnoringAsciiCase(ours[end - 1].text, ours[end].text)) ++end;
    std::vector<Entry> ours_run(ours.begin() + start, ours.begin() + end);
    std::vector<Entry> control_run(control.begin() + start, control.begin() + end);
    std::sort(ours_run.begin(), ours_run.end());
    std::sort(control_run.begin(), control_run.end());
    EXPECT_EQ(ours_run, control_run) << "at " << start << ": ours [" << ours[start].text
                                     << "], control [" << control[start].text << "]";
    start = end;
  }
}

TEST(ComboBoxListDifferential, OrdersKeepsDataAndSelectsAsTheControl) {
  ComboBoxWindow window;
  ASSERT_NE(window.combo(), nullptr);
  ComboBoxList control(window.combo());
  SortedList ours;
  std::mt19937 random(11);
  int texts = 0;
  int selections = 0;
  constexpr int kSequences = 60;
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    control.ResetContent();
    ours.ResetContent();
    EXPECT_EQ(control.GetCurSel(), ours.GetCurSel());
    EXPECT_EQ(control.SetCurSel(0), ours.SetCurSel(0));  // empty lists

    std::vector<std::string> added;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      const std::string text = !added.empty() && random() % 3 == 0
                                   ? Variant(added[random() % added.size()], random)
                                   : RandomFolder(random);
      added.push_back(text);
      const int control_index = control.AddString(text.c_str());
      const int our_index = ours.AddString(text.c_str());
      ASSERT_GE(control_index, 0);
      // Between entries equal but for case the place may differ; the text there is the same
      // but for case.
      EXPECT_TRUE(EqualIgnoringAsciiCase(control.GetText(control_index), ours.GetText(our_index)))
          << "[" << text << "]: the control [" << control.GetText(control_index) << "], ours ["
          << ours.GetText(our_index) << "]";
      control.SetItemData(control_index, 1000 + i);
      ours.SetItemData(our_index, 1000 + i);
      ++texts;
    }
    ExpectSameOrder(Entries(ours), Entries(control));

    for (int attempt = 0; attempt < 20; ++attempt) {
      std::string prefix = Variant(added[random() % added.size()], random);
      if (prefix.empty()) prefix.push_back('C');
      const int start = static_cast<int>(random() % (count + 2)) - 1;
      const int before = static_cast<int>(random() % count);
      control.SetCurSel(before);
      ours.SetCurSel(before);
      EXPECT_EQ(ours.SelectString(start, prefix.c_str()),
                control.SelectString(start, prefix.c_str()))
          << "[" << prefix << "] from " << start;
      EXPECT_EQ(ours.GetCurSel(), control.GetCurSel()) << prefix;
      ++selections;
    }
    EXPECT_EQ(ours.SetCurSel(count + 3), control.SetCurSel(count + 3));
    EXPECT_EQ(ours.GetCurSel(), control.GetCurSel());
    EXPECT_EQ(ours.GetItemData(count), control.GetItemData(count));
    EXPECT_EQ(ours.SetCurSel(-1), control.SetCurSel(-1));
    EXPECT_EQ(ours.GetCurSel(), control.GetCurSel());
  }
  std::printf("%d sequences, %d texts, %d selections\n", kSequences, texts, selections);
}

// Entries in brackets match by what stands inside them, on both.
TEST(ComboBoxListDifferential, BracketedEntriesMatchByTheirInside) {
  ComboBoxWindow window;
  ComboBoxList control(window.combo());
  SortedList ours;
  for (const char* text : {"[-c-]", "[D:\\x", "[-", "C:\\y", "E:\\[z"}) {
    control.SetItemData(control.AddString(text), 1);
    ours.SetItemData(ours.AddString(text), 1);
  }
  for (const char* prefix : {"c", "-c", "d:", "[d", "[", "y", "[z", "-", "e"}) {
    control.SetCurSel(4);
    ours.SetCurSel(4);
    EXPECT_EQ(ours.SelectString(-1, prefix), control.SelectString(-1, prefix)) << prefix;
    EXPECT_EQ(ours.GetText(ours.GetCurSel()), control.GetText(control.GetCurSel())) << prefix;
  }
}

// Filling the list for the main dialog gives the same list on the control as on ours.
TEST(ComboBoxListDifferential, FillingTheDatabaseListShowsTheSame) {
  ComboBoxWindow window;
  ComboBoxList control(window.combo());
  std::mt19937 random(19);
  int entries = 0;
  for (int round = 0; round < 30; ++round) {
    testing::MemoryFileLayer files;
    ScopedUse<FileLayer> use(files);
    GameSettings settings;
    for (int slot = 0; slot < kLocationSlotCount; ++slot) {
      if (random() % 4 != 0) continue;
      // Slot 0 often begins another slot's text, or names a folder of another version.
      const std::string folder =
          slot == 0 && random() % 2 == 0 && !settings.location_slots[0].empty()
              ? settings.location_slots[0]
              : RandomFolder(random);
      settings.location_slots[slot] = folder;
      files.Add(folder + "\\VER", std::string(1, random() % 5 == 0 ? '\x0A' : '\x0B'));
    }
    if (random() % 2 == 0) settings.location_slots[0] = RandomFolder(random).substr(0, 3);
    SortedList ours;
    settings.FillDatabaseList(control, Installed<FileLayer>::Current(), ".", kWantedVersion, 0);
    settings.FillDatabaseList(ours, Installed<FileLayer>::Current(), ".", kWantedVersion, 0);
    ExpectSameOrder(Entries(ours), Entries(control));
    EXPECT_EQ(ours.GetCurSel(), control.GetCurSel()) << round;
    entries += control.GetCount();
  }
  EXPECT_GT(entries, 0) << "no round filled the list";
}

}  // namespace
}  // namespace qrv
