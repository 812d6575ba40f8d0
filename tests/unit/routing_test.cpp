#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/KeyRouter.h"

namespace {

constexpr uint32_t kUp = 0x0101;

RawKeyInput Down(uint32_t device, uint16_t vk, uint32_t message = kMessageKeyDown, uint32_t extra = 0) {
  return RawKeyInput{kRawTypeKeyboard, device, vk, message, extra};
}

// The window as the router sees it: a raw-input queue, the editor's selection, and a transcript
// of everything shown, fired and logged.
class FakeView : public RouterView {
 public:
  std::deque<std::optional<RawKeyInput>> Queue;  // nullopt: a message whose record cannot be read
  TKeyboardMacro* Selected = nullptr;
  bool Logging = true;
  std::vector<std::string> Log_;
  std::vector<std::string> Fired;
  std::vector<uint32_t> LastDeviceAtFire;
  std::vector<std::string> TestArea;
  int Captures = 0;
  uint32_t* LastDevice = nullptr;
  std::function<void(TKeyboardMacro&)> OnFire;

  Queued TakeQueuedRawInput() override {
    Queued queued;
    if (Queue.empty()) return queued;
    queued.Taken = true;
    queued.Record = Queue.front();
    Queue.pop_front();
    return queued;
  }
  TKeyboardMacro* SelectedMacro() override { return Selected; }
  void ShowTestKey(const THIDKeyboard* keyboard, uint16_t vk) override {
    TestArea.push_back((keyboard ? keyboard->Name : "?") + "/" + std::to_string(vk));
  }
  void ShowCapture() override { ++Captures; }
  void Fire(TKeyboardMacro& macro) override {
    Fired.push_back(macro.Name);
    LastDeviceAtFire.push_back(*LastDevice);
    if (OnFire) OnFire(macro);
  }
  bool LoggingOn() const override { return Logging; }
  void Log(const std::string& line) override {
    if (!Logging) ADD_FAILURE() << "log line formatted while logging is off: " << line;
    Log_.push_back(line);
  }
};

// Three keyboards and macros that overlap on purpose.
class Routing : public ::testing::Test {
 protected:
  Routing() {
    AddKeyboard("Kbd1", 2);
    AddKeyboard("Kbd2", 7);
    AddKeyboard("Desk", 11);
    AddMacro("A on Kbd1", 0, 'A');
    AddMacro("A on Kbd1 again", 0, 'A');
    AddMacro("B on Kbd2", 1, 'B');
    AddMacro("C unlinked", -1, 'C');
    AddMacro("A on Kbd2", 1, 'A');
    View.LastDevice = &LastDevice;
  }
  void AddKeyboard(const std::string& name, uint32_t handle) {
    Keyboards.push_back(std::make_unique<THIDKeyboard>("ID" + name, handle));
    Keyboards.back()->Name = name;
  }
  void AddMacro(const std::string& name, int keyboard, int32_t key) {
    auto macro = std::make_unique<TKeyboardMacro>();
    macro->Name = name;
    macro->KeyCode = key;
    if (keyboard >= 0) {
      macro->Keyboard = Keyboards[static_cast<std::size_t>(keyboard)].get();
      macro->KeyboardName = macro->Keyboard->Name;
    } else {
      macro->KeyboardName = "Gone";
    }
    Macros.push_back(std::move(macro));
  }
  TKeyboardMacro& Macro(const std::string& name) {
    for (auto& m : Macros)
      if (m->Name == name) return *m;
    throw std::logic_error("no macro " + name);
  }
  KeyRouter Router() { return KeyRouter(LastDevice, Scanning, Keyboards, Macros, View); }

