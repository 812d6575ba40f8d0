#pragma once
// Running a macro's action: typing its key sequence or sending its simulator event.
#include "model/KeyboardMacro.h"
#include "simapi/SimTypes.h"

class KeyboardApi;

// What firing a macro may touch: the keyboard (for key sequences) and the simulator client
// library's functions (for simulator events; null when the library is not loaded) with the
// session that is not closed, if any: a registration of a closed session sends nothing.
struct MacroServices {
  KeyboardApi* Keys = nullptr;
  const SimFunctions* Sim = nullptr;
  SimHandleType Session = nullptr;
};

// Runs a macro's action. A bad repeat count in the sequence leaves as an exception, after every
// key before it was sent and every modifier let up.
void FireMacro(const TMacroFiring& firing, const MacroServices& services);
