// Keytrap.dll for real: a global hook set for a window of this test, keys injected with
// keybd_event into a window of another thread that has the focus.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/win/HookThread.h"
#include "keytrap/Keytrap.h"
#include "keytrap/KeytrapShared.h"
#include "support/WinTest.h"

namespace {


// WaitFor handles this thread's messages while it waits, so the hook's notifications to the
// arbiter window (which lives on this thread) are answered meanwhile; WaitWithoutPumping leaves
// them unanswered.
using wintest::ProgramFolder;
using wintest::TestProcess;
using wintest::TestWindow;
using wintest::WaitFor;
using wintest::WaitWithoutPumping;

// A focused window on its own thread that records the key messages it gets: "DOWN 65", "UP 65".
class TargetWindow {
 public:
  TargetWindow() {
    thread_ = std::thread([this] { Run(); });
    WaitFor([this] { return ready_.load(); });
  }
  ~TargetWindow() {
    if (hwnd_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    // Destroying the focused window sends activation messages to this thread's windows: keep
    // answering them until the thread has ended.
    WaitFor([this] { return done_.load(); });
    thread_.join();
  }
  bool Ready() const { return hwnd_ != nullptr; }
  std::vector<std::string> Keys() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.clear();
  }
  bool Saw(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& k : keys_)
      if (k == entry) return true;
    return false;
  }

