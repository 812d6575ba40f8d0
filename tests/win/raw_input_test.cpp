// The raw-input seams against the real system: the device list the keyboard list is built from,
// the record a WM_INPUT message carries, and the text a virtual key types.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/win/TavrelForm.h"
#include "input/KeyboardRegistry.h"
#include "model/AsciiText.h"
#include "input/win/RawInputQueue.h"
#include "input/win/RawInputRecord.h"
#include "input/win/Win32RawDevices.h"
#include "support/WinTest.h"

namespace {

TEST(RawInput, DeviceListGivesTheKeyboardUpperCased) {
  Win32RawDevices devices;
  KeyboardList keyboards;
  std::vector<std::string> log;
  AppendKeyboards(devices, keyboards, [&](const std::string& line) { log.push_back(line); });
  ASSERT_FALSE(keyboards.empty()) << "no keyboard in the raw-input device list";
  for (const auto& keyboard : keyboards) {
    EXPECT_EQ(keyboard->SystemID, AsciiUpperCase(keyboard->SystemID));
    EXPECT_NE(keyboard->SystemID.find("\\\\?\\"), std::string::npos) << keyboard->SystemID;
  }
  EXPECT_EQ(keyboards.front()->Name, "Kbd1");
  EXPECT_EQ(log.front(), FoundKeyboardLogLine(keyboards.front()->Handle, keyboards.front()->SystemID));
}

struct RawSink {
  static constexpr UINT kSentProbe = WM_APP + 7;
  std::vector<RawKeyInput> records;
  int sentProbes = 0;  // kSentProbe messages handled
  wintest::TestWindow window{[this](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
                               if (msg == kSentProbe) ++sentProbes;
                               if (msg == WM_INPUT) {
                                 if (std::optional<RawKeyInput> record = ReadRawInput(reinterpret_cast<HRAWINPUT>(lParam)))
                                   records.push_back(*record);
                               }
                               return std::nullopt;
                             },
                             "sink"};
  const HWND hwnd = window.Handle();
};

TEST(RawInput, InjectedKeysArriveWithTheirMessageAndExtraInformation) {
  RawSink sink;
  ASSERT_TRUE(RegisterKeyboardRawInput(sink.hwnd));
  keybd_event('G', static_cast<BYTE>(MapVirtualKeyA('G', 0)), 0, kSyntheticKeyMarker);
  keybd_event('G', static_cast<BYTE>(MapVirtualKeyA('G', 0)), KEYEVENTF_KEYUP, 0);
  wintest::WaitFor([&] { return sink.records.size() >= 2; });
  ASSERT_EQ(sink.records.size(), 2u);
  const RawKeyInput& down = sink.records[0];
  const RawKeyInput& up = sink.records[1];
  EXPECT_EQ(down.Type, kRawTypeKeyboard);
  EXPECT_EQ(down.VKey, 'G');
  EXPECT_EQ(down.Message, kMessageKeyDown);
  EXPECT_EQ(down.ExtraInformation, kSyntheticKeyMarker);
  EXPECT_FALSE(IsCountedKeyDown(down));
  EXPECT_EQ(up.Message, static_cast<uint32_t>(WM_KEYUP));
  EXPECT_EQ(up.ExtraInformation, 0u);
  RAWINPUTDEVICE off{1, 6, RIDEV_REMOVE, nullptr};
  RegisterRawInputDevices(&off, 1, sizeof(off));
}

// While a hook notification is answered, the records waiting for the window are taken out of its
// queue. That must not run the messages other threads are sending meanwhile (another
// notification among them), which a plain PeekMessage would.
TEST(RawInput, TakingWaitingRecordsRunsNoSentMessage) {
  RawSink sink;
  ASSERT_TRUE(RegisterKeyboardRawInput(sink.hwnd));
  Win32RawInputQueue queue;
  queue.SetWindow(sink.hwnd);
  std::thread sender([&] { SendMessageA(sink.hwnd, RawSink::kSentProbe, 0, 0); });
  // Not pumping: the sent message must stay waiting.
  ASSERT_TRUE(wintest::WaitWithoutPumping([] { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; }))
      << "the sent message never arrived";

  keybd_event('H', static_cast<BYTE>(MapVirtualKeyA('H', 0)), 0, kSyntheticKeyMarker);
  keybd_event('H', static_cast<BYTE>(MapVirtualKeyA('H', 0)), KEYEVENTF_KEYUP, kSyntheticKeyMarker);
  std::vector<RawKeyInput> taken;
  wintest::WaitWithoutPumping([&] {
    queue.WaitForInput(50);
    std::optional<RawKeyInput> record;
    uint32_t time = 0;
    while (queue.TakeWaiting(record, time))
      if (record) taken.push_back(*record);
    return taken.size() >= 2;
  });
  EXPECT_EQ(sink.sentProbes, 0) << "the sent message ran inside the taking of records";
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].VKey, 'H');
  EXPECT_TRUE(IsKeyDownRecord(taken[0]));
  EXPECT_TRUE(IsKeyUpRecord(taken[1]));
  EXPECT_EQ(RecordScan(taken[0]), MapVirtualKeyA('H', 0));
  EXPECT_TRUE(sink.records.empty());  // taken, not dispatched

  // Handling messages as usual then runs it, and the sender is released.
  wintest::WaitFor([&] { return sink.sentProbes != 0; });
  sender.join();
  EXPECT_EQ(sink.sentProbes, 1);
  RAWINPUTDEVICE off{1, 6, RIDEV_REMOVE, nullptr};
  RegisterRawInputDevices(&off, 1, sizeof(off));
}

