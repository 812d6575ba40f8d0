// Test probe: reads and drives the running Tavrel window from another process, for the
// end-to-end tests. Reads one command per line on stdin and answers one line on stdout:
//   OK <payload>   or   ERR <reason>
// Line breaks in a payload are written as "\n", backslashes as "\\"; lists are joined by "|".
//
// Commands (ids are the control ids of ControlIds.h):
//   wait <ms>                 wait for the main window
//   caption                   main window caption
//   shown                     1 once the main window is visible (its start-up sequence is over)
//   rect                      main window's rectangle on the screen: left top right bottom
//   clientsize                main window's client width and height
//   text <id>                 WM_GETTEXT of a control
//   settext <id> <text>       WM_SETTEXT (the control notifies its parent as if typed)
//   typechars <id> <text>     replace a field's text character by character, as typing does
//                             (the edit box of a combo box notifies only then)
//   visible <id> / enabled <id>
//   status <panel>            status bar panel text
//   tabs                      tab captions; "cursel" gives the selected index
//   cursel                    selected tab index
//   selecttab <index>         select a tab as a click would (notifies the window)
//   list <id>                 list box entries;  listsel <id> selected index
//   listselect <id> <index>   select an entry and notify as a click would
//   combo <id>                count|selected index|selected text;  comboitem <id> <index>
//   comboselect <id> <index>  select an entry and notify as the user would
//   check <id>                radio/check state 0/1
//   click <id>                BM_CLICK on a button
//   tool <cmd>                invoke a tool bar action if its button is enabled ("disabled" otherwise)
//   toolenabled <cmd>         1 when the tool bar button of that command is enabled
//   rows <id>                 list view rows as caption\tsubitem
//   rename <id> <row> <text>  in-place edit of a list view row, ended with Enter
//   keysdown                  virtual keys currently down system-wide
//   msgbox                    caption and text of a message box owned by Tavrel's process, or ERR
//   msgboxok                  close that message box with its OK button
//   msgboxbutton <id>         close that message box with the button of that id (IDRETRY 4, ...)
//   close                     ask the main window to close (WM_CLOSE)
//   alive                     1 while the main window exists
//   quit                      end the probe
// With TAVREL_PROBE_DESKTOP=NAME in the environment it looks into that desktop.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ControlIds.h"

namespace {

HWND g_main = nullptr;

// A window in a virtual desktop (Wine's "explorer /desktop=NAME") is found only from a thread
// of that desktop, which may not exist yet when the probe starts.
void EnterDesktop() {
  static bool entered = false;
  const char* desktop = std::getenv("TAVREL_PROBE_DESKTOP");
  if (entered || !desktop) return;
  if (HDESK handle = OpenDesktopA(desktop, 0, FALSE, GENERIC_ALL)) entered = SetThreadDesktop(handle) != FALSE;
}

HWND MainWindow() {
  if (!g_main || !IsWindow(g_main)) {
    EnterDesktop();
    g_main = FindWindowA(TAVREL_FORM_CLASS, nullptr);
  }
  return g_main;
}

struct FindById {
  int id;
  HWND found;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<FindById*>(lp);
  if (GetDlgCtrlID(hwnd) == f->id) {
    f->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND Control(int id) {
  HWND main = MainWindow();
  if (!main) return nullptr;
  FindById f{id, nullptr};
  EnumChildWindows(main, FindChild, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') continue;
    else out += c;
  }
  return out;
}

std::string GetText(HWND hwnd) {
  int n = static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(s.data()));
  s.resize(std::strlen(s.c_str()));
  return s;
}

// An item of a list box (LB_GETTEXT) or combo box (CB_GETLBTEXT) of another process. Wine
// answers the ANSI form of these messages across processes with UTF-16 text, twice the size the
// caller asked for, so ask for the wide text and convert it here.
std::string ItemText(HWND hwnd, UINT message, int index, int length) {
  std::wstring w(static_cast<size_t>(length < 0 ? 0 : length) + 1, L'\0');
  SendMessageW(hwnd, message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(w.data()));
  w.resize(std::wcslen(w.c_str()));
  std::string s(w.size() * 2 + 1, '\0');
  int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), static_cast<int>(w.size()), s.data(),
                              static_cast<int>(s.size()), nullptr, nullptr);
  s.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return s;
}