 private:
  std::optional<LRESULT> Handle(HWND hwnd, UINT msg, WPARAM wParam) {
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) {
      const bool up = msg == WM_KEYUP || msg == WM_SYSKEYUP;
      std::lock_guard<std::mutex> lock(mutex_);
      keys_.push_back(std::string(up ? "UP " : "DOWN ") + std::to_string(wParam));
      return 0;
    }
    if (msg == WM_CLOSE) {
      DestroyWindow(hwnd);
      return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return std::nullopt;
  }
  void Run() {
    TestWindow window([this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) { return Handle(hwnd, msg, wParam); },
                      "target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{50, 50, 350, 250});
    HWND hwnd = window.Handle();
    if (hwnd) {
      SetForegroundWindow(hwnd);
      SetFocus(hwnd);
    }
    hwnd_ = hwnd;
    ready_ = true;
    MSG msg;
    while (hwnd && GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    done_ = true;
  }
  std::thread thread_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> done_{false};
  std::atomic<HWND> hwnd_{nullptr};
  std::mutex mutex_;
  std::vector<std::string> keys_;
};

// The window the hook asks: records every notification and answers -1 for the keys in Swallow.
struct Arbiter {
  std::set<WPARAM> Swallow;
  std::vector<std::pair<WPARAM, LPARAM>> Notes;
  TestWindow Window{[this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
                      if (msg != kHookMessage) return std::nullopt;
                      Notes.emplace_back(wParam, lParam);
                      return Swallow.count(wParam) ? -1 : 0;
                    },
                    "arbiter"};
  const HWND hwnd = Window.Handle();

  std::vector<WPARAM> Keys() const {
    std::vector<WPARAM> keys;
    for (const auto& n : Notes) keys.push_back(n.first);
    return keys;
  }
};

void Key(BYTE vk, bool up) {
  keybd_event(vk, static_cast<BYTE>(MapVirtualKeyA(vk, 0)), up ? KEYEVENTF_KEYUP : 0, 0);
}
void Tap(BYTE vk) {
  Key(vk, false);
  Key(vk, true);
}

class Keytrap : public ::testing::Test {
 protected:
  // One target for the suite: closing a focused window costs Wine seconds.
  static void SetUpTestSuite() { target = new TargetWindow; }
  static void TearDownTestSuite() {
    delete target;
    target = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(target_.Ready());
    target_.Clear();
    ASSERT_TRUE(SetHook(arbiter_.hwnd, kHookMessage));
  }
  void TearDown() override { FreeHook(); }

  // Taps the sentinel key (passed) and waits until the target has its key-up, so everything
  // injected before it has been through the hook.
  void Settle(BYTE sentinel = VK_F8) {
    Tap(sentinel);
    ASSERT_TRUE(WaitFor([&] { return target_.Saw("UP " + std::to_string(sentinel)); }))
        << "the target never got the sentinel key";
  }

  static TargetWindow* target;
  TargetWindow& target_ = *target;
  Arbiter arbiter_;
};
TargetWindow* Keytrap::target = nullptr;

TEST_F(Keytrap, KeyDownsAreReportedWithTheirVirtualKeyAndPassWhenAnsweredZero) {
  Tap('A');
  Settle();
  EXPECT_EQ(arbiter_.Keys(), (std::vector<WPARAM>{'A', VK_F8}));
  ASSERT_FALSE(arbiter_.Notes.empty());
  const LPARAM flags = arbiter_.Notes.front().second;
  EXPECT_EQ(flags & 0xFFFF, 1) << "repeat count of a single key-down";
  EXPECT_EQ(static_cast<DWORD>(flags) >> 31, 0u) << "transition bit of a key-down";
  EXPECT_EQ(target_.Keys(), (std::vector<std::string>{"DOWN 65", "UP 65", "DOWN 119", "UP 119"}));
}

TEST_F(Keytrap, AnswerMinusOneSwallowsTheKeyDownItsRepeatsAndItsKeyUp) {
  arbiter_.Swallow = {'B'};
  Key('B', false);
  Key('B', false);  // auto-repeat
  Key('B', true);
  Tap('A');
  Settle();
  EXPECT_EQ(arbiter_.Keys(), (std::vector<WPARAM>{'B', 'B', 'A', VK_F8}));
  EXPECT_EQ(target_.Keys(), (std::vector<std::string>{"DOWN 65", "UP 65", "DOWN 119", "UP 119"}));
}

TEST_F(Keytrap, KeyUpPassesWhenTheLatestKeyDownPassed) {
  // Swallowed first press, passed second press: the target sees a whole second press.
  arbiter_.Swallow = {'C'};
  Tap('C');
  Settle();
  arbiter_.Swallow.clear();
  Tap('C');
  Settle(VK_F9);
  EXPECT_EQ(target_.Keys(),
            (std::vector<std::string>{"DOWN 119", "UP 119", "DOWN 67", "UP 67", "DOWN 120", "UP 120"}));
}

TEST_F(Keytrap, FreeHookStopsTheNotifications) {
  ASSERT_TRUE(FreeHook());
  arbiter_.Swallow = {'D'};
  Tap('D');
  Settle();
  EXPECT_TRUE(arbiter_.Notes.empty());
  EXPECT_TRUE(target_.Saw("DOWN 68"));
  EXPECT_FALSE(FreeHook()) << "no hook left to remove";
}

TEST_F(Keytrap, SetHookAgainMovesTheNotificationsToTheNewWindow) {
  Arbiter second;
  ASSERT_TRUE(SetHook(second.hwnd, kHookMessage));
  second.Swallow = {'E'};
  Tap('E');
  Settle();
  EXPECT_EQ(second.Keys(), (std::vector<WPARAM>{'E', VK_F8}));
  EXPECT_TRUE(arbiter_.Notes.empty());
  EXPECT_FALSE(target_.Saw("DOWN 69"));
}

// The keys the hook asks about: bit (vk % 32) of word vk / 32.
std::array<uint32_t, 8> KeySet(std::initializer_list<BYTE> keys) {
  std::array<uint32_t, 8> words{};
  for (BYTE vk : keys) words[vk / 32] |= 1u << (vk % 32);
  return words;
}
bool AskAbout(const std::array<uint32_t, 8>& keys, bool everyKey) {
  return SetHookKeys(reinterpret_cast<const DWORD*>(keys.data()), everyKey) != FALSE;
}

// The hook thread of the program: sets the hook on a thread of its own, removes it while no key
// is to be asked and sets it again once one is.
TEST_F(Keytrap, HookThreadHooksOnlyWhileSomeKeyIsAsked) {
  ASSERT_TRUE(FreeHook());  // the thread sets its own
  HookThread thread;
  ASSERT_TRUE(thread.Start(arbiter_.hwnd, kHookMessage));
  arbiter_.Swallow = {'P'};
  const std::string pDown = "DOWN " + std::to_string('P');
  // The keys are applied on the thread a moment later: press until the effect shows.
  auto pressUntil = [&](auto shows) {
    return WaitFor([&] {
      target_.Clear();
      arbiter_.Notes.clear();
      Tap('P');
      Settle();
      return shows();
    });
  };
  EXPECT_TRUE(pressUntil([&] { return !target_.Saw(pDown); })) << "every key is asked until the keys are given";

  thread.SetKeys(KeySet({}), false);
  EXPECT_TRUE(pressUntil([&] { return target_.Saw(pDown) && arbiter_.Notes.empty(); }))
      << "nothing to ask: no hook, no question";

  thread.SetKeys(KeySet({'P'}), false);
  EXPECT_TRUE(pressUntil([&] { return !target_.Saw(pDown); })) << "a bound key: hooked again";
  EXPECT_EQ(arbiter_.Keys(), (std::vector<WPARAM>{'P'})) << "the unbound sentinel is not asked";

  thread.Stop();
  target_.Clear();
  Tap('P');
  Settle();
  EXPECT_TRUE(target_.Saw(pDown)) << "stopping the thread removes the hook";
  EXPECT_FALSE(FreeHook()) << "no hook left behind";
}

// One press decides once: whatever the window answers to the repeats, the repeats and the key-up
// go the way the first key-down went, so no application sees a key-down without its key-up or a
// key-up without its key-down.
TEST_F(Keytrap, APressKeepsTheDecisionOfItsFirstKeyDown) {
  struct Case {
    const char* name;
    bool swallowFirst;              // the window's answer to the first key-down
    std::vector<WPARAM> notes;      // what the window hears of the press
    std::vector<std::string> seen;  // what the target gets of it
  };
  const BYTE vk = 'G';
  const std::string down = "DOWN " + std::to_string(vk), up = "UP " + std::to_string(vk);
  const Case cases[] = {
      // Passed at first: the repeats are not even asked, and the key-up is delivered.
      {"passed", false, {vk}, {down, down, down, up}},
      // Swallowed at first: every repeat is still reported (a held trigger repeats its macro)
      // and swallowed, and so is the key-up, though the window answers 0 by then.
      {"swallowed", true, {vk, vk, vk}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arbiter_.Notes.clear();
    target_.Clear();
    if (c.swallowFirst) arbiter_.Swallow = {vk};
    Key(vk, false);
    ASSERT_TRUE(WaitFor([&] { return !arbiter_.Notes.empty(); }));
    arbiter_.Swallow = c.swallowFirst ? std::set<WPARAM>{} : std::set<WPARAM>{vk};
    Key(vk, false);  // auto-repeats: the key is still down
    Key(vk, false);
    Key(vk, true);
    Settle();
    std::vector<WPARAM> notes = arbiter_.Keys();
    ASSERT_FALSE(notes.empty());
    notes.pop_back();  // the sentinel
    EXPECT_EQ(notes, c.notes);
    std::vector<std::string> seen = target_.Keys();
    seen.resize(seen.size() - 2);  // the sentinel's press
    EXPECT_EQ(seen, c.seen);
    arbiter_.Swallow.clear();
  }
}

TEST_F(Keytrap, RepeatsOfAPressThatBeganUnseenPassUnasked) {
  // The key went down before the hook was set: its repeats keep going to the application.
  ASSERT_TRUE(FreeHook());
  Key('H', false);
  Settle();
  ASSERT_TRUE(SetHook(arbiter_.hwnd, kHookMessage));
  arbiter_.Swallow = {'H'};
  arbiter_.Notes.clear();
  Key('H', false);
  Key('H', true);
  Settle(VK_F9);
  EXPECT_EQ(arbiter_.Keys(), (std::vector<WPARAM>{VK_F9}));
  EXPECT_EQ(target_.Keys(),
            (std::vector<std::string>{"DOWN 72", "DOWN 119", "UP 119", "DOWN 72", "UP 72", "DOWN 120", "UP 120"}));
}

TEST_F(Keytrap, OnlyBoundKeysAreAskedUnlessEveryKeyIsAsked) {
  ASSERT_TRUE(AskAbout(KeySet({'J', VK_F8}), false));
  arbiter_.Swallow = {'J'};
  // Every other key the keyboard has, 200 presses of them.
  const BYTE unbound[] = {'A', 'K', 'Q', 'Z', '1', '0', VK_SPACE, VK_RETURN, VK_F1, VK_F12};
  for (int i = 0; i < 200; ++i) Tap(unbound[i % 10]);
  Tap('J');
  Settle();
  EXPECT_EQ(arbiter_.Keys(), (std::vector<WPARAM>{'J', VK_F8}));
  EXPECT_EQ(target_.Keys().size(), 200u * 2 + 2) << "every unbound press arrives whole, the bound one not at all";
  EXPECT_FALSE(target_.Saw("DOWN 74"));

  // Learning a key or logging: every key is asked again.
  ASSERT_TRUE(AskAbout(KeySet({}), true));
  arbiter_.Notes.clear();
  target_.Clear();
  Tap('K');
  Settle();
  EXPECT_EQ(arbiter_.Keys(), (std::vector<WPARAM>{'K', VK_F8}));
}

TEST_F(Keytrap, SetHookAsksEveryKeyUntilTheKeysAreGiven) {
  ASSERT_TRUE(AskAbout(KeySet({}), false));
  ASSERT_TRUE(SetHook(arbiter_.hwnd, kHookMessage));  // a fresh start of the same owner
  Tap('L');
  Settle();
  EXPECT_EQ(arbiter_.Keys(), (std::vector<WPARAM>{'L', VK_F8}));
}

TEST_F(Keytrap, SetHookRefusesMessagesBelowThePrivateRange) {
  // The hook sends the message to the window on every key: a system message (WM_CLOSE here)
  // must never be the one.
  EXPECT_FALSE(SetHook(arbiter_.hwnd, WM_CLOSE));
  EXPECT_FALSE(SetHook(arbiter_.hwnd, WM_USER - 1));
  EXPECT_FALSE(SetHook(nullptr, kHookMessage));
  EXPECT_TRUE(SetHook(arbiter_.hwnd, WM_USER));
}

TEST_F(Keytrap, AWindowThatDoesNotAnswerHoldsUpOnlyItsBoundKeysAndIsAskedAgainOnceItAnswers) {
  ASSERT_TRUE(AskAbout(KeySet({'M', VK_F8}), false));
  arbiter_.Swallow = {'M'};
  // The arbiter's thread stops answering from here on.
  Tap('N');
  EXPECT_TRUE(WaitWithoutPumping([&] { return target_.Saw("UP 78"); })) << "an unbound key must not wait";
  Tap('M');  // asked, no answer: passes once the wait runs out
  EXPECT_TRUE(WaitWithoutPumping([&] { return target_.Saw("UP 77"); })) << "a bound key must pass after the bound";
  Tap('M');  // the breaker is open: passes without a question
  EXPECT_TRUE(WaitWithoutPumping([&] { return target_.Keys().size() >= 6; }));
  // Answering again: after a few answered probes the hook asks again, and swallows.
  target_.Clear();
  arbiter_.Notes.clear();
  const bool swallowed = WaitFor([&] {
    Tap('M');
    Settle();
    const bool passed = target_.Saw("DOWN 77");
    target_.Clear();
    return !passed;
  });
  EXPECT_TRUE(swallowed) << "the hook never asked the window again";
}

// What every hooked program maps: nobody below medium integrity writes either block, and only the
// user who runs Tavrel writes the one that names the window.
TEST_F(Keytrap, SharedBlocksCarryTheirProtection) {
  struct Case {
    const wchar_t* name;
    bool everyoneWrites;
  };
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD everyoneSize = sizeof everyone;
  ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &everyoneSize));
  for (const Case& c : {Case{keytrap::kControlName, false}, Case{keytrap::kPressName, true}}) {
    SCOPED_TRACE(c.everyoneWrites ? "press block" : "control block");
    HANDLE block = OpenFileMappingW(READ_CONTROL, FALSE, c.name);
    ASSERT_NE(block, nullptr);
    PACL dacl = nullptr, sacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(block, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, &sacl, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(block);
    ASSERT_NE(dacl, nullptr) << "a block without a DACL is open to everybody";
    ACCESS_MASK everyoneMask = 0;
    for (WORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, &ace));
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && EqualSid(&allowed->SidStart, everyone))
        everyoneMask |= allowed->Mask;
    }
    EXPECT_TRUE(everyoneMask & SECTION_MAP_READ) << "every hooked program reads it";
    EXPECT_EQ((everyoneMask & SECTION_MAP_WRITE) != 0, c.everyoneWrites);
    DWORD level = 0, policy = 0;
    for (WORD i = 0; sacl && i < sacl->AceCount; ++i) {
      void* ace = nullptr;
      ASSERT_TRUE(GetAce(sacl, i, &ace));
      auto* label = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace);
      if (label->Header.AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE) continue;
      PSID sid = &label->SidStart;
      level = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
      policy = label->Mask;
    }
    EXPECT_GE(level, static_cast<DWORD>(SECURITY_MANDATORY_MEDIUM_RID));
    EXPECT_TRUE(policy & SYSTEM_MANDATORY_LABEL_NO_WRITE_UP);
    LocalFree(descriptor);
  }
}

