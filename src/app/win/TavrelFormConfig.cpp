// Macro linking, configuration load and save. The decisions live in model/Config; this file
// mirrors their results into the window's controls.
#include "TavrelForm.h"

#include <commctrl.h>

#include "model/Config.h"
#include "model/IniFile.h"
#include "model/win/Win32FileStore.h"
#include "sendkeys/win/Win32KeyboardApi.h"
#include "sim/win/SimConnectBinding.h"

void TTavrelForm::RelinkMacros(THIDKeyboard* keyboard) {
  if (!keyboard) return;
  Core_.RelinkMacros(keyboard);
  ShowSelectedMacro();
}

std::string TTavrelForm::ConfigPath() const {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      path.clear();
      break;
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // a long path was cut: ask again with more room
  }
  const size_t slash = path.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "tavrel.ini";
}

void TTavrelForm::LoadConfig() {
  Win32FileStore files;
  IniFile file;
  if (!ReadConfigFile(files, ConfigPath(), file)) return;
  ConfigLoadActions actions;
  actions.AppendMacro = [this](std::unique_ptr<TKeyboardMacro> macro) { AppendMacro(std::move(macro)); };
  actions.KeyboardRenamed = [this](size_t index) {
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = Core_.Keyboards[index]->Name.data();
    SendMessageA(ListView1, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  };
  actions.RelinkMacros = [this](THIDKeyboard* keyboard) { RelinkMacros(keyboard); };
  ::LoadConfig(file, Core_.Keyboards, actions);
  ShowSelectedMacro();
}

void TTavrelForm::SaveConfig() {
  Win32FileStore files;
  WriteConfigFile(files, ConfigPath(), BuildConfig(Core_.Keyboards, Core_.Macros()));
}

MacroServices TTavrelForm::Services() {
  // The real keyboard keeps no state of its own, so one instance serves every call.
  static Win32KeyboardApi keyboard;
  keyboard.SetOwner(Handle_);
  keyboard.SetBeforeMessage([this] { WaitForTypedKeys(); });
  return MacroServices{&keyboard, LoadedSimFunctions(), Core_.SimHandle};
}
