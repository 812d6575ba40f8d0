// Keyboard list, raw input and hook arbitration: the form feeds the routing core and applies
// what it decided.
#include "TavrelForm.h"

#include <commctrl.h>

#include <cstring>
#include <functional>

#include "input/KeyRouter.h"
#include "input/KeyboardRegistry.h"
#include "input/Keytrap.h"
#include "input/Routing.h"
#include "input/win/RawInputRecord.h"
#include "input/win/Win32RawDevices.h"

namespace {

std::string ListViewCaption(HWND listView, int item) {
  char buffer[1024];
  LVITEMA lvi{};
  lvi.iSubItem = 0;
  lvi.pszText = buffer;
  lvi.cchTextMax = static_cast<int>(sizeof(buffer));
  const auto length = SendMessageA(listView, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
  return std::string(buffer, static_cast<std::size_t>(length));
}

THIDKeyboard* ListViewKeyboard(HWND listView, int item) {
  LVITEMA lvi{};
  lvi.mask = LVIF_PARAM;
  lvi.iItem = item;
  if (!SendMessageA(listView, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lvi))) return nullptr;
  return reinterpret_cast<THIDKeyboard*>(lvi.lParam);
}

void AddKeyboardRow(HWND listView, THIDKeyboard& keyboard) {
  LVITEMA lvi{};
  lvi.mask = LVIF_TEXT | LVIF_PARAM;
  lvi.iItem = static_cast<int>(SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0));
  lvi.pszText = keyboard.Name.data();
  lvi.lParam = reinterpret_cast<LPARAM>(&keyboard);
  const auto row = static_cast<int>(SendMessageA(listView, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lvi)));
  if (row < 0) return;
  LVITEMA sub{};
  sub.iSubItem = 1;
  sub.pszText = keyboard.SystemID.data();
  SendMessageA(listView, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
}

}  // namespace

void TTavrelForm::EnumerateKeyboards() {
  Win32RawDevices devices;
  const std::size_t before = Keyboards.size();
  std::function<void(const std::string&)> log;
  if (LoggingOn()) log = [this](const std::string& line) { LogDebug(line); };
  AppendKeyboards(devices, Keyboards, log);
  for (std::size_t i = before; i < Keyboards.size(); ++i) AddKeyboardRow(ListView1, *Keyboards[i]);
}

void TTavrelForm::ListView1Edited(int item, std::string& text) {
  if (item < 0) return;
  const auto rows = static_cast<int>(SendMessageA(ListView1, LVM_GETITEMCOUNT, 0, 0));
  if (item >= rows) return;
  std::vector<std::string> captions;
  captions.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) captions.push_back(ListViewCaption(ListView1, row));
  if (!AcceptRename(captions, static_cast<std::size_t>(item), text)) return;
  THIDKeyboard* keyboard = ListViewKeyboard(ListView1, item);
  if (!keyboard) return;
  keyboard->Name = text;
  RelinkMacros(keyboard);
}

void TTavrelForm::RegisterRawInput() { RegisterKeyboardRawInput(Handle_); }

void TTavrelForm::InstallHook() {
  if (HookSet) return;
  HookSet = (SetHook(Handle_, WM_HOOKKEY) & 0xFF) != 0;
  if (HookSet) {
    LogDebug(kLogHookSet);
    SetStatusText(1, "Keyb hook OK");
  } else {
    LogDebug(kLogHookNotSet);
    SetStatusText(1, "Keyb hook ERR");
  }
}

namespace {

// The form's side of the routing: its message queue, its controls and firing.
class FormRouterView final : public RouterView {
 public:
  explicit FormRouterView(TTavrelForm& form) : Form_(form) {}

  Queued TakeQueuedRawInput() override {
    Queued queued;
    MSG pending;
    if (!PeekMessageA(&pending, Form_.Handle(), WM_INPUT, WM_INPUT, PM_REMOVE)) return queued;
    queued.Taken = true;
    queued.Record = ReadRawInput(reinterpret_cast<HRAWINPUT>(pending.lParam));
    return queued;
  }
  TKeyboardMacro* SelectedMacro() override { return Form_.SelectedMacro(); }
  void ShowTestKey(const THIDKeyboard* keyboard, uint16_t virtualKey) override {
    if (keyboard) SetWindowTextA(Form_.TestKeyboardName, keyboard->Name.c_str());
    SetWindowTextA(Form_.TestScanCode, TestScanCodeText(virtualKey, VirtualKeyToText(virtualKey)).c_str());
  }
  void ShowCapture() override {
    ShowWindow(Form_.SplashPanel, SW_HIDE);
    Form_.ShowSelectedMacro();
  }
  void Fire(TKeyboardMacro& macro) override { macro.Fire(Form_.Services()); }
  bool LoggingOn() const override { return Form_.LoggingOn(); }
  void Log(const std::string& line) override { Form_.LogDebug(line); }

 private:
  TTavrelForm& Form_;
};

}  // namespace

void TTavrelForm::WmInputMessage(WPARAM, LPARAM lParam) {
  std::optional<RawKeyInput> input = ReadRawInput(reinterpret_cast<HRAWINPUT>(lParam));
  if (!input) return;
  FormRouterView view(*this);
  KeyRouter(LastDevice, Scanning, Keyboards, Macros, view).OnRawInput(*input);
}

LRESULT TTavrelForm::WmHookMessage(WPARAM wParam, LPARAM) {
  FormRouterView view(*this);
  return KeyRouter(LastDevice, Scanning, Keyboards, Macros, view).OnHook(static_cast<int32_t>(wParam)) ? -1 : 0;
}

std::string VirtualKeyToText(uint16_t virtualKey) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  const UINT scanCode = MapVirtualKeyA(virtualKey, 0);
  // Every key-down of every keyboard passes here, also while the user types an accent into
  // another program: ask without touching the keyboard's dead-key state (flag 4), which ToAscii
  // would consume, turning "´ then e" into "´e" instead of "é" in that program.
  constexpr UINT kKeepKeyboardState = 4;
  wchar_t chars[4] = {};
  const int count = ToUnicode(virtualKey, scanCode, state, chars, 4, kKeepKeyboardState);
  if (count <= 0) return {};  // no character, or a dead key waiting for the next one
  const int wide = count < 4 ? count : 4;
  char text[16] = {};
  const int length = WideCharToMultiByte(CP_ACP, 0, chars, wide, text, sizeof text, nullptr, nullptr);
  return std::string(text, static_cast<size_t>(length > 0 ? length : 0));
}
