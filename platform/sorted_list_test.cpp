// The in-memory sorted list: its order, where entries and their data go, and selection.
#include "platform/sorted_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrv {
namespace {

TEST(CompareListTexts, OrdersAsTheSortedComboBoxDoes) {
  // Each text sorts strictly before the next.
  const std::vector<std::string> ascending = {
      "",          "\x01",     "'",       "-",        " ",       "\t",      "!",        "(",
      ",",         ".",        "/",       ":",        "@",       "[",       "\\",       "]",
      "_",         "~",        "+",       "=",        "0",       "9",       "a",        "a_b",
      "a1",        "ab",
      "ab-",  // the left-out hyphen decides, further right sorts first
      "a-b",
      "a--b",  // then more of them sort later
      "-ab",       "b",        "C:",      "C: x",     "C:\\",    "C:\\Db",  "C:\\Db 2", "C:\\Db.2",
      "C:\\Db\\2", "C:\\Db_2", "C:\\Db1", "C:\\Db10", "C:\\Db2", "C:\\DbA", "D:",
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const int expected = i < j ? -1 : i > j ? 1 : 0;
      EXPECT_EQ(CompareListTexts(ascending[i], ascending[j]), expected)
          << "[" << ascending[i] << "] [" << ascending[j] << "]";
    }
  }
  EXPECT_EQ(CompareListTexts("C:\\GAMES", "c:\\games"), 0);
  EXPECT_LT(CompareListTexts("a'b", "a-b"), 0);
  EXPECT_LT(CompareListTexts("a'b-c", "a-b'c"), 0);
}

std::vector<std::pair<std::string, std::intptr_t>> Entries(const SortedList& list) {
  std::vector<std::pair<std::string, std::intptr_t>> entries;
  for (int i = 0; i < list.GetCount(); ++i)
    entries.emplace_back(list.GetText(i), list.GetItemData(i));
  return entries;
}

TEST(SortedList, InsertsInSortOrderAndKeepsDataWithItsEntry) {
  SortedList list;
  EXPECT_EQ(list.AddString("D:\\Db"), 0);
  EXPECT_EQ(list.SetItemData(0, 10), 0);
  EXPECT_EQ(list.AddString("B:\\Db"), 0);
  list.SetItemData(0, 20);
  EXPECT_EQ(list.AddString("C:\\Db"), 1);
  list.SetItemData(1, 30);
  EXPECT_EQ(list.AddString("E:\\Db"), 3);
  list.SetItemData(3, 40);
  EXPECT_EQ(Entries(list), (std::vector<std::pair<std::string, std::intptr_t>>{
                               {"B:\\Db", 20}, {"C:\\Db", 30}, {"D:\\Db", 10}, {"E:\\Db", 40}}));
  EXPECT_EQ(list.SetItemData(4, 1), DatabaseList::kError);
  EXPECT_EQ(list.GetItemData(-1), DatabaseList::kError);
  EXPECT_EQ(list.GetText(4), "");
}

TEST(SortedList, TheSelectionFollowsItsEntryAndResetClearsIt) {
  SortedList list;
  EXPECT_EQ(list.GetCurSel(), DatabaseList::kError);
  EXPECT_EQ(list.SetCurSel(0), DatabaseList::kError);  // empty: nothing to select
  list.AddString("M");
  EXPECT_EQ(list.SetCurSel(0), 0);
  list.AddString("A");
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_EQ(list.SetCurSel(5), DatabaseList::kError);
  EXPECT_EQ(list.GetCurSel(), 1);  // out of range leaves it
  EXPECT_EQ(list.SetCurSel(-1), DatabaseList::kError);
  EXPECT_EQ(list.GetCurSel(), DatabaseList::kError);
  list.SetCurSel(0);
  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCurSel(), DatabaseList::kError);
}

TEST(SortedList, IndexesFromZeroToTheCountLessOneAreEntries) {
  SortedList list;
  for (const char* text : {"A", "B", "C"}) list.AddString(text);
  const int count = list.GetCount();
  ASSERT_EQ(count, 3);
  for (const int index : {-2, -1, 0, count - 1, count, count + 1}) {
    const bool entry = index >= 0 && index <= 2;
    EXPECT_EQ(list.GetText(index), entry ? std::string(1, static_cast<char>('A' + index)) : "")
        << index;
    EXPECT_EQ(list.SetItemData(index, 50 + index), entry ? 0 : DatabaseList::kError) << index;
    EXPECT_EQ(list.GetItemData(index), entry ? 50 + index : DatabaseList::kError) << index;
    list.SetCurSel(1);
    EXPECT_EQ(list.SetCurSel(index), entry ? index : DatabaseList::kError) << index;
    // Out of range leaves the selection, except -1, which clears it.
    EXPECT_EQ(list.GetCurSel(), entry ? index : index == -1 ? DatabaseList::kError : 1) << index;
  }
}

struct SelectCase {
  const char* prefix;
  int start;
  int expected;  // also the selection afterwards; kError leaves it at entry 1
};

TEST(SortedList, SelectsTheFirstEntryThatBeginsWithTheText) {
  SortedList list;
  for (const char* text : {"C:\\Db", "C:\\Db2", "d:\\db\\sub", "[-e-]", "[F:\\x"})
    list.AddString(text);
  ASSERT_EQ(list.GetText(0), "[-e-]");
  ASSERT_EQ(list.GetText(1), "[F:\\x");
  ASSERT_EQ(list.GetText(2), "C:\\Db");
  const SelectCase cases[] = {
      {"c:\\db", -1, 2},
      {"C:\\Db2", -1, 3},
      {"D:\\DB", -1, 4},
      {"C:\\Db", 2, 3},
      {"C:\\Db", 3, 2},
      {"C:\\Db", 99, 2},
      {"E:\\", -1, DatabaseList::kError},
      {"C:\\Db3", -1, DatabaseList::kError},
      {"e", -1, 0},
      {"f:", -1, 1},
      {"[", -1, 0},
      // A start at the last entry or past it searches from the top: the search begins after
      // the start and wraps round, so the first entry comes first.
      {"[", 4, 0},
      {"[", 5, 0},
      {"[", 6, 0},
  };
  for (const SelectCase& c : cases) {
    list.SetCurSel(1);
    EXPECT_EQ(list.SelectString(c.start, c.prefix), c.expected) << c.prefix << " " << c.start;
    EXPECT_EQ(list.GetCurSel(), c.expected == DatabaseList::kError ? 1 : c.expected) << c.prefix;
  }
}

}  // namespace
}  // namespace qrv
