// The database list on Windows: messages to a real combo-box control.
#pragma once

#include <windows.h>

#include "platform/database_list.h"

namespace qrv {

// The combo box `combo` (not owned) as a database list; each operation is one CB_ message.
class ComboBoxList final : public DatabaseList {
 public:
  explicit ComboBoxList(HWND combo) : combo_(combo) {}

  void ResetContent() override;
  int AddString(const char* text) override;
  int SetItemData(int index, std::intptr_t data) override;
  std::intptr_t GetItemData(int index) const override;
  int SelectString(int start, const char* prefix) override;
  int GetCurSel() const override;
  int SetCurSel(int index) override;
  int GetCount() const override;
  std::string GetText(int index) const override;

  // Makes the dropped-down list wide enough to show its longest entry whole: the entries
  // measured with the control's font, plus the margins of an entry's text, the list's
  // vertical scroll bar and its borders; never narrower than the control, which keeps its
  // own width, and never wider than the work area of its monitor. Call it after filling.
  void FitDroppedWidth();

  HWND combo() const { return combo_; }

 private:
  HWND combo_;
};

}  // namespace qrv
