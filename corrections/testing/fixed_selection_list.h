// A database list of one entry that carries a chosen item data, selected or not: all that a
// correction pass asks of the list.
#pragma once

#include <cstdint>
#include <string>

#include "platform/database_list.h"

namespace qrv::testing {

class FixedSelectionList final : public DatabaseList {
 public:
  explicit FixedSelectionList(std::intptr_t slot) : item_data(slot) {}

  bool selected = true;
  std::intptr_t item_data;

  void ResetContent() override {}
  int AddString(const char*) override { return kError; }
  int SetItemData(int, std::intptr_t) override { return kError; }
  std::intptr_t GetItemData(int index) const override { return index == 0 ? item_data : kError; }
  int SelectString(int, const char*) override { return kError; }
  int GetCurSel() const override { return selected ? 0 : kError; }
  int SetCurSel(int) override { return kError; }
  int GetCount() const override { return 1; }
  std::string GetText(int index) const override { return index == 0 ? "database" : ""; }
};

}  // namespace qrv::testing
