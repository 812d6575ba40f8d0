#pragma once
#include <cstdint>
#include <string>

// <windows.h> maps these names onto its A/W functions; the members below keep their own names
// whichever order the headers come in.
#ifdef VkKeyScan
#undef VkKeyScan
#endif
#ifdef MapVirtualKey
#undef MapVirtualKey
#endif

// The keyboard services the key-sequence sender needs. The Win32 shell passes the real
// functions; tests pass a fake that behaves like a US-layout keyboard.
class KeyboardApi {
 public:
  virtual ~KeyboardApi() = default;
  virtual void KeybdEvent(uint8_t virtualKey, uint8_t scanCode, uint32_t flags, uintptr_t extraInfo) = 0;
  // VkKeyScanA: low byte virtual key, high byte shift state; 0xFFFF when no key types the character.
  virtual uint16_t VkKeyScan(char ch) = 0;
  virtual uint32_t MapVirtualKey(uint32_t code, uint32_t mapType) = 0;
  virtual int16_t GetKeyState(int virtualKey) = 0;
  virtual bool GetKeyboardState(uint8_t state[256]) = 0;
  virtual bool SetKeyboardState(const uint8_t state[256]) = 0;
  // Modal message box, caption "SendKeys", OK button; returns when the user closes it.
  virtual void ShowMessage(const std::string& text) = 0;
  // Removes and dispatches the keyboard messages (256..265) waiting in the calling thread's queue.
  virtual void PumpKeyboardMessages() = 0;
};