// Memory inside the window's process, for control messages whose pointers are not carried
// across processes.
class RemoteBuffer {
 public:
  RemoteBuffer(HWND hwnd, size_t size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_) address_ = static_cast<char*>(VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  }
  ~RemoteBuffer() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  bool ok() const { return address_ != nullptr; }
  char* at(size_t offset) const { return address_ + offset; }
  bool Write(size_t offset, const void* data, size_t n) {
    return WriteProcessMemory(process_, address_ + offset, data, n, nullptr) != 0;
  }
  bool Read(size_t offset, void* data, size_t n) const {
    return ReadProcessMemory(process_, address_ + offset, data, n, nullptr) != 0;
  }
  std::string ReadString(size_t offset) const {
    std::string s(size_ - offset, '\0');
    Read(offset, s.data(), s.size());
    s.resize(std::strlen(s.c_str()));
    return s;
  }

 private:
  HANDLE process_ = nullptr;
  char* address_ = nullptr;
  size_t size_;
};

std::string StatusText(int panel) {
  HWND bar = Control(IDC_STATUSBAR);
  if (!bar) return "\x01";
  RemoteBuffer buf(bar, 1024);
  if (!buf.ok()) return "\x01";
  SendMessageA(bar, SB_GETTEXTA, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(buf.at(0)));
  return buf.ReadString(0);
}

std::vector<std::string> TabCaptions(HWND tab) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
  RemoteBuffer buf(tab, sizeof(TCITEMA) + 512);
  for (int i = 0; i < n && buf.ok(); ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf.at(sizeof(TCITEMA));
    item.cchTextMax = 511;
    char zero = 0;
    buf.Write(sizeof(TCITEMA), &zero, 1);
    buf.Write(0, &item, sizeof(item));
    SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.at(0)));
    out.push_back(buf.ReadString(sizeof(TCITEMA)));
  }
  return out;
}

std::string ListViewText(HWND lv, int row, int sub) {
  RemoteBuffer buf(lv, sizeof(LVITEMA) + 1024);
  if (!buf.ok()) return {};
  LVITEMA item{};
  item.iSubItem = sub;
  item.pszText = buf.at(sizeof(LVITEMA));
  item.cchTextMax = 1023;
  char zero = 0;
  buf.Write(sizeof(LVITEMA), &zero, 1);
  buf.Write(0, &item, sizeof(item));
  SendMessageA(lv, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf.at(0)));
  return buf.ReadString(sizeof(LVITEMA));
}

