// Which keys the hook library asks the window about.
#include "TavrelForm.h"

#include "input/BoundKeys.h"

void TTavrelForm::UpdateHookKeys() {
  // Learning a key must see the key whatever it is; the debug log shows every key.
  if (Core_.HookSet) Hook_.SetKeys(BoundKeys(Core_.Macros()), Core_.Scanning() || LoggingOn());
}
