#pragma once
// Which device a key came from and which macro, if any, takes it. The window feeds in what raw
// input and the hook library report and applies the results; nothing here touches the platform.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Keyboard.h"
#include "model/KeyboardMacro.h"
#include "model/SyntheticKeys.h"

constexpr uint32_t kRawTypeKeyboard = 1;       // RIM_TYPEKEYBOARD
constexpr uint32_t kMessageKeyDown = 0x0100;   // WM_KEYDOWN
constexpr uint32_t kMessageSysKeyDown = 0x0104;  // WM_SYSKEYDOWN
constexpr uint32_t kMessageKeyUp = 0x0101;       // WM_KEYUP
constexpr uint32_t kMessageSysKeyUp = 0x0105;    // WM_SYSKEYUP
constexpr uint16_t kRawFlagBreak = 1;            // RI_KEY_BREAK: a key-up
constexpr uint16_t kRawFlagE0 = 2;               // RI_KEY_E0: the extended-key prefix

// The parts of one raw-input record the program looks at.
struct RawKeyInput {
  uint32_t Type = 0;
  uint32_t Device = 0;  // raw-input device handle, as the 32-bit value keyboards are listed with
  uint16_t VKey = 0;
  uint32_t Message = 0;
  uint32_t ExtraInformation = 0;
  uint16_t MakeCode = 0;  // scan code
  uint16_t Flags = 0;     // RI_KEY_* bits
};

// Only these change any state: key-ups and our own synthesised keys must not move LastDevice.
bool IsCountedKeyDown(const RawKeyInput& input);
// A keyboard key-down of any origin, our own synthesised keys included.
bool IsKeyDownRecord(const RawKeyInput& input);
// A keyboard key-up of any origin.
bool IsKeyUpRecord(const RawKeyInput& input);
bool IsSynthetic(const RawKeyInput& input);
// Scan code and extended bit of a record, in the form the hook's notification carries them.
uint16_t RecordScan(const RawKeyInput& input);

// A macro's keyboard is one it can fire on: tied, and attached.
inline bool IsAttached(const THIDKeyboard* keyboard) { return keyboard && keyboard->Attached(); }

// First attached keyboard in list order with this raw-input handle, or null. Absent rows have
// handle 0, the device of keys other programs inject: they must not claim those.
THIDKeyboard* FindKeyboardByHandle(const KeyboardList& keyboards, uint32_t handle);

// Debug log texts.
inline constexpr const char* kLogHookCatchUp = "Hook message came, but there is some input, so process it first.";
inline constexpr const char* kLogFired = "Fired";
inline constexpr const char* kLogHookSet = "Hook SET";
inline constexpr const char* kLogHookNotSet = "Hook NOT SET";
std::string RawInputLogLine(const RawKeyInput& input);
std::string HookLogLine(int32_t key, uint32_t lastDevice);
