// Macro linking, configuration load and save. The decisions live in model/Config; this file
// finds the file, mirrors the results into the window's controls and talks to the user.
#include "TavrelForm.h"

#include <commctrl.h>
#include <shlobj.h>

#include <exception>

#include "TavrelFormResources.h"
#include "model/Config.h"
#include "model/IniFile.h"
#include "model/win/Win32FileStore.h"
#include "sim/win/SimConnectBinding.h"

namespace {

constexpr const char* kConfigName = "tavrel.ini";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The program's folder through the wide function: the ANSI one turns a folder name outside the
// code page into '?', and the file is then never found.
std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // a long path was cut: ask again with more room
  }
  return FolderOf(WideToUtf8(path));
}

// Whether a file can be made in the folder: the only sure answer is to make one.
bool FolderWritable(const std::string& folder) {
  const std::string probe = folder + kConfigName + "." + std::to_string(GetCurrentProcessId()) + ".probe";
  HANDLE file = CreateFileW(Utf8ToWide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Tavrel\tavrel.ini in the user's local application-data folder; empty when there is none.
// The shell library is loaded only on this rare path (see Label11Click).
std::string UserConfigFile() {
  using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  HMODULE shell = LoadLibraryExA("shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!shell) return {};
  const auto getFolderPath =
      reinterpret_cast<GetFolderPathFn>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
  wchar_t folder[MAX_PATH] = {};
  const bool found = getFolderPath && getFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder) == S_OK;
  FreeLibrary(shell);
  if (!found || !folder[0]) return {};
  return WideToUtf8(folder) + "\\Tavrel\\" + kConfigName;
}

// A UTF-8 text for the ANSI controls of the window.
std::string ForDisplay(const std::string& utf8) { return WideToAnsiText(Utf8ToWide(utf8)); }

}  // namespace

void TTavrelForm::RelinkMacros(THIDKeyboard* keyboard) {
  if (!keyboard) return;
  Core_.RelinkMacros(keyboard);
  ShowSelectedMacro();
}

std::string TTavrelForm::ConfigPath() const { return ProgramFolder() + kConfigName; }

void TTavrelForm::LoadConfig() {
  Win32FileStore files;
  ConfigFileState& state = Res_->Config;
  const std::string beside = ConfigPath();
  const bool writable = FolderWritable(FolderOf(beside));
  const std::string user = writable ? std::string() : UserConfigFile();
  state.Location = user.empty() ? ConfigLocation{beside, beside} : ChooseConfigLocation(writable, beside, user, files);
  LogDebug("config file: " + ForDisplay(state.Location.ReadPath));
  if (state.Location.WritePath != state.Location.ReadPath)
    LogDebug("config saved to: " + ForDisplay(state.Location.WritePath));

  ConfigLoadActions actions;
  actions.AppendMacro = [this](std::unique_ptr<TKeyboardMacro> macro) { AppendMacro(std::move(macro)); };
  actions.KeyboardRenamed = [this](size_t index) {
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = Core_.Keyboards[index]->Name.data();
    SendMessageA(ListView1, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  };
  actions.RelinkMacros = [this](THIDKeyboard* keyboard) { RelinkMacros(keyboard); };
  const ConfigFileRead::Outcome outcome = LoadConfigFile(files, state, Core_.Keyboards, actions);
  // Keyboards the file knows but the system did not attach are rows too, greyed, until they come.
  Core_.AddAbsentKeyboards(state.AbsentKeyboards);
  state.AbsentKeyboards.clear();
  // The box comes once the window is shown (ShowConfigProblem).
  if (outcome == ConfigFileRead::NotRead) LogDebug(ConfigNotReadMessage(state.NotReadProblem));
  if (outcome == ConfigFileRead::Read) ShowSelectedMacro();
}

void TTavrelForm::ShowConfigProblem() {
  const std::string& problem = Res_->Config.NotReadProblem;
  if (!problem.empty()) MessageBoxA(Handle_, ConfigNotReadMessage(problem).c_str(), kApplicationTitle, MB_OK | MB_ICONWARNING);
}

void TTavrelForm::SaveConfig() {
  const ConfigFileState& state = Res_->Config;
  Win32FileStore files;
  const std::string& path = state.Location.WritePath;
  // The user's own copy may be the first file in its folder.
  if (state.MayWrite && path != ConfigPath()) CreateDirectoryW(Utf8ToWide(FolderOf(path)).c_str(), nullptr);
  if (!SaveConfigFile(files, state, Core_.Keyboards, Core_.Macros())) LogDebug("config not saved: the file was not read at start");
}

void TTavrelForm::SaveConfigAtClose() {
  for (;;) {
    std::string error;
    try {
      SaveConfig();
      return;
    } catch (const std::exception& e) {
      error = e.what();
    }
    LogDebug(ForDisplay(error));
    // Closing must stay possible whatever the disk does: the user chooses to try again (after
    // freeing the file or the folder) or to close without saving.
    const std::wstring text = Utf8ToWide(error) + L"\n\nRetry to try again, Cancel to close without saving.";
    const std::wstring title = Utf8ToWide(kApplicationTitle);
    if (MessageBoxW(Handle_, text.c_str(), title.c_str(), MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) return;
  }
}

void TTavrelForm::SaveConfigQuietly() {
  try {
    SaveConfig();
    // What was waiting for the background save is on the disk now.
    if (Res_->Saves.SavedElsewhere()) SetStatusText(kPanelSave, "");
  } catch (const std::exception& e) {
    LogDebug(ForDisplay(e.what()));
  }
}

MacroServices TTavrelForm::Services() {
  Keys_.SetOwner(Handle_);
  Keys_.SetBeforeMessage([this] { WaitForTypedKeys(); });
  return MacroServices{&Keys_, LoadedSimFunctions(), Core_.SimHandle};
}
