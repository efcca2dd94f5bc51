// The main dialog.
#include "ui/patch_dlg.h"

#include "ui/about_dlg.h"
#include "ui/icon_placement.h"
#include "ui/instruction_text.h"
#include "ui/resource.h"

namespace qrv {
namespace {

// The list preselects the database of the first location slot when it is listed.
constexpr int kPreselectSlot = 0;

// Room for the system-menu text of string 101.
constexpr int kMenuTextSize = 256;

// System commands keep their lowest four bits for the system's own use.
constexpr UINT kSystemCommandMask = ~0xFu;

}  // namespace

CPatchDlg::CPatchDlg(const GameSettings& settings, FileLayer& files, Process& process, HWND parent)
    : Dialog(IDD_PATCH_DIALOG, parent),
      CorrectionPasses(files, process),
      app_icon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      settings_(settings) {}

// The icon is a shared resource icon, which the system frees with the module.
CPatchDlg::~CPatchDlg() = default;

void CPatchDlg::DoDataExchange(DataExchange& exchange) {
  Dialog::DoDataExchange(exchange);
  ExchangeText(exchange, IDC_INSTRUCTIONS, instructions);
}

bool CPatchDlg::OnInitDialog() {
  instructions = kInstructionText;
  Dialog::OnInitDialog();

  if (HMENU system_menu = GetSystemMenu(hwnd(), FALSE)) {
    char about_text[kMenuTextSize] = "";
    LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUTBOX, about_text, sizeof(about_text));
    if (about_text[0] != '\0') {
      AppendMenuA(system_menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(system_menu, MF_STRING, IDM_ABOUTBOX, about_text);
    }
  }

  SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(app_icon));
  SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(app_icon));

  game_settings().FillDatabaseList(database_list(), file_layer(), ".", kWantedVersion,
                                   kPreselectSlot);
  // The dropped-down list shows every folder text whole, so that two long paths that differ
  // only at their ends can be told apart; the selection field keeps its template width.
  list_->FitDroppedWidth();
  return true;
}

void CPatchDlg::OnSysCommand(UINT command_id, LPARAM extra) {
  if ((command_id & kSystemCommandMask) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  Dialog::OnSysCommand(command_id, extra);
}

void CPatchDlg::OnPaint() {
  if (!IsIconic(hwnd())) {
    Dialog::OnPaint();
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd(), &paint);
  SendMessageA(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(hwnd(), &client);
  const IconOrigin origin =
      CenteredIconOrigin(client.right - client.left, client.bottom - client.top,
                         GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  DrawIcon(dc, origin.x, origin.y, app_icon);
  EndPaint(hwnd(), &paint);
}

HICON CPatchDlg::OnQueryDragIcon() {
  return app_icon;
}

bool CPatchDlg::OnCommand(int command_id, int notification) {
  if (command_id == IDC_MAKE_CORRECTIONS && notification == BN_CLICKED) {
    OnMakeCorrections();
    return true;
  }
  return Dialog::OnCommand(command_id, notification);
}

DatabaseList& CPatchDlg::database_list() {
  if (!list_) list_.emplace(GetDlgItem(IDC_DATABASE_LIST));
  return *list_;
}

const GameSettings& CPatchDlg::game_settings() const {
  return settings_;
}

}  // namespace qrv
