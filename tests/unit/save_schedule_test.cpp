// When the configuration is written while the program runs, on a clock the test moves by hand.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/SaveSchedule.h"

namespace {

// A disk that can be made to fail, and the times it was written at.
struct Disk {
  bool Fails = false;
  std::vector<uint32_t> Writes;
  uint32_t Now = 0;
  std::function<void()> Save() {
    return [this] {
      if (Fails) throw std::runtime_error("Unable to write to C:\\T\\tavrel.ini");
      Writes.push_back(Now);
    };
  }
};

// Moves the clock to `until` in 10 ms steps, running what is due at each step (a timer's ticks).
std::vector<SaveSchedule::Outcome> RunUntil(SaveSchedule& schedule, Disk& disk, uint32_t until) {
  std::vector<SaveSchedule::Outcome> outcomes;
  for (; static_cast<int32_t>(until - disk.Now) > 0; disk.Now += 10) {
    SaveSchedule::Outcome o = schedule.RunIfDue(disk.Now, disk.Save());
    if (o.Saved || !o.ReportFailure.empty() || o.Recovered) outcomes.push_back(o);
  }
  return outcomes;
}

}  // namespace

TEST(SaveSchedule, ABurstOfChangesIsOneSaveHalfASecondAfterItsFirstChange) {
  SaveSchedule schedule;
  Disk disk;
  disk.Now = 1000;
  EXPECT_EQ(schedule.RunIfDue(disk.Now, disk.Save()).Saved, false) << "nothing changed, nothing written";
  for (uint32_t t = 1000; t < 1400; t += 40) {  // typing a name: ten letters in 0.4 s
    RunUntil(schedule, disk, t);
    schedule.Changed(t);
  }
  EXPECT_EQ(schedule.WaitMs(1400), 100u);
  RunUntil(schedule, disk, 3000);
  EXPECT_EQ(disk.Writes, (std::vector<uint32_t>{1500}));
  EXPECT_FALSE(schedule.Pending());
}

TEST(SaveSchedule, SteadyChangesStillSaveEveryHalfSecond) {
  SaveSchedule schedule;
  Disk disk;
  for (uint32_t t = 0; t < 2000; t += 50) {
    RunUntil(schedule, disk, t);
    schedule.Changed(t);
  }
  RunUntil(schedule, disk, 3000);
  // Each save comes half a second after the first change it covers and is never put off by the
  // changes that follow, so the loss window stays half a second however long the typing goes on.
  EXPECT_EQ(disk.Writes, (std::vector<uint32_t>{500, 1050, 1600, 2150}));
}

TEST(SaveSchedule, AFailureIsReportedOnceRetriedAndTakenBackByTheNextSave) {
  SaveSchedule schedule;
  Disk disk;
  disk.Fails = true;
  schedule.Changed(0);
  auto outcomes = RunUntil(schedule, disk, 500 + 3 * SaveSchedule::kRetryMs + 10);
  // Four failed attempts (one at the deadline, three retries), one report.
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].ReportFailure, "Unable to write to C:\\T\\tavrel.ini");
  EXPECT_TRUE(schedule.Pending());
  EXPECT_TRUE(schedule.FailureShown());

  // More changes while the disk still fails: each is tried, none is reported again.
  for (uint32_t i = 0; i < 20; ++i) {
    schedule.Changed(disk.Now);
    for (const auto& o : RunUntil(schedule, disk, disk.Now + 600)) EXPECT_EQ(o.ReportFailure, "");
  }

  // A change after a failure is tried at the short delay, not the long retry.
  disk.Fails = false;
  const uint32_t changedAt = disk.Now;
  schedule.Changed(changedAt);
  outcomes = RunUntil(schedule, disk, changedAt + 600);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].Saved);
  EXPECT_TRUE(outcomes[0].Recovered);
  EXPECT_EQ(disk.Writes, (std::vector<uint32_t>{changedAt + 500}));
  EXPECT_FALSE(schedule.FailureShown());

  // A later failure is news again.
  disk.Fails = true;
  schedule.Changed(disk.Now);
  outcomes = RunUntil(schedule, disk, disk.Now + 600);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].ReportFailure.empty());
}

TEST(SaveSchedule, TheDiskComingBackIsFoundWithoutAnotherChange) {
  SaveSchedule schedule;
  Disk disk;
  disk.Fails = true;
  schedule.Changed(0);
  RunUntil(schedule, disk, 1000);
  disk.Fails = false;
  RunUntil(schedule, disk, 500 + SaveSchedule::kRetryMs + 10);
  EXPECT_EQ(disk.Writes, (std::vector<uint32_t>{500 + SaveSchedule::kRetryMs}));
  EXPECT_FALSE(schedule.Pending());
}

TEST(SaveSchedule, TheTickCountWrappingAroundNeitherHastensNorStallsTheSave) {
  SaveSchedule schedule;
  Disk disk;
  disk.Now = 0xFFFFFF00u;  // 256 ms before the 49.7-day wrap
  schedule.Changed(disk.Now);
  EXPECT_EQ(schedule.WaitMs(disk.Now), SaveSchedule::kDelayMs);
  EXPECT_FALSE(schedule.RunIfDue(disk.Now + 300, disk.Save()).Saved) << "due only 500 ms after the change";
  RunUntil(schedule, disk, 1000);
  EXPECT_EQ(disk.Writes, (std::vector<uint32_t>{0xFFFFFF00u + 500}));
}

TEST(SaveSchedule, ASaveAtCloseOrSessionEndSettlesWhatWasPending) {
  SaveSchedule schedule;
  Disk disk;
  disk.Fails = true;
  schedule.Changed(0);
  RunUntil(schedule, disk, 600);
  EXPECT_TRUE(schedule.SavedElsewhere()) << "the failure shown may be taken back";
  EXPECT_FALSE(schedule.Pending());
  disk.Fails = false;
  RunUntil(schedule, disk, 20000);
  EXPECT_TRUE(disk.Writes.empty()) << "nothing left to write";
  EXPECT_FALSE(schedule.SavedElsewhere());
}
