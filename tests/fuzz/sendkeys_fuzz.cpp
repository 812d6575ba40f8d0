// Any bytes as a key sequence: SendKeys must not crash, must mark every event it sends, must have
// no key down while it shows a message, and must leave no key down on the (fake) keyboard,
// whether it returns or throws its conversion error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../unit/FakeKeyboard.h"
#include "sendkeys/KeystrokeSynthesis.h"
#include "sendkeys/SendKeys.h"

namespace {

// Counts instead of recording: a count of -1 sends 131,070 events per group.
class CheckingKeyboard : public FakeKeyboard {
 public:
  CheckingKeyboard() { recordEvents = false; }
  void KeybdEvent(uint8_t virtualKey, uint8_t scanCode, uint32_t flags, uintptr_t extraInfo) override {
    if (extraInfo != kSyntheticKeyMarker) Fail("an event without the marker");
    if (scanCode != UsScanCode(virtualKey)) Fail("a wrong scan code");
    FakeKeyboard::KeybdEvent(virtualKey, scanCode, flags, extraInfo);
  }
  void ShowMessage(const std::string& text) override {
    if (AnyKeyDown()) Fail("a key down while a message is shown");
    FakeKeyboard::ShowMessage(text);
  }
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "sendkeys_fuzz: %s\n", what);
    std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // SendKeys stops at the first NUL
  CheckingKeyboard keyboard;
  try {
    SendKeys(text.c_str(), false, keyboard);
  } catch (const EConvertError&) {
  }
  if (keyboard.AnyKeyDown()) {
    std::fprintf(stderr, "sendkeys_fuzz: key %d left down\n", keyboard.KeysDown().front());
    std::abort();
  }
  return 0;
}
