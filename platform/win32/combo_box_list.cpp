// Database-list operations as combo-box messages.
#include "platform/win32/combo_box_list.h"

#include <algorithm>
#include <vector>

namespace qrv {

void ComboBoxList::ResetContent() {
  SendMessageA(combo_, CB_RESETCONTENT, 0, 0);
}

// In a sorted combo box the control picks the place, so the returned index can lie before older
// entries and shift theirs. Use it at once for SetItemData; a negative result means that nothing
// was added.
int ComboBoxList::AddString(const char* text) {
  return static_cast<int>(SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int ComboBoxList::SetItemData(int index, std::intptr_t data) {
  return static_cast<int>(
      SendMessageA(combo_, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

// A bad index gives CB_ERR, which is -1 and so looks the same as stored data of -1.
std::intptr_t ComboBoxList::GetItemData(int index) const {
  return static_cast<std::intptr_t>(
      SendMessageA(combo_, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// The search begins after `start`, ignores case and wraps round: with five entries and `start` 2
// it tries 3, 4, 0, 1, 2, and -1 starts at the top. Without a match the selection stays as it was.
int ComboBoxList::SelectString(int start, const char* prefix) {
  return static_cast<int>(SendMessageA(combo_, CB_SELECTSTRING, static_cast<WPARAM>(start),
                                       reinterpret_cast<LPARAM>(prefix)));
}

int ComboBoxList::GetCurSel() const {
  return static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0));
}

// An index of -1 clears the selection, and the control answers CB_ERR even then.
int ComboBoxList::SetCurSel(int index) {
  return static_cast<int>(SendMessageA(combo_, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int ComboBoxList::GetCount() const {
  return static_cast<int>(SendMessageA(combo_, CB_GETCOUNT, 0, 0));
}

// An empty result can mean an empty entry or a failed message.
std::string ComboBoxList::GetText(int index) const {
  const LRESULT length = SendMessageA(combo_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return std::string();
  // The length leaves out the terminating zero that CB_GETLBTEXT also writes, hence one more byte.
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  const LRESULT copied = SendMessageA(combo_, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                      reinterpret_cast<LPARAM>(text.data()));
  if (copied == CB_ERR || copied < 0) return std::string();
  return std::string(text.data(), static_cast<std::size_t>(copied));
}

void ComboBoxList::FitDroppedWidth() {
  HDC dc = GetDC(combo_);
  if (dc == nullptr) return;
  // Null means that the control draws with the system font, which a fresh device context already
  // has selected.
  const auto font = reinterpret_cast<HFONT>(SendMessageA(combo_, WM_GETFONT, 0, 0));
  const HGDIOBJ font_before = font != nullptr ? SelectObject(dc, font) : nullptr;
  LONG widest = 0;
  const int count = GetCount();
  for (int index = 0; index < count; ++index) {
    const std::string text = GetText(index);
    SIZE extent{};
    if (GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent)) {
      widest = std::max(widest, extent.cx);
    }
  }
  // The control's font must not stay selected in a context that is being released.
  if (font_before != nullptr) SelectObject(dc, font_before);
  ReleaseDC(combo_, dc);

  // An entry's text keeps an edge's width from either side of the list; the list has a
  // one-pixel border, and room is kept for the vertical scroll bar that it shows once it
  // holds more entries than it has room for.
  LONG width = widest + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL) +
               2 * GetSystemMetrics(SM_CXBORDER);
  // GetMonitorInfoA fails unless cbSize is set first; on failure the width simply stays uncapped.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoA(MonitorFromWindow(combo_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    // The work area is in virtual-screen coordinates, so its width is a difference: a second
    // monitor from 1920 to 3840 allows 1920, not 3840.
    width = std::min(width, monitor.rcWork.right - monitor.rcWork.left);
  }
  // The control takes its own width for any smaller value.
  SendMessageA(combo_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

}  // namespace qrv