void Notify(HWND control, int code) {
  HWND parent = GetParent(control);
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

HWND ToolbarOf(int command) {
  for (int id : {IDC_ACTIONTOOLBAR, IDC_ACTIONTOOLBAR1}) {
    HWND tb = Control(id);
    if (tb && SendMessageA(tb, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0) >= 0) return tb;
  }
  return nullptr;
}

struct MessageBoxSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindMessageBox(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<MessageBoxSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char cls[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  if (pid == s->pid && std::strcmp(cls, "#32770") == 0 && IsWindowVisible(hwnd)) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND TavrelMessageBox() {
  HWND main = MainWindow();
  if (!main) return nullptr;
  MessageBoxSearch s{0, nullptr};
  GetWindowThreadProcessId(main, &s.pid);
  EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

BOOL CALLBACK CollectStatic(HWND hwnd, LPARAM lp) {
  char cls[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  if (_stricmp(cls, "Static") == 0) {
    std::string t = GetText(hwnd);
    if (!t.empty()) *reinterpret_cast<std::string*>(lp) += t;
  }
  return TRUE;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += "|";
    out += items[i];
  }
  return out;
}

bool Answer(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  auto rest = [&]() {
    std::string r;
    std::getline(in, r);
    if (!r.empty() && r[0] == ' ') r.erase(0, 1);
    return r;
  };
  auto ok = [](const std::string& payload) { std::printf("OK %s\n", Escape(payload).c_str()); };
  auto err = [](const std::string& why) { std::printf("ERR %s\n", why.c_str()); };
  auto control = [&]() -> HWND {
    int id = 0;
    in >> id;
    HWND h = Control(id);
    if (!h) err("no control " + std::to_string(id));
    return h;
  };

  if (cmd == "quit") return false;
  if (cmd == "wait") {
    int ms = 10000;
    in >> ms;
    for (int waited = 0; !MainWindow() && waited < ms; waited += 50) Sleep(50);
    MainWindow() ? ok("") : err("no window");
  } else if (cmd == "alive") {
    ok(MainWindow() ? "1" : "0");
  } else if (!MainWindow()) {
    err("no window");
  } else if (cmd == "rect" || cmd == "clientsize") {
    RECT r{};
    if (cmd == "rect" ? !GetWindowRect(MainWindow(), &r) : !GetClientRect(MainWindow(), &r)) return err("no window"), true;
    ok(cmd == "rect" ? std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
                           std::to_string(r.bottom)
                     : std::to_string(r.right) + " " + std::to_string(r.bottom));
  } else if (cmd == "caption") {
    ok(GetText(MainWindow()));
  } else if (cmd == "shown") {
    ok(IsWindowVisible(MainWindow()) ? "1" : "0");
  } else if (cmd == "text") {
    if (HWND h = control()) ok(GetText(h));
  } else if (cmd == "settext") {
    if (HWND h = control()) {
      std::string t = rest();
      SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
      ok("");
    }
  } else if (cmd == "typechars") {
    if (HWND h = control()) {
      std::string t = rest();
      SendMessageA(h, EM_SETSEL, 0, -1);
      for (char c : t) SendMessageA(h, WM_CHAR, static_cast<unsigned char>(c), 1);
      ok("");
    }
  } else if (cmd == "visible") {
    if (HWND h = control()) ok(IsWindowVisible(h) ? "1" : "0");
  } else if (cmd == "enabled") {
    if (HWND h = control()) ok(IsWindowEnabled(h) ? "1" : "0");
  } else if (cmd == "status") {
    int panel = 0;
    in >> panel;
    std::string t = StatusText(panel);
    t == "\x01" ? err("no status bar") : ok(t);
  } else if (cmd == "tabs") {
    HWND tab = Control(IDC_PAGECONTROL);
    tab ? ok(Join(TabCaptions(tab))) : err("no tabs");
  } else if (cmd == "cursel") {
    HWND tab = Control(IDC_PAGECONTROL);
    tab ? ok(std::to_string(SendMessageA(tab, TCM_GETCURSEL, 0, 0))) : err("no tabs");
  } else if (cmd == "selecttab") {
    int index = 0;
    in >> index;
    HWND tab = Control(IDC_PAGECONTROL);
    if (!tab) return err("no tabs"), true;
    const auto tabs = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    if (index < 0 || index >= tabs) return err("no tab " + std::to_string(index)), true;
    // Moving the focus of a tab control without buttons selects the tab, and the control itself
    // asks and tells its parent, as on a click. (Wine delivers no WM_NOTIFY sent from another
    // process, so the probe cannot tell the parent itself.)
    SendMessageA(tab, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
    if (SendMessageA(tab, TCM_GETCURSEL, 0, 0) != index) return err("the tab did not change"), true;
    ok("");
  } else if (cmd == "list") {
    if (HWND h = control()) {
      std::vector<std::string> items;
      int n = static_cast<int>(SendMessageA(h, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        int len = static_cast<int>(SendMessageA(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
        items.push_back(ItemText(h, LB_GETTEXT, i, len));
      }
      ok(std::to_string(n) + (n ? "|" + Join(items) : ""));
    }
  } else if (cmd == "listsel") {
    if (HWND h = control()) ok(std::to_string(SendMessageA(h, LB_GETCURSEL, 0, 0)));
  } else if (cmd == "listselect") {
    if (HWND h = control()) {
      int index = 0;
      in >> index;
      SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
      Notify(h, LBN_SELCHANGE);
      ok("");
    }
  } else if (cmd == "combo") {
    if (HWND h = control()) {
      int n = static_cast<int>(SendMessageA(h, CB_GETCOUNT, 0, 0));
      int sel = static_cast<int>(SendMessageA(h, CB_GETCURSEL, 0, 0));
      ok(std::to_string(n) + "|" + std::to_string(sel) + "|" + GetText(h));
    }
  } else if (cmd == "comboitem") {
    if (HWND h = control()) {
      int index = 0;
      in >> index;
      int len = static_cast<int>(SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
      if (len < 0) return err("no item"), true;
      ok(ItemText(h, CB_GETLBTEXT, index, len));
    }
  } else if (cmd == "comboselect") {
    if (HWND h = control()) {
      int index = 0;
      in >> index;
      SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      Notify(h, CBN_SELCHANGE);
      ok("");
    }
  } else if (cmd == "check") {
    if (HWND h = control()) ok(SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED ? "1" : "0");
  } else if (cmd == "click") {
    if (HWND h = control()) {
      if (!IsWindowEnabled(h)) return err("disabled"), true;
      // Posted, so a click that opens a modal box does not block the probe.
      PostMessageA(h, BM_CLICK, 0, 0);
      ok("");
    }
  } else if (cmd == "tool" || cmd == "toolenabled") {
    int command = 0;
    in >> command;
    HWND tb = ToolbarOf(command);
    if (!tb) return err("no tool button " + std::to_string(command)), true;
    bool enabled = SendMessageA(tb, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
    if (cmd == "toolenabled") return ok(enabled ? "1" : "0"), true;
    if (!enabled) return err("disabled"), true;
    PostMessageA(GetParent(tb), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(tb));
    ok("");
  } else if (cmd == "rows") {
    if (HWND h = control()) {
      std::vector<std::string> rows;
      int n = static_cast<int>(SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) rows.push_back(ListViewText(h, i, 0) + "\t" + ListViewText(h, i, 1));
      ok(std::to_string(n) + (n ? "|" + Join(rows) : ""));
    }
  } else if (cmd == "rename") {
    if (HWND h = control()) {
      int row = 0;
      in >> row;
      std::string t = rest();
      // The list view edits only while its window is active; the window that had the focus
      // (a test's key target) gets it back afterwards.
      HWND previous = GetForegroundWindow();
      SetForegroundWindow(MainWindow());
      HWND edit = reinterpret_cast<HWND>(SendMessageA(h, LVM_EDITLABELA, static_cast<WPARAM>(row), 0));
      if (edit) {
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
        SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
        SendMessageA(edit, WM_KEYUP, VK_RETURN, 0);
      }
      if (previous && previous != MainWindow()) SetForegroundWindow(previous);
      if (!edit) return err("no edit"), true;
      ok("");
    }
  } else if (cmd == "keysdown") {
    std::vector<std::string> keys;
    for (int vk = 1; vk < 256; ++vk)
      if (GetAsyncKeyState(vk) & 0x8000) keys.push_back(std::to_string(vk));
    ok(Join(keys));
  } else if (cmd == "msgbox" || cmd == "msgboxok" || cmd == "msgboxbutton") {
    HWND box = TavrelMessageBox();
    if (!box) return err("no message box"), true;
    if (cmd == "msgboxbutton") {
      int id = 0;
      in >> id;
      HWND button = GetDlgItem(box, id);
      if (!button) return err("no button " + std::to_string(id)), true;
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return ok(""), true;
    }
    if (cmd == "msgboxok") {
      HWND button = GetDlgItem(box, IDOK);
      if (!button) button = GetDlgItem(box, IDCANCEL);
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return ok(""), true;
    }
    std::string text;
    EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
    ok(GetText(box) + "|" + text);
  } else if (cmd == "close") {
    PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
    ok("");
  } else {
    err("unknown command " + cmd);
  }
  return true;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (!Answer(line)) break;
    std::fflush(stdout);
  }
  return 0;
}
