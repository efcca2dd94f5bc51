// The main dialog: the instructions, the database list, the correction button and the About
// item of the system menu.
#pragma once

#include "platform/win32/framework/windows_api.h"

#include <optional>
#include <string>

#include "corrections/correction_passes.h"
#include "platform/win32/combo_box_list.h"
#include "platform/win32/framework/dialog.h"

namespace qrv {

// The correction command itself lives in CorrectionPasses (matched_count, OnMakeCorrections,
// RunCorrectionPass); this class gives it the database list and the application's settings.
class CPatchDlg : public Dialog, public CorrectionPasses {
 public:
  // Template 102 with `parent` (nullptr at start-up) over the application's `settings`, the
  // file layer `files` (the list's version marks and the command's) and the process seam
  // `process` (the command's backup), which must outlive the dialog; loads the program icon.
  CPatchDlg(const GameSettings& settings, FileLayer& files, Process& process,
            HWND parent = nullptr);
  ~CPatchDlg() override;

  // Text of the instructions box; empty until the dialog initialises.
  std::string instructions;

  // The program icon at the system's standard icon size: the window's icons, the picture
  // while minimised and the drag image.
  HICON app_icon;

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  bool OnInitDialog() override;
  void OnSysCommand(UINT command_id, LPARAM extra) override;
  void OnPaint() override;
  HICON OnQueryDragIcon() override;
  bool OnCommand(int command_id, int notification) override;

  DatabaseList& database_list() override;
  const GameSettings& game_settings() const override;

 private:
  // The game's database locations, owned by the application object.
  const GameSettings& settings_;

  // The database list control, wrapped once its window exists.
  std::optional<ComboBoxList> list_;
};

}  // namespace qrv
