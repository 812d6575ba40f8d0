#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "sim/SimTypes.h"

class IniFile;
class THIDKeyboard;
class KeyboardApi;

enum TMacroAction : uint8_t { maSequence = 0, maSimEvent = 1 };

// What firing a macro may touch: the keyboard (for key sequences) and the simulator client
// library's functions (for simulator events; null when the library is not loaded) with the
// session that is not closed, if any: a registration of a closed session sends nothing.
struct MacroServices {
  KeyboardApi* Keys = nullptr;
  const SimFunctions* Sim = nullptr;
  SimHandleType Session = nullptr;
};

// What firing a macro reads, copied when its trigger is swallowed: the firing runs later, and the
// macro may be edited or deleted by then.
struct TMacroFiring {
  std::string Name;
  TMacroAction Action = maSequence;
  std::string Sequence;
  int32_t SCEventID = -1;
  int32_t SCEventData = 0;
  SimHandleType SimHandle = nullptr;
};

// Runs a macro's action. A bad repeat count in the sequence leaves as an exception, after every
// key before it was sent and every modifier let up.
void FireMacro(const TMacroFiring& firing, const MacroServices& services);

// A simulator event's value as written in the file and typed in the editor: an optional sign and
// decimal digits within the signed 32-bit range; anything else is no value.
std::optional<int32_t> ParseEventData(const std::string& text);

class TKeyboardMacro {
 public:
  std::string Name;
  TMacroAction Action = maSequence;
  std::string Sequence;
  std::string SCEvent;
  int32_t SCEventData = 0;  // the value sent with the event (a heading, an axis position)
  std::string KeyboardName;
  THIDKeyboard* Keyboard = nullptr;  // not owned; never reset to null once set
  int32_t KeyCode = 0;
  int32_t SCEventID = -1;
  SimHandleType SimHandle = nullptr;

  TMacroFiring Snapshot() const;
  // Runs the macro's action, as FireMacro does with a snapshot taken now.
  void Fire(const MacroServices& services) const;

  bool LoadFromIni(const IniFile& file, const std::string& section);
  void SaveToIni(IniFile& file, const std::string& section) const;
};
