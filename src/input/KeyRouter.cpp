#include "input/KeyRouter.h"

void KeyRouter::OnRawInput(const RawKeyInput& input) {
  if (!IsCountedKeyDown(input)) return;
  LastDevice_ = input.Device;
  if (View_.LoggingOn()) View_.Log(RawInputLogLine(input));
  THIDKeyboard* keyboard = FindKeyboardByHandle(Keyboards_, LastDevice_);
  View_.ShowTestKey(keyboard, input.VKey);
  if (Scanning_ && keyboard) {
    if (TKeyboardMacro* selected = View_.SelectedMacro()) {
      selected->KeyboardName = keyboard->Name;
      selected->Keyboard = keyboard;
      selected->KeyCode = input.VKey;
      View_.ShowCapture();
    }
  }
  // Learn mode ends with any counted key-down, captured or not.
  Scanning_ = false;
}

bool KeyRouter::OnHook(int32_t key) {
  RouterView::Queued queued = View_.TakeQueuedRawInput();
  if (queued.Taken) {
    if (View_.LoggingOn()) View_.Log(kLogHookCatchUp);
    if (queued.Record) OnRawInput(*queued.Record);
  }
  if (View_.LoggingOn()) View_.Log(HookLogLine(key, LastDevice_));
  TKeyboardMacro* macro = FindHookMatch(Macros_, LastDevice_, key);
  if (!macro) return false;
  LastDevice_ = 0;
  View_.Fire(*macro);
  if (View_.LoggingOn()) View_.Log(kLogFired);
  return true;
}
