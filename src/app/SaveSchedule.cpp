#include "app/SaveSchedule.h"

#include <exception>

namespace {
// Whether `a` is at or after `b` on a clock that wraps every 49.7 days.
bool NotBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) >= 0; }
}  // namespace

void SaveSchedule::Changed(uint32_t nowMs) {
  const uint32_t due = nowMs + kDelayMs;
  // A change after a failure need not wait for the long retry: the disk may be back.
  if (!Pending_ || NotBefore(DueMs_, due)) DueMs_ = due;
  Pending_ = true;
}

uint32_t SaveSchedule::WaitMs(uint32_t nowMs) const {
  if (!Pending_ || NotBefore(nowMs, DueMs_)) return 0;
  return DueMs_ - nowMs;
}

SaveSchedule::Outcome SaveSchedule::RunIfDue(uint32_t nowMs, const std::function<void()>& save) {
  Outcome outcome;
  if (!Pending_ || !NotBefore(nowMs, DueMs_)) return outcome;
  try {
    save();
  } catch (const std::exception& e) {
    DueMs_ = nowMs + kRetryMs;
    if (!FailureShown_) outcome.ReportFailure = e.what();
    FailureShown_ = true;
    return outcome;
  }
  outcome.Saved = true;
  outcome.Recovered = FailureShown_;
  Pending_ = FailureShown_ = false;
  return outcome;
}

bool SaveSchedule::SavedElsewhere() {
  const bool recovered = FailureShown_;
  Pending_ = FailureShown_ = false;
  return recovered;
}
