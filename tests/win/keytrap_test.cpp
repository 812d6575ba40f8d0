// Keytrap.dll for real: a global hook set for a window of this test, keys injected with
// keybd_event into a window of another thread that has the focus.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "input/Keytrap.h"

namespace {

constexpr UINT kHookMessage = WM_USER + 300;

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Polls with a generous bound while handling this thread's messages, so the hook's notifications
// to the arbiter window (which lives on this thread) are answered meanwhile.
template <class Pred>
bool WaitFor(Pred done, DWORD boundMs = 15000) {
  const ULONGLONG deadline = GetTickCount64() + boundMs;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    PumpMessages();
  }
  return true;
}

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
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TargetWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP)) {
      const bool up = msg == WM_KEYUP || msg == WM_SYSKEYUP;
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->keys_.push_back(std::string(up ? "UP " : "DOWN ") + std::to_string(wParam));
      return 0;
    }
    if (msg == WM_CLOSE) {
      DestroyWindow(hwnd);
      return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  void Run() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KeytrapTestTarget";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (hwnd) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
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
  HWND hwnd = nullptr;
  std::set<WPARAM> Swallow;
  std::vector<std::pair<WPARAM, LPARAM>> Notes;

  Arbiter() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KeytrapTestArbiter";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, "arbiter", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Arbiter() { DestroyWindow(hwnd); }
  std::vector<WPARAM> Keys() const {
    std::vector<WPARAM> keys;
    for (const auto& n : Notes) keys.push_back(n.first);
    return keys;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Arbiter*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == kHookMessage) {
      self->Notes.emplace_back(wParam, lParam);
      return self->Swallow.count(wParam) ? -1 : 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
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

}  // namespace