  KeyboardList Keyboards;
  MacroList Macros;
  uint32_t LastDevice = 0;
  bool Scanning = false;
  FakeView View;
};

TEST_F(Routing, FirstMacroBoundToTheKeyOnTheKeyboardOfTheLastKeyDownFires) {
  struct Case {
    const char* what;
    std::vector<RawKeyInput> inputs;
    int32_t key;
    const char* fired;  // "" when the key passes
    uint32_t lastDeviceAfter;
  };
  const Case cases[] = {
      {"bound key on its keyboard; the earlier of two equal macros", {Down(2, 'A')}, 'A', "A on Kbd1", 0},
      {"same key on another keyboard with its own macro", {Down(7, 'A')}, 'A', "A on Kbd2", 0},
      {"same key on a keyboard without a macro for it", {Down(11, 'A')}, 'A', "", 11},
      {"key bound on another keyboard", {Down(2, 'B')}, 'B', "", 2},
      {"system key-down counts", {Down(7, 'B', kMessageSysKeyDown)}, 'B', "B on Kbd2", 0},
      {"macro without keyboard, pressed on each keyboard", {Down(2, 'C'), Down(7, 'C'), Down(11, 'C')}, 'C', "", 11},
      {"macro without keyboard, no device yet", {}, 'C', "", 0},
      {"key-up does not set the device", {Down(2, 'A', kUp)}, 'A', "", 0},
      {"key-up after a key-down elsewhere", {Down(11, 'A'), Down(2, 'A', kUp)}, 'A', "", 11},
      {"synthesised key does not set the device", {Down(2, 'A', kMessageKeyDown, kSyntheticKeyMarker)}, 'A', "", 0},
      {"other extra information still counts", {Down(2, 'A', kMessageKeyDown, 14)}, 'A', "A on Kbd1", 0},
      {"unlisted device", {Down(99, 'A')}, 'A', "", 99},
      {"a mouse record is ignored", {RawKeyInput{0, 2, 'A', kMessageKeyDown, 0}}, 'A', "", 0},
      {"the latest key-down decides", {Down(2, 'A'), Down(11, 'B')}, 'A', "", 11},
      {"notification for another key than pressed", {Down(2, 'B')}, 'A', "A on Kbd1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LastDevice = 0;
    View.Fired.clear();
    for (const RawKeyInput& input : c.inputs) Router().OnRawInput(input);
    const bool swallowed = Router().OnHook(c.key);
    EXPECT_EQ(swallowed, *c.fired != '\0');
    EXPECT_EQ(View.Fired, *c.fired ? std::vector<std::string>{c.fired} : std::vector<std::string>{});
    EXPECT_EQ(LastDevice, c.lastDeviceAfter);
  }
  // LastDevice is always cleared before the macro runs.
  for (uint32_t device : View.LastDeviceAtFire) EXPECT_EQ(device, 0u);
}

TEST_F(Routing, AutoRepeatFiresAgainButANotificationWithoutNewKeyDownDoesNot) {
  Router().OnRawInput(Down(2, 'A'));
  EXPECT_TRUE(Router().OnHook('A'));
  Router().OnRawInput(Down(2, 'A'));  // auto-repeat: another key-down record
  EXPECT_TRUE(Router().OnHook('A'));
  EXPECT_FALSE(Router().OnHook('A'));  // e.g. the key-up's notification
  EXPECT_EQ(View.Fired, (std::vector<std::string>{"A on Kbd1", "A on Kbd1"}));
}

TEST_F(Routing, KeysAMacroSynthesisesDoNotFireMacros) {
  // B is bound on Kbd1 as well, so only the cleared LastDevice keeps the output of "A on Kbd1"
  // (a synthesised B, its raw input and its hook notifications) from firing it.
  AddMacro("B on Kbd1", 0, 'B');
  View.OnFire = [this](TKeyboardMacro& macro) {
    if (macro.Name != "A on Kbd1") return;
    Router().OnRawInput(Down(0, 'B', kMessageKeyDown, kSyntheticKeyMarker));
    EXPECT_FALSE(Router().OnHook('B'));
    View.Queue.push_back(Down(0, 'B', kUp, kSyntheticKeyMarker));
    EXPECT_FALSE(Router().OnHook('B'));
  };
  Router().OnRawInput(Down(2, 'A'));
  EXPECT_TRUE(Router().OnHook('A'));
  EXPECT_EQ(View.Fired, std::vector<std::string>{"A on Kbd1"});
}

TEST_F(Routing, NotificationThatOvertakesItsRawInputIsMatchedAfterTheCatchUp) {
  Router().OnRawInput(Down(7, 'Z'));  // the device of an earlier key on another keyboard
  View.Log_.clear();
  View.Queue.push_back(Down(2, 'A'));
  EXPECT_TRUE(Router().OnHook('A'));
  EXPECT_EQ(View.Fired, std::vector<std::string>{"A on Kbd1"});
  EXPECT_EQ(View.Log_, (std::vector<std::string>{
                           "Hook message came, but there is some input, so process it first.",
                           "WM_INPUT message: 65, last dev set to 2, ext info :0",
                           "Hook message: 65, last dev 2",
                           "Fired",
                       }));
  EXPECT_TRUE(View.Queue.empty());
}

TEST_F(Routing, CatchUpTakesAtMostOneQueuedRecord) {
  View.Queue.push_back(Down(7, 'A'));
  View.Queue.push_back(Down(2, 'A'));
  EXPECT_TRUE(Router().OnHook('A'));
  EXPECT_EQ(View.Fired, std::vector<std::string>{"A on Kbd2"});
  ASSERT_EQ(View.Queue.size(), 1u);
}

TEST_F(Routing, UnreadableOrIgnoredQueuedRecordIsLoggedButChangesNothing) {
  Router().OnRawInput(Down(11, 'A'));
  View.Log_.clear();
  View.Queue.push_back(std::nullopt);
  EXPECT_FALSE(Router().OnHook('A'));
  View.Queue.push_back(Down(2, 'A', kUp));
  EXPECT_FALSE(Router().OnHook('A'));
  EXPECT_EQ(LastDevice, 11u);
  const std::string catchUp = "Hook message came, but there is some input, so process it first.";
  EXPECT_EQ(View.Log_, (std::vector<std::string>{catchUp, "Hook message: 65, last dev 11", catchUp,
                                                 "Hook message: 65, last dev 11"}));
  EXPECT_EQ(View.TestArea.size(), 1u);
}

TEST_F(Routing, MacroThatThrowsLeavesTheDeviceClearedAndLogsNoFired) {
  View.OnFire = [](TKeyboardMacro&) { throw std::runtime_error("'x' is not a valid integer value"); };
  Router().OnRawInput(Down(2, 'A'));
  View.Log_.clear();
  EXPECT_THROW(Router().OnHook('A'), std::runtime_error);
  EXPECT_EQ(LastDevice, 0u);
  EXPECT_EQ(View.Log_, std::vector<std::string>{"Hook message: 65, last dev 2"});
}

TEST_F(Routing, LogLinesPrintNumbersUnsignedAndNothingIsFormattedWhenLoggingIsOff) {
  Router().OnRawInput(Down(0xFFFFFFFFu, 'A', kMessageKeyDown, 0x80000000u));
  EXPECT_EQ(View.Log_, std::vector<std::string>{"WM_INPUT message: 65, last dev set to 4294967295, ext info :2147483648"});
  View.Logging = false;  // FakeView fails the test on any line formatted now
  View.Queue.push_back(Down(2, 'A'));
  EXPECT_TRUE(Router().OnHook('A'));
  Router().OnRawInput(Down(7, 'B'));
}

TEST_F(Routing, TestAreaShowsCountedKeyDownsOnly) {
  Router().OnRawInput(Down(7, 'Q'));
  Router().OnRawInput(Down(7, 'Q', kUp));
  Router().OnRawInput(Down(2, 'W', kMessageKeyDown, kSyntheticKeyMarker));
  Router().OnRawInput(Down(99, 'E'));
  EXPECT_EQ(View.TestArea, (std::vector<std::string>{"Kbd2/81", "?/69"}));
  EXPECT_EQ(TestScanCodeText(65, "a"), "65  (a)");
  EXPECT_EQ(TestScanCodeText(112, ""), "112  ()");
}

TEST_F(Routing, LearnMode) {
  struct Case {
    const char* what;
    bool scanning;
    const char* selected;  // "" for no selection
    RawKeyInput input;
    bool captured;
    bool scanningAfter;
  };
  const Case cases[] = {
      {"captures on a listed keyboard", true, "C unlinked", Down(7, 'F'), true, false},
      {"a system key-down is captured too", true, "C unlinked", Down(11, 'F', kMessageSysKeyDown), true, false},
      {"no macro selected: ends without capture", true, "", Down(7, 'F'), false, false},
      {"unlisted device: ends without capture", true, "C unlinked", Down(99, 'F'), false, false},
      {"synthesised key leaves learn mode on", true, "C unlinked", Down(7, 'F', kMessageKeyDown, 13), false, true},
      {"key-up leaves learn mode on", true, "C unlinked", Down(7, 'F', kUp), false, true},
      {"not scanning: nothing is captured", false, "C unlinked", Down(7, 'F'), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKeyboardMacro& macro = Macro("C unlinked");
    macro.Keyboard = nullptr;
    macro.KeyboardName = "Gone";
    macro.KeyCode = 'C';
    View.Captures = 0;
    View.Selected = *c.selected ? &Macro(c.selected) : nullptr;
    Scanning = c.scanning;
    Router().OnRawInput(c.input);
    EXPECT_EQ(Scanning, c.scanningAfter);
    EXPECT_EQ(View.Captures, c.captured ? 1 : 0);
    if (c.captured) {
      const THIDKeyboard* keyboard = FindKeyboardByHandle(Keyboards, c.input.Device);
      EXPECT_EQ(macro.Keyboard, keyboard);
      EXPECT_EQ(macro.KeyboardName, keyboard->Name);
      EXPECT_EQ(macro.KeyCode, 'F');
    } else {
      EXPECT_EQ(macro.Keyboard, nullptr);
      EXPECT_EQ(macro.KeyboardName, "Gone");
      EXPECT_EQ(macro.KeyCode, 'C');
    }
  }
}

TEST_F(Routing, CapturedKeyFiresAtOnceUnlessAnEarlierMacroHasTheSameTrigger) {
  View.Selected = &Macro("C unlinked");
  Scanning = true;
  View.Queue.push_back(Down(11, 'F'));
  EXPECT_TRUE(Router().OnHook('F'));
  EXPECT_EQ(View.Fired, std::vector<std::string>{"C unlinked"});

  View.Selected = &Macro("A on Kbd2");  // rebind it to A on Kbd1, behind the two macros already there
  Scanning = true;
  View.Queue.push_back(Down(2, 'A'));
  EXPECT_TRUE(Router().OnHook('A'));
  EXPECT_EQ(Macro("A on Kbd2").Keyboard, Keyboards[0].get());
  EXPECT_EQ(View.Fired.back(), "A on Kbd1");
}

}  // namespace
