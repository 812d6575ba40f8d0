#pragma once
// Which raw key-down a hook notification belongs to.
//
// Raw input names the keyboard of every key event; the hook library's notification names only
// the key. The two reach the window by different roads (raw input is queued, the notification is
// sent, and sent messages are handled first), so a notification may come before or long after
// its record, and records of other keys, other keyboards and our own synthesised keys arrive in
// between. Every raw key-down therefore waits here until the notification of its own press takes
// it: the oldest waiting key-down of the same virtual key, in the order the system produced them.
// Key-ups never wait here: the hook library decides a key-up by its key-down.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "input/Routing.h"

// A key-down whose notification never comes (the key went to a program the hook cannot reach: an
// elevated window, a console, a program that reads raw input only) must not wait for ever, or it
// pairs with a later press of that key on another keyboard. A real notification comes when the
// receiving program takes the key from its queue: within a few milliseconds normally, but up to
// 1.8 s late when 1,000 triggers are pressed with no pause (bench/latency.py), because the
// program takes them one by one while their macros type. Five seconds keeps such a burst whole
// and still lets an orphan go before the user is likely to press that key elsewhere.
inline constexpr uint32_t kPendingKeyDownMaxAgeMs = 5000;
// Room for a burst of that size with the macros' own keys between the triggers; more key-downs
// than this without notifications are orphans by any measure.
inline constexpr std::size_t kPendingKeyDownCapacity = 1024;

// One raw key-down not yet claimed by a notification.
struct PendingKeyDown {
  uint64_t Sequence = 0;  // arrival order
  uint32_t Device = 0;
  uint16_t VKey = 0;
  uint16_t Scan = 0;  // scan code, 0x100 for the extended prefix
  uint32_t ArrivedMs = 0;
  bool Repeat = false;     // the key was already down on that device: an auto-repeat
  bool Synthetic = false;  // one of our own synthesised keys
  bool Captured = false;   // completed a learn-mode capture
};

// The parts of a keyboard hook notification's lParam that tell presses apart.
struct HookKeyInfo {
  uint16_t Scan = 0;  // scan code, 0x100 for the extended bit
  uint16_t RepeatCount = 1;
  bool Repeat = false;  // the key was already down: an auto-repeat

  static HookKeyInfo FromLParam(uint32_t lParam);
};

class PendingKeyDowns {
 public:
  // Takes one raw record whose input happened at `arrivedMs`. A key-down waits when `wait` is
  // set (no notification will come for a key the hook library does not ask about). Returns the
  // waiting entry (valid until the next call), or null.
  PendingKeyDown* Add(const RawKeyInput& record, uint32_t arrivedMs, uint32_t nowMs, bool wait = true);

  // Removes and returns the key-down a notification for `vk` belongs to: the oldest of that key,
  // preferring a first press for a first press and the same scan code. A first press never takes
  // an auto-repeat: the repeats of a key held on another keyboard may be waiting unclaimed.
  // Repeats merged into one notification take their extra records along.
  std::optional<PendingKeyDown> Take(uint16_t vk, const HookKeyInfo& info, uint32_t nowMs);

  std::size_t Size() const { return Queue_.size(); }
  uint64_t DroppedByAge() const { return DroppedByAge_; }
  uint64_t DroppedByCapacity() const { return DroppedByCapacity_; }

 private:
  void Expire(uint32_t nowMs);
  bool IsHeld(uint32_t device, uint16_t vk) const;
  void SetHeld(uint32_t device, uint16_t vk, bool held);

  std::deque<PendingKeyDown> Queue_;
  std::vector<std::pair<uint32_t, uint16_t>> Held_;  // (device, key) down as raw input saw it
  uint64_t NextSequence_ = 1;
  uint64_t DroppedByAge_ = 0;
  uint64_t DroppedByCapacity_ = 0;
};
