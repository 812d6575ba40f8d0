#pragma once
// When the configuration is written while the program runs: shortly after a change, once for a
// burst of changes, so a crash or a killed process loses at most the last half second. A save
// that fails is tried again a while later and reported once, not once per keystroke, until a
// save succeeds again.
#include <cstdint>
#include <functional>
#include <string>

class SaveSchedule {
 public:
  // A change waits this long for the ones that follow it (typing a name is one save, not one per
  // letter); later changes do not push the save further out, so steady typing still saves.
  static constexpr uint32_t kDelayMs = 500;
  // After a failed save: how long until the next attempt, when no further change comes first.
  static constexpr uint32_t kRetryMs = 5000;

  // Something the file holds changed at `nowMs` (a millisecond tick count that may wrap).
  void Changed(uint32_t nowMs);
  // A change is waiting to be saved.
  bool Pending() const { return Pending_; }
  // Milliseconds until the save is due (0 when it is due now); meaningful while Pending().
  uint32_t WaitMs(uint32_t nowMs) const;

  struct Outcome {
    bool Saved = false;
    // A failure to show: the first one since the last successful save. Empty otherwise.
    std::string ReportFailure;
    // The first successful save after failures were shown: the report may be taken back.
    bool Recovered = false;
  };
  // Runs `save` when a save is due at `nowMs`. `save` throws (std::exception) when it fails; the
  // change then stays pending and is tried again after kRetryMs, or kDelayMs after a new change.
  Outcome RunIfDue(uint32_t nowMs, const std::function<void()>& save);
  // The configuration was written by someone else (the close, the session's end). True when a
  // failure had been shown, which may now be taken back.
  bool SavedElsewhere();
  bool FailureShown() const { return FailureShown_; }

 private:
  bool Pending_ = false;
  bool FailureShown_ = false;
  uint32_t DueMs_ = 0;
};
