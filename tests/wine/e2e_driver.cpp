// The automation driver of the end-to-end tests: starts the utility under Wine, watches its
// windows, works them as a user would and prints what it finds, one line per fact, so that a
// test compares its output with the lines it expects.
//
//   e2e_driver.exe EXE SCRIPT      run the commands of SCRIPT ("-": standard input)
//
// Commands, one per line ("#" starts a comment line):
//   start DIR            start EXE with DIR as working folder; it becomes the current copy
//   use N                make copy N (1 = the first started) the current copy
//   next                 wait until the current copy settles, then print its state:
//                        "dialog CAPTION", "about CAPTION", "message CAPTION | TEXT | BUTTONS"
//                        or "exit CODE" followed by "stdout: LINE" for each line it wrote
//   ok                   press OK in the message box or the About box that is showing
//   list                 the database list: "item INDEX DATA TEXT" per entry, "selected INDEX"
//   select INDEX         select entry INDEX as a user's pick does (CBN_SELCHANGE follows)
//   select-none          clear the selection
//   click ID             BM_CLICK the button ID of the main dialog
//   command ID           WM_COMMAND ID (BN_CLICKED) to the main dialog
//   syscommand CMD       WM_SYSCOMMAND CMD to the main dialog
//   close [about]        the close box: WM_SYSCOMMAND SC_CLOSE to the main dialog (or About box)
//   wm-close [about]     WM_CLOSE to the main dialog (or About box)
//   text ID              the text of control ID of the main dialog
//   key-escape [about]   post Esc to the control that has the focus
//   key-return [about]   post Enter to the control that has the focus
//   focus ID             move the dialog's focus to control ID (WM_NEXTDLGCTL)
//   window [about]       caption, class, the styles that its template gave, minimised or not
//   controls [about]     every child in creation order: id, class, styles, position and size
//                        in dialog units (from the dialog's client size and its template's),
//                        text
//   tab                  the focused control, then the tab order from it back to it
//   centre               where the About box's centre lies relative to the main dialog's
//   hold-mutex NAME      create and own the named mutex until release-mutex
//   release-mutex
//   hold-file PATH none|read   open PATH sharing nothing or only reading, until release-file
//   release-file
//   post-click ID        post a left click (button down, button up) to the middle of control
//                        ID of the main dialog, as a click of the user's that has not been
//                        handled yet waits in the utility's queue
//   post-key ID KEY      post a keystroke (down, up) of KEY (space, return or escape) to
//                        control ID of the main dialog
//                        (post-click and post-key send the utility nothing, so they work
//                        while it is busy, on the dialog that the last "next" showed)
//   held                 wait until the faulty ctreestd.dll holds the utility in the middle of
//                        its command (QRV_E2E_HOLD_NEXT), then print "held with the wait
//                        cursor" or "held without the wait cursor"
//   release              let the held command go on
//   dropped              drop the database list down and print whether it shows every entry
//                        whole ("dropped list shows every entry whole"), or else by how many
//                        pixels it cuts the first entry it cuts; the list stays dropped
//   close-up             close the dropped list again
//   pause NAME           wait until the current copy's windows are painted, write NAME.ready
//                        holding the screen rectangle that they cover ("LEFT TOP WIDTH
//                        HEIGHT"; "0 0 0 0" when no copy was started), then wait for
//                        NAME.done (lets the test take a screenshot of the windows as they
//                        are, or act while the driver holds a mutex or a file)
//   wait-event NAME      wait until the named event NAME exists and is set
//   wait-partial FOLDER NAME BYTES   wait until a folder zt2019fix-partial-* in FOLDER holds
//                        a file NAME of at least BYTES bytes: a backup in the middle of its
//                        copies
//   kill                 end the current copy at once (TerminateProcess), as a crash or the
//                        task manager would, wait until it is gone, and print "killed"
//   kill-after-rename NAME DIR ARG...   start EXE with the arguments ARG... in DIR as a
//                        program under debugging, and end it as "kill" does the moment its
//                        first MoveFileExA whose new name's last part is NAME has returned:
//                        a crash just after that rename, before the program's next call.
//                        Prints "killed after the rename to NAME", or "exit CODE" and its
//                        lines as "next" does when it ended before such a rename
//   timeout SECONDS      how long each wait may take (default 30)
// Unix paths (starting with "/") are taken as paths on Wine's drive Z:. A wait that times
// out prints "timeout ...", ends the copies that this driver started and exits with 1.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char kDialogCaption[] = "zt2019 v11 patch";
constexpr const char kAboutPrefix[] = "About ";
constexpr int kInstructionsId = 1000;
constexpr int kDatabaseListId = 1001;
constexpr int kDialogWidthUnits = 320;  // the main dialog's template width
constexpr int kAboutWidthUnits = 235;   // the About box's template width
constexpr DWORD kPollMilliseconds = 20;
// Wine copies what a window painted to the X server once its thread waits again; a
// screenshot taken sooner may miss the last strokes.
constexpr DWORD kPaintFlushMilliseconds = 250;
// The main dialog's font, as its template names it.
constexpr const char kDialogFontFace[] = "MS Sans Serif";
constexpr int kDialogFontPoints = 8;
constexpr int kPointsPerInch = 72;
// Where a list box draws an entry's text: one pixel in from its left edge; one pixel is
// kept free at the right as well.
constexpr int kListTextMargins = 2;

