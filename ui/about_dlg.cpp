// The About box.
#include "ui/about_dlg.h"

#include "ui/resource.h"

namespace qrv {

CAboutDlg::CAboutDlg() : Dialog(IDD_ABOUTBOX, nullptr) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(DataExchange&) {}

}  // namespace qrv
