// Routing of keys through the program's core: raw records and hook notifications paired press by
// press, answers given before macros run, learn mode and the test area. Time and the window's
// raw-input queue are scripted, so every interleaving is exact and repeatable.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeKeyboard.h"
#include "app/MacroFiring.h"
#include "app/TavrelCore.h"
#include "sendkeys/SendKeys.h"

namespace {

// 116 is the Windows virtual-key code of F5.
constexpr uint16_t kF5 = 116;

// Builds a keyboard key-down record. The scan code's low byte becomes MakeCode and its 0x100 bit
// becomes the E0 flag. For example, 0x147 gives MakeCode 0x47 with E0 set, while 0x47 gives the
// same MakeCode without it.
RawKeyInput Down(uint32_t device, uint16_t vk, uint32_t extra = 0, uint16_t scan = 0) {
  RawKeyInput r;
  r.Type = kRawTypeKeyboard;
  r.Device = device;
  r.VKey = vk;
  r.Message = kMessageKeyDown;
  r.ExtraInformation = extra;
  r.MakeCode = static_cast<uint16_t>(scan & 0xFF);
  r.Flags = (scan & 0x100) ? kRawFlagE0 : 0;
  return r;
}
// Reuses Down, so device, key and extra information match the press. The scan code stays 0, and
// the break flag is added to the flags.
RawKeyInput Up(uint32_t device, uint16_t vk, uint32_t extra = 0) {
  RawKeyInput r = Down(device, vk, extra);
  r.Message = kMessageKeyUp;
  r.Flags |= kRawFlagBreak;
  return r;
}
// A record on device 0 that carries kSyntheticKeyMarker, standing for a key the program types
// itself.
RawKeyInput Ours(uint16_t vk) { return Down(0, vk, kSyntheticKeyMarker); }
RawKeyInput OursUp(uint16_t vk) { return Up(0, vk, kSyntheticKeyMarker); }

// The hook notification's lParam: repeat count, scan code, extended bit, previous key state.
uint32_t Press(uint16_t scan = 0, bool repeat = false, uint16_t count = 1) {
  // The count fills the low bits, the scan code's low byte lands at bit 16, its 0x100 bit lands at
  // bit 24, and bit 30 marks a repeat. For example, Press(0x147) gives 0x01470001.
  return count | (uint32_t{scan} & 0xFF) << 16 | (uint32_t{scan} >> 8 & 1) << 24 | (repeat ? 1u << 30 : 0);
}
// A repeat with scan code 0. A count above 1 stands for several auto-repeats merged into one
// notification.
uint32_t Repeat(uint16_t count = 1) { return Press(0, true, count); }

// The window's raw-input queue on a scripted clock: records arrive at given times; a wait
// moves the clock to the next arrival or by the whole wait.
class ScriptedSource : public RawInputSource {
 public:
  // Scripted clock in milliseconds; it only ever moves forward.
  uint32_t Now = 0;
  // TakeWaiting only looks at the front entry, so entries must be in arrival order. An empty
  // optional stands for a record that could not be read.
  std::deque<std::pair<uint32_t, std::optional<RawKeyInput>>> Script;  // (arrival, record or unreadable)
  // Counts the calls to WaitForInput.
  int Waits = 0;

  void Arrive(uint32_t at, std::optional<RawKeyInput> record) { Script.emplace_back(at, record); }
  // Hands out the front record only once the clock has reached its arrival, and reports the
  // arrival as its time. A later entry never jumps ahead of an earlier one.
  bool TakeWaiting(std::optional<RawKeyInput>& record, uint32_t& timeMs) override {
    if (Script.empty() || Script.front().first > Now) return false;
    record = Script.front().second;
    timeMs = Script.front().first;
    Script.pop_front();
    return true;
  }
  // If the next arrival falls inside the wait, the clock stops there, never moving backward.
  // Otherwise the whole wait passes. For example, with Now 0 and a record due at 7, the clock ends
  // at 7.
  void WaitForInput(uint32_t ms) override {
    ++Waits;
    if (!Script.empty() && Script.front().first <= Now + ms)
      Now = std::max(Now, Script.front().first);
    else
      Now += ms;
  }
  uint32_t NowMs() override { return Now; }
};

class FakeView : public RouterView {
 public:
  // The macro that learn mode writes a captured key into; null means no selection.
  TKeyboardMacro* Selected = nullptr;
  // Starts on, but the fixture turns it off, so every test checks that nothing is formatted while
  // logging is off.
  bool Logging = true;
  std::vector<std::string> Log_;
  // Each entry is "keyboard name/vk", with "?" when the core passes no keyboard.
  std::vector<std::string> TestArea;
  std::vector<bool> LearnEnds;  // one entry per end of learn mode: captured or not