// The named events of the faulty ctreestd.dll's hold (tests/wine/faulty_standin.cpp).
constexpr const char kHeldWithWaitCursor[] = "qrv_e2e_held_wait_cursor";
constexpr const char kHeldWithOtherCursor[] = "qrv_e2e_held_other_cursor";
constexpr const char kRelease[] = "qrv_e2e_release";

struct Copy {
  PROCESS_INFORMATION process{};
  std::string stdout_path;
  bool exited = false;
  HWND dialog = nullptr;  // its main dialog, as the last "next" that showed it found it
};

std::string g_exe;
std::vector<Copy> g_copies;
std::size_t g_current = 0;
DWORD g_timeout_ms = 30000;
HANDLE g_mutex = nullptr;
HANDLE g_held_file = INVALID_HANDLE_VALUE;
HANDLE g_held_events[2] = {};  // with the wait cursor, with another
HANDLE g_release = nullptr;

void Say(const std::string& line) {
  std::cout << line << '\n';
  std::cout.flush();
}

[[noreturn]] void Abort(const std::string& why) {
  Say(why);
  for (Copy& copy : g_copies) {
    if (!copy.exited) TerminateProcess(copy.process.hProcess, 99);
  }
  std::exit(1);
}

std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// Text of a window in another process; WM_GETTEXT is marshalled by the system.
std::string TextOf(HWND window) {
  LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  LRESULT got =
      SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

// The text as one printable line: CR and LF as \r and \n, other bytes outside printable
// ASCII as \xNN.
std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

Copy& Current() {
  if (g_copies.empty()) Abort("error: no copy started");
  return g_copies[g_current];
}

struct Windows {
  HWND dialog = nullptr;
  HWND about = nullptr;
  HWND message = nullptr;
  int message_count = 0;  // message boxes showing
};

struct EnumState {
  DWORD process_id;
  Windows found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM state_address) {
  auto* state = reinterpret_cast<EnumState*>(state_address);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  if (owner_process != state->process_id || !IsWindowVisible(window)) return TRUE;
  std::string caption = TextOf(window);
  if (caption == kDialogCaption) {
    state->found.dialog = window;
  } else if (caption.rfind(kAboutPrefix, 0) == 0) {
    state->found.about = window;
  } else if (ClassOf(window) == "#32770") {
    state->found.message = window;
    ++state->found.message_count;
  }
  return TRUE;
}

Windows FindWindows(const Copy& copy) {
  EnumState state{copy.process.dwProcessId, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

HWND Topmost(const Windows& windows) {
  if (windows.message) return windows.message;
  if (windows.about) return windows.about;
  return windows.dialog;
}

HWND RequireDialog() {
  HWND dialog = FindWindows(Current()).dialog;
  if (!dialog) Abort("error: the main dialog is not showing");
  return dialog;
}

HWND RequireAbout() {
  HWND about = FindWindows(Current()).about;
  if (!about) Abort("error: the About box is not showing");
  return about;
}

void PrintExit(Copy& copy) {
  DWORD code = 0;
  GetExitCodeProcess(copy.process.hProcess, &code);
  copy.exited = true;
  Say("exit " + std::to_string(code));
  std::ifstream captured(copy.stdout_path, std::ios::binary);
  std::string line;
  while (std::getline(captured, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Say("stdout: " + line);
  }
}

void PrintMessageBox(HWND box) {
  std::string text;
  std::string buttons;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::string kind = ClassOf(child);
    std::string child_text = TextOf(child);
    if (kind == "Static" && !child_text.empty()) text = child_text;
    if (kind == "Button" && IsWindowVisible(child)) {
      if (!buttons.empty()) buttons += ",";
      buttons += child_text;
    }
  }
  Say("message " + TextOf(box) + " | " + Escaped(text) + " | " + buttons);
}

// Waits until the copy has handled every message posted to its dialog's thread so far. The
// close box and Esc reach the dialog as posted messages (the close box's cancel command is
// posted by the dialog manager), which a sent message overtakes, so a sent round trip alone
// can report a dialog that is about to close. The fence is a text limit posted to the
// instructions box and read back: posted messages are handled in order.
void Fence(const Copy& copy) {
  static WPARAM serial = 0;
  HWND dialog = FindWindows(copy).dialog;
  HWND edit = dialog ? GetDlgItem(dialog, kInstructionsId) : nullptr;
  const WPARAM fence = 0x7FFF0000u + (++serial & 0xFFFFu);
  if (!edit || !PostMessageA(edit, EM_SETLIMITTEXT, fence, 0)) return;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < g_timeout_ms) {
    if (WaitForSingleObject(copy.process.hProcess, 0) == WAIT_OBJECT_0 || !IsWindow(edit)) return;
    DWORD_PTR limit = 0;
    if (SendMessageTimeoutA(edit, EM_GETLIMITTEXT, 0, 0, SMTO_NORMAL, 500, &limit) &&
        limit == fence) {
      return;
    }
    Sleep(kPollMilliseconds);
  }
}

// Waits until the current copy has either ended or pumps messages again with a window
// showing, and prints that state. A message sent to the copy is answered only from a message
// loop, so a sent WM_NULL returning means that whatever was asked before has run up to the
// next modal loop (a message box, the About box) or back to the dialog's own.
void Next() {
  Copy& copy = Current();
  DWORD start = GetTickCount();
  while (GetTickCount() - start < g_timeout_ms) {
    if (WaitForSingleObject(copy.process.hProcess, 0) == WAIT_OBJECT_0) {
      PrintExit(copy);
      return;
    }
    HWND top = Topmost(FindWindows(copy));
    DWORD_PTR ignored = 0;
    if (top && SendMessageTimeoutA(top, WM_NULL, 0, 0, SMTO_NORMAL, 500, &ignored)) {
      Fence(copy);
      // A disabled main dialog with nothing above it is about to show a modal box: the
      // owner is disabled before the box appears.
      Windows now = FindWindows(copy);
      const bool opening = Topmost(now) == now.dialog && !IsWindowEnabled(now.dialog);
      // A window that went away since it was found (its caption reads empty now) is no
      // state to report: look again.
      const bool gone = !IsWindow(top) || TextOf(top).empty();
      if (Topmost(now) == top && !opening && !gone) {
        if (now.message) {
          // The utility shows one message at a time; more mean a command ran inside
          // another's message box.
          if (now.message_count > 1) {
            Say(std::to_string(now.message_count) + " message boxes are showing");
          }
          PrintMessageBox(now.message);
        } else if (now.about) {
          Say("about " + TextOf(now.about));
        } else {
          copy.dialog = now.dialog;
          Say("dialog " + TextOf(now.dialog));
        }
        return;
      }
    }
    Sleep(kPollMilliseconds);
  }
  Abort("timeout waiting for the utility to settle");
}

void WaitGone(HWND window, const char* what) {
  DWORD start = GetTickCount();
  while (IsWindow(window)) {
    if (GetTickCount() - start > g_timeout_ms) Abort(std::string("timeout closing ") + what);
    Sleep(kPollMilliseconds);
  }
}

// Starts EXE with `arguments` (each quoted) in `folder`, its standard output and error going
// to a file of its own, with the creation flags `flags`.
Copy StartCopy(const std::string& folder, const std::vector<std::string>& arguments, DWORD flags) {
  Copy copy;
  char temp_folder[MAX_PATH];
  char temp_file[MAX_PATH];
  GetTempPathA(sizeof temp_folder, temp_folder);
  GetTempFileNameA(temp_folder, "e2e", 0, temp_file);
  copy.stdout_path = temp_file;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(temp_file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = out;
  std::string command = "\"" + g_exe + "\"";
  for (const std::string& argument : arguments) command += " \"" + argument + "\"";
  std::string directory = WindowsPath(folder);
  if (!CreateProcessA(g_exe.c_str(), command.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      directory.c_str(), &startup, &copy.process)) {
    Abort("error: cannot start " + g_exe + " in " + directory + " (" +
          std::to_string(GetLastError()) + ")");
  }
  CloseHandle(out);
  return copy;
}

void Start(const std::string& folder) {
  g_copies.push_back(StartCopy(folder, {}, 0));
  g_current = g_copies.size() - 1;
}

void Ok() {
  Windows windows = FindWindows(Current());
  HWND box = windows.message ? windows.message : windows.about;
  if (!box) Abort("error: no message box or About box is showing");
  SendNotifyMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  WaitGone(box, "the box");
}

// The text of entry `index` of the list `combo` in another process. Wine hands a
// cross-process CB_GETLBTEXT back in UTF-16 whichever way it was sent, so the text is asked
// for in UTF-16.
std::wstring EntryText(HWND combo, LRESULT index) {
  LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
  std::wstring wide(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, L'\0');
  LRESULT got = SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(wide.data()));
  wide.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return wide;
}

void List() {
  HWND combo = GetDlgItem(RequireDialog(), kDatabaseListId);
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The entry's text in the program's code page.
    const std::wstring wide = EntryText(combo, i);
    std::string text(wide.size() * 2 + 1, '\0');
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                    text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(static_cast<std::size_t>(bytes < 0 ? 0 : bytes));
    LRESULT data = SendMessageA(combo, CB_GETITEMDATA, i, 0);
    Say("item " + std::to_string(i) + " " + std::to_string(data) + " " + Escaped(text));
  }
  Say("selected " + std::to_string(SendMessageA(combo, CB_GETCURSEL, 0, 0)));
}

void Select(int index) {
  HWND dialog = RequireDialog();
  HWND combo = GetDlgItem(dialog, kDatabaseListId);
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kDatabaseListId, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

// Dialog units of a pixel length, given the dialog's horizontal or vertical base unit.
long Units(long pixels, double base, int divisor) {
  double units = pixels * divisor / base;
  return static_cast<long>(units < 0 ? units - 0.5 : units + 0.5);
}

struct Bases {
  double x;
  double y;
};

// The dialog's base units, from its client size in pixels and its template's size in dialog
// units (the dialog's own font metrics live in the other process, out of reach). Controls are
// then placed in the units of their template, with the dialog's size as the yardstick.
Bases BasesOf(HWND window, int width_units, int height_units) {
  RECT client;
  GetClientRect(window, &client);
  return {client.right * 4.0 / width_units, client.bottom * 8.0 / height_units};
}

// Styles that the system adds to every dialog window of its own accord: sibling clipping of
// popups, the 3D look, the modal frame's and caption's edges and control-parent marking. They
// are left out, so that a window line shows the styles that its template asked for.
constexpr DWORD kSystemStyles = WS_CLIPSIBLINGS | DS_3DLOOK;
constexpr DWORD kSystemWindowExStyles =
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;

void PrintWindow(HWND window) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & ~kSystemStyles;
  DWORD exstyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)) & ~kSystemWindowExStyles;
  Say("window \"" + TextOf(window) + "\" class=" + ClassOf(window) + " style=" + Hex(style) +
      " exstyle=" + Hex(exstyle) + " iconic=" + (IsIconic(window) ? "yes" : "no"));
}

