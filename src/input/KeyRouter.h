#pragma once
// The two message handlers of the routing: raw input (which device, test area, learn mode) and
// the hook library's notification (which macro takes the key). The window provides the queue,
// the controls and the firing through RouterView; the decisions are all here.
#include <optional>
#include <string>

#include "input/Routing.h"

class RouterView {
 public:
  virtual ~RouterView() = default;
  struct Queued {
    bool Taken = false;                   // a raw-input message was waiting and is now removed
    std::optional<RawKeyInput> Record;    // its record, when it could be read completely
  };
  // Removes at most one raw-input message that is still waiting for the window.
  virtual Queued TakeQueuedRawInput() = 0;
  virtual TKeyboardMacro* SelectedMacro() = 0;
  // Shows a counted key-down in the test area; `keyboard` is null for an unlisted device.
  virtual void ShowTestKey(const THIDKeyboard* keyboard, uint16_t virtualKey) = 0;
  // Learn mode bound the selected macro: hide the "Press a key" panel and refresh the editor.
  virtual void ShowCapture() = 0;
  virtual void Fire(TKeyboardMacro& macro) = 0;
  virtual bool LoggingOn() const = 0;
  virtual void Log(const std::string& line) = 0;
};

class KeyRouter {
 public:
  KeyRouter(uint32_t& lastDevice, bool& scanning, const KeyboardList& keyboards, const MacroList& macros,
            RouterView& view)
      : LastDevice_(lastDevice), Scanning_(scanning), Keyboards_(keyboards), Macros_(macros), View_(view) {}

  // One raw-input record. Only a counted key-down changes anything.
  void OnRawInput(const RawKeyInput& input);

  // One hook notification for `key`; true when a macro fired and the key is to be swallowed.
  // The raw input of the same key may still be queued, so one waiting record is handled first.
  // LastDevice is cleared before the macro fires, so the keys it synthesises (which never set it
  // again) cannot fire macros; an exception from Fire leaves the key to pass.
  bool OnHook(int32_t key);

 private:
  uint32_t& LastDevice_;
  bool& Scanning_;
  const KeyboardList& Keyboards_;
  const MacroList& Macros_;
  RouterView& View_;
};
