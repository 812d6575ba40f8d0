#include "input/KeyRouter.h"

namespace {

// A record's age counts from its input, not from when it was read: a record that waited in the
// queue while the window was busy is that much older. A time that cannot be right (a clock that
// is not the one we think, or a record from the future) counts as now.
constexpr uint32_t kPlausibleRecordAgeMs = 60000;

uint32_t ArrivalTime(uint32_t timeMs, uint32_t nowMs) {
  return nowMs - timeMs <= kPlausibleRecordAgeMs ? timeMs : nowMs;
}

}  // namespace

void KeyRouter::OnRawInput(const RawKeyInput& input, uint32_t timeMs) {
  const uint32_t now = Source_.NowMs();
  // The hook library asks only about keys that may matter; the others' records would wait in
  // vain.
  const bool asked = IsBound(input.VKey) || Scanning_ || View_.LoggingOn();
  PendingKeyDown* pending = Pending_.Add(input, ArrivalTime(timeMs, now), now, asked);
  if (!IsCountedKeyDown(input)) return;
  LastDevice_ = input.Device;
  if (View_.LoggingOn()) View_.Log(RawInputLogLine(input));
  THIDKeyboard* keyboard = FindKeyboardByHandle(Keyboards_, LastDevice_);
  if (!keyboard && LastDevice_ != 0 && UnknownDevice_) {
    // A reset or a resume can give a keyboard a new handle with no word of it: the list is
    // looked up again before this key is taken for a stranger's.
    UnknownDevice_(LastDevice_);
    keyboard = FindKeyboardByHandle(Keyboards_, LastDevice_);
  }
  View_.ShowTestKey(keyboard, input.VKey);
  if (!Scanning_) return;
  // Learn mode ends with any counted key-down, captured or not.
  Scanning_ = false;
  View_.HookKeysChanged();
  TKeyboardMacro* selected = keyboard ? View_.SelectedMacro() : nullptr;
  if (selected) {
    selected->KeyboardName = keyboard->Name;
    selected->Keyboard = keyboard;
    selected->KeyCode = input.VKey;
    MacrosChanged();
    // The key that made the capture is swallowed but must not fire what it just bound.
    if (pending) pending->Captured = true;
  }
  View_.LearnModeEnded(selected != nullptr);
}

void KeyRouter::StartLearnMode() {
  Scanning_ = true;
  View_.HookKeysChanged();
}

void KeyRouter::CancelLearnMode() {
  if (!Scanning_) return;
  Scanning_ = false;
  View_.HookKeysChanged();
  View_.LearnModeEnded(false);
}

int KeyRouter::Drain() {
  int taken = 0;
  std::optional<RawKeyInput> record;
  uint32_t time = 0;
  while (taken < kDrainLimit && Source_.TakeWaiting(record, time)) {
    ++taken;
    if (View_.LoggingOn()) View_.Log(kLogHookCatchUp);
    if (record) OnRawInput(*record, time);
    record.reset();
  }
  return taken;
}

HookAnswer KeyRouter::OnHook(int32_t key, uint32_t lParam) {
  const HookKeyInfo info = HookKeyInfo::FromLParam(lParam);
  Drain();
  std::optional<PendingKeyDown> own;
  if (key >= 0 && key < 256) {
    const auto vk = static_cast<uint16_t>(key);
    own = Pending_.Take(vk, info, Source_.NowMs());
    // Only a key that may matter is worth a wait: a bound key, a learn-mode capture, or any key
    // while the log shows them all.
    const bool worthWaiting = IsBound(key) || Scanning_ || View_.LoggingOn();
    if (!own && worthWaiting && UnpairedInARow_ < kUnpairedBeforeNoWait) {
      const uint32_t start = Source_.NowMs();
      for (uint32_t waited = 0; !own && waited < kRecordWaitMs; waited = Source_.NowMs() - start) {
        Source_.WaitForInput(kRecordWaitMs - waited);
        if (Drain() > 0) own = Pending_.Take(vk, info, Source_.NowMs());
      }
      if (!own) {
        ++UnpairedInARow_;
        ++UnpairedTotal_;
      }
    }
    if (own) UnpairedInARow_ = 0;
  }

  // Our own keys and keys without a record belong to no keyboard.
  LastDevice_ = own && !own->Synthetic ? own->Device : 0;
  if (View_.LoggingOn()) View_.Log(HookLogLine(key, LastDevice_));
  if (!own || own->Synthetic) return {};
  if (own->Captured) return {true, nullptr};
  TKeyboardMacro* macro = Match(static_cast<uint16_t>(key), own->Device);
  if (!macro) return {};
  LastDevice_ = 0;
  if (View_.LoggingOn()) View_.Log(kLogFired);
  return {true, macro};
}

void KeyRouter::MacroAppended(TKeyboardMacro* macro) {
  // Last in list order, so last in its key's list too.
  if (macro->KeyCode >= 0 && macro->KeyCode < 256) ByKey_[static_cast<std::size_t>(macro->KeyCode)].push_back(macro);
  View_.HookKeysChanged();
}

void KeyRouter::MacrosChanged() {
  for (auto& list : ByKey_) list.clear();
  for (const auto& macro : Macros_)
    if (macro->KeyCode >= 0 && macro->KeyCode < 256) ByKey_[static_cast<std::size_t>(macro->KeyCode)].push_back(macro.get());
  View_.HookKeysChanged();
}

TKeyboardMacro* KeyRouter::Match(uint16_t key, uint32_t device) const {
  // Keys injected by other programs come from device 0; no keyboard may claim them.
  if (device == 0) return nullptr;
  for (TKeyboardMacro* macro : ByKey_[key])
    // Absent keyboards have the handle 0, which no record carries.
    if (macro->Keyboard && macro->Keyboard->Handle == device && macro->KeyCode == key) return macro;
  return nullptr;
}

bool KeyRouter::IsBound(int32_t key) const {
  if (key < 0 || key >= 256) return false;
  for (const TKeyboardMacro* macro : ByKey_[static_cast<std::size_t>(key)])
    if (IsAttached(macro->Keyboard) && macro->KeyCode == key) return true;
  return false;
}