// Extended styles that Wine and Windows add on their own to dialog controls.
constexpr DWORD kSystemExStyles = WS_EX_NOPARENTNOTIFY;

BOOL CALLBACK CollectChild(HWND child, LPARAM list_address) {
  auto* list = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(list_address);
  if (GetParent(child) == list->first) list->second.push_back(child);
  return TRUE;
}

// The direct children of `window` in creation order, which for a dialog is template order.
std::vector<HWND> ChildrenOf(HWND window) {
  std::pair<HWND, std::vector<HWND>> list{window, {}};
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&list));
  return list.second;
}

void PrintControls(HWND window, int width_units, int height_units) {
  Bases bases = BasesOf(window, width_units, height_units);
  for (HWND child : ChildrenOf(window)) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    std::string kind = ClassOf(child);
    long height = rect.bottom - rect.top;
    if (kind == "ComboBox") {
      // The height with the list dropped down: from the top of the selection field to the
      // bottom of the dropped list (whose rectangle may or may not include the field).
      RECT dropped{};
      SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&dropped), 2);
      height = dropped.bottom - rect.top;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    std::string text;
    if (kind == "Edit") {
      text = std::to_string(TextOf(child).size());
      text.insert(0, 1, '(');
      text += " bytes)";
    } else if (kind == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
      text = "(icon)";
    } else {
      text = '"';
      text += Escaped(TextOf(child));
      text += '"';
    }
    DWORD exstyle = static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)) & ~kSystemExStyles;
    Say("control id=" + std::to_string(GetDlgCtrlID(child) & 0xFFFF) + " class=" + kind +
        " style=" + Hex(style) + " exstyle=" + Hex(exstyle) +
        " at=" + std::to_string(Units(rect.left, bases.x, 4)) + "," +
        std::to_string(Units(rect.top, bases.y, 8)) +
        " size=" + std::to_string(Units(rect.right - rect.left, bases.x, 4)) + "x" +
        std::to_string(Units(height, bases.y, 8)) + " text=" + text);
  }
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

