#pragma once
// FakeKeyboard: a KeyboardApi that behaves like a US-English keyboard on Windows, for tests of
// anything that synthesises keystrokes (the key-sequence sender, firing macros).
//
//   FakeKeyboard kb;
//   SendKeys("+a", false, kb);
//   kb.events    -> every keybd_event call in order: {vk, scan, flags, extra}
//   kb.messages  -> every message box text, with the number of events sent before it
//   kb.IsDown(vk), kb.KeysDown(), kb.AnyKeyDown()  -> which keys are down now
//   kb.pumps     -> how often PumpKeyboardMessages ran
//   kb.onShowMessage / kb.onPump  -> run test code inside the message box or the pump, e.g. a
//                                    nested SendKeys as a macro firing from a nested message loop
//   kb.recordEvents = false        -> track key state only (long fuzz runs)
//
// Key state follows GetKeyboardState's form: bit 7 down, bit 0 toggled. A key-down sets bit 7 and,
// when the key was up, flips bit 0; a key-up clears bit 7. Repeated key-downs do not stack: one
// key-up lets the key up, as on Windows.
//
// VkKeyScanA answers as Windows does with the US layout: letters, digits, punctuation (shifted ones
// with 0x01 in the high byte), space; '\b' 0x0008, '\t' 0x0009, '\r' 0x000D, '\n' 0x020D (Ctrl+Enter),
// ESC 0x001B, other control characters 1..26 Ctrl+letter (0x0241..0x025A), 28..31 Ctrl with the
// OEM keys, DEL (127) Ctrl+Backspace, and 0xFFFF for bytes >= 0x80, which this layout cannot type.
// MapVirtualKeyA(vk, 0) gives the set-1 scan codes (without the E0 prefix); keys without one give 0.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sendkeys/KeyboardApi.h"

struct FakeKeyEvent {
  uint8_t vk;
  uint8_t scan;
  uint32_t flags;  // as passed to keybd_event: bit 0 extended, bit 1 key-up
  uintptr_t extra;

  bool IsUp() const { return (flags & 2) != 0; }
  bool IsExtended() const { return (flags & 1) != 0; }
  bool operator==(const FakeKeyEvent&) const = default;
};

struct FakeMessage {
  std::string text;
  size_t eventsBefore;  // events sent before the box was shown
};

class FakeKeyboard : public KeyboardApi {
 public:
  std::vector<FakeKeyEvent> events;
  std::vector<FakeMessage> messages;
  int pumps = 0;
  bool recordEvents = true;
  std::array<uint8_t, 256> keyState{};
  std::function<void(const std::string&)> onShowMessage;
  std::function<void()> onPump;

  void KeybdEvent(uint8_t virtualKey, uint8_t scanCode, uint32_t flags, uintptr_t extraInfo) override {
    if (recordEvents) events.push_back({virtualKey, scanCode, flags, extraInfo});
    uint8_t& s = keyState[virtualKey];
    if (flags & 2) {
      s &= 0x7F;
    } else {
      if (!(s & 0x80)) s ^= 1;
      s |= 0x80;
    }
  }

  uint16_t VkKeyScan(char ch) override { return UsVkKeyScan(static_cast<unsigned char>(ch)); }

  uint32_t MapVirtualKey(uint32_t code, uint32_t mapType) override {
    return mapType == 0 && code < 256 ? UsScanCode(static_cast<uint8_t>(code)) : 0;
  }

  int16_t GetKeyState(int virtualKey) override {
    const uint8_t s = keyState[static_cast<uint8_t>(virtualKey)];
    return static_cast<int16_t>(((s & 0x80) ? 0xFF80 : 0) | (s & 1));
  }
  bool GetKeyboardState(uint8_t state[256]) override {
    for (int i = 0; i < 256; ++i) state[i] = keyState[i];
    return true;
  }
  bool SetKeyboardState(const uint8_t state[256]) override {
    for (int i = 0; i < 256; ++i) keyState[i] = state[i];
    return true;
  }

  void ShowMessage(const std::string& text) override {
    messages.push_back({text, events.size()});
    if (onShowMessage) onShowMessage(text);
  }
  void PumpKeyboardMessages() override {
    ++pumps;
    if (onPump) onPump();
  }

  bool IsDown(uint8_t vk) const { return (keyState[vk] & 0x80) != 0; }
  bool IsToggled(uint8_t vk) const { return (keyState[vk] & 1) != 0; }
  std::vector<uint8_t> KeysDown() const {
    std::vector<uint8_t> down;
    for (int vk = 0; vk < 256; ++vk)
      if (keyState[vk] & 0x80) down.push_back(static_cast<uint8_t>(vk));
    return down;
  }
  bool AnyKeyDown() const { return !KeysDown().empty(); }

