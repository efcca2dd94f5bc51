// Modal dialogs run from a dialog template in the program's resources. The dialog procedure
// binds the window to its Dialog object once, at WM_INITDIALOG, and routes each message to
// one virtual OnXxx handler; a handler that wants the dialog manager's own processing calls
// Default().
#pragma once

#include "platform/win32/framework/windows_api.h"

#include <string>

namespace qrv {

// One transfer of data between a dialog's controls and its fields.
class DataExchange {
 public:
  DataExchange(HWND dialog, bool save) : dialog_(dialog), save_(save) {}

  // The dialog whose controls take part.
  HWND dialog() const { return dialog_; }

  // True: controls to fields (the user is done); false: fields to controls.
  bool save() const { return save_; }

 private:
  HWND dialog_;
  bool save_;
};

// Exchanges the whole text of control `control_id` with `value`, in the direction that
// `exchange` asks for. A missing control leaves both sides as they are.
void ExchangeText(DataExchange& exchange, int control_id, std::string& value);

class Dialog {
 public:
  // A dialog built from template `template_id` of the program's module. `parent` (may be
  // nullptr) becomes the owner; without one, DoModal uses the application's main window.
  Dialog(int template_id, HWND parent);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Creates the window, runs it modally with its owner disabled, and returns the value given
  // to EndDialog (IDOK, IDCANCEL), or -1 when the window could not be created.
  INT_PTR DoModal();

  // Ends the modal run with `result`.
  void EndDialog(INT_PTR result);

  // Runs the data exchange: controls to fields when `save`, else fields to controls.
  bool UpdateData(bool save);

  // The window while it exists, else nullptr.
  HWND hwnd() const { return hwnd_; }

  // Control `control_id` of the window, or nullptr.
  HWND GetDlgItem(int control_id) const;

 protected:
  // Moves data between controls and fields; the base exchanges nothing.
  virtual void DoDataExchange(DataExchange& exchange);

  // After the window and its controls exist: copies the fields into the controls. True
  // lets the dialog manager give the focus to the first tab stop.
  virtual bool OnInitDialog();

  // WM_COMMAND from a control, menu or accelerator. The base sends IDOK to OnOK and IDCANCEL
  // (also Esc and the close box) to OnCancel; true when the command was handled.
  virtual bool OnCommand(int command_id, int notification);

  // The default OK command: copies the controls back into the fields, then ends with IDOK.
  virtual void OnOK();

  // The default cancel command: ends with IDCANCEL.
  virtual void OnCancel();

  // WM_SYSCOMMAND. The base calls Default(), which moves, closes and so on.
  virtual void OnSysCommand(UINT command_id, LPARAM extra);

  // WM_PAINT. The base calls Default(): the dialog paints as usual.
  virtual void OnPaint();

  // WM_QUERYDRAGICON: the image shown while the minimised window is dragged. The base gives
  // nullptr, which lets the system choose.
  virtual HICON OnQueryDragIcon();

  // Leaves the message now being handled to the dialog manager's default processing.
  void Default() { handled_ = false; }

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // One message for a bound window: the dialog procedure's result.
  INT_PTR Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  void Bind(HWND window);
  void Unbind();
  void CenterOnOpen();

  int template_id_;
  HWND parent_;
  HWND hwnd_ = nullptr;
  bool handled_ = true;
};

}  // namespace qrv
