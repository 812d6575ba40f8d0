#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Keyboard.h"
#include "model/KeyboardMacro.h"

class IniFile;
class FileStore;

using KeyboardList = std::vector<std::unique_ptr<THIDKeyboard>>;
using MacroList = std::vector<std::unique_ptr<TKeyboardMacro>>;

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

// Applies a configuration: macro sections first ("Macro.0", "Macro.1", ... up to the first
// missing number; invalid ones are dropped), then keyboard sections, each matched to the first
// attached keyboard with exactly its "SystemID".
void LoadConfig(const IniFile& file, const KeyboardList& keyboards, const ConfigLoadActions& actions);

// The configuration as it is saved: keyboards, then macros, numbered by list position.
IniFile BuildConfig(const KeyboardList& keyboards, const MacroList& macros);

// Reads the file at `path`; a missing or unreadable file gives an empty configuration.
// False when there is no file.
bool ReadConfigFile(FileStore& files, const std::string& path, IniFile& file);

// Replaces the file at `path` by `file`'s content: written whole to a temporary file beside
// it, then put in its place in one step, so the old file survives any failure byte for byte.
// Nothing to write removes the file. Throws EIniFileException "Unable to write to <path>".
void WriteConfigFile(FileStore& files, const std::string& path, const IniFile& file);
