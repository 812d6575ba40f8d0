#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/SyntheticKeys.h"
#include "sendkeys/KeyboardApi.h"

inline constexpr uint8_t kVkShift = 16;
inline constexpr uint8_t kVkControl = 17;
inline constexpr uint8_t kVkMenu = 18;
inline constexpr uint8_t kVkReturn = 13;
inline constexpr uint8_t kVkNumLock = 144;

// keybd_event flags as we pass them: bit 0 KEYEVENTF_EXTENDEDKEY, bit 1 KEYEVENTF_KEYUP.
inline constexpr uint32_t kKeyEventExtended = 1;
inline constexpr uint32_t kKeyEventKeyUp = 2;

// The state of one SendKeys call. Nothing here outlives the call, so a SendKeys that runs inside
// another one (from a message box or the message pump) cannot disturb the outer call.
struct TSendKeysState {
  explicit TSendKeysState(KeyboardApi& api, bool wait = false) : Api(api), Wait(wait) {}

  KeyboardApi& Api;
  bool Wait = false;
  bool InGroup = false;
  bool ShiftPending = false;
  bool CtrlPending = false;
  bool AltPending = false;
  // Shift, Ctrl and Alt (in that order) as this call left them: pressed and not let up since.
  // Lets the call let its own modifiers up when it stops early, without touching anyone else's.
  std::array<bool, 3> ModifierHeld{};
  // Messages for the user, shown once the keys are sent and the modifiers let up: a box in the
  // middle would leave a modifier down while it is open and send the rest of the keys wherever
  // the focus went meanwhile.
  std::vector<std::string> Errors;
};

// The keys whose events need KEYEVENTF_EXTENDEDKEY: the navigation block, which shares its scan
// codes with the numeric pad and is told apart only by that flag.
class TExtendedKeySet {
 public:
  constexpr TExtendedKeySet(std::initializer_list<uint8_t> keys) {
    for (uint8_t k : keys) bits_[k / 64] |= uint64_t{1} << (k % 64);
  }
  constexpr bool Contains(uint8_t key) const { return (bits_[key / 64] >> (key % 64)) & 1; }

 private:
  std::array<uint64_t, 4> bits_{};
};

inline constexpr TExtendedKeySet ExtendedKeySet{33, 34, 35, 36, 37, 38, 39, 40, 45, 46};

void EmitKeyEvent(TSendKeysState& state, uint8_t virtualKey, uint8_t scanCode, uint32_t flags);
void PressKey(TSendKeysState& state, uint8_t virtualKey, uint16_t count, bool withRelease);
void ReleaseKey(TSendKeysState& state, uint8_t virtualKey);
// keyAndShift as VkKeyScanA returns it: low byte the key, high byte 1 Shift, 2 Ctrl, 4 Alt.
void PressKeyCombo(TSendKeysState& state, uint16_t keyAndShift, uint16_t count, bool withRelease);
void ReleasePendingModifiers(TSendKeysState& state);
// Lets up every Shift, Ctrl and Alt that this call pressed and has not let up; for the ways out
// of SendKeys that would otherwise leave the user's keyboard with a modifier stuck down.
void ReleaseHeldModifiers(TSendKeysState& state);
