// Database-list operations as combo-box messages.
#include "platform/win32/combo_box_list.h"

#include <vector>

namespace qrv {

void ComboBoxList::ResetContent() {
  SendMessageA(combo_, CB_RESETCONTENT, 0, 0);
}

int ComboBoxList::AddString(const char* text) {
  return static_cast<int>(SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int ComboBoxList::SetItemData(int index, std::intptr_t data) {
  return static_cast<int>(
      SendMessageA(combo_, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

std::intptr_t ComboBoxList::GetItemData(int index) const {
  return static_cast<std::intptr_t>(
      SendMessageA(combo_, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

int ComboBoxList::SelectString(int start, const char* prefix) {
  return static_cast<int>(SendMessageA(combo_, CB_SELECTSTRING, static_cast<WPARAM>(start),
                                       reinterpret_cast<LPARAM>(prefix)));
}

int ComboBoxList::GetCurSel() const {
  return static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0));
}

int ComboBoxList::SetCurSel(int index) {
  return static_cast<int>(SendMessageA(combo_, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int ComboBoxList::GetCount() const {
  return static_cast<int>(SendMessageA(combo_, CB_GETCOUNT, 0, 0));
}

std::string ComboBoxList::GetText(int index) const {
  const LRESULT length = SendMessageA(combo_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return std::string();
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  const LRESULT copied = SendMessageA(combo_, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                      reinterpret_cast<LPARAM>(text.data()));
  if (copied == CB_ERR || copied < 0) return std::string();
  return std::string(text.data(), static_cast<std::size_t>(copied));
}

}  // namespace qrv
