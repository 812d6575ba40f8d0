#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/IniFile.h"

#include "model/Keyboard.h"
#include "model/KeyboardMacro.h"

class FileStore;

// Ties macros to `keyboard` by name. Identity is tested before the name, so macros already tied
// to it take its current name, macros tied to no keyboard are tied when their keyboard name
// equals its name exactly (letter case included), and macros tied elsewhere never move.
void RelinkMacros(const MacroList& macros, THIDKeyboard* keyboard);

// What loading changes is applied through the window, which mirrors it into its controls.
struct ConfigLoadActions {
  // Appends a valid macro to the macro list (entry text: its Name).
  std::function<void(std::unique_ptr<TKeyboardMacro>)> AppendMacro;
  // The keyboard at this position of the keyboard list has just been given its saved name.
  std::function<void(size_t index)> KeyboardRenamed;
  // Ties the loaded macros to a keyboard whose saved name was applied, and refreshes the editor.
  std::function<void(THIDKeyboard* keyboard)> RelinkMacros;
};

// A keyboard section whose "SystemID" matched no attached keyboard. It is written back as it
// was read, so a keyboard that is unplugged for one run keeps its name and its macros.
struct AbsentKeyboard {
  std::string SystemID;
  std::optional<std::string> Name;  // none when the section had no "Name"
};
using AbsentKeyboardList = std::vector<AbsentKeyboard>;

// Applies a configuration: macro sections first ("Macro.0", "Macro.1", ... up to the first
// missing number; invalid ones are dropped), then keyboard sections, each matched to the first
// attached keyboard with exactly its "SystemID". Returns the sections no attached keyboard
// matched, in the order they were read.
AbsentKeyboardList LoadConfig(const IniFile& file, const KeyboardList& keyboards, const ConfigLoadActions& actions);

// The configuration as it is saved: the attached keyboards, then the absent rows of the list,
// then the absent sections not listed, then the macros; keyboards and macros numbered by position.
IniFile BuildConfig(const KeyboardList& keyboards, const MacroList& macros, const AbsentKeyboardList& absent = {});

// The program's own settings, in the section "Options". Older versions never read that section
// and drop it at their next save; a file without it gives every option off.
struct ConfigOptions {
  bool StartWithWindows = false;
  bool StartMinimized = false;
  bool operator==(const ConfigOptions&) const = default;
};
inline constexpr const char* kOptionsSection = "Options";
ConfigOptions ReadOptions(const IniFile& file);
// Writes the section only when an option is on, so a user who never sets one keeps a file that
// older versions write byte for byte the same.
void WriteOptions(IniFile& file, const ConfigOptions& options);

// A file larger than this is not one we wrote: it is neither read nor overwritten.
constexpr std::size_t kConfigSizeLimit = std::size_t{16} << 20;

// What reading the configuration file found.
struct ConfigFileRead {
  enum Outcome { NoFile, Read, NotRead };
  Outcome Result = NoFile;
  IniFile File;         // Read: the parsed file
  std::string Problem;  // NotRead: why, in words for the user
};

// Reads and parses the file at `path`. A file in UTF-16 (marked by its byte-order mark) is
// converted to the ANSI code page, as the profile functions read it. A file that exists but
// could not be read, is too large, or holds something yet no keyboard or macro section, is
// NotRead: the program must not write over it.
ConfigFileRead ReadConfigFile(FileStore& files, const std::string& path);

// "tavrel.ini could not be read: <problem>; it will not be overwritten"
std::string ConfigNotReadMessage(const std::string& problem);

// Replaces the file at `path` by `file`'s content: written whole to a temporary file beside
// it, then put in its place in one step, so the old file survives any failure byte for byte.
// Nothing to write removes the file. Throws EIniFileException "Unable to write to <path>".
void WriteConfigFile(FileStore& files, const std::string& path, const IniFile& file);

// Where the configuration is read from and written to.
struct ConfigLocation {
  std::string ReadPath, WritePath;
};

// Beside the program while the program's folder can be written. Otherwise the user's own copy
// (`userFile`), which starts out as the file beside the program until it exists.
ConfigLocation ChooseConfigLocation(bool programFolderWritable, const std::string& besideProgram,
                                    const std::string& userFile, FileStore& files);

// What the window keeps of its configuration file from the load to the save.
struct ConfigFileState {
  ConfigLocation Location;
  // True once the file was read or found missing. False when it existed but was not read, and
  // before the load has run: the save then leaves the file alone.
  bool MayWrite = false;
  std::string NotReadProblem;
  AbsentKeyboardList AbsentKeyboards;
  ConfigOptions Options;
};

// Reads the file at `state.Location.ReadPath` and applies it as LoadConfig does, recording in
// `state` what the save needs (the options among it). The file-level outcome is returned (its File already applied).
ConfigFileRead::Outcome LoadConfigFile(FileStore& files, ConfigFileState& state, const KeyboardList& keyboards,
                                       const ConfigLoadActions& actions);

// The save: the configuration and the options written to `state.Location.WritePath`, unless the file was not
// read (then nothing is touched and the result is false). Throws as WriteConfigFile.
bool SaveConfigFile(FileStore& files, const ConfigFileState& state, const KeyboardList& keyboards,
                    const MacroList& macros);
