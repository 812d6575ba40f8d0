#pragma once
#include <cstdint>
#include <string>

#include "sim/SimTypes.h"

class IniFile;
class THIDKeyboard;
class KeyboardApi;

enum TMacroAction : uint8_t { maSequence = 0, maSimEvent = 1 };

// What firing a macro may touch: the keyboard (for key sequences) and the simulator client
// library's functions (for simulator events; null when the library is not loaded).
struct MacroServices {
  KeyboardApi* Keys = nullptr;
  const SimFunctions* Sim = nullptr;
};

// What firing a macro reads, copied when its trigger is swallowed: the firing runs later, and the
// macro may be edited or deleted by then.
struct TMacroFiring {
  std::string Name;
  TMacroAction Action = maSequence;
  std::string Sequence;
  int32_t SCEventID = -1;
  SimHandleType SimHandle = nullptr;
};

// Runs a macro's action. A bad repeat count in the sequence leaves as an exception, after every
// key before it was sent and every modifier let up.
void FireMacro(const TMacroFiring& firing, const MacroServices& services);

class TKeyboardMacro {
 public:
  std::string Name;
  TMacroAction Action = maSequence;
  std::string Sequence;
  std::string SCEvent;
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
