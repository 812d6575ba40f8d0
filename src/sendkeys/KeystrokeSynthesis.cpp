#include "sendkeys/KeystrokeSynthesis.h"

namespace {

// Index into ModifierHeld, or -1 for a key that is not Shift, Ctrl or Alt.
int ModifierIndex(uint8_t virtualKey) {
  switch (virtualKey) {
    case kVkShift: return 0;
    case kVkControl: return 1;
    case kVkMenu: return 2;
    default: return -1;
  }
}

uint8_t ScanCodeOf(TSendKeysState& state, uint8_t virtualKey) {
  return static_cast<uint8_t>(state.Api.MapVirtualKey(virtualKey, 0) & 0xFF);
}

// NumLock is a toggle the thread's own key state holds; flipping it there changes what the
// numeric pad types without sending a key the focus window would see.
void ToggleNumLock(TSendKeysState& state) {
  const bool on = (state.Api.GetKeyState(kVkNumLock) & 1) != 0;
  uint8_t keys[256] = {};
  // Writing back a state we could not read would let every key of the thread up.
  if (!state.Api.GetKeyboardState(keys)) return;
  if (on)
    keys[kVkNumLock] &= static_cast<uint8_t>(~1u);
  else
    keys[kVkNumLock] |= 1;
  state.Api.SetKeyboardState(keys);
}

}  // namespace

void EmitKeyEvent(TSendKeysState& state, uint8_t virtualKey, uint8_t scanCode, uint32_t flags) {
  state.Api.KeybdEvent(virtualKey, scanCode, flags, kSyntheticKeyMarker);
  if (const int m = ModifierIndex(virtualKey); m >= 0) state.ModifierHeld[m] = (flags & kKeyEventKeyUp) == 0;
  if (state.Wait) state.Api.PumpKeyboardMessages();
}

void PressKey(TSendKeysState& state, uint8_t virtualKey, uint16_t count, bool withRelease) {
  if (virtualKey == kVkNumLock) {
    ToggleNumLock(state);
    return;
  }
  const uint8_t scanCode = ScanCodeOf(state, virtualKey);
  const uint32_t extended = ExtendedKeySet.Contains(virtualKey) ? kKeyEventExtended : 0;
  for (unsigned i = 0; i < count; ++i) {
    EmitKeyEvent(state, virtualKey, scanCode, extended);
    if (withRelease) EmitKeyEvent(state, virtualKey, scanCode, extended | kKeyEventKeyUp);
  }
}

void ReleaseKey(TSendKeysState& state, uint8_t virtualKey) {
  EmitKeyEvent(state, virtualKey, ScanCodeOf(state, virtualKey), kKeyEventKeyUp);
}

void PressKeyCombo(TSendKeysState& state, uint16_t keyAndShift, uint16_t count, bool withRelease) {
  const unsigned shiftState = keyAndShift >> 8;
  const auto key = static_cast<uint8_t>(keyAndShift & 0xFF);
  if (shiftState & 1) PressKey(state, kVkShift, 1, false);
  if (shiftState & 2) PressKey(state, kVkControl, 1, false);
  if (shiftState & 4) PressKey(state, kVkMenu, 1, false);
  PressKey(state, key, count, withRelease);
  // Released in the order they were pressed; the receiving side only looks at the final state.
  if (shiftState & 1) ReleaseKey(state, kVkShift);
  if (shiftState & 2) ReleaseKey(state, kVkControl);
  if (shiftState & 4) ReleaseKey(state, kVkMenu);
}

void ReleasePendingModifiers(TSendKeysState& state) {
  if (state.InGroup) return;
  if (state.ShiftPending) ReleaseKey(state, kVkShift);
  if (state.CtrlPending) ReleaseKey(state, kVkControl);
  if (state.AltPending) ReleaseKey(state, kVkMenu);
  state.ShiftPending = state.CtrlPending = state.AltPending = false;
}

void ReleaseHeldModifiers(TSendKeysState& state) {
  static constexpr uint8_t modifiers[3] = {kVkShift, kVkControl, kVkMenu};
  for (int m = 0; m < 3; ++m)
    if (state.ModifierHeld[m]) ReleaseKey(state, modifiers[m]);
}