void Tab() {
  HWND dialog = RequireDialog();
  HWND focus = FocusOf(dialog);
  if (!focus) Abort("error: no control has the focus");
  std::string line = "tab ";
  line += std::to_string(GetDlgCtrlID(focus));
  HWND item = focus;
  for (int step = 0; step < 16; ++step) {
    item = GetNextDlgTabItem(dialog, item, FALSE);
    if (!item) break;
    line += ' ';
    line += std::to_string(GetDlgCtrlID(item));
    if (item == focus) break;
  }
  Say(line);
}

void Centre() {
  RECT dialog;
  RECT about;
  GetWindowRect(RequireDialog(), &dialog);
  GetWindowRect(RequireAbout(), &about);
  long dx = (about.left + about.right) / 2 - (dialog.left + dialog.right) / 2;
  long dy = (about.top + about.bottom) / 2 - (dialog.top + dialog.bottom) / 2;
  bool centred = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
  Say(std::string("about ") +
      (centred ? "centred over the dialog"
               : "off centre by " + std::to_string(dx) + "," + std::to_string(dy)));
}

void HoldFile(const std::string& path, const std::string& share) {
  DWORD mode = share == "read" ? FILE_SHARE_READ : 0;
  g_held_file = CreateFileA(WindowsPath(path).c_str(), GENERIC_READ, mode, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_held_file == INVALID_HANDLE_VALUE) Abort("error: cannot open " + path);
}

