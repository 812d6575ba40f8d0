// The hook library's two decisions that need no platform: which keys it asks about, and when it
// stops and resumes asking a window that does not answer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "input/BoundKeys.h"
#include "keytrap/Breaker.h"
#include "model/Keyboard.h"

namespace {

std::unique_ptr<TKeyboardMacro> Macro(THIDKeyboard* keyboard, int32_t key) {
  auto m = std::make_unique<TKeyboardMacro>();
  m->Keyboard = keyboard;
  m->KeyCode = key;
  return m;
}

TEST(BoundKeys, HoldsTheKeysOfMacrosTiedToAKeyboardAndNothingElse) {
  THIDKeyboard pad("PAD", 2);
  std::vector<std::unique_ptr<TKeyboardMacro>> macros;
  macros.push_back(Macro(&pad, 0x41));     // word 2, bit 1
  macros.push_back(Macro(&pad, 0x7F));     // last bit of word 3
  macros.push_back(Macro(&pad, 0xFF));     // the very last bit
  macros.push_back(Macro(&pad, 0));        // a macro that was never given a key: key 0
  macros.push_back(Macro(nullptr, 0x42));  // keyboard not attached: never fires
  macros.push_back(Macro(&pad, 256));      // beyond any virtual key
  macros.push_back(Macro(&pad, -1));
  macros.push_back(nullptr);
  const KeySet keys = BoundKeys(macros);
  EXPECT_EQ(keys, (KeySet{0x1u, 0, 0x2u, 0x80000000u, 0, 0, 0, 0x80000000u}));
  for (uint32_t vk = 0; vk < 300; ++vk)
    EXPECT_EQ(KeyInSet(keys, vk), vk == 0 || vk == 0x41 || vk == 0x7F || vk == 0xFF) << vk;
}

using keytrap::AfterAsk;
using keytrap::AfterProbe;
using keytrap::BreakerState;
using keytrap::BreakerStep;
using keytrap::kProbeIntervalMs;
using keytrap::kProbesToClose;
using keytrap::NextStep;

// Types a key every `everyMs` for `forMs` against a window whose answers `answers(now)` decides,
// the way the hook library drives the breaker, and counts what the keys cost.
struct Typing {
  int Asked = 0, TimedOut = 0, Probes = 0, Passed = 0;
};
Typing Type(BreakerState& s, uint32_t start, uint32_t forMs, uint32_t everyMs,
            const std::function<bool(uint32_t)>& answers) {
  Typing t;
  for (uint32_t now = start; now - start < forMs; now += everyMs) {
    BreakerStep step = NextStep(s, now);
    if (step == BreakerStep::Probe) {
      ++t.Probes;
      s = AfterProbe(s, answers(now), now);
      step = NextStep(s, now);
    }
    if (step == BreakerStep::Ask) {
      ++t.Asked;
      const bool timedOut = !answers(now);
      t.TimedOut += timedOut;
      s = AfterAsk(s, timedOut, now);
    } else {
      ++t.Passed;
    }
  }
  return t;
}

TEST(Breaker, AHungWindowCostsOneTimeoutAndThenOnlyProbes) {
  BreakerState s{};
  const Typing t = Type(s, 1000, 10000, 50, [](uint32_t) { return false; });
  EXPECT_EQ(t.Asked, 1);
  EXPECT_EQ(t.TimedOut, 1);
  EXPECT_EQ(t.Probes, 10000 / kProbeIntervalMs - 1) << "one probe per interval, none more";
  EXPECT_TRUE(s.Open);
}

TEST(Breaker, AWindowThatAnswersNowAndThenIsNotAskedAgain) {
  // Hung except for a moment every second: each of those moments answers one probe, never enough
  // in a row, so no key waits for it once the breaker is open.
  static_assert(kProbesToClose > 1 && kProbeIntervalMs > 100, "a 100 ms moment would answer every probe needed");
  BreakerState s{};
  const Typing t = Type(s, 0, 20000, 50, [](uint32_t now) { return now % 1000 < 100; });
  EXPECT_EQ(t.TimedOut, 1);
  EXPECT_TRUE(s.Open);
}

TEST(Breaker, AskingResumesAfterEnoughAnsweredProbesInARow) {
  BreakerState s{};
  s = AfterAsk(s, /*timedOut=*/true, 5000);
  ASSERT_EQ(NextStep(s, 5000 + kProbeIntervalMs - 1), BreakerStep::Pass);
  uint32_t now = 5000 + kProbeIntervalMs;
  for (uint32_t i = 1; i < kProbesToClose; ++i, now += kProbeIntervalMs) {
    ASSERT_EQ(NextStep(s, now), BreakerStep::Probe) << i;
    s = AfterProbe(s, true, now);
    EXPECT_EQ(NextStep(s, now + 1), BreakerStep::Pass) << "still counting after " << i;
  }
  // A failed probe starts the count again.
  s = AfterProbe(s, false, now);
  for (uint32_t i = 0; i < kProbesToClose; ++i) {
    now += kProbeIntervalMs;
    ASSERT_EQ(NextStep(s, now), BreakerStep::Probe);
    s = AfterProbe(s, true, now);
  }
  EXPECT_EQ(NextStep(s, now), BreakerStep::Ask);
  EXPECT_EQ(s.GoodProbes, 0u);
}

TEST(Breaker, WindowThatRecoversIsAskedAgainWithinAFewIntervals) {
  BreakerState s{};
  const Typing hung = Type(s, 0, 3000, 50, [](uint32_t) { return false; });
  ASSERT_EQ(hung.TimedOut, 1);
  const Typing healthy = Type(s, 3000, 3000, 50, [](uint32_t) { return true; });
  EXPECT_FALSE(s.Open);
  EXPECT_EQ(healthy.Probes, static_cast<int>(kProbesToClose));
  EXPECT_LE(healthy.Passed, static_cast<int>(kProbesToClose * kProbeIntervalMs / 50));
}

TEST(Breaker, OnlyATimeoutOpensIt) {
  // A refused or failed send (lower integrity, window gone) says nothing about the window.
  const BreakerState s = AfterAsk(BreakerState{}, /*timedOut=*/false, 123);
  EXPECT_EQ(NextStep(s, 124), BreakerStep::Ask);
}

TEST(Breaker, ProbeIntervalHoldsAcrossTheWrapOfTheTickCount) {
  const uint32_t trip = 0xFFFFFF00u;
  const BreakerState s = AfterAsk(BreakerState{}, true, trip);
  EXPECT_EQ(NextStep(s, trip + kProbeIntervalMs - 1), BreakerStep::Pass);  // wraps past zero
  EXPECT_EQ(NextStep(s, trip + kProbeIntervalMs), BreakerStep::Probe);
}

}  // namespace