  TKeyboardMacro* SelectedMacro() override { return Selected; }
  void ShowTestKey(const THIDKeyboard* keyboard, uint16_t vk) override {
    TestArea.push_back((keyboard ? keyboard->Name : "?") + "/" + std::to_string(vk));
  }
  void LearnModeEnded(bool captured) override { LearnEnds.push_back(captured); }
  bool LoggingOn() const override { return Logging; }
  void Log(const std::string& line) override {
    // Catches a core that formats a line without first asking LoggingOn.
    if (!Logging) ADD_FAILURE() << "log line formatted while logging is off: " << line;
    Log_.push_back(line);
  }
};

// Three keyboards and macros that overlap on purpose; Desk has no macros.
class Routing : public ::testing::Test {
 protected:
  // The keyboards get handles 2, 7 and 11 at indexes 0, 1 and 2. Macro order matters: "A on Kbd1"
  // comes before "A on Kbd1 again", so the first wins for A on Kbd1.
  Routing() {
    AddKeyboard("Kbd1", 2);
    AddKeyboard("Kbd2", 7);
    AddKeyboard("Desk", 11);
    AddMacro("A on Kbd1", 0, 'A');
    AddMacro("A on Kbd1 again", 0, 'A');
    AddMacro("B on Kbd2", 1, 'B');
    AddMacro("C unlinked", -1, 'C');
    AddMacro("A on Kbd2", 1, 'A');
    AddMacro("F5 on Kbd1", 0, kF5, "ab");
    AddMacro("Home on Kbd1", 0, 36);
    View.Logging = false;
  }
  // The handle is the device number that raw records carry in Device.
  void AddKeyboard(const std::string& name, uint32_t handle) {
    Core.Keyboards.push_back(std::make_unique<THIDKeyboard>("ID" + name, handle));
    Core.Keyboards.back()->Name = name;
  }
  // The keyboard argument is an index into Core.Keyboards. A value of -1 leaves Keyboard null with
  // the name "Gone", so that macro can never be bound. The default sequence "x" is what a queued
  // firing is later checked against.
  void AddMacro(const std::string& name, int keyboard, int32_t key, const std::string& sequence = "x") {
    auto macro = std::make_unique<TKeyboardMacro>();
    macro->Name = name;
    macro->KeyCode = key;
    macro->Sequence = sequence;
    if (keyboard >= 0) {
      macro->Keyboard = Core.Keyboards[static_cast<std::size_t>(keyboard)].get();
      macro->KeyboardName = macro->Keyboard->Name;
    } else {
      macro->KeyboardName = "Gone";
    }
    Core.AppendMacro(std::move(macro));
  }
  // Returns the first macro with that name and throws logic_error if there is none.
  TKeyboardMacro& Macro(const std::string& name) {
    for (auto& m : Core.Macros())
      if (m->Name == name) return *m;
    throw std::logic_error("no macro " + name);
  }
  // One notification; the name of the macro it fired, "swallowed" when it swallowed without
  // firing, "" when the key passes.
  std::string Hook(int32_t key, uint32_t lParam = Press()) {
    // At most one firing may come from a single notification; a second one left queued fails the
    // test.
    const bool swallowed = Core.WmHookMessage(key, lParam);
    std::optional<TMacroFiring> firing = Core.TakeFiring();
    EXPECT_FALSE(Core.HasFirings());
    if (firing) {
      EXPECT_TRUE(swallowed) << "a macro fired but its key passed";
      return firing->Name;
    }
    return swallowed ? "swallowed" : "";
  }

