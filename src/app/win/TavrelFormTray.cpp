// The notification-area icon and the start options: minimizing hides the window and its task bar
// button behind an icon, and the program can start with Windows, straight into that icon.
#include "TavrelForm.h"

#include <shellapi.h>

#include <string>

#include "ControlIds.h"
#include "TavrelFormResources.h"
#include "app/Shell.h"
#include "model/win/Win32FileStore.h"

namespace {

constexpr UINT kTrayIconId = 1;
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValueName = L"Tavrel";

// The shell library is loaded when the icon is first needed, not at start (see Label11Click).
BOOL ShellNotifyIcon(DWORD message, NOTIFYICONDATAA* data) {
  using ShellNotifyIconFn = BOOL(WINAPI*)(DWORD, NOTIFYICONDATAA*);
  static const auto notify = reinterpret_cast<ShellNotifyIconFn>(reinterpret_cast<void*>(
      GetProcAddress(LoadLibraryExA("shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "Shell_NotifyIconA")));
  if (!notify) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
  }
  return notify(message, data);
}

NOTIFYICONDATAA IconData(HWND window) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kTrayIconId;
  return data;
}

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

std::wstring RunCommand() { return Utf8ToWide(StartWithWindowsCommand(WideToUtf8(ProgramPath()))); }

// The command under the Run key, or empty when there is none.
std::wstring ReadRunValue() {
  wchar_t buffer[2048] = {};
  DWORD bytes = sizeof buffer - sizeof buffer[0];
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS)
    return {};
  return buffer;
}

LSTATUS WriteRunValue(const std::wstring& command) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status;
}

LSTATUS RemoveRunValue() {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;  // no key, no value: nothing starts us
  if (status != ERROR_SUCCESS) return status;
  status = RegDeleteValueW(key, kRunValueName);
  RegCloseKey(key);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

bool Checked(HWND box) { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND box, bool on) { SendMessageA(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

}  // namespace

UINT TTavrelForm::TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

bool TTavrelForm::InTray() const { return Res_->InTray; }
bool TTavrelForm::TrayIconShown() const { return Res_->TrayIconShown; }

bool TTavrelForm::AddTrayIcon() {
  FormResources& r = *Res_;
  if (r.TrayIconShown) return true;
  if (!r.TrayIcon) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    r.TrayIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                               GetSystemMetricsForDpi(SM_CXSMICON, r.Dpi),
                                               GetSystemMetricsForDpi(SM_CYSMICON, r.Dpi), LR_DEFAULTCOLOR));
  }
  NOTIFYICONDATAA data = IconData(Handle_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayIconMessage;
  data.hIcon = r.TrayIcon ? r.TrayIcon : LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
  lstrcpynA(data.szTip, "Tavrel", sizeof data.szTip);
  r.TrayIconShown = ShellNotifyIcon(NIM_ADD, &data) != FALSE;
  if (r.TrayIconShown)
    LogDebug("tray icon added");
  else
    LogDebug("tray icon not added: error " + std::to_string(GetLastError()));
  return r.TrayIconShown;
}

void TTavrelForm::RemoveTrayIcon() {
  FormResources& r = *Res_;
  if (r.TrayIconShown) {
    NOTIFYICONDATAA data = IconData(Handle_);
    ShellNotifyIcon(NIM_DELETE, &data);
    r.TrayIconShown = false;
  }
  if (r.TrayIcon) {
    DestroyIcon(r.TrayIcon);
    r.TrayIcon = nullptr;
  }
}

bool TTavrelForm::HideToTray() {
  FormResources& r = *Res_;
  // Without the icon the window could not be found again: it stays where the user can see it.
  if (!AddTrayIcon()) return false;
  r.InTray = true;
  ShowWindow(Handle_, SW_HIDE);
  if (r.ApplicationWindow) ShowWindow(r.ApplicationWindow, SW_HIDE);
  return true;
}

void TTavrelForm::ShowFromTray() {
  FormResources& r = *Res_;
  r.InTray = false;
  if (HWND application = r.ApplicationWindow) ShowWindow(application, IsIconic(application) ? SW_RESTORE : SW_SHOWNA);
  ShowWindow(Handle_, IsIconic(Handle_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(Handle_);
  RemoveTrayIcon();
}

void TTavrelForm::LeaveTrayMinimized() {
  FormResources& r = *Res_;
  r.InTray = false;
  if (HWND application = r.ApplicationWindow) {
    ShowWindow(application, SW_SHOWNA);
    ShowWindow(Handle_, SW_SHOWNA);
    ShowWindow(application, SW_MINIMIZE);
  } else {
    ShowWindow(Handle_, SW_SHOWMINNOACTIVE);
  }
}

void TTavrelForm::TrayIconMessage(LPARAM lParam) {
  switch (LOWORD(lParam)) {
    case WM_LBUTTONUP:
      ShowFromTray();
      break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU: {
      HMENU menu = CreatePopupMenu();
      if (!menu) break;
      AppendMenuA(menu, MF_STRING, IDM_TRAY_SHOW, "Show");
      AppendMenuA(menu, MF_STRING, IDM_TRAY_EXIT, "Exit");
      SetMenuDefaultItem(menu, IDM_TRAY_SHOW, FALSE);
      POINT at{};
      GetCursorPos(&at);
      // The menu closes when the user clicks elsewhere only if our window is the foreground one.
      SetForegroundWindow(Handle_);
      const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, Handle_,
                                         nullptr);
      DestroyMenu(menu);
      PostMessageA(Handle_, WM_NULL, 0, 0);
      TrayCommand(command);
      break;
    }
    default:
      break;
  }
}

void TTavrelForm::TrayCommand(int command) {
  if (command == IDM_TRAY_SHOW) ShowFromTray();
  // The normal close: the same sequence as the close box and "E&xit".
  if (command == IDM_TRAY_EXIT) PostMessageA(Handle_, WM_CLOSE, 0, 0);
}

void TTavrelForm::TaskbarCreated() {
  FormResources& r = *Res_;
  // A new Explorer knows no icon of ours; the message also comes when the task bar was only
  // remade, with the icon still there, which a second add would be refused for.
  if (r.TrayIconShown) {
    NOTIFYICONDATAA data = IconData(Handle_);
    ShellNotifyIcon(NIM_DELETE, &data);
    r.TrayIconShown = false;
  }
  if (!r.InTray) return;
  if (!AddTrayIcon()) LeaveTrayMinimized();
}

bool TTavrelForm::StartsHidden() const { return MinimizedRequested(Args_) || Res_->Config.Options.StartMinimized; }

void TTavrelForm::ApplyStartOptions() {
  ConfigOptions& options = Res_->Config.Options;
  SetChecked(StartWithWindowsCB, options.StartWithWindows);
  SetChecked(StartMinimizedCB, options.StartMinimized);
  if (!options.StartWithWindows) return;
  // The program may have moved since the value was written; sign-in should still find it.
  const std::wstring command = RunCommand();
  if (ReadRunValue() != command) {
    const LSTATUS status = WriteRunValue(command);
    LogDebug(status == ERROR_SUCCESS ? "start with Windows: " + WideToAnsiText(command)
                                     : "start with Windows not set: error " + std::to_string(status));
  }
}

void TTavrelForm::StartWithWindowsCBClick() {
  const bool on = Checked(StartWithWindowsCB);
  const std::wstring command = RunCommand();
  const LSTATUS status = on ? WriteRunValue(command) : RemoveRunValue();
  if (status != ERROR_SUCCESS) {
    // The box shows what will happen at the next sign-in.
    SetChecked(StartWithWindowsCB, !on);
    LogDebug("start with Windows not changed: error " + std::to_string(status));
    return;
  }
  LogDebug(on ? "start with Windows: " + WideToAnsiText(command) : "start with Windows: off");
  Res_->Config.Options.StartWithWindows = on;
  ConfigChanged();
}

void TTavrelForm::StartMinimizedCBClick() {
  Res_->Config.Options.StartMinimized = Checked(StartMinimizedCB);
  ConfigChanged();
}