  // VkKeyScanA of the US layout.
  static uint16_t UsVkKeyScan(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(0x100 | c);
    if (c >= '0' && c <= '9') return c;
    switch (c) {
      case ' ': return 0x0020;
      case '\b': return 0x0008;
      case '\t': return 0x0009;
      case '\r': return 0x000D;
      case '\n': return 0x020D;
      case 27: return 0x001B;
      case 28: return 0x02DC;
      case 29: return 0x02DD;
      case 30: return 0x0336;
      case 31: return 0x03BD;
      case 127: return 0x0208;
      case ')': return 0x0130;
      case '!': return 0x0131;
      case '@': return 0x0132;
      case '#': return 0x0133;
      case '$': return 0x0134;
      case '%': return 0x0135;
      case '^': return 0x0136;
      case '&': return 0x0137;
      case '*': return 0x0138;
      case '(': return 0x0139;
      case ';': return 0x00BA;
      case ':': return 0x01BA;
      case '=': return 0x00BB;
      case '+': return 0x01BB;
      case ',': return 0x00BC;
      case '<': return 0x01BC;
      case '-': return 0x00BD;
      case '_': return 0x01BD;
      case '.': return 0x00BE;
      case '>': return 0x01BE;
      case '/': return 0x00BF;
      case '?': return 0x01BF;
      case '`': return 0x00C0;
      case '~': return 0x01C0;
      case '[': return 0x00DB;
      case '{': return 0x01DB;
      case '\\': return 0x00DC;
      case '|': return 0x01DC;
      case ']': return 0x00DD;
      case '}': return 0x01DD;
      case '\'': return 0x00DE;
      case '"': return 0x01DE;
      default: break;
    }
    if (c >= 1 && c <= 26) return static_cast<uint16_t>(0x0240 + c);  // Ctrl+letter
    return 0xFFFF;
  }

  // MapVirtualKeyA(vk, MAPVK_VK_TO_VSC) of the US layout.
  static uint8_t UsScanCode(uint8_t vk) {
    static constexpr char letters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                       0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (vk >= 'A' && vk <= 'Z') return static_cast<uint8_t>(letters[vk - 'A']);
    if (vk >= '1' && vk <= '9') return static_cast<uint8_t>(0x02 + vk - '1');
    if (vk >= 112 && vk <= 121) return static_cast<uint8_t>(0x3B + vk - 112);  // F1..F10
    if (vk >= 124 && vk <= 127) return static_cast<uint8_t>(0x64 + vk - 124);  // F13..F16
    switch (vk) {
      case '0': return 0x0B;
      case 3: return 0x46;     // VK_CANCEL (Ctrl+Break)
      case 8: return 0x0E;     // VK_BACK
      case 9: return 0x0F;     // VK_TAB
      case 12: return 0x4C;    // VK_CLEAR
      case 13: return 0x1C;    // VK_RETURN
      case 16: return 0x2A;    // VK_SHIFT
      case 17: return 0x1D;    // VK_CONTROL
      case 18: return 0x38;    // VK_MENU
      case 20: return 0x3A;    // VK_CAPITAL
      case 27: return 0x01;    // VK_ESCAPE
      case 32: return 0x39;    // VK_SPACE
      case 33: return 0x49;    // VK_PRIOR
      case 34: return 0x51;    // VK_NEXT
      case 35: return 0x4F;    // VK_END
      case 36: return 0x47;    // VK_HOME
      case 37: return 0x4B;    // VK_LEFT
      case 38: return 0x48;    // VK_UP
      case 39: return 0x4D;    // VK_RIGHT
      case 40: return 0x50;    // VK_DOWN
      case 45: return 0x52;    // VK_INSERT
      case 46: return 0x53;    // VK_DELETE
      case 122: return 0x57;   // VK_F11
      case 123: return 0x58;   // VK_F12
      case 144: return 0x45;   // VK_NUMLOCK
      case 145: return 0x46;   // VK_SCROLL
      case 0xBA: return 0x27;  // ;:
      case 0xBB: return 0x0D;  // =+
      case 0xBC: return 0x33;  // ,<
      case 0xBD: return 0x0C;  // -_
      case 0xBE: return 0x34;  // .>
      case 0xBF: return 0x35;  // /?
      case 0xC0: return 0x29;  // `~
      case 0xDB: return 0x1A;  // [{
      case 0xDC: return 0x2B;  // \|
      case 0xDD: return 0x1B;  // ]}
      case 0xDE: return 0x28;  // '"
      default: return 0;       // VK_HELP, VK_PRINT and others without a key on this layout
    }
  }
};
