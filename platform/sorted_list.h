// The database list in memory: a sorted drop-down list that orders, searches and selects
// its entries as the Windows sorted combo box does for ASCII text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database_list.h"

namespace qrv {

// The list's order, as the platform's case-insensitive locale comparison gives it for ASCII
// text: negative when `a` sorts before `b`, 0 when they compare equal, positive after.
// - First, the texts compare by the weights of their characters, control characters,
//   apostrophes and hyphens left out: the blank, then tab to carriage return, then the
//   punctuation  ! " # $ % & ( ) * , . / : ; ? @ [ \ ] ^ _ ` { | } ~ + < = >, then the
//   digits, then the letters, upper and lower case alike; a text that is the start of the
//   other sorts first.
// - Equal so far, the characters left out decide: compared one by one in the order they
//   stand, the one standing further right sorts first, at the same place control
//   characters (by code) before the apostrophe before the hyphen; fewer sorts first.
// Bytes from 0x80 are not ordered as Windows orders them: they sort after the letters by
// value. Texts that compare equal (such as two that differ only in letter case) may stand
// in either order.
int CompareListTexts(std::string_view a, std::string_view b);

class SortedList final : public DatabaseList {
 public:
  void ResetContent() override;
  int AddString(const char* text) override;
  int SetItemData(int index, std::intptr_t data) override;
  std::intptr_t GetItemData(int index) const override;
  // Also takes an entry "[x..." or "[-x..." as beginning with "x...", as the control does.
  int SelectString(int start, const char* prefix) override;
  int GetCurSel() const override { return selected_; }
  // An index out of range leaves the selection as it was, as the control does.
  int SetCurSel(int index) override;
  int GetCount() const override { return static_cast<int>(entries_.size()); }
  std::string GetText(int index) const override;

 private:
  struct Entry {
    std::string text;
    std::intptr_t data = 0;
  };

  bool InRange(int index) const { return index >= 0 && index < GetCount(); }

  std::vector<Entry> entries_;
  int selected_ = kError;
};

}  // namespace qrv
