// Key sequences sent through the real keyboard functions, observed by tools/keyobserver from a
// separate process through a low-level keyboard hook. Each stream must be the one the native
// tests expect from the US-layout fake keyboard, event for event: key, scan code, flags, marker.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../unit/FakeKeyboard.h"
#include "sendkeys/KeystrokeSynthesis.h"
#include "sendkeys/SendKeys.h"
#include "sendkeys/win/Win32KeyboardApi.h"
#include "support/WinTest.h"

namespace {

// Each batch of events is closed by a press of this key, so the events of one test case can be
// told apart from those of the next in the shared log.
constexpr uint8_t kSentinelKey = 0x87;           // VK_F24: nothing in the sequences uses it
// Carried as extra information by the sentinel's own press, so CollectUntilSentinel ignores any
// other press of the same key.
constexpr uintptr_t kSentinelExtra = 0x5E17;

// One log line parsed as five whitespace-separated numbers in this order; injected is expected to
// be 1 for every event the sends produce.
struct ObservedEvent {
  unsigned vk, scan, flags;
  unsigned long long extra;
  unsigned injected;
};

using wintest::FileExists;
using wintest::ProgramFolder;
using wintest::TestProcess;

// The real keyboard, except that messages are recorded instead of shown: a modal box would wait
// for a person.
class RecordingWin32Keyboard : public KeyboardApi {
 public:
  // Texts passed to ShowMessage, in order; compared with the texts the fake keyboard recorded.
  std::vector<std::string> messages;
  // Every method except ShowMessage forwards its arguments unchanged to real_, so the keys really
  // reach the system.
  void KeybdEvent(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override { real_.KeybdEvent(vk, scan, flags, extra); }
  uint16_t VkKeyScan(char ch) override { return real_.VkKeyScan(ch); }
  uint32_t MapVirtualKey(uint32_t code, uint32_t type) override { return real_.MapVirtualKey(code, type); }
  int16_t GetKeyState(int vk) override { return real_.GetKeyState(vk); }
  bool GetKeyboardState(uint8_t state[256]) override { return real_.GetKeyboardState(state); }
  bool SetKeyboardState(const uint8_t state[256]) override { return real_.SetKeyboardState(state); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void PumpKeyboardMessages() override { real_.PumpKeyboardMessages(); }

 private:
  Win32KeyboardApi real_;
};

// One observer process serves the whole suite; consumed_ moves forward over the shared log so that
// each collection returns only the events sent since the previous sentinel.
class SendKeysUnderWine : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id in the name keeps two test runs from sharing one log or its ready and stop
    // files.
    logPath_ = std::string(temp) + "tavrel-keyobserver-" + std::to_string(GetCurrentProcessId()) + ".log";
    // Leftover files are removed first, so an old ready file cannot be taken for the new
    // observer's readiness.
    DeleteFileA(logPath_.c_str());
    DeleteFileA((logPath_ + ".ready").c_str());
    DeleteFileA((logPath_ + ".stop").c_str());

    observer_ = new TestProcess("\"" + ProgramFolder() + "keyobserver.exe\" \"" + logPath_ + "\"");
    // Returns on the ready file or on the observer's exit; a failure is only reported by SetUp,
    // once per test.
    wintest::WaitWithoutPumping([] { return FileExists(logPath_ + ".ready") || observer_->Exited(); });
  }

  static void TearDownTestSuite() {
    // Creating the stop file asks the observer to end before the process is waited for and
    // deleted.
    if (FILE* stop = std::fopen((logPath_ + ".stop").c_str(), "wb")) std::fclose(stop);
    observer_->WaitExit();
    delete observer_;  // killed if the stop file did not end it
    observer_ = nullptr;
    DeleteFileA(logPath_.c_str());
    DeleteFileA((logPath_ + ".ready").c_str());
    DeleteFileA((logPath_ + ".stop").c_str());
  }

  // The suite setup cannot fail a test, so each test checks that the observer started and
  // installed its hook.
  void SetUp() override {
    ASSERT_TRUE(observer_->Started()) << "keyobserver.exe did not start next to the test program";
    ASSERT_TRUE(FileExists(logPath_ + ".ready")) << "keyobserver did not install its hook";
  }

