// Modal dialogs: the dialog procedure, the binding of window to object, data exchange, the
// default OK and cancel commands and the centring of a newly opened dialog.
#include "platform/win32/framework/dialog.h"

#include <vector>

#include "platform/win32/framework/application.h"
#include "platform/win32/message_box.h"

namespace qrv {
namespace {

// The window property that ties a dialog window to its Dialog object.
constexpr const char kDialogProperty[] = "qrv.Dialog";

bool IsMainWindow(const Dialog* dialog) {
  return HasApplication() && CurrentApplication().main_window == dialog;
}

}  // namespace

void ExchangeText(DataExchange& exchange, int control_id, std::string& value) {
  HWND control = ::GetDlgItem(exchange.dialog(), control_id);
  if (control == nullptr) return;
  if (!exchange.save()) {
    SetWindowTextA(control, value.c_str());
    return;
  }
  const int length = GetWindowTextLengthA(control);
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  const int copied = GetWindowTextA(control, text.data(), length + 1);
  value.assign(text.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

Dialog::Dialog(int template_id, HWND parent) : template_id_(template_id), parent_(parent) {}

Dialog::~Dialog() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

INT_PTR Dialog::DoModal() {
  HWND owner = parent_;
  if (owner == nullptr && HasApplication()) {
    const Dialog* main = CurrentApplication().main_window;
    if (main != nullptr && main != this) owner = main->hwnd();
  }
  HINSTANCE module = HasApplication() && CurrentApplication().instance_handle != nullptr
                         ? CurrentApplication().instance_handle
                         : GetModuleHandleA(nullptr);
  return DialogBoxParamA(module, MAKEINTRESOURCEA(template_id_), owner, DialogProcedure,
                         reinterpret_cast<LPARAM>(this));
}

void Dialog::EndDialog(INT_PTR result) {
  if (hwnd_ != nullptr) ::EndDialog(hwnd_, result);
}

bool Dialog::UpdateData(bool save) {
  if (hwnd_ == nullptr) return false;
  DataExchange exchange(hwnd_, save);
  DoDataExchange(exchange);
  return true;
}

HWND Dialog::GetDlgItem(int control_id) const {
  return hwnd_ != nullptr ? ::GetDlgItem(hwnd_, control_id) : nullptr;
}

void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

bool Dialog::OnCommand(int command_id, int) {
  switch (command_id) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    default:
      return false;
  }
}

void Dialog::OnOK() {
  UpdateData(true);
  EndDialog(IDOK);
}

void Dialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void Dialog::OnSysCommand(UINT, LPARAM) {
  Default();
}

void Dialog::OnPaint() {
  Default();
}

HICON Dialog::OnQueryDragIcon() {
  return nullptr;
}

INT_PTR CALLBACK Dialog::DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The one place where a window meets its object: WM_INITDIALOG carries the object.
  if (message == WM_INITDIALOG) reinterpret_cast<Dialog*>(lparam)->Bind(window);
  Dialog* dialog = static_cast<Dialog*>(GetPropA(window, kDialogProperty));
  // Messages before WM_INITDIALOG (WM_SETFONT and the like) keep the default processing.
  if (dialog == nullptr) return FALSE;
  const INT_PTR result = dialog->Dispatch(message, wparam, lparam);
  if (message == WM_NCDESTROY) dialog->Unbind();
  return result;
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  const bool saved_handled = handled_;
  handled_ = true;
  INT_PTR result = FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      RECT before;
      GetWindowRect(hwnd_, &before);
      result = OnInitDialog() ? TRUE : FALSE;
      RECT after;
      GetWindowRect(hwnd_, &after);
      // A dialog that did not place itself while initialising is centred.
      if (before.left == after.left && before.top == after.top) CenterOnOpen();
      break;
    }
    case WM_COMMAND:
      result = OnCommand(LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
      break;
    case WM_SYSCOMMAND:
      OnSysCommand(static_cast<UINT>(wparam), lparam);
      result = handled_ ? TRUE : FALSE;
      break;
    case WM_PAINT:
      OnPaint();
      result = handled_ ? TRUE : FALSE;
      break;
    case WM_QUERYDRAGICON:
      // The dialog manager takes this message's result straight from the procedure.
      result = reinterpret_cast<INT_PTR>(OnQueryDragIcon());
      break;
    default:
      break;
  }
  handled_ = saved_handled;
  return result;
}

void Dialog::Bind(HWND window) {
  hwnd_ = window;
  SetPropA(window, kDialogProperty, this);
  if (IsMainWindow(this)) SetMessageOwner(window);
}

void Dialog::Unbind() {
  RemovePropA(hwnd_, kDialogProperty);
  if (IsMainWindow(this)) SetMessageOwner(nullptr);
  hwnd_ = nullptr;
}

// Centres the window over its owner when the owner is shown and not minimised, else on the
// work area of its monitor, and keeps it inside that work area.
void Dialog::CenterOnOpen() {
  RECT window;
  GetWindowRect(hwnd_, &window);
  const LONG width = window.right - window.left;
  const LONG height = window.bottom - window.top;

  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoA(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;

  RECT around = work;
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);

  LONG left = (around.left + around.right) / 2 - width / 2;
  LONG top = (around.top + around.bottom) / 2 - height / 2;
  if (left + width > work.right) left = work.right - width;
  if (left < work.left) left = work.left;
  if (top + height > work.bottom) top = work.bottom - height;
  if (top < work.top) top = work.top;
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace qrv
