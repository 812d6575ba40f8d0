#include "app/MacroFiring.h"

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