struct ShownState {
  DWORD process_id;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectShown(HWND window, LPARAM state_address) {
  auto* state = reinterpret_cast<ShownState*>(state_address);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  const std::string kind = ClassOf(window);
  if (owner_process == state->process_id && IsWindowVisible(window) &&
      (kind == "#32770" || kind == "ComboLBox")) {
    state->windows.push_back(window);
  }
  return TRUE;
}

// The visible top-level windows of the current copy that a user looks at: the main dialog,
// the About box, a message box and a dropped-down list.
std::vector<HWND> ShownWindows() {
  ShownState state{Current().process.dwProcessId, {}};
  EnumWindows(CollectShown, reinterpret_cast<LPARAM>(&state));
  return state.windows;
}

// Waits until the thread of `window` has handled what was sent and posted to it so far and
// no part of the window or of its children waits to be painted.
void WaitPainted(HWND window) {
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, g_timeout_ms, &ignored);
  std::vector<HWND> all = ChildrenOf(window);
  all.push_back(window);
  DWORD start = GetTickCount();
  for (HWND part : all) {
    while (IsWindow(part) && GetUpdateRect(part, nullptr, FALSE)) {
      if (GetTickCount() - start > g_timeout_ms) Abort("timeout waiting for the windows to paint");
      Sleep(kPollMilliseconds);
    }
  }
}

void Pause(const std::string& name) {
  std::string ready = WindowsPath(name + ".ready");
  std::string done = WindowsPath(name + ".done");
  RECT covered{};  // stays empty while no copy runs: a pause then only waits
  for (HWND window : g_copies.empty() ? std::vector<HWND>{} : ShownWindows()) {
    WaitPainted(window);
    RECT rect;
    GetWindowRect(window, &rect);
    UnionRect(&covered, &covered, &rect);
  }
  Sleep(kPaintFlushMilliseconds);
  std::ofstream(ready) << covered.left << ' ' << covered.top << ' ' << covered.right - covered.left
                       << ' ' << covered.bottom - covered.top << '\n';
  DWORD start = GetTickCount();
  while (GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount() - start > g_timeout_ms) Abort("timeout waiting for " + done);
    Sleep(kPollMilliseconds);
  }
}

void WaitEvent(const std::string& name) {
  DWORD start = GetTickCount();
  for (;;) {
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
    const bool set = event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    if (event) CloseHandle(event);
    if (set) return;
    if (GetTickCount() - start > g_timeout_ms) Abort("timeout waiting for the event " + name);
    Sleep(kPollMilliseconds);
  }
}

void WaitPartial(const std::string& folder, const std::string& name, long bytes) {
  const DWORD start = GetTickCount();
  for (;;) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\zt2019fix-partial-*").c_str(), &found);
    bool grown = false;
    if (search != INVALID_HANDLE_VALUE) {
      do {
        WIN32_FILE_ATTRIBUTE_DATA data;
        const std::string file = folder + "\\" + found.cFileName + "\\" + name;
        grown =
            grown || (GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data) &&
                      data.nFileSizeHigh == 0 && data.nFileSizeLow >= static_cast<DWORD>(bytes));
      } while (!grown && FindNextFileA(search, &found));
      FindClose(search);
    }
    if (grown) return;
    if (GetTickCount() - start > g_timeout_ms) Abort("timeout waiting for a partial " + name);
    Sleep(1);
  }
}

void Kill() {
  Copy& copy = Current();
  TerminateProcess(copy.process.hProcess, 99);
  if (WaitForSingleObject(copy.process.hProcess, g_timeout_ms) != WAIT_OBJECT_0) {
    Abort("timeout ending the copy");
  }
  copy.exited = true;
  Say("killed");
}

// An int3 over the first byte of an instruction of a debugged copy.
class Breakpoint {
 public:
  explicit Breakpoint(HANDLE process) : process_(process) {}
  void Set(BYTE* at) {
    const BYTE int3 = 0xCC;
    if (!ReadProcessMemory(process_, at, &original_, 1, nullptr) ||
        !WriteProcessMemory(process_, at, &int3, 1, nullptr)) {
      Abort("error: cannot set a breakpoint at " + Hex(reinterpret_cast<DWORD>(at)));
    }
    FlushInstructionCache(process_, at, 1);
    at_ = at;
  }
  void Clear() {
    if (at_ == nullptr) return;
    WriteProcessMemory(process_, at_, &original_, 1, nullptr);
    FlushInstructionCache(process_, at_, 1);
    at_ = nullptr;
  }
  // Whether the breakpoint exception at `address` is this one's: the address of the int3, or
  // the one after it.
  bool Hit(const void* address) const {
    const auto* byte = static_cast<const BYTE*>(address);
    return at_ != nullptr && (byte == at_ || byte == at_ + 1);
  }
  BYTE* at() const { return at_; }

