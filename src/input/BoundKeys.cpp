/*
 * Sets one bit for the key code of each macro tied to an attached keyboard.
 */
#include "input/BoundKeys.h"

#include "model/Keyboard.h"

KeySet BoundKeys(const MacroList& macros) {
  KeySet keys{};
  for (const auto& macro : macros) {
    if (!macro || !macro->Keyboard || !macro->Keyboard->Attached()) continue;
    if (macro->KeyCode < 0 || macro->KeyCode > 255) continue;
    const auto key = static_cast<uint32_t>(macro->KeyCode);
    // Key 65 sets bit 1 of word 2.
    keys[key / 32] |= 1u << (key % 32);
  }
  return keys;
}
