// Which keys the hook library asks the window about.
#include "TavrelForm.h"

#include "input/BoundKeys.h"
#include "input/Keytrap.h"

void TTavrelForm::UpdateHookKeys() {
  // Learning a key must see the key whatever it is; the debug log shows every key.
  HookAsksForLearning_ = Scanning;
  if (!HookSet) return;
  const KeySet keys = BoundKeys(Macros);
  static_assert(sizeof(KeySet) == 8 * sizeof(DWORD), "the hook library takes 256 bits in 8 words");
  SetHookKeys(reinterpret_cast<const DWORD*>(keys.data()), Scanning || LoggingOn());
}
