#include "model/KeyboardMacro.h"

#include <cstdint>

#include "model/IniFile.h"
#include "sendkeys/SendKeys.h"

void FireMacro(const TMacroFiring& firing, const MacroServices& services) {
  if (firing.Action == maSequence && services.Keys) SendKeys(firing.Sequence.c_str(), false, *services.Keys);
  if (firing.Action == maSimEvent && firing.SimHandle != nullptr && firing.SimHandle == services.Session &&
      firing.SCEventID >= 0 && services.Sim && services.Sim->TransmitClientEvent) {
    // Object 0 is the user's aircraft; group 1 read as a priority (flag 16) is the highest. The
    // value travels as the event's 32 data bits, so a negative axis position arrives as such.
    services.Sim->TransmitClientEvent(firing.SimHandle, 0, static_cast<uint32_t>(firing.SCEventID),
                                      static_cast<uint32_t>(firing.SCEventData), 1, 16);
  }
}

TMacroFiring TKeyboardMacro::Snapshot() const {
  return TMacroFiring{Name, Action, Sequence, SCEventID, SCEventData, SimHandle};
}

void TKeyboardMacro::Fire(const MacroServices& services) const { FireMacro(Snapshot(), services); }

bool TKeyboardMacro::LoadFromIni(const IniFile& file, const std::string& section) {
  bool valid = true;
  KeyboardName = file.ReadString(section, "Keyboard", "");
  Name = file.ReadString(section, "Name", "");
  KeyCode = file.ReadInteger(section, "KeyCode", -1);
  const std::string action = file.ReadString(section, "Action", "");
  if (action == "SIMC")
    Action = maSimEvent;
  else if (action == "SEQ")
    Action = maSequence;
  else
    valid = false;
  Sequence = file.ReadString(section, "Sequence", "");
  SCEvent = file.ReadString(section, "SCEvent", "");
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

std::optional<int32_t> ParseEventData(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size() || text.size() - i > 10) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}
