#include "model/Config.h"

#include "model/FileStore.h"
#include "model/IniFile.h"

void RelinkMacros(const MacroList& macros, THIDKeyboard* keyboard) {
  if (!keyboard) return;
  for (const auto& macro : macros) {
    if (macro->Keyboard == keyboard) macro->KeyboardName = keyboard->Name;
    if (!macro->Keyboard && macro->KeyboardName == keyboard->Name) macro->Keyboard = keyboard;
  }
}

void LoadConfig(const IniFile& file, const KeyboardList& keyboards, const ConfigLoadActions& actions) {
  // Macros come first, so that every relink below sees all of them.
  for (int n = 0;; ++n) {
    const std::string section = "Macro." + std::to_string(n);
    if (!file.SectionPresent(section)) break;
    auto macro = std::make_unique<TKeyboardMacro>();
    if (macro->LoadFromIni(file, section)) actions.AppendMacro(std::move(macro));
  }
  for (int n = 0;; ++n) {
    const std::string section = "Keyboard." + std::to_string(n);
    if (!file.SectionPresent(section)) break;
    const std::string systemId = file.ReadString(section, "SystemID", "");
    if (systemId.empty()) continue;
    for (size_t i = 0; i < keyboards.size(); ++i) {
      THIDKeyboard* keyboard = keyboards[i].get();
      if (keyboard->SystemID != systemId) continue;
      keyboard->Name = file.ReadString(section, "Name", keyboard->Name);
      actions.KeyboardRenamed(i);
      actions.RelinkMacros(keyboard);
      break;
    }
  }
}

IniFile BuildConfig(const KeyboardList& keyboards, const MacroList& macros) {
  IniFile file;
  for (size_t i = 0; i < keyboards.size(); ++i) keyboards[i]->SaveToIni(file, "Keyboard." + std::to_string(i));
  for (size_t i = 0; i < macros.size(); ++i) macros[i]->SaveToIni(file, "Macro." + std::to_string(i));
  return file;
}

bool ReadConfigFile(FileStore& files, const std::string& path, IniFile& file) {
  if (!files.Exists(path)) return false;
  // A file that exists but cannot be read loads as empty, as the profile functions read it.
  std::optional<std::string> bytes = files.ReadAll(path);
  file = IniFile::Parse(bytes ? *bytes : std::string());
  return true;
}

void WriteConfigFile(FileStore& files, const std::string& path, const IniFile& file) {
  const std::string bytes = file.Write();
  if (bytes.empty()) {
    // Nothing to write: no file remains, and whether the removal worked is not examined.
    if (files.Exists(path)) files.Remove(path);
    return;
  }
  const std::string temporary = path + ".tmp";
  if (files.WriteAll(temporary, bytes) && files.Replace(temporary, path)) return;
  files.Remove(temporary);
  throw EIniFileException("Unable to write to " + path);
}