  // The whole file is read again on each call; lines without all five numbers are skipped.
  static std::vector<ObservedEvent> ReadLog() {
    std::vector<ObservedEvent> events;
    std::ifstream in(logPath_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      ObservedEvent e{};
      if (fields >> e.vk >> e.scan >> e.flags >> e.extra >> e.injected) events.push_back(e);
    }
    return events;
  }

  // Sends the sentinel and returns what the observer saw since the previous sentinel.
  static std::vector<ObservedEvent> CollectUntilSentinel() {
    // A full press and release: the release closes the batch.
    keybd_event(kSentinelKey, 0, 0, kSentinelExtra);
    keybd_event(kSentinelKey, 0, KEYEVENTF_KEYUP, kSentinelExtra);
    std::vector<ObservedEvent> since;
    const bool seen = wintest::WaitFor([&] {
      const auto events = ReadLog();
      since.clear();
      // Example: with consumed_ at 0 and a log of A down, A up, sentinel down, sentinel up, the
      // sentinel down is skipped, the sentinel up (flag bit of value 2) ends the scan, the result
      // is the two A events and consumed_ becomes 4.
      for (size_t k = consumed_; k < events.size(); ++k) {
        if (events[k].vk == kSentinelKey && events[k].extra == kSentinelExtra) {
          if (events[k].flags & 2) {
            consumed_ = k + 1;
            return true;
          }
          continue;
        }
        since.push_back(events[k]);
      }
      return false;
    });
    // On a timeout consumed_ stays where it was, so the next call returns these events again.
    if (seen) return since;
    ADD_FAILURE() << "the observer never saw the sentinel";
    return {};
  }

  // Builds a "vk:scan:flags:extra " string per event, so a mismatch prints both whole streams.
  static std::string Describe(const std::vector<FakeKeyEvent>& events) {
    std::string out;
    for (const auto& e : events)
      out += std::to_string(e.vk) + ":" + std::to_string(e.scan) + ":" + std::to_string(e.flags) + ":" +
             std::to_string(e.extra) + " ";
    return out;
  }

  // The hook may name Shift, Ctrl and Alt by their left/right codes; the stream we sent used the
  // generic ones.
  static uint8_t GenericModifier(unsigned vk) {
    // Left and right Shift, Ctrl and Alt codes, 160 to 165 in pairs, become the generic codes the
    // fake keyboard records.
    if (vk == 160 || vk == 161) return kVkShift;
    if (vk == 162 || vk == 163) return kVkControl;
    if (vk == 164 || vk == 165) return kVkMenu;
    return static_cast<uint8_t>(vk);
  }

  // The injected field is dropped here; the test checks it on its own.
  static std::string Describe(const std::vector<ObservedEvent>& events) {
    std::vector<FakeKeyEvent> converted;
    for (const auto& e : events)
      converted.push_back({GenericModifier(e.vk), static_cast<uint8_t>(e.scan), e.flags, static_cast<uintptr_t>(e.extra)});
    return Describe(converted);
  }

  static std::string logPath_;
  static TestProcess* observer_;
  static size_t consumed_;
};

std::string SendKeysUnderWine::logPath_;
TestProcess* SendKeysUnderWine::observer_ = nullptr;
size_t SendKeysUnderWine::consumed_ = 0;

TEST_F(SendKeysUnderWine, StreamsMatchTheFakeKeyboard) {
  struct Case {
    const char* text;
    const char* error;  // conversion error, or nullptr
  };
  // Unclosed groups and braces are expected to send keys like the fake does; only the last case
  // must throw, with this exact text.
  const Case cases[] = {
      {"ab", nullptr},          {"+ab", nullptr},       {"+A", nullptr},          {"^%{DEL}", nullptr},
      {"+{LEFT 2}", nullptr},   {"{{}{}}", nullptr},    {"+(ab)c~", nullptr},     {"{a 2}{BS}{PGUP}", nullptr},
      {"+(ab", nullptr},        {"+{ENTER", nullptr},   {"^{LEFT x}", "'X' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sequence \"") + c.text + "\"");
    FakeKeyboard fake;
    RecordingWin32Keyboard real;
    bool fakeResult = false, realResult = false;
    std::string fakeError, realError;
    try {
      fakeResult = SendKeys(c.text, false, fake);
    } catch (const EConvertError& e) {
      fakeError = e.what();
    }
    try {
      realResult = SendKeys(c.text, false, real);
    } catch (const EConvertError& e) {
      realError = e.what();
    }
    // Called after both sends: the fake sends nothing to the system, so everything observed comes
    // from the real keyboard.
    const auto observed = CollectUntilSentinel();

    EXPECT_EQ(realResult, fakeResult);
    EXPECT_EQ(realError, fakeError);
    EXPECT_EQ(realError, c.error ? c.error : "");
    std::vector<std::string> fakeMessages;
    for (const auto& m : fake.messages) fakeMessages.push_back(m.text);
    EXPECT_EQ(real.messages, fakeMessages);
    // Keeps an empty observed stream from passing against an empty fake stream.
    EXPECT_FALSE(fake.events.empty());
    EXPECT_EQ(Describe(observed), Describe(fake.events));
    for (const auto& e : observed) EXPECT_EQ(e.injected, 1u);
    // No modifier may stay down after a sequence, or it would change the next case.
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) EXPECT_EQ(GetAsyncKeyState(vk) & 0x8000, 0) << "vk " << vk;
  }
}