TEST(RawInput, DeviceChangeMessagesAreReadFromTheirParameters) {
  struct Case {
    WPARAM wParam;
    LPARAM lParam;
    std::optional<DeviceChange> change;
  };
  const Case cases[] = {
      {GIDC_ARRIVAL, 0x1234, DeviceChange{true, 0x1234}},
      {GIDC_REMOVAL, 0x1234, DeviceChange{false, 0x1234}},
      {GIDC_ARRIVAL, static_cast<LPARAM>(-2), DeviceChange{true, static_cast<uintptr_t>(-2)}},  // all bits of the handle
      {0, 0x1234, std::nullopt},
      {3, 0x1234, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<DeviceChange> change = ReadDeviceChange(c.wParam, c.lParam);
    ASSERT_EQ(change.has_value(), c.change.has_value()) << c.wParam;
    if (!change) continue;
    EXPECT_EQ(change->Arrived, c.change->Arrived);
    EXPECT_EQ(change->Device, c.change->Device);
  }
}

// The window asks to be told of devices that come and go, and that request does not cost it the
// keys (the other tests here register the same way and read records).
TEST(RawInput, RegistrationAsksForDeviceNotices) {
  RawSink sink;
  ASSERT_TRUE(RegisterKeyboardRawInput(sink.hwnd));
  RAWINPUTDEVICE registered[8] = {};
  UINT count = 8;
  const UINT n = GetRegisteredRawInputDevices(registered, &count, sizeof(RAWINPUTDEVICE));
  ASSERT_NE(n, static_cast<UINT>(-1));
  bool found = false;
  for (UINT i = 0; i < n; ++i) {
    if (registered[i].usUsagePage != 1 || registered[i].usUsage != 6) continue;
    found = true;
    EXPECT_EQ(registered[i].dwFlags & (RIDEV_INPUTSINK | RIDEV_DEVNOTIFY), static_cast<DWORD>(RIDEV_INPUTSINK | RIDEV_DEVNOTIFY));
    EXPECT_EQ(registered[i].hwndTarget, sink.hwnd);
  }
  EXPECT_TRUE(found);
  RAWINPUTDEVICE off{1, 6, RIDEV_REMOVE, nullptr};
  RegisterRawInputDevices(&off, 1, sizeof(off));
}

TEST(RawInput, VirtualKeyToTextFollowsTheShiftState) {
  BYTE saved[256];
  ASSERT_TRUE(GetKeyboardState(saved));
  BYTE state[256] = {};
  SetKeyboardState(state);
  EXPECT_EQ(VirtualKeyToText('A'), "a");
  EXPECT_EQ(VirtualKeyToText('1'), "1");
  EXPECT_EQ(VirtualKeyToText(VK_F1), "");
  EXPECT_EQ(VirtualKeyToText(VK_SHIFT), "");
  state[VK_SHIFT] = 0x80;
  SetKeyboardState(state);
  EXPECT_EQ(VirtualKeyToText('A'), "A");
  SetKeyboardState(saved);
}

}  // namespace
