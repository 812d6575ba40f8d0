// <windows.h> first: the keyboard header then takes back the names its macros would rename.
#include <windows.h>

#include <cstring>

#include "sendkeys/win/Win32KeyboardApi.h"

void Win32KeyboardApi::KeybdEvent(uint8_t virtualKey, uint8_t scanCode, uint32_t flags, uintptr_t extraInfo) {
  keybd_event(virtualKey, scanCode, flags, static_cast<ULONG_PTR>(extraInfo));
  ++EventsSent_;
}

uint16_t Win32KeyboardApi::VkKeyScan(char ch) { return static_cast<uint16_t>(VkKeyScanA(ch)); }

uint32_t Win32KeyboardApi::MapVirtualKey(uint32_t code, uint32_t mapType) { return MapVirtualKeyA(code, mapType); }

int16_t Win32KeyboardApi::GetKeyState(int virtualKey) { return ::GetKeyState(virtualKey); }

bool Win32KeyboardApi::GetKeyboardState(uint8_t state[256]) { return ::GetKeyboardState(state) != FALSE; }

bool Win32KeyboardApi::SetKeyboardState(const uint8_t state[256]) {
  BYTE copy[256];  // the platform function takes a non-const pointer
  std::memcpy(copy, state, sizeof copy);
  return ::SetKeyboardState(copy) != FALSE;
}

void Win32KeyboardApi::ShowMessage(const std::string& text) {
  if (BeforeMessage_) BeforeMessage_();
  MessageBoxA(static_cast<HWND>(Owner_), text.c_str(), "SendKeys", MB_OK);
}

void Win32KeyboardApi::PumpKeyboardMessages() {
  // 256..265 (WM_KEYFIRST..0x0109): only keyboard messages, so nothing else the thread has queued
  // runs in the middle of a key sequence.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 256, 265, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}
