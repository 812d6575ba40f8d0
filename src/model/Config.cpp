/*
 * Loads and saves the configuration file. ReadConfigFile reads through a FileStore, turns UTF-16
 * into ANSI and refuses files that hold none of our sections. LoadConfigFile applies a file
 * through the window's callbacks and records in a ConfigFileState what the later save needs. That
 * state keeps whether writing is allowed, the keyboard sections no attached keyboard matched, and
 * the options. SaveConfigFile rebuilds the whole file from the lists and that state, and replaces
 * the old file through a temporary one.
 */
#include "model/Config.h"

#include "model/AsciiText.h"
#include "model/FileStore.h"
#include "model/IniFile.h"

void RelinkMacros(const MacroList& macros, THIDKeyboard* keyboard) {
  if (!keyboard) return;
  for (const auto& macro : macros) {
    if (macro->Keyboard == keyboard) macro->KeyboardName = keyboard->Name;
    if (!macro->Keyboard && macro->KeyboardName == keyboard->Name) macro->Keyboard = keyboard;
  }
}

// Numbering stops at the first section that SectionPresent rejects, and a section counts only if
// it holds a named key with a value. So an empty "Macro.3" hides "Macro.4" and everything after
// it.
AbsentKeyboardList LoadConfig(const IniFile& file, const KeyboardList& keyboards, const ConfigLoadActions& actions) {
  AbsentKeyboardList absent;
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
    // A keyboard section without a SystemID is neither matched nor kept, so the next save drops
    // it.
    if (systemId.empty()) continue;
    bool attached = false;
    // `attached` is reset for each section, so two sections with the same SystemID both rename the
    // same keyboard, and the later name wins.
    for (size_t i = 0; i < keyboards.size() && !attached; ++i) {
      THIDKeyboard* keyboard = keyboards[i].get();
      if (keyboard->SystemID != systemId) continue;
      keyboard->Name = file.ReadString(section, "Name", keyboard->Name);
      actions.KeyboardRenamed(i);
      actions.RelinkMacros(keyboard);
      attached = true;
    }
    if (!attached) {
      AbsentKeyboard& kept = absent.emplace_back();
      kept.SystemID = systemId;
      // Name stays empty unless the key has a value, so a section without "Name" is written back
      // without one.
      if (file.HasValue(section, "Name")) kept.Name = file.ReadString(section, "Name", "");
    }
  }
  return absent;
}

IniFile BuildConfig(const KeyboardList& keyboards, const MacroList& macros, const AbsentKeyboardList& absent) {
  IniFile file;
  size_t number = 0;
  // Attached keyboards first, then the absent rows, each in list order: a run in which nothing
  // was plugged or unplugged writes the file it read.
  for (const auto& keyboard : keyboards)
    if (keyboard->Attached()) keyboard->SaveToIni(file, "Keyboard." + std::to_string(number++));
  for (const auto& keyboard : keyboards) {
    if (keyboard->Attached()) continue;
    // `number` goes on counting from the attached keyboards. With two attached, one unattached row
    // and two absent sections, they become Keyboard.0-1, Keyboard.2 and Keyboard.3-4.
    const std::string section = "Keyboard." + std::to_string(number++);
    if (keyboard->SaveName) file.WriteString(section, "Name", keyboard->Name);
    file.WriteString(section, "SystemID", keyboard->SystemID);
  }
  for (size_t i = 0; i < absent.size(); ++i) {
    const std::string section = "Keyboard." + std::to_string(number + i);
    if (absent[i].Name) file.WriteString(section, "Name", *absent[i].Name);
    file.WriteString(section, "SystemID", absent[i].SystemID);
  }
  for (size_t i = 0; i < macros.size(); ++i) macros[i]->SaveToIni(file, "Macro." + std::to_string(i));
  return file;
}

ConfigOptions ReadOptions(const IniFile& file) {
  ConfigOptions options;
  // Any nonzero integer counts as on. A value that is missing or does not parse reads as 0, off.
  options.StartWithWindows = file.ReadInteger(kOptionsSection, "StartWithWindows", 0) != 0;
  options.StartMinimized = file.ReadInteger(kOptionsSection, "StartMinimized", 0) != 0;
  return options;
}

void WriteOptions(IniFile& file, const ConfigOptions& options) {
  if (options == ConfigOptions{}) return;
  file.WriteInteger(kOptionsSection, "StartWithWindows", options.StartWithWindows ? 1 : 0);
  file.WriteInteger(kOptionsSection, "StartMinimized", options.StartMinimized ? 1 : 0);
}

