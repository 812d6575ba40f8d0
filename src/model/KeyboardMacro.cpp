/*
 * Loads and saves one macro's configuration section, copies what firing needs, and formats key
 * codes and event values; SaveToIni writes each field in the form LoadFromIni reads back.
 */
#include "model/KeyboardMacro.h"

#include <cstdint>

#include "model/AsciiText.h"
#include "model/IniFile.h"

TMacroFiring TKeyboardMacro::Snapshot() const {
  return TMacroFiring{Name, Action, Sequence, SCEventID, SCEventData, SimHandle};
}

bool TKeyboardMacro::LoadFromIni(const IniFile& file, const std::string& section) {
  bool valid = true;
  KeyboardName = file.ReadString(section, "Keyboard", "");
  Name = file.ReadString(section, "Name", "");
  // -1 marks a missing or non-numeric KeyCode, which the check further down turns into an invalid
  // macro.
  KeyCode = file.ReadInteger(section, "KeyCode", -1);
  const std::string action = file.ReadString(section, "Action", "");
  // Any other text leaves Action as it was and makes the macro invalid, but the remaining fields
  // are still read.
  if (action == "SIMC")
    Action = maSimEvent;
  else if (action == "SEQ")
    Action = maSequence;
  else
    valid = false;
  Sequence = file.ReadString(section, "Sequence", "");
  SCEvent = file.ReadString(section, "SCEvent", "");
  // Text that ParseEventData rejects reads as 0, the same as a missing key, which is why SaveToIni
  // can leave a 0 out.
  SCEventData = ParseEventData(file.ReadString(section, "SCEventData", "")).value_or(0);
  if (KeyboardName.empty() || KeyCode < 0) valid = false;
  return valid;
}

void TKeyboardMacro::SaveToIni(IniFile& file, const std::string& section) const {
  file.WriteString(section, "Keyboard", KeyboardName);
  file.WriteString(section, "Name", Name);
  file.WriteInteger(section, "KeyCode", KeyCode);
  file.WriteString(section, "Action", Action == maSimEvent ? "SIMC" : "SEQ");
  file.WriteString(section, "Sequence", Sequence);
  file.WriteString(section, "SCEvent", SCEvent);
  // Files of macros without a value stay as they were.
  if (SCEventData != 0) file.WriteString(section, "SCEventData", std::to_string(SCEventData));
}

// For example key code 65 with "a" gives "65  (a)", with two spaces before the parenthesis.
std::string KeyCodeText(int32_t keyCode, const std::string& characters) {
  return std::to_string(keyCode) + "  (" + characters + ")";
}

std::optional<int32_t> ParseEventData(const std::string& text) { return ParseInt32(text, HexForms::None); }
