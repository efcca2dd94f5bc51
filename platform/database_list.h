// The database-list seam: the sorted drop-down list operations that filling the list and a
// correction pass use, named after the combo-box messages they stand for.
#pragma once

#include <cstdint>
#include <string>

namespace qrv {

class DatabaseList {
 public:
  static constexpr int kError = -1;       // CB_ERR
  static constexpr int kErrorSpace = -2;  // CB_ERRSPACE

  virtual ~DatabaseList() = default;

  // Removes every entry; nothing is selected afterwards.
  virtual void ResetContent() = 0;

  // Adds `text` at its place in sort order: its index, or kError / kErrorSpace.
  virtual int AddString(const char* text) = 0;

  // Attaches `data` to entry `index`; it stays with the entry when others are inserted
  // before it. kError when there is no such entry.
  virtual int SetItemData(int index, std::intptr_t data) = 0;

  // The data of entry `index`, or kError when there is no such entry.
  virtual std::intptr_t GetItemData(int index) const = 0;

  // Selects the first entry after `start` (-1: from the top) whose text begins with `prefix`,
  // ignoring letter case: its index. kError when none does; the selection is then unchanged.
  virtual int SelectString(int start, const char* prefix) = 0;

  // The selected entry's index, or kError when none is selected.
  virtual int GetCurSel() const = 0;

  // Selects entry `index` (-1 clears the selection): `index`, or kError when out of range.
  virtual int SetCurSel(int index) = 0;

  // The number of entries, and the text of entry `index` ("" when there is none).
  virtual int GetCount() const = 0;
  virtual std::string GetText(int index) const = 0;
};

}  // namespace qrv