// NUMLOCK changes only this thread's key state: toggled once, set back by the count of 0, with no
// event reaching the observer.
TEST_F(SendKeysUnderWine, NumLockFlipsTheThreadStateAndSendsNothing) {
  Win32KeyboardApi api;
  const bool before = (GetKeyState(VK_NUMLOCK) & 1) != 0;
  ASSERT_TRUE(SendKeys("{NUMLOCK}", false, api));
  EXPECT_EQ((GetKeyState(VK_NUMLOCK) & 1) != 0, !before);
  ASSERT_TRUE(SendKeys("{NUMLOCK 0}", false, api));
  EXPECT_EQ((GetKeyState(VK_NUMLOCK) & 1) != 0, before);
  EXPECT_TRUE(CollectUntilSentinel().empty());
}

TEST(SendKeysWin32KeyboardApi, PumpTakesOnlyKeyboardMessages) {
  const DWORD thread = GetCurrentThreadId();
  MSG msg;
  // The first peek makes sure the thread has a queue for the posts; the loop then drains whatever
  // was already waiting.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes sure the thread has a queue
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  ASSERT_TRUE(PostThreadMessageA(thread, WM_KEYDOWN, 'A', 1));
  ASSERT_TRUE(PostThreadMessageA(thread, WM_APP + 7, 0, 0));
  ASSERT_TRUE(PostThreadMessageA(thread, 0x0109, 0, 0));
  Win32KeyboardApi api;
  api.PumpKeyboardMessages();
  // The pump must have removed the messages from WM_KEYFIRST to 0x0109 and left the WM_APP + 7 one
  // queued.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, 0x0109, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_APP + 7, WM_APP + 7, PM_REMOVE));
}

TEST(SendKeysKeyObserver, StopsWhenItsNamedEventIsSignalled) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string id = std::to_string(GetCurrentProcessId());
  const std::string log = std::string(temp) + "tavrel-keyobserver-event-" + id + ".log";
  const std::string ready = log + ".rdy";
  const std::string eventName = "TavrelKeyObserverStop-" + id;
  DeleteFileA(ready.c_str());
  // Manual-reset and unsignalled, created before the observer starts so the name already exists
  // when it opens it.
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_TRUE(stop != nullptr);
  {
    TestProcess observer("\"" + ProgramFolder() + "keyobserver.exe\" \"" + log + "\" --ready \"" + ready +
                         "\" --stop-event " + eventName);
    ASSERT_TRUE(observer.Started());
    // Signalling before the ready file appears could stop the observer before its hook is in
    // place.
    EXPECT_TRUE(wintest::WaitWithoutPumping([&] { return FileExists(ready); }));
    SetEvent(stop);
    // The exit code must be 0, so ending by the event counts as a normal end, not a kill.
    EXPECT_TRUE(observer.WaitExit(20000));
    EXPECT_EQ(observer.ExitCode(), 0u);
  }
  CloseHandle(stop);
  DeleteFileA(log.c_str());
  DeleteFileA(ready.c_str());
}

}  // namespace
