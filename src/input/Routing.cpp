/*
 * Classifies raw records as counted key-downs, key-ups or synthesised keys, and turns a record's
 * scan code into the hook's form. It also finds an attached keyboard by its handle and formats the
 * debug lines for raw input and hook notifications.
 */
#include "input/Routing.h"

bool IsKeyDownRecord(const RawKeyInput& input) {
  return input.Type == kRawTypeKeyboard && (input.Message == kMessageKeyDown || input.Message == kMessageSysKeyDown);
}

bool IsKeyUpRecord(const RawKeyInput& input) {
  // A key-up is known by its message or by the break flag alone.
  return input.Type == kRawTypeKeyboard && (input.Message == kMessageKeyUp || input.Message == kMessageSysKeyUp ||
                                            (input.Flags & kRawFlagBreak) != 0);
}

bool IsSynthetic(const RawKeyInput& input) { return input.ExtraInformation == kSyntheticKeyMarker; }

bool IsCountedKeyDown(const RawKeyInput& input) { return IsKeyDownRecord(input) && !IsSynthetic(input); }

uint16_t RecordScan(const RawKeyInput& input) {
  // Keeps only the low byte of the make code. Example: make code 0x1D with the E0 flag gives
  // 0x11D.
  return static_cast<uint16_t>((input.MakeCode & 0xFF) | ((input.Flags & kRawFlagE0) ? 0x100 : 0));
}

THIDKeyboard* FindKeyboardByHandle(const KeyboardList& keyboards, uint32_t handle) {
  for (const auto& keyboard : keyboards)
    if (keyboard->Attached() && keyboard->Handle == handle) return keyboard.get();
  return nullptr;
}

std::string RawInputLogLine(const RawKeyInput& input) {
  return "WM_INPUT message: " + std::to_string(input.VKey) + ", last dev set to " + std::to_string(input.Device) +
         ", ext info :" + std::to_string(input.ExtraInformation);
}

std::string HookLogLine(int32_t key, uint32_t lastDevice) {
  return "Hook message: " + std::to_string(key) + ", last dev " + std::to_string(lastDevice);
}
