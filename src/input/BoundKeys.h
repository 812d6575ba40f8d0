#pragma once
// The keys the hook library asks the window about. Every other key passes without a question,
// so typing costs nothing while no macro is bound to the key.
#include <array>
#include <cstdint>

#include "model/KeyboardMacro.h"

// One bit per virtual key: bit (key % 32) of word (key / 32), the layout the hook library takes.
using KeySet = std::array<uint32_t, 8>;

inline bool KeyInSet(const KeySet& keys, uint32_t virtualKey) {
  return virtualKey < 256 && ((keys[virtualKey / 32] >> (virtualKey % 32)) & 1u) != 0;
}

// The keys that can fire a macro: those of macros tied to an attached keyboard. A macro without
// a keyboard never fires, and a key code beyond 255 is never the key of a notification.
KeySet BoundKeys(const MacroList& macros);