 private:
  HANDLE process_;
  BYTE* at_ = nullptr;
  BYTE original_ = 0;
};

// The text at `address` in `process`, up to its NUL.
std::string TextIn(HANDLE process, DWORD address) {
  std::string text;
  char c = 0;
  while (text.size() < 4 * MAX_PATH &&
         ReadProcessMemory(process, reinterpret_cast<const void*>(address + text.size()), &c, 1,
                           nullptr) &&
         c != '\0') {
    text += c;
  }
  return text;
}

// Whether the last part of the path `path` is `name`, in any case.
bool LastPartIs(const std::string& path, const std::string& name) {
  const std::size_t cut = path.find_last_of("\\/");
  const std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
  return lstrcmpiA(last.c_str(), name.c_str()) == 0;
}

// kill-after-rename: the copy runs under the debugging interface with a breakpoint on
// MoveFileExA, which the system DLLs place at one address in every process of the session.
// At each call the breakpoint moves to its return address and back; once a call that renames
// to `name` returns, the copy is ended there.
void KillAfterRename(const std::string& name, const std::string& folder,
                     const std::vector<std::string>& arguments) {
  auto* const entry =
      reinterpret_cast<BYTE*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "MoveFileExA"));
  if (entry == nullptr) Abort("error: no MoveFileExA in kernel32.dll");
  g_copies.push_back(StartCopy(folder, arguments, DEBUG_ONLY_THIS_PROCESS));
  g_current = g_copies.size() - 1;
  Copy& copy = Current();
  HANDLE process = copy.process.hProcess;
  Breakpoint at_entry(process);
  Breakpoint at_return(process);
  bool armed = false;
  bool renaming_to_name = false;
  bool killed = false;
  for (;;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, g_timeout_ms))
      Abort("timeout waiting for the rename to " + name);
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
          status = DBG_EXCEPTION_NOT_HANDLED;
          break;
        }
        if (!armed) {
          // The loader's breakpoint, once the program's DLLs are in: MoveFileExA must be
          // where the driver has it.
          BYTE mine[16];
          BYTE theirs[16];
          std::memcpy(mine, entry, sizeof mine);
          if (!ReadProcessMemory(process, entry, theirs, sizeof theirs, nullptr) ||
              std::memcmp(mine, theirs, sizeof mine) != 0) {
            Abort("error: MoveFileExA lies elsewhere in the started program");
          }
          at_entry.Set(entry);
          armed = true;
          break;
        }
        const bool at_call = at_entry.Hit(record.ExceptionAddress);
        if (!at_call && !at_return.Hit(record.ExceptionAddress)) {
          status = DBG_EXCEPTION_NOT_HANDLED;
          break;
        }
        HANDLE thread =
            OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId);
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
        if (thread == nullptr || !GetThreadContext(thread, &context)) {
          Abort("error: cannot read the context of the started program");
        }
        if (at_call) {
          // stdcall: the return address, then lpExistingFileName and lpNewFileName.
          DWORD frame[3] = {};
          ReadProcessMemory(process, reinterpret_cast<const void*>(context.Esp), frame,
                            sizeof frame, nullptr);
          renaming_to_name = LastPartIs(TextIn(process, frame[2]), name);
          at_entry.Clear();
          at_return.Set(reinterpret_cast<BYTE*>(frame[0]));
          context.Eip = reinterpret_cast<DWORD>(entry);
        } else if (renaming_to_name) {
          TerminateProcess(process, 99);
          killed = true;
        } else {
          context.Eip = reinterpret_cast<DWORD>(at_return.at());
          at_return.Clear();
          at_entry.Set(entry);
        }
        if (!killed) SetThreadContext(thread, &context);
        CloseHandle(thread);
        break;
      }
      case EXIT_PROCESS_DEBUG_EVENT:
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
        if (WaitForSingleObject(process, g_timeout_ms) != WAIT_OBJECT_0) {
          Abort("timeout ending the copy");
        }
        if (killed) {
          copy.exited = true;
          Say("killed after the rename to " + name);
        } else {
          PrintExit(copy);
        }
        return;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
}

// The middle of `control` in its client coordinates, as a mouse message's position.
LPARAM MiddleOf(HWND control) {
  RECT client;
  GetClientRect(control, &client);
  return MAKELPARAM(client.right / 2, client.bottom / 2);
}

HWND RequireControl(int id) {
  HWND control = GetDlgItem(RequireDialog(), id);
  if (!control) Abort("error: no control " + std::to_string(id));
  return control;
}

