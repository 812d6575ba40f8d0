#pragma once
// The routing of keys: raw input (which device, the test area, learn mode) and the hook library's
// notification (does a macro take this key). It lives as long as the window and keeps its own
// state: the raw key-downs waiting for their notifications, learn mode, and an index of the
// macros by key. The window provides its raw-input queue and its controls through two small
// interfaces; every decision is made here.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "input/KeyPairing.h"
#include "input/Routing.h"

// How long a notification whose raw record has not arrived yet waits for it. Records come within
// a millisecond or two of their key even on a loaded machine; the wait is short because the
// program that typed the key waits with it.
inline constexpr uint32_t kRecordWaitMs = 50;
// When this many notifications in a row found no record (raw input does not reach the window),
// later ones stop waiting until one pairs again, so a broken raw input costs no delay per key.
inline constexpr int kUnpairedBeforeNoWait = 3;
// A drain takes at most this many messages, so a flood of input cannot keep an answer from
// being given.
inline constexpr int kDrainLimit = 1024;

// The window's raw-input queue and clock, as the router uses them while it answers a
// notification. Nothing here may dispatch other messages: a notification handled inside another
// one would take the records meant for the outer one.
class RawInputSource {
 public:
  virtual ~RawInputSource() = default;
  // Removes one raw-input message waiting for the window; false when none waits. `record` is
  // left empty when the message's record cannot be read; `timeMs` is the message's input time on
  // the NowMs clock.
  virtual bool TakeWaiting(std::optional<RawKeyInput>& record, uint32_t& timeMs) = 0;
  // Returns when raw input may be waiting, or after `ms` milliseconds.
  virtual void WaitForInput(uint32_t ms) = 0;
  // A millisecond clock; it may wrap.
  virtual uint32_t NowMs() = 0;
};

// What the router shows through the window.
class RouterView {
 public:
  virtual ~RouterView() = default;
  virtual TKeyboardMacro* SelectedMacro() = 0;
  // Shows a counted key-down in the test area; `keyboard` is null for an unlisted device.
  virtual void ShowTestKey(const THIDKeyboard* keyboard, uint16_t virtualKey) = 0;
  // Learn mode ended: hide the "Press a key" panel; `captured` when the selected macro was bound
  // (the editor shows its new trigger).
  virtual void LearnModeEnded(bool captured) = 0;
  virtual bool LoggingOn() const = 0;
  virtual void Log(const std::string& line) = 0;
  // The keys worth asking about changed: a macro's key or keyboard, the list, or learn mode.
  virtual void HookKeysChanged() {}
  // Keyboards were added to the list or changed (attached, absent, handle, system identifier);
  // macros tied to them were relinked.
  virtual void KeyboardsChanged() {}
};

struct HookAnswer {
  bool Swallow = false;
  // The macro the key triggers; null when nothing fires (also for a swallowed learn-mode key).
  // Valid until the macro list changes.
  TKeyboardMacro* Macro = nullptr;
};

class KeyRouter {
 public:
  KeyRouter(const KeyboardList& keyboards, const MacroList& macros, RawInputSource& source, RouterView& view)
      : Keyboards_(keyboards), Macros_(macros), Source_(source), View_(view) {}

  // One raw-input record, from the window's own dispatch or taken while answering, with the time
  // of its input on the NowMs clock.
  void OnRawInput(const RawKeyInput& input, uint32_t timeMs);

  // One hook notification for `key`, with the hook's lParam. Waits briefly, dispatching nothing,
  // when the key's record has not arrived yet.
  HookAnswer OnHook(int32_t key, uint32_t lParam);

  // The macro list, a macro's key or its keyboard changed: the index is made anew. Must run
  // before the next notification after any change of the list.
  void MacrosChanged();

  // A macro was added at the end of the list: the index takes it without being made anew.
  void MacroAppended(TKeyboardMacro* macro);

  // True when some macro tied to an attached keyboard has this key.
  bool IsBound(int32_t key) const;

  // Called with the device of a counted key-down that no attached keyboard has, before the key
  // is routed; it may change the keyboard list.
  void SetUnknownDeviceHandler(std::function<void(uint32_t device)> handler) { UnknownDevice_ = std::move(handler); }

  void StartLearnMode();
  // Ends learn mode without a capture (the user backed out).
  void CancelLearnMode();
  bool Scanning() const { return Scanning_; }

  // The device of the last counted key-down, or of the key the last notification belonged to;
  // 0 after a firing and for keys without a record.
  uint32_t LastDevice() const { return LastDevice_; }
  const PendingKeyDowns& Pending() const { return Pending_; }
  uint64_t Unpaired() const { return UnpairedTotal_; }

 private:
  // Takes every raw-input message already waiting.
  int Drain();
  TKeyboardMacro* Match(uint16_t key, uint32_t device) const;

  const KeyboardList& Keyboards_;
  const MacroList& Macros_;
  RawInputSource& Source_;
  RouterView& View_;
  PendingKeyDowns Pending_;
  std::array<std::vector<TKeyboardMacro*>, 256> ByKey_{};
  uint32_t LastDevice_ = 0;
  bool Scanning_ = false;
  int UnpairedInARow_ = 0;
  uint64_t UnpairedTotal_ = 0;
  std::function<void(uint32_t)> UnknownDevice_;
};
