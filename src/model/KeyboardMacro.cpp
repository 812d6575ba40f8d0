#include "model/KeyboardMacro.h"

#include "model/IniFile.h"
#include "sendkeys/SendKeys.h"

void FireMacro(const TMacroFiring& firing, const MacroServices& services) {
  if (firing.Action == maSequence && services.Keys) SendKeys(firing.Sequence.c_str(), false, *services.Keys);
  if (firing.Action == maSimEvent && firing.SimHandle != nullptr && firing.SCEventID >= 0 && services.Sim &&
      services.Sim->TransmitClientEvent) {
    // Object 0 is the user's aircraft; group 1 read as a priority (flag 16) is the highest.
    services.Sim->TransmitClientEvent(firing.SimHandle, 0, static_cast<uint32_t>(firing.SCEventID), 0, 1, 16);
  }
}

TMacroFiring TKeyboardMacro::Snapshot() const { return TMacroFiring{Name, Action, Sequence, SCEventID, SimHandle}; }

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
}