namespace {

// UTF-16 text, recognised by its byte-order mark, in the ANSI code page; other bytes unchanged.
std::string ToAnsiText(FileStore& files, const std::string& bytes) {
  // On a text shorter than two bytes the compares simply fail, so an empty file is returned as it
  // is.
  const bool little = bytes.compare(0, 2, "\xFF\xFE") == 0, big = bytes.compare(0, 2, "\xFE\xFF") == 0;
  if (!little && !big) return bytes;
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // A trailing odd byte is dropped. The bytes FF FE 41 00 give the single character 'A'.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    text += static_cast<char16_t>(little ? first | second << 8 : second | first << 8);
  }
  return files.WideToAnsi(text);
}

// Something other than our sections (another program's file, a file in an encoding we do not
// know, a damaged one) is not ours to replace.
bool HoldsOurSections(const IniFile& file) {
  // SectionNames lists each name once, and SectionPresent rejects sections that hold only comments
  // or keys without values.
  for (const std::string& name : file.SectionNames())
    if ((StartsWithIgnoringAsciiCase(name, "keyboard.") || StartsWithIgnoringAsciiCase(name, "macro.") ||
         EqualIgnoringAsciiCase(name, "options")) &&
        file.SectionPresent(name))
      return true;
  return false;
}

// The system's texts end with a full stop and a line break, which would end our sentence early.
std::string AsClause(std::string text) {
  // For example, "Access is denied.\r\n" becomes "Access is denied". Text made only of those
  // characters becomes "read error".
  while (!text.empty() && (text.back() == '.' || text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text.empty() ? "read error" : text;
}

}  // namespace

ConfigFileRead ReadConfigFile(FileStore& files, const std::string& path) {
  ConfigFileRead read;
  // A missing file gives NoFile, which still allows the save to create it.
  if (!files.Exists(path)) return read;
  read.Result = ConfigFileRead::NotRead;
  FileReadResult content = files.ReadAll(path, kConfigSizeLimit);
  if (content.Result == FileReadResult::TooLarge) {
    // With the 16 MiB limit this reads "it is larger than 16 MiB".
    read.Problem = "it is larger than " + std::to_string(kConfigSizeLimit >> 20) + " MiB";
    return read;
  }
  if (content.Result != FileReadResult::Read) {
    read.Problem = AsClause(content.Error);
    return read;
  }
  IniFile file = IniFile::Parse(ToAnsiText(files, content.Bytes));
  // A file that parses to no keys at all, such as blank lines or bare headers, counts as read and
  // may be overwritten.
  if (!file.Empty() && !HoldsOurSections(file)) {
    read.Problem = "it holds no keyboard or macro section";
    return read;
  }
  read.Result = ConfigFileRead::Read;
  read.File = std::move(file);
  return read;
}

std::string ConfigNotReadMessage(const std::string& problem) {
  return "tavrel.ini could not be read: " + problem + "; it will not be overwritten";
}

void WriteConfigFile(FileStore& files, const std::string& path, const IniFile& file) {
  const std::string bytes = file.Write();
  if (bytes.empty()) {
    // Nothing to write: no file remains, and whether the removal worked is not examined.
    if (files.Exists(path)) files.Remove(path);
    return;
  }
  const std::string temporary = path + ".tmp";
  // If either step fails, the temporary file is removed, the old file is left in place and the
  // error is thrown.
  if (files.WriteAll(temporary, bytes) && files.Replace(temporary, path)) return;
  files.Remove(temporary);
  throw EIniFileException("Unable to write to " + path);
}

ConfigLocation ChooseConfigLocation(bool programFolderWritable, const std::string& besideProgram,
                                    const std::string& userFile, FileStore& files) {
  if (programFolderWritable) return {besideProgram, besideProgram};
  // Until the user's copy exists, the settings are read from beside the program but saved to the
  // user's copy, which then takes over.
  return {files.Exists(userFile) ? userFile : besideProgram, userFile};
}

ConfigFileRead::Outcome LoadConfigFile(FileStore& files, ConfigFileState& state, const KeyboardList& keyboards,
                                       const ConfigLoadActions& actions) {
  ConfigFileRead read = ReadConfigFile(files, state.Location.ReadPath);
  state.MayWrite = read.Result != ConfigFileRead::NotRead;
  state.NotReadProblem = read.Problem;
  // The absent keyboards and options are cleared before reading, so a reload that fails keeps
  // nothing from an earlier load for the save.
  state.AbsentKeyboards.clear();
  state.Options = {};
  if (read.Result == ConfigFileRead::Read) {
    state.AbsentKeyboards = LoadConfig(read.File, keyboards, actions);
    state.Options = ReadOptions(read.File);
  }
  return read.Result;
}

bool SaveConfigFile(FileStore& files, const ConfigFileState& state, const KeyboardList& keyboards,
                    const MacroList& macros) {
  // When the file was not read, nothing is built or written.
  if (!state.MayWrite) return false;
  IniFile file = BuildConfig(keyboards, macros, state.AbsentKeyboards);
  WriteOptions(file, state.Options);
  WriteConfigFile(files, state.Location.WritePath, file);
  return true;
}