// Control `id` of the main dialog that "next" showed last, found without a message to the
// utility: while it works it answers none, and a message sent to it would wait until the
// command has ended.
HWND KnownControl(int id) {
  HWND control = Current().dialog ? GetDlgItem(Current().dialog, id) : nullptr;
  if (!control) Abort("error: no control " + std::to_string(id) + " of a dialog shown before");
  return control;
}

void PostClick(int id) {
  HWND control = KnownControl(id);
  const LPARAM middle = MiddleOf(control);
  PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  PostMessageA(control, WM_LBUTTONUP, 0, middle);
}

void PostKey(int id, const std::string& name) {
  WPARAM key = 0;
  if (name == "space") {
    key = VK_SPACE;
  } else if (name == "return") {
    key = VK_RETURN;
  } else if (name == "escape") {
    key = VK_ESCAPE;
  } else {
    Abort("error: unknown key " + name);
  }
  HWND control = KnownControl(id);
  PostMessageA(control, WM_KEYDOWN, key, 1);
  PostMessageA(control, WM_KEYUP, key, 0xC0000001);
}

void Held() {
  const DWORD which = WaitForMultipleObjects(2, g_held_events, FALSE, g_timeout_ms);
  if (which == WAIT_OBJECT_0) {
    Say("held with the wait cursor");
  } else if (which == WAIT_OBJECT_0 + 1) {
    Say("held without the wait cursor");
  } else {
    Abort("timeout waiting for the library to hold the utility");
  }
}

// The dropped-down part of the current copy's database list, once it shows.
HWND DroppedList() {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < g_timeout_ms) {
    for (HWND window : ShownWindows()) {
      if (ClassOf(window) == "ComboLBox") return window;
    }
    Sleep(kPollMilliseconds);
  }
  Abort("timeout waiting for the list to drop down");
}

// The entries are measured with a font made as the dialog manager makes the dialog's: the
// template's face and size at the screen's resolution.
void Dropped() {
  HWND combo = RequireControl(kDatabaseListId);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = DroppedList();
  RECT client;
  GetClientRect(list, &client);

  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(
      -MulDiv(kDialogFontPoints, GetDeviceCaps(dc, LOGPIXELSY), kPointsPerInch), 0, 0, 0, FW_NORMAL,
      FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
      DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kDialogFontFace);
  HGDIOBJ font_before = SelectObject(dc, font);
  std::string verdict = "dropped list shows every entry whole";
  const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const std::wstring text = EntryText(combo, i);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    const long short_by = extent.cx + kListTextMargins - client.right;
    if (short_by > 0) {
      verdict = "dropped list cuts entry " + std::to_string(i) + " by " + std::to_string(short_by) +
                " pixels";
      break;
    }
  }
  SelectObject(dc, font_before);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  Say(verdict);
}

int ToInt(const std::string& text) {
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 0));
}

// The words after a command's verb.
class Args {
 public:
  Args(const std::string& verb, const std::vector<std::string>& words)
      : verb_(verb), words_(words) {}

  // Word `i`; a missing one ends the script.
  const std::string& operator[](std::size_t i) const {
    if (i >= words_.size()) Abort("error: " + verb_ + " needs more arguments");
    return words_[i];
  }
  int Number(std::size_t i) const { return ToInt((*this)[i]); }
  // The command is for the About box ("about" its first word) rather than the main dialog.
  bool about() const { return !words_.empty() && words_[0] == "about"; }
  HWND Window() const { return about() ? RequireAbout() : RequireDialog(); }
  const std::string& verb() const { return verb_; }
  // The words from word `i` on.
  std::vector<std::string> From(std::size_t i) const {
    return i < words_.size()
               ? std::vector<std::string>(words_.begin() + static_cast<long>(i), words_.end())
               : std::vector<std::string>();
  }

 private:
  const std::string& verb_;
  const std::vector<std::string>& words_;
};

void UseCopy(const Args& args) {
  const std::size_t n = static_cast<std::size_t>(args.Number(0));
  if (n < 1 || n > g_copies.size()) Abort("error: no copy " + args[0]);
  g_current = n - 1;
}

void Click(const Args& args) {
  HWND button = GetDlgItem(RequireDialog(), args.Number(0));
  if (!button) Abort("error: no control " + args[0]);
  SendNotifyMessageA(button, BM_CLICK, 0, 0);
}

void Command(const Args& args) {
  HWND dialog = RequireDialog();
  const int id = args.Number(0);
  SendNotifyMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void KeyToFocus(const Args& args) {
  HWND focus = FocusOf(args.Window());
  if (!focus) Abort("error: no control has the focus");
  const WPARAM key = args.verb() == "key-escape" ? VK_ESCAPE : VK_RETURN;
  PostMessageA(focus, WM_KEYDOWN, key, 1);
  PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
}

void Focus(const Args& args) {
  HWND dialog = RequireDialog();
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, args.Number(0))),
               TRUE);
}

void Controls(const Args& args) {
  if (args.about()) {
    PrintControls(RequireAbout(), kAboutWidthUnits, 55);
  } else {
    PrintControls(RequireDialog(), kDialogWidthUnits, 200);
  }
}

