#pragma once
#include <functional>

#include "sendkeys/KeyboardApi.h"

// The real keyboard: keybd_event, VkKeyScanA, MapVirtualKeyA, the thread's key state, MessageBoxA.
class Win32KeyboardApi final : public KeyboardApi {
 public:
  // The window that owns the message boxes: while one is open the window takes no input, so
  // nothing the box is about can be deleted under it.
  void SetOwner(void* window) { Owner_ = window; }
  // Runs before each message box, to let the keys already sent reach their window first.
  void SetBeforeMessage(std::function<void()> wait) { BeforeMessage_ = std::move(wait); }
  // Key events sent so far.
  unsigned long EventsSent() const { return EventsSent_; }
  void KeybdEvent(uint8_t virtualKey, uint8_t scanCode, uint32_t flags, uintptr_t extraInfo) override;
  uint16_t VkKeyScan(char ch) override;
  uint32_t MapVirtualKey(uint32_t code, uint32_t mapType) override;
  int16_t GetKeyState(int virtualKey) override;
  bool GetKeyboardState(uint8_t state[256]) override;
  bool SetKeyboardState(const uint8_t state[256]) override;
  void ShowMessage(const std::string& text) override;
  void PumpKeyboardMessages() override;

 private:
  void* Owner_ = nullptr;
  std::function<void()> BeforeMessage_;
  unsigned long EventsSent_ = 0;
};
