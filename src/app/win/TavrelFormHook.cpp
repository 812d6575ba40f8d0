// Which keys the hook library asks the window about.
#include "TavrelForm.h"

#include "input/BoundKeys.h"

void TTavrelForm::UpdateHookKeys() {
  // Learning a key must see the key whatever it is; the debug log shows every key.
  HookAsksForLearning_ = Scanning;
  if (HookSet) Hook_.SetKeys(BoundKeys(Macros), Scanning || LoggingOn());
}
