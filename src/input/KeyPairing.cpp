#include "input/KeyPairing.h"

#include <algorithm>

namespace {

// Raw input may miss a key-up (a device removed while a key was down); a list that keeps growing
// only holds such leftovers, and forgetting them merely makes one later repeat look like a press.
constexpr std::size_t kHeldKeysLimit = 64;

}  // namespace

HookKeyInfo HookKeyInfo::FromLParam(uint32_t lParam) {
  HookKeyInfo info;
  info.RepeatCount = static_cast<uint16_t>(lParam & 0xFFFF);
  info.Scan = static_cast<uint16_t>(((lParam >> 16) & 0xFF) | ((lParam >> 24) & 1) << 8);
  info.Repeat = (lParam & (1u << 30)) != 0;
  return info;
}

bool PendingKeyDowns::IsHeld(uint32_t device, uint16_t vk) const {
  return std::find(Held_.begin(), Held_.end(), std::make_pair(device, vk)) != Held_.end();
}

void PendingKeyDowns::SetHeld(uint32_t device, uint16_t vk, bool held) {
  const auto key = std::make_pair(device, vk);
  auto it = std::find(Held_.begin(), Held_.end(), key);
  if (!held) {
    if (it != Held_.end()) Held_.erase(it);
    return;
  }
  if (it != Held_.end()) return;
  if (Held_.size() >= kHeldKeysLimit) Held_.clear();
  Held_.push_back(key);
}

void PendingKeyDowns::Expire(uint32_t nowMs) {
  // Arrival times only grow, so the oldest entries are at the front; unsigned differences stay
  // right when the millisecond counter wraps.
  while (!Queue_.empty() && nowMs - Queue_.front().ArrivedMs > kPendingKeyDownMaxAgeMs) {
    Queue_.pop_front();
    ++DroppedByAge_;
  }
}

PendingKeyDown* PendingKeyDowns::Add(const RawKeyInput& record, uint32_t arrivedMs, uint32_t nowMs, bool wait) {
  Expire(nowMs);
  if (IsKeyUpRecord(record)) {
    SetHeld(record.Device, record.VKey, false);
    return nullptr;
  }
  if (!IsKeyDownRecord(record)) return nullptr;
  PendingKeyDown entry;
  entry.Sequence = NextSequence_++;
  entry.Device = record.Device;
  entry.VKey = record.VKey;
  entry.Scan = RecordScan(record);
  // Records come in input order, so times only grow; a smaller one (a clock step) is kept level
  // with the newest so the oldest entries stay at the front.
  entry.ArrivedMs = !Queue_.empty() && arrivedMs - Queue_.back().ArrivedMs > (1u << 31) ? Queue_.back().ArrivedMs : arrivedMs;
  entry.Repeat = IsHeld(record.Device, record.VKey);
  entry.Synthetic = IsSynthetic(record);
  SetHeld(record.Device, record.VKey, true);
  if (!wait) return nullptr;
  if (Queue_.size() >= kPendingKeyDownCapacity) {
    Queue_.pop_front();
    ++DroppedByCapacity_;
  }
  Queue_.push_back(entry);
  return &Queue_.back();
}

std::optional<PendingKeyDown> PendingKeyDowns::Take(uint16_t vk, const HookKeyInfo& info, uint32_t nowMs) {
  Expire(nowMs);
  // Rank 0 is the best: the kind of press the notification reports, with its scan code.
  auto rank = [&](const PendingKeyDown& e) { return (e.Repeat == info.Repeat ? 0 : 2) + (e.Scan == info.Scan ? 0 : 1); };
  auto best = Queue_.end();
  for (auto it = Queue_.begin(); it != Queue_.end(); ++it) {
    if (it->VKey != vk) continue;
    if (!info.Repeat && it->Repeat) continue;
    if (best == Queue_.end() || rank(*it) < rank(*best)) best = it;
  }
  if (best == Queue_.end()) return std::nullopt;
  const PendingKeyDown taken = *best;
  Queue_.erase(best);
  // Repeats the system merged into one notification each left a record of their own.
  for (unsigned extra = 1; extra < info.RepeatCount; ++extra) {
    auto it = std::find_if(Queue_.begin(), Queue_.end(), [&](const PendingKeyDown& e) {
      return e.VKey == vk && e.Device == taken.Device && e.Synthetic == taken.Synthetic;
    });
    if (it == Queue_.end()) break;
    Queue_.erase(it);
  }
  return taken;
}
