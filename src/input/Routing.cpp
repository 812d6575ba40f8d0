#include "input/Routing.h"

bool IsCountedKeyDown(const RawKeyInput& input) {
  return input.Type == kRawTypeKeyboard && input.ExtraInformation != kSyntheticKeyMarker &&
         (input.Message == kMessageKeyDown || input.Message == kMessageSysKeyDown);
}

THIDKeyboard* FindKeyboardByHandle(const KeyboardList& keyboards, uint32_t handle) {
  for (const auto& keyboard : keyboards)
    if (keyboard->Handle == handle) return keyboard.get();
  return nullptr;
}

TKeyboardMacro* FindHookMatch(const MacroList& macros, uint32_t lastDevice, int32_t key) {
  for (const auto& macro : macros)
    if (macro->Keyboard && macro->Keyboard->Handle == lastDevice && macro->KeyCode == key) return macro.get();
  return nullptr;
}

std::string RawInputLogLine(const RawKeyInput& input) {
  return "WM_INPUT message: " + std::to_string(input.VKey) + ", last dev set to " + std::to_string(input.Device) +
         ", ext info :" + std::to_string(input.ExtraInformation);
}

std::string HookLogLine(int32_t key, uint32_t lastDevice) {
  return "Hook message: " + std::to_string(key) + ", last dev " + std::to_string(lastDevice);
}

std::string TestScanCodeText(uint16_t virtualKey, const std::string& characters) {
  return std::to_string(virtualKey) + "  (" + characters + ")";
}