void HoldMutex(const Args& args) {
  g_mutex = CreateMutexA(nullptr, TRUE, args[0].c_str());
  if (!g_mutex) Abort("error: cannot create the mutex " + args[0]);
}

void ReleaseHeldMutex(const Args&) {
  if (g_mutex) {
    ReleaseMutex(g_mutex);
    CloseHandle(g_mutex);
    g_mutex = nullptr;
  }
}

void ReleaseHeldFile(const Args&) {
  if (g_held_file != INVALID_HANDLE_VALUE) CloseHandle(g_held_file);
  g_held_file = INVALID_HANDLE_VALUE;
}

// Every command of a script, by its verb (the list at the top of this file).
struct Verb {
  const char* name;
  void (*run)(const Args& args);
};
constexpr Verb kVerbs[] = {
    {"start", [](const Args& args) { Start(args[0]); }},
    {"use", UseCopy},
    {"next", [](const Args&) { Next(); }},
    {"ok", [](const Args&) { Ok(); }},
    {"list", [](const Args&) { List(); }},
    {"select", [](const Args& args) { Select(args.Number(0)); }},
    {"select-none", [](const Args&) { Select(-1); }},
    {"click", Click},
    {"command", Command},
    {"syscommand",
     [](const Args& args) {
       SendNotifyMessageA(RequireDialog(), WM_SYSCOMMAND, static_cast<WPARAM>(args.Number(0)), 0);
     }},
    {"close",
     [](const Args& args) { SendNotifyMessageA(args.Window(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"wm-close", [](const Args& args) { SendNotifyMessageA(args.Window(), WM_CLOSE, 0, 0); }},
    {"text",
     [](const Args& args) {
       Say("text " + Escaped(TextOf(GetDlgItem(RequireDialog(), args.Number(0)))));
     }},
    {"key-escape", KeyToFocus},
    {"key-return", KeyToFocus},
    {"focus", Focus},
    {"window", [](const Args& args) { PrintWindow(args.Window()); }},
    {"controls", Controls},
    {"tab", [](const Args&) { Tab(); }},
    {"centre", [](const Args&) { Centre(); }},
    {"hold-mutex", HoldMutex},
    {"release-mutex", ReleaseHeldMutex},
    {"hold-file", [](const Args& args) { HoldFile(args[0], args[1]); }},
    {"release-file", ReleaseHeldFile},
    {"post-click", [](const Args& args) { PostClick(args.Number(0)); }},
    {"post-key", [](const Args& args) { PostKey(args.Number(0), args[1]); }},
    {"held", [](const Args&) { Held(); }},
    {"release", [](const Args&) { SetEvent(g_release); }},
    {"dropped", [](const Args&) { Dropped(); }},
    {"close-up",
     [](const Args&) { SendMessageA(RequireControl(kDatabaseListId), CB_SHOWDROPDOWN, FALSE, 0); }},
    {"pause", [](const Args& args) { Pause(args[0]); }},
    {"wait-event", [](const Args& args) { WaitEvent(args[0]); }},
    {"wait-partial",
     [](const Args& args) { WaitPartial(WindowsPath(args[0]), args[1], args.Number(2)); }},
    {"kill", [](const Args&) { Kill(); }},
    {"kill-after-rename",
     [](const Args& args) { KillAfterRename(args[0], args[1], args.From(2)); }},
    {"timeout", [](const Args& args) { g_timeout_ms = static_cast<DWORD>(args.Number(0)) * 1000; }},
};

void Run(const std::string& verb, const std::vector<std::string>& words) {
  for (const Verb& command : kVerbs) {
    if (verb == command.name) {
      command.run(Args(verb, words));
      return;
    }
  }
  Abort("error: unknown command " + verb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: e2e_driver EXE SCRIPT\n";
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in LF, as the tests compare them
  g_exe = WindowsPath(argv[1]);
  // Made before any copy starts, so that no hold can come before the driver waits for it.
  g_held_events[0] = CreateEventA(nullptr, FALSE, FALSE, kHeldWithWaitCursor);
  g_held_events[1] = CreateEventA(nullptr, FALSE, FALSE, kHeldWithOtherCursor);
  g_release = CreateEventA(nullptr, FALSE, FALSE, kRelease);
  std::ifstream file;
  std::istream* script = &std::cin;
  if (std::string(argv[2]) != "-") {
    file.open(WindowsPath(argv[2]));
    if (!file) {
      std::cerr << "e2e_driver: cannot read " << argv[2] << "\n";
      return 2;
    }
    script = &file;
  }
  std::string line;
  while (std::getline(*script, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    Run(verb, args);
  }
  for (Copy& copy : g_copies) {
    if (!copy.exited && WaitForSingleObject(copy.process.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(copy.process.hProcess, 99);
      Say("error: a copy was still running at the end of the script");
      return 1;
    }
  }
  return 0;
}