// Another process that holds the hook keeps it: two owners would ask each other's windows.
TEST_F(Keytrap, SetHookIsRefusedWhileAnotherRunningProcessHoldsTheHook) {
  const std::string log = ProgramFolder() + "keytrap-hookhost.txt";
  DeleteFileA(log.c_str());
  const std::string host = "\"" + ProgramFolder() + "hookhost.exe\" \"" + log + "\"";
  {
    // This process holds the hook: the other one cannot take it.
    TestProcess first(host);
    ASSERT_TRUE(first.Started()) << "hookhost.exe beside the test program";
    ASSERT_TRUE(first.WaitExit());
    EXPECT_EQ(first.ExitCode(), 3u) << "hookhost set the hook while this process held it";
  }

  // Released here, the other process takes it, and then this one cannot.
  ASSERT_TRUE(FreeHook());
  TestProcess second(host);
  ASSERT_TRUE(second.Started());
  auto hostReady = [&] {
    char line[64] = {};
    FILE* f = std::fopen(log.c_str(), "r");
    if (!f) return false;
    const bool ready = std::fgets(line, sizeof line, f) && std::string(line).rfind("READY", 0) == 0;
    std::fclose(f);
    return ready;
  };
  EXPECT_TRUE(WaitFor(hostReady));
  EXPECT_FALSE(SetHook(arbiter_.hwnd, kHookMessage));
  second.Kill();
  // A killed owner leaves its window behind in the shared block: it no longer counts.
  EXPECT_TRUE(WaitFor([&] { return SetHook(arbiter_.hwnd, kHookMessage) != FALSE; }));
  DeleteFileA(log.c_str());
}

}  // namespace
