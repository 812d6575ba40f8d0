// Keyboard list, raw input and hook arbitration: the form feeds the routing core and applies
// what it decided.
#include "TavrelForm.h"

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <optional>

#include "app/Shell.h"
#include "input/KeyboardRegistry.h"
#include "keytrap/Keytrap.h"
#include "input/Routing.h"
#include "input/win/RawInputRecord.h"
#include "input/win/Win32RawDevices.h"

namespace {

std::string ListViewCaption(HWND listView, int item, int subItem = 0) {
  char buffer[1024];
  LVITEMA lvi{};
  lvi.iSubItem = subItem;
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

void SetListViewText(HWND listView, int item, int subItem, const std::string& text) {
  if (ListViewCaption(listView, item, subItem) == text) return;
  std::string copy = text;
  LVITEMA lvi{};
  lvi.iSubItem = subItem;
  lvi.pszText = copy.data();
  SendMessageA(listView, LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
}

}  // namespace

void TTavrelForm::SyncKeyboardRows() {
  const KeyboardList& keyboards = Core_.Keyboards;
  const auto rows = static_cast<std::size_t>(SendMessageA(ListView1, LVM_GETITEMCOUNT, 0, 0));
  for (std::size_t i = 0; i < keyboards.size(); ++i) {
    if (i >= rows) {
      AddKeyboardRow(ListView1, *keyboards[i]);
      continue;
    }
    SetListViewText(ListView1, static_cast<int>(i), 0, keyboards[i]->Name);
    SetListViewText(ListView1, static_cast<int>(i), 1, keyboards[i]->SystemID);
  }
  // Attached and absent rows differ only in colour, which the list asks for as it paints.
  InvalidateRect(ListView1, nullptr, TRUE);
}

LRESULT TTavrelForm::KeyboardListCustomDraw(LPARAM lParam) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const auto row = static_cast<std::size_t>(draw->nmcd.dwItemSpec);
  const KeyboardList& keyboards = Core_.Keyboards;
  if (row < keyboards.size() && !keyboards[row]->Attached()) draw->clrText = GetSysColor(COLOR_GRAYTEXT);
  return CDRF_DODEFAULT;
}

void TTavrelForm::WmInputDeviceChangeMessage(WPARAM wParam, LPARAM lParam) {
  const std::optional<DeviceChange> change = ReadDeviceChange(wParam, lParam);
  if (!change) return;
  if (change->Arrived)
    Core_.DeviceArrived(change->Device);
  else
    Core_.DeviceRemoved(change->Device);
}

void FormRouterView::KeyboardsChanged() {
  Form_.SyncKeyboardRows();
  // The selected macro's name turns red or black, and its trigger follows its keyboard.
  Form_.ShowSelectedMacro();
}

void TTavrelForm::EnumerateKeyboards() {
  KeyboardList& keyboards = Core_.Keyboards;
  const std::size_t before = keyboards.size();
  std::function<void(const std::string&)> log;
  if (LoggingOn()) log = [this](const std::string& line) { LogDebug(line); };
  AppendKeyboards(Devices_, keyboards, log);
  // From now on the list follows the devices that come and go.
  Core_.SetDeviceQueries(&Devices_);
  for (std::size_t i = before; i < keyboards.size(); ++i) AddKeyboardRow(ListView1, *keyboards[i]);
}

void TTavrelForm::ListView1Edited(int item, std::string& text) {
  THIDKeyboard* keyboard = item < 0 ? nullptr : ListViewKeyboard(ListView1, item);
  if (!keyboard || !Core_.RenameKeyboard(keyboard, text)) return;
  ShowSelectedMacro();
  ConfigChanged();
}

void TTavrelForm::RegisterRawInput() {
  RawQueue_.SetWindow(Handle_);
  RegisterKeyboardRawInput(Handle_);
}

void TTavrelForm::InstallHook() {
  if (Core_.HookSet) return;
  Core_.HookSet = Hook_.Start(Handle_, kHookMessage);
  UpdateHookKeys();
  LogDebug(Core_.HookSet ? kLogHookSet : kLogHookNotSet);
  SetStatusText(kPanelHook, HookStatusText(Core_.HookSet));
}

TKeyboardMacro* FormRouterView::SelectedMacro() { return Form_.SelectedMacro(); }

void FormRouterView::ShowTestKey(const THIDKeyboard* keyboard, uint16_t virtualKey) {
  if (keyboard) SetWindowTextA(Form_.TestKeyboardName, keyboard->Name.c_str());
  SetWindowTextA(Form_.TestScanCode, KeyCodeText(virtualKey, VirtualKeyToText(virtualKey)).c_str());
}

void FormRouterView::LearnModeEnded(bool captured) {
  ShowWindow(Form_.SplashPanel, SW_HIDE);
  if (captured) {
    Form_.ShowSelectedMacro();
    Form_.ConfigChanged();  // the learnt trigger
  }
}

void FormRouterView::HookKeysChanged() { Form_.UpdateHookKeys(); }

bool FormRouterView::LoggingOn() const { return Form_.LoggingOn(); }

void FormRouterView::Log(const std::string& line) { Form_.LogDebug(line); }

void TTavrelForm::WmInputMessage(WPARAM, LPARAM lParam) {
  std::optional<RawKeyInput> input = ReadRawInput(reinterpret_cast<HRAWINPUT>(lParam));
  if (input) Core_.WmInputMessage(*input, static_cast<uint32_t>(GetMessageTime()));
}

LRESULT TTavrelForm::WmHookMessage(WPARAM wParam, LPARAM lParam) {
  if (!Core_.WmHookMessage(static_cast<int32_t>(wParam), static_cast<uint32_t>(lParam))) return 0;
  // The answer goes back first; the macro runs once the program that typed the key has it.
  if (Core_.HasFirings()) PostMessageA(Handle_, kRunFiringsMessage, 0, 0);
  return -1;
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
