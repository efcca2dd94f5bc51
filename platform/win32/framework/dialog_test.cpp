// The dialog framework on a live window: data exchange both ways, the default OK and cancel
// commands (also from the close box and Esc in a multi-line edit box), and the owner and
// placement of a dialog run without a parent. Each case scripts its steps by posting the
// messages a user's actions would produce, then runs the dialog modally.
#include "platform/win32/framework/windows_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/win32/framework/application.h"
#include "platform/win32/framework/dialog.h"

namespace qrv {
namespace {

constexpr int kTemplate = 100;
constexpr int kEditBox = 1000;

class TestApplication : public Application {
 public:
  bool InitInstance() override { return false; }
};
TestApplication application;

// A dialog whose text field is exchanged with the edit box and whose initialisation runs
// `script` once the framework has filled the controls.
class ScriptedDialog : public Dialog {
 public:
  explicit ScriptedDialog(std::function<void(ScriptedDialog&)> script)
      : Dialog(kTemplate, nullptr), script_(std::move(script)) {}

  std::string text = "from the field";
  std::string text_at_init;

 protected:
  void DoDataExchange(DataExchange& exchange) override { ExchangeText(exchange, kEditBox, text); }
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    char shown[64] = "";
    GetDlgItemTextA(hwnd(), kEditBox, shown, sizeof(shown));
    text_at_init = shown;
    script_(*this);
    return true;
  }

 private:
  std::function<void(ScriptedDialog&)> script_;
};

TEST(DialogTest, OkCopiesTheControlsBackIntoTheFields) {
  ScriptedDialog dialog([](ScriptedDialog& d) {
    SetDlgItemTextA(d.hwnd(), kEditBox, "typed\r\ntext");
    PostMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.text_at_init, "from the field");
  EXPECT_EQ(dialog.text, "typed\r\ntext");
  EXPECT_EQ(dialog.hwnd(), nullptr) << "unbound once the window is gone";
}

TEST(DialogTest, EveryWayOfCancellingEndsWithoutCopyingBack) {
  const std::function<void(HWND)> cancels[] = {
      [](HWND d) { PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); },
      // The close box: a system command that only the dialog manager's default handles.
      [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); },
      // Esc while the focus is in the multi-line edit box, which takes every key itself.
      [](HWND d) {
        HWND edit = GetDlgItem(d, kEditBox);
        SetFocus(edit);
        PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageA(edit, WM_KEYUP, VK_ESCAPE, 0xC0010001);
      },
  };
  int way = 0;
  for (const auto& cancel : cancels) {
    SCOPED_TRACE("way " + std::to_string(++way));
    ScriptedDialog dialog([&cancel](ScriptedDialog& d) {
      SetDlgItemTextA(d.hwnd(), kEditBox, "changed");
      cancel(d.hwnd());
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.text, "from the field");
  }
}

// The main dialog runs `inner` from its OK command, then ends as usual.
class MainDialog : public ScriptedDialog {
 public:
  MainDialog(std::function<void(ScriptedDialog&)> script, Dialog& inner)
      : ScriptedDialog(std::move(script)), inner_(inner) {}

 protected:
  void OnOK() override {
    inner_.DoModal();
    ScriptedDialog::OnOK();
  }

 private:
  Dialog& inner_;
};

TEST(DialogTest, WithoutParentTheMainWindowOwnsItAndIsDisabled) {
  HWND main_window = nullptr;
  HWND owner_seen = nullptr;
  BOOL main_enabled_meanwhile = TRUE;
  RECT main_rect{}, inner_rect{};
  ScriptedDialog inner([&](ScriptedDialog& i) {
    owner_seen = GetWindow(i.hwnd(), GW_OWNER);
    main_enabled_meanwhile = IsWindowEnabled(main_window);
    GetWindowRect(main_window, &main_rect);
    GetWindowRect(i.hwnd(), &inner_rect);
    PostMessageA(i.hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  MainDialog main(
      [&](ScriptedDialog& m) {
        main_window = m.hwnd();
        PostMessageA(m.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      },
      inner);
  application.main_window = &main;
  EXPECT_EQ(main.DoModal(), IDOK);
  application.main_window = nullptr;

  EXPECT_EQ(owner_seen, main_window);
  EXPECT_FALSE(main_enabled_meanwhile);
  // Centred over the main window (the two share a template, so also the same size).
  EXPECT_LE(std::abs((main_rect.left + main_rect.right) - (inner_rect.left + inner_rect.right)), 2);
  EXPECT_LE(std::abs((main_rect.top + main_rect.bottom) - (inner_rect.top + inner_rect.bottom)), 2);
}

}  // namespace
}  // namespace qrv