  // A core of its own, quiet, with copies of these keyboards and macros.
  struct Copy {
    // Source and view are declared before the core, so they are constructed first and are in place
    // when the core receives them.
    ScriptedSource source;
    FakeView view;
    TavrelCore core{source, view};
  };
  std::unique_ptr<Copy> Fresh() {
    auto copy = std::make_unique<Copy>();
    copy->view.Logging = false;
    // Each keyboard is copied by value, so the copy shares no keyboard objects with the fixture.
    for (auto& keyboard : Core.Keyboards) copy->core.Keyboards.push_back(std::make_unique<THIDKeyboard>(*keyboard));
    for (auto& m : Core.Macros()) {
      // The copied macro would still point at the fixture's keyboard. It is re-pointed at the
      // copy's keyboard with the same handle, and unlinked macros stay null.
      auto macro = std::make_unique<TKeyboardMacro>(*m);
      for (auto& k : copy->core.Keyboards)
        if (m->Keyboard && k->Handle == m->Keyboard->Handle) macro->Keyboard = k.get();
      copy->core.AppendMacro(std::move(macro));
    }
    return copy;
  }

  ScriptedSource Source;
  FakeView View;
  TavrelCore Core{Source, View};
};

// Each case runs on a Fresh copy, so pending records, wait counters and queued firings never leak
// from one case into the next.
TEST_F(Routing, EachNotificationIsPairedWithTheRecordOfItsOwnPress) {
  struct Step {
    uint32_t at;
    std::optional<RawKeyInput> record;  // arrives in the window's queue at `at`
    // Steps with key 0 are records; any other key makes the step a hook notification.
    int32_t key = 0;                    // or, without a record, a notification for this key at `at`
    uint32_t lParam = Press();
    const char* expect = "";
  };
  auto R = [](uint32_t at, RawKeyInput r) { return Step{at, r}; };
  auto H = [](uint32_t at, int32_t key, const char* expect, uint32_t lParam = Press()) {
    return Step{at, std::nullopt, key, lParam, expect};
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    // For example, "overtakes" expects 7: the record due at 7 ends the wait early. "no record"
    // expects exactly one full kRecordWaitMs.
    uint32_t clockAfter = 0;  // 0: not checked
  };
  // In the merged case, a count of 4 consumes all four records, so the repeat that follows finds
  // none and passes.
  const Case cases[] = {
      {"fast triggers with the macro's own keys between them: none leaks",
       {R(0, Down(2, kF5)), R(0, Up(2, kF5)), R(1, Ours('A')), R(1, OursUp('A')), R(1, Ours('B')), R(1, OursUp('B')),
        R(2, Down(2, kF5)), R(2, Up(2, kF5)), H(3, kF5, "F5 on Kbd1"), H(3, 'A', ""), H(3, 'B', ""),
        H(3, kF5, "F5 on Kbd1")}},
      {"a notification that overtakes its record waits for it, and only as long as needed",
       {R(7, Down(2, 'A')), H(0, 'A', "A on Kbd1")}, 7},
      {"no record: the key passes after the bounded wait", {H(0, 'A', "")}, kRecordWaitMs},
      {"a record of another key never pairs", {R(0, Down(2, 'B')), H(0, 'A', "")}},
      {"two keyboards press the same key: each notification takes its own press",
       {R(0, Down(11, 'A')), R(0, Down(2, 'A')), H(1, 'A', ""), H(1, 'A', "A on Kbd1")}},
      {"same key, other order", {R(0, Down(2, 'A')), R(0, Down(11, 'A')), H(1, 'A', "A on Kbd1"), H(1, 'A', "")}},
      {"a macro that types its own trigger fires once",
       {R(0, Down(2, 'A')), R(1, Ours('A')), H(2, 'A', "A on Kbd1"), H(2, 'A', "")}},
      {"a macro that types another macro's trigger does not fire it",
       {R(0, Down(2, kF5)), R(1, Ours('A')), H(2, kF5, "F5 on Kbd1"), H(2, 'A', "")}},
      {"separate auto-repeats fire each time",
       {R(0, Down(2, kF5)), R(30, Down(2, kF5)), R(60, Down(2, kF5)), H(0, kF5, "F5 on Kbd1"),
        H(30, kF5, "F5 on Kbd1", Repeat()), H(60, kF5, "F5 on Kbd1", Repeat())}},
      {"merged auto-repeats take their extra records along",
       {R(0, Down(2, kF5)), R(0, Down(2, kF5)), R(0, Down(2, kF5)), R(0, Down(2, kF5)),
        H(1, kF5, "F5 on Kbd1", Press(0, false, 4)), H(2, kF5, "", Repeat())}},
      {"keys injected by other programs come from no keyboard",
       {R(0, Down(0, 'A')), H(0, 'A', "")}},
      {"an orphan record expires and cannot pair with a later press on another keyboard",
       {R(0, Down(2, 'A')), R(kPendingKeyDownMaxAgeMs + 10, Down(11, 'A')),
        H(kPendingKeyDownMaxAgeMs + 10, 'A', "")}},
      {"the unclaimed repeats of a key held on another keyboard never pair with a first press",
       {R(0, Down(11, 'A')), R(30, Down(11, 'A')), R(60, Down(11, 'A')), H(0, 'A', ""), R(70, Up(11, 'A')),
        R(80, Down(2, 'A')), H(80, 'A', "A on Kbd1")}},
      {"the scan code tells the navigation key from the keypad key",
       {R(0, Down(11, 36, 0, 0x47)), R(0, Down(2, 36, 0, 0x147)), H(1, 36, "Home on Kbd1", Press(0x147)),
        H(1, 36, "", Press(0x47))}},
      {"an unreadable record is skipped", {Step{0, std::optional<RawKeyInput>()}, R(0, Down(2, 'A')), H(0, 'A', "A on Kbd1")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<Copy> fresh = Fresh();
    ScriptedSource& source = fresh->source;
    TavrelCore& core = fresh->core;
    std::vector<std::string> got, want;
    for (const Step& step : c.steps) {
      // Records are only queued. The core pulls them through TakeWaiting while it handles a
      // notification.
      if (step.key == 0) {
        source.Arrive(step.at, step.record);
        continue;
      }
      // The clock moves up to the notification's time but never back, since an earlier wait may
      // already have advanced it.
      source.Now = std::max(source.Now, step.at);
      const bool swallowed = core.WmHookMessage(step.key, step.lParam);
      std::optional<TMacroFiring> firing = core.TakeFiring();
      // Same encoding as Hook: the fired macro's name, "swallowed", or "".
      got.push_back(firing ? firing->Name : swallowed ? "swallowed" : "");
      want.push_back(step.expect);
    }
    EXPECT_EQ(got, want);
    if (c.clockAfter) {
      EXPECT_EQ(source.Now, c.clockAfter);
    }
  }
}

TEST_F(Routing, CapacityDropsTheOldestRecordsFirst) {
  // All records arrive at time 0 and are taken during the one notification. The kept records
  // cannot exceed capacity, so the A record, being newest, survives.
  const std::size_t orphans = kPendingKeyDownCapacity + 36;
  for (std::size_t i = 0; i < orphans; ++i) Source.Arrive(0, Down(11, 'B'));
  Source.Arrive(0, Down(2, 'A'));
  EXPECT_EQ(Hook('A'), "A on Kbd1");
  EXPECT_LE(Core.Router().Pending().Size(), kPendingKeyDownCapacity);
  // The total is capacity + 37 records (the orphans plus the A record) and capacity are kept, so
  // exactly 37 are dropped.
  EXPECT_EQ(Core.Router().Pending().DroppedByCapacity(), orphans + 1 - kPendingKeyDownCapacity);
}

TEST_F(Routing, OnlyBoundKeysWaitAndAMissingRawInputStopsCostingTime) {
  // An unbound key with the log off: the hook library does not ask about it, so its record does
  // not wait for a question, and a question that comes anyway is not kept waiting.
  Core.WmInputMessage(Down(2, 'Z'), 0);
  EXPECT_EQ(Core.Router().Pending().Size(), 0u);
  // The clock stays at 0: no wait is spent on a key that has no macro.
  EXPECT_EQ(Hook('Z'), "");
  EXPECT_EQ(Source.Now, 0u);
  // A bound key waits, but after a few notifications in a row without records the program
  // stops waiting until one pairs again.
  for (int i = 0; i < kUnpairedBeforeNoWait; ++i) EXPECT_EQ(Hook('A'), "");
  const uint32_t afterWaits = Source.Now;
  EXPECT_EQ(afterWaits, kUnpairedBeforeNoWait * kRecordWaitMs);
  EXPECT_EQ(Hook('A'), "");
  // Past the limit, an unpaired notification costs no time at all.
  EXPECT_EQ(Source.Now, afterWaits);
  Source.Arrive(afterWaits, Down(2, 'A'));
  // A successful pairing restores waiting, so the next unpaired A costs one full wait again.
  EXPECT_EQ(Hook('A'), "A on Kbd1");
  EXPECT_EQ(Hook('A'), "");
  EXPECT_EQ(Source.Now, afterWaits + kRecordWaitMs);
}

TEST_F(Routing, FiringsWaitInTheOrderOfTheirTriggersAndKeepWhatTheMacroWasThen) {
  Source.Arrive(0, Down(2, kF5));
  Source.Arrive(0, Down(2, 'A'));
  // Two triggers queue two firings before either is taken.
  EXPECT_TRUE(Core.WmHookMessage(kF5, Press()));
  EXPECT_TRUE(Core.WmHookMessage('A', Press()));
  // The first firing runs (a box of it is open) while a third trigger arrives.
  std::optional<TMacroFiring> first = Core.TakeFiring();
  Source.Arrive(0, Down(7, 'B'));
  EXPECT_TRUE(Core.WmHookMessage('B', Press()));
  // Both the edit and the delete happen after the trigger. The queued firing must still carry the
  // name and the "x" sequence it had when the trigger came.
  Macro("A on Kbd1").Sequence = "changed later";
  // Index 0 is "A on Kbd1", the first macro added.
  Core.DeleteMacro(0);  // "A on Kbd1" is gone before its firing runs
  std::vector<std::string> order{first->Name};
  std::optional<TMacroFiring> second = Core.TakeFiring();
  while (auto next = Core.TakeFiring()) order.push_back(next->Name);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Name, "A on Kbd1");
  EXPECT_EQ(second->Sequence, "x");
  // The second firing was taken separately, so it is put back at position 1 to check the overall
  // order.
  order.insert(order.begin() + 1, second->Name);
  EXPECT_EQ(order, (std::vector<std::string>{"F5 on Kbd1", "A on Kbd1", "B on Kbd2"}));
}

TEST_F(Routing, DeletingTheMacroWhileItsBoxIsOpenIsSafe) {
  // "{nosuchkey}" makes the sequence fail partway, after "+a" has already been sent.
  Macro("A on Kbd1").Sequence = "+a{nosuchkey}b";
  Source.Arrive(0, Down(2, 'A'));
  ASSERT_TRUE(Core.WmHookMessage('A', Press()));
  FakeKeyboard keys;
  // The macros are deleted while the message is being shown.
  keys.onShowMessage = [this](const std::string&) {
    while (!Core.Macros().empty()) Core.DeleteMacro(0);
  };
  FireMacro(*Core.TakeFiring(), MacroServices{&keys, nullptr});
  ASSERT_EQ(keys.messages.size(), 1u);
  EXPECT_EQ(keys.messages[0].text, "Invalid Key Name");
  // No event is sent after the message appears.
  EXPECT_EQ(keys.messages[0].eventsBefore, keys.events.size());
  // Nothing that was pressed before the failure is left held down.
  EXPECT_FALSE(keys.AnyKeyDown());
}

TEST_F(Routing, ABadRepeatCountStillSwallowsItsTrigger) {
  // "x" is not a number, so the repeat count is rejected and EConvertError escapes FireMacro.
  Macro("A on Kbd1").Sequence = "a{LEFT x}";
  Source.Arrive(0, Down(2, 'A'));
  // The trigger was already swallowed before the macro ran.
  ASSERT_TRUE(Core.WmHookMessage('A', Press()));
  FakeKeyboard keys;
  EXPECT_THROW(FireMacro(*Core.TakeFiring(), MacroServices{&keys, nullptr}), EConvertError);
  EXPECT_FALSE(keys.AnyKeyDown());
}

TEST_F(Routing, CatchUpTakesEveryWaitingRecordAndLogsEach) {
  View.Logging = true;
  // A Z key-down, an unreadable record, a Z key-up and then A are all due at time 0. Catching up
  // on A reads all four in order.
  Source.Arrive(0, Down(7, 'Z'));
  Source.Arrive(0, std::nullopt);
  Source.Arrive(0, Up(7, 'Z'));
  Source.Arrive(0, Down(2, 'A'));
  EXPECT_EQ(Hook('A'), "A on Kbd1");
  const std::string catchUp = kLogHookCatchUp;
  // Each record taken logs the catch-up line. Only readable key-downs add a WM_INPUT line, so the
  // unreadable record and the key-up log nothing more.
  EXPECT_EQ(View.Log_, (std::vector<std::string>{
                           catchUp, "WM_INPUT message: 90, last dev set to 7, ext info :0", catchUp, catchUp, catchUp,
                           "WM_INPUT message: 65, last dev set to 2, ext info :0", "Hook message: 65, last dev 2",
                           "Fired"}));
  // After this pairing and firing, LastDevice reads 0.
  EXPECT_EQ(Core.LastDevice(), 0u);
  EXPECT_TRUE(Source.Script.empty());
}

TEST_F(Routing, LogLinesPrintNumbersUnsignedAndNothingIsFormattedWhenLoggingIsOff) {
  View.Logging = true;
  // 0xFFFFFFFF and 0x80000000 must appear as unsigned decimals, not as negative numbers.
  Core.WmInputMessage(Down(0xFFFFFFFFu, 'Q', 0x80000000u), 0);
  EXPECT_EQ(View.Log_, std::vector<std::string>{"WM_INPUT message: 81, last dev set to 4294967295, ext info :2147483648"});
  View.Logging = false;  // FakeView fails the test on any line formatted now
  Source.Arrive(0, Down(2, 'A'));
  EXPECT_EQ(Hook('A'), "A on Kbd1");
  // A record is handled and an unbound key is asked about while logging is off. Any formatted line
  // would make FakeView fail the test.
  Core.WmInputMessage(Down(7, 'B'), Source.Now);
  EXPECT_EQ(Hook('Q'), "");
}

TEST_F(Routing, TestAreaShowsCountedKeyDownsOnly) {
  // Only the first and the fourth records reach the test area: the key-up, the marked key and the
  // record whose Type is not keyboard are skipped.
  Core.WmInputMessage(Down(7, 'Q'), Source.Now);
  Core.WmInputMessage(Up(7, 'Q'), Source.Now);
  Core.WmInputMessage(Down(2, 'W', kSyntheticKeyMarker), Source.Now);
  Core.WmInputMessage(Down(99, 'E'), Source.Now);
  RawKeyInput mouse = Down(2, 'R');
  mouse.Type = 0;
  Core.WmInputMessage(mouse, Source.Now);
  // Handle 7 is Kbd2. Device 99 matches no keyboard, so it shows "?".
  EXPECT_EQ(View.TestArea, (std::vector<std::string>{"Kbd2/81", "?/69"}));
  // The device of the last counted key-down.
  EXPECT_EQ(Core.LastDevice(), 99u);
  // The format is the code, two spaces, then the text in parentheses, even when the text is empty.
  EXPECT_EQ(KeyCodeText(65, "a"), "65  (a)");
  EXPECT_EQ(KeyCodeText(112, ""), "112  ()");
}

TEST_F(Routing, LearnMode) {
  struct Case {
    const char* what;
    const char* selected;  // "" for no selection
    RawKeyInput input;
    bool captured;
    bool ended;  // learn mode ended (and the panel was hidden)
  };
  const Case cases[] = {
      {"captures on a listed keyboard", "C unlinked", Down(7, 'F'), true, true},
      {"a system key-down is captured too", "C unlinked", [] { auto r = Down(11, 'F'); r.Message = kMessageSysKeyDown; return r; }(), true, true},
      {"no macro selected: ends without capture", "", Down(7, 'F'), false, true},
      {"unlisted device: ends without capture", "C unlinked", Down(99, 'F'), false, true},
      {"our own key leaves learn mode on", "C unlinked", Ours('F'), false, false},
      {"key-up leaves learn mode on", "C unlinked", Up(7, 'F'), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The macro is reset each round because a capture in an earlier case rebinds it.
    TKeyboardMacro& macro = Macro("C unlinked");
    macro.Keyboard = nullptr;
    macro.KeyboardName = "Gone";
    macro.KeyCode = 'C';
    View.LearnEnds.clear();
    View.Selected = *c.selected ? &Macro(c.selected) : nullptr;
    Core.StartLearnMode();
    Core.WmInputMessage(c.input, Source.Now);
    EXPECT_EQ(Core.Scanning(), !c.ended);
    // When learn mode ends there is exactly one LearnModeEnded call, carrying the captured flag;
    // otherwise there is none.
    EXPECT_EQ(View.LearnEnds, c.ended ? std::vector<bool>{c.captured} : std::vector<bool>{});
    if (c.captured) {
      const THIDKeyboard* keyboard = FindKeyboardByHandle(Core.Keyboards, c.input.Device);
      EXPECT_EQ(macro.Keyboard, keyboard);
      EXPECT_EQ(macro.KeyboardName, keyboard->Name);
      EXPECT_EQ(macro.KeyCode, 'F');
    } else {
      EXPECT_EQ(macro.Keyboard, nullptr);
      EXPECT_EQ(macro.KeyboardName, "Gone");
      EXPECT_EQ(macro.KeyCode, 'C');
    }
    // Ends the cases that left learn mode on. After a mode that has already ended, cancelling adds
    // no second end.
    Core.CancelLearnMode();
  }
  // Not scanning: nothing is captured.
  View.Selected = &Macro("C unlinked");
  View.LearnEnds.clear();
  // A key-down outside learn mode leaves the selected macro untouched.
  Core.WmInputMessage(Down(7, 'G'), Source.Now);
  EXPECT_EQ(Macro("C unlinked").KeyCode, 'C');
  EXPECT_TRUE(View.LearnEnds.empty());
}

TEST_F(Routing, TheCapturingKeyIsSwallowedWithoutFiringAndTheNextPressFires) {
  View.Selected = &Macro("C unlinked");
  Core.StartLearnMode();
  // The record is due but not yet delivered. The core reads it during the notification, captures,
  // and swallows the key without firing.
  Source.Arrive(0, Down(11, 'F'));  // the notification overtakes the capturing record
  EXPECT_EQ(Hook('F'), "swallowed");
  EXPECT_EQ(Macro("C unlinked").KeyCode, 'F');
  Source.Arrive(0, Up(11, 'F'));
  // Now bound to F on Desk (handle 11), the next press fires the macro.
  Source.Arrive(0, Down(11, 'F'));
  EXPECT_EQ(Hook('F'), "C unlinked");

  // Rebinding a macro behind an earlier one with the same trigger fires neither of them.
  View.Selected = &Macro("A on Kbd2");
  Core.StartLearnMode();
  // Captures A on Kbd1 for "A on Kbd2". "A on Kbd1" comes earlier in the list with the same
  // trigger.
  Core.WmInputMessage(Down(2, 'A'), Source.Now);
  EXPECT_EQ(Hook('A'), "swallowed");
  EXPECT_EQ(Macro("A on Kbd2").Keyboard, Core.Keyboards[0].get());
}

TEST_F(Routing, BackingOutOfLearnModeHidesThePanelAndCapturesNothing) {
  View.Selected = &Macro("C unlinked");
  Core.StartLearnMode();
  Core.CancelLearnMode();
  EXPECT_FALSE(Core.Scanning());
  EXPECT_EQ(View.LearnEnds, std::vector<bool>{false});
  // A second cancel finds no learn mode and reports nothing.
  Core.CancelLearnMode();  // nothing more to end
  EXPECT_EQ(View.LearnEnds.size(), 1u);
  Source.Arrive(0, Down(7, 'F'));
  // F on Kbd2 has no macro, so it passes.
  EXPECT_EQ(Hook('F'), "");
  EXPECT_EQ(Macro("C unlinked").KeyCode, 'C');
}

TEST_F(Routing, DecisionUsesTheFirstMacroInListOrderAmongThoseOfTheKey) {
  // The filler keys run from 'D' to 'W', so 'Z' has only the macro added last, and it is still
  // found among a thousand others.
  for (int i = 0; i < 1000; ++i) AddMacro("filler", i % 3, 'D' + i % 20);
  AddMacro("late Z on Desk", 2, 'Z');
  Source.Arrive(0, Down(2, 'A'));
  EXPECT_EQ(Hook('A'), "A on Kbd1");
  Source.Arrive(0, Down(11, 'Z'));
  EXPECT_EQ(Hook('Z'), "late Z on Desk");
  EXPECT_TRUE(Core.Router().IsBound('Z'));
  // Macro C's only keyboard link is null.
  EXPECT_FALSE(Core.Router().IsBound('C'));  // its only macro has no keyboard
  // Index 0 is "A on Kbd1". The next A press must fire the next macro in list order.
  Core.DeleteMacro(0);
  // The key-up comes before the new press.
  Source.Arrive(0, Up(2, 'A'));
  Source.Arrive(0, Down(2, 'A'));
  EXPECT_EQ(Hook('A'), "A on Kbd1 again");
}

// Random presses on three keyboards and our own keys, with records and notifications arriving in
// any interleaving a busy or idle window allows: every notification pairs with its own press.
TEST_F(Routing, RandomInterleavingsPairEveryNotificationWithItsOwnPress) {
  // Device 0 presses are made with Ours, the program's own keys.
  const std::vector<uint32_t> devices = {2, 7, 11, 0};  // 0: one of our own keys
  const std::vector<uint16_t> keys = {'A', 'B', 'C', kF5};
  // The first macro in list order with that handle and key. The program's own keys and C (whose
  // macro has no keyboard) expect "".
  auto expected = [&](uint32_t device, uint16_t key) -> std::string {
    if (device == 0) return "";
    for (const auto& m : Core.Macros())
      if (m->Keyboard && m->Keyboard->Handle == device && m->KeyCode == key) return m->Name;
    return "";
  };
  // Fixed seeds make every failing interleaving repeatable.
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::unique_ptr<Copy> fresh = Fresh();
    ScriptedSource& source = fresh->source;
    TavrelCore& core = fresh->core;
    struct Note {
      uint32_t at;
      uint16_t key;
      std::string expect;
    };
    std::vector<Note> notes;
    uint32_t raw = 0, lastNote = 0;
    for (int press = 0; press < 150; ++press) {
      // Presses are 3 to 10 ms apart, and each key-up comes 0 to 2 ms after its down.
      raw += rng() % 8;
      const uint32_t device = devices[rng() % devices.size()];
      const uint16_t key = keys[rng() % keys.size()];
      const RawKeyInput down = device ? Down(device, key) : Ours(key);
      source.Arrive(raw, down);
      source.Arrive(raw + rng() % 3, device ? Up(device, key) : OursUp(key));
      // The notification comes up to 30 ms before its record (our thread was busy) or up to
      // 40 ms after, never before the one of an earlier press.
      const int lag = static_cast<int>(rng() % 71) - 30;
      // Taking the maximum with the previous notification keeps notifications in press order. The
      // 64-bit arithmetic lets raw + lag go below zero before the maximum is taken.
      const uint32_t at = std::max<int64_t>(lastNote, static_cast<int64_t>(raw) + lag);
      notes.push_back({at, key, expected(device, key)});
      lastNote = at;
      raw += 3;
    }
    // The script must be in arrival order.
    std::stable_sort(source.Script.begin(), source.Script.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const Note& note : notes) {
      source.Now = std::max(source.Now, note.at);
      // Now and then the window was idle and dispatched what had arrived.
      if (rng() % 3 == 0) {
        std::optional<RawKeyInput> record;
        uint32_t time = 0;
        while (source.TakeWaiting(record, time)) core.WmInputMessage(*record, time);
      }
      const uint32_t before = source.Now;
      const bool swallowed = core.WmHookMessage(note.key, Press());
      std::optional<TMacroFiring> firing = core.TakeFiring();
      ASSERT_EQ(firing ? firing->Name : "", note.expect) << "notification at " << note.at;
      ASSERT_EQ(swallowed, !note.expect.empty());
      // No notification waits longer than one kRecordWaitMs.
      ASSERT_LE(source.Now - before, kRecordWaitMs);
    }
    // Leftover records from the program's own keys and expired ones stay within capacity.
    EXPECT_LE(core.Router().Pending().Size(), kPendingKeyDownCapacity);
  }
}

}  // namespace
