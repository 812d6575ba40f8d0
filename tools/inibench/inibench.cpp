// Times, in one run, saving and loading the same 1,000 macros two ways: through our INI layer
// (one parse, one write, atomic replace) and key by key through WritePrivateProfileStringA /
// GetPrivateProfileStringA, as the program once did. Prints both times and their ratio.
// Usage: inibench [macros]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/Config.h"
#include "model/IniFile.h"
#include "model/win/Win32FileStore.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string Folder() {
  char buffer[MAX_PATH];
  GetTempPathA(MAX_PATH, buffer);
  return std::string(buffer);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  KeyboardList keyboards;
  keyboards.push_back(std::make_unique<THIDKeyboard>("\\\\?\\HID#VID_845E&PID_0002#0&0000&0&0#{884B96C3}", 2));
  keyboards[0]->Name = "Desk";
  MacroList macros;
  for (int i = 0; i < count; ++i) {
    auto m = std::make_unique<TKeyboardMacro>();
    m->Name = "Macro number " + std::to_string(i);
    m->KeyboardName = "Desk";
    m->KeyCode = 0x70 + i % 12;
    m->Sequence = "+(hello)~{F" + std::to_string(i % 12 + 1) + " 3}%{TAB}world " + std::to_string(i);
    macros.push_back(std::move(m));
  }
  const std::string ours = Folder() + "inibench_ours.ini";
  const std::string profile = Folder() + "inibench_profile.ini";
  DeleteFileA(ours.c_str());
  DeleteFileA(profile.c_str());
  Win32FileStore files;

  auto start = Clock::now();
  WriteConfigFile(files, ours, BuildConfig(keyboards, macros));
  const double oursSave = Seconds(start);

  start = Clock::now();
  const IniFile file = ReadConfigFile(files, ours).File;
  MacroList loaded;
  ConfigLoadActions actions;
  actions.AppendMacro = [&](std::unique_ptr<TKeyboardMacro> m) { loaded.push_back(std::move(m)); };
  actions.KeyboardRenamed = [](size_t) {};
  actions.RelinkMacros = [&](THIDKeyboard* k) { RelinkMacros(loaded, k); };
  LoadConfig(file, keyboards, actions);
  const double oursLoad = Seconds(start);

  // The same content, key by key, as the profile functions write and read it.
  start = Clock::now();
  WritePrivateProfileStringA("Keyboard.0", "Name", keyboards[0]->Name.c_str(), profile.c_str());
  WritePrivateProfileStringA("Keyboard.0", "SystemID", keyboards[0]->SystemID.c_str(), profile.c_str());
  for (int i = 0; i < count; ++i) {
    const std::string s = "Macro." + std::to_string(i);
    const TKeyboardMacro& m = *macros[static_cast<size_t>(i)];
    WritePrivateProfileStringA(s.c_str(), "Keyboard", m.KeyboardName.c_str(), profile.c_str());
    WritePrivateProfileStringA(s.c_str(), "Name", m.Name.c_str(), profile.c_str());
    WritePrivateProfileStringA(s.c_str(), "KeyCode", std::to_string(m.KeyCode).c_str(), profile.c_str());
    WritePrivateProfileStringA(s.c_str(), "Action", "SEQ", profile.c_str());
    WritePrivateProfileStringA(s.c_str(), "Sequence", m.Sequence.c_str(), profile.c_str());
    WritePrivateProfileStringA(s.c_str(), "SCEvent", m.SCEvent.c_str(), profile.c_str());
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile.c_str());  // flush
  const double profileSave = Seconds(start);

  start = Clock::now();
  int profileLoaded = 0;
  char buffer[2048];
  for (int i = 0;; ++i) {
    const std::string s = "Macro." + std::to_string(i);
    if (GetPrivateProfileStringA(s.c_str(), nullptr, "", buffer, sizeof buffer, profile.c_str()) == 0) break;
    for (const char* key : {"Keyboard", "Name", "Action", "Sequence", "SCEvent"})
      GetPrivateProfileStringA(s.c_str(), key, "", buffer, sizeof buffer, profile.c_str());
    GetPrivateProfileIntA(s.c_str(), "KeyCode", -1, profile.c_str());
    ++profileLoaded;
  }
  GetPrivateProfileStringA("Keyboard.0", "SystemID", "", buffer, sizeof buffer, profile.c_str());
  GetPrivateProfileStringA("Keyboard.0", "Name", "", buffer, sizeof buffer, profile.c_str());
  const double profileLoad = Seconds(start);

  std::printf("macros: %d (ours loaded %zu, profile functions loaded %d)\n", count, loaded.size(), profileLoaded);
  std::printf("save: ours %.4f s, profile functions %.4f s, ratio %.0f\n", oursSave, profileSave, profileSave / oursSave);
  std::printf("load: ours %.4f s, profile functions %.4f s, ratio %.0f\n", oursLoad, profileLoad, profileLoad / oursLoad);
  DeleteFileA(ours.c_str());
  DeleteFileA(profile.c_str());
  return loaded.size() == static_cast<size_t>(count) && profileLoaded == count ? 0 : 1;
}
