// The About box: the program icon, its name and a notice line, closed by OK.
#pragma once

#include "platform/win32/framework/dialog.h"

namespace qrv {

class CAboutDlg : public Dialog {
 public:
  // Without a parent: while it runs, the application's main window owns it and is disabled.
  CAboutDlg();
  ~CAboutDlg() override;

 protected:
  // Nothing to exchange: the box has no fields.
  void DoDataExchange(DataExchange& exchange) override;
};

}  // namespace qrv
