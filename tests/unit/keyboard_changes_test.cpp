// Keyboards that come and go while the program runs: the core driven by a fake device list, as
// the window drives it with the system's device-change notices and raw-input records.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/EditorState.h"
#include "app/TavrelCore.h"
#include "input/KeyboardChanges.h"
#include "input/KeyboardRegistry.h"
#include "model/AsciiText.h"
#include "model/Config.h"

namespace {

constexpr uint32_t kKeyboardType = 1, kMouseType = 0;
constexpr uint16_t kF5 = 116;

// Device names as the system gives them (lower case; the list holds them upper-cased).
std::string Id(const std::string& hardware, const std::string& instance) {
  return "\\\\?\\HID#" + hardware + "#" + instance + "#{884b96c3-56ef-11d1-bc8c-00a0c91405dd}";
}
const std::string kPadPort1 = Id("VID_046D&PID_C31C&MI_00", "7&2a6d0cc9&0&0000");
const std::string kPadPort2 = Id("VID_046D&PID_C31C&MI_00", "7&11aa22bb&0&0000");
const std::string kPadPort3 = Id("VID_046D&PID_C31C&MI_00", "7&33cc44dd&0&0000");
const std::string kPadOtherInterface = Id("VID_046D&PID_C31C&MI_01", "7&55ee66ff&0&0000");
const std::string kDesk = Id("VID_045E&PID_0750", "6&1f2e3d4c&0&0000");
const std::string kNoModel = "\\\\?\\ACPI#PNP0303#4&1d4d6b2&0";

// The system's raw-input device list; devices come and go by the test's hand. Counts the list
// fetches, so a test can tell when the list was looked up.
class FakeDeviceList : public RawDeviceQueries {
 public:
  struct Device {
    uintptr_t Handle;
    std::string Name;
    uint32_t Type;
  };
  std::vector<Device> Devices;
  bool Fails = false;
  int Fetches = 0;

  void Plug(uintptr_t handle, const std::string& name, uint32_t type = kKeyboardType) {
    Devices.push_back({handle, name, type});
  }
  void Unplug(uintptr_t handle) {
    Devices.erase(std::remove_if(Devices.begin(), Devices.end(), [&](const Device& d) { return d.Handle == handle; }),
                  Devices.end());
  }

  std::optional<uint32_t> DeviceCount() override {
    if (Fails) return std::nullopt;
    return static_cast<uint32_t>(Devices.size());
  }
  std::optional<uint32_t> ListDevices(std::vector<RawDeviceEntry>& entries) override {
    ++Fetches;
    if (Devices.size() > entries.size()) return std::nullopt;
    for (std::size_t i = 0; i < Devices.size(); ++i) entries[i] = {Devices[i].Handle, Devices[i].Type};
    return static_cast<uint32_t>(Devices.size());
  }
  std::optional<std::string> DeviceName(uintptr_t device) override {
    const Device* d = Find(device);
    return d ? std::optional<std::string>(d->Name) : std::nullopt;
  }
  std::optional<uint32_t> DeviceInfoType(uintptr_t device) override {
    const Device* d = Find(device);
    return d ? std::optional<uint32_t>(d->Type) : std::nullopt;
  }

 private:
  const Device* Find(uintptr_t device) const {
    for (const Device& d : Devices)
      if (d.Handle == device) return &d;
    return nullptr;
  }
};

// Raw input reaches the core straight from the test: nothing waits in the window's queue, and a
// wait for a record passes its time.
class NoQueue : public RawInputSource {
 public:
  uint32_t Now = 0;
  bool TakeWaiting(std::optional<RawKeyInput>&, uint32_t&) override { return false; }
  void WaitForInput(uint32_t ms) override { Now += ms; }
  uint32_t NowMs() override { return Now; }
};

class RecordingView : public RouterView {
 public:
  TKeyboardMacro* Selected = nullptr;
  std::vector<std::string> Log_;
  std::vector<std::string> TestArea;
  std::vector<bool> LearnEnds;
  int KeyboardChanges = 0;
  int HookKeyChanges = 0;

  TKeyboardMacro* SelectedMacro() override { return Selected; }
  void ShowTestKey(const THIDKeyboard* keyboard, uint16_t vk) override {
    TestArea.push_back((keyboard ? keyboard->Name : "?") + "/" + std::to_string(vk));
  }
  void LearnModeEnded(bool captured) override { LearnEnds.push_back(captured); }
  bool LoggingOn() const override { return true; }
  void Log(const std::string& line) override { Log_.push_back(line); }
  void HookKeysChanged() override { ++HookKeyChanges; }
  void KeyboardsChanged() override { ++KeyboardChanges; }

  // The log lines about keyboards (key and hook lines left out), taken away.
  std::vector<std::string> TakeKeyboardLines() {
    std::vector<std::string> lines;
    for (const std::string& line : Log_)
      if (line.find("keyboard") != std::string::npos) lines.push_back(line);
    Log_.clear();
    return lines;
  }
};

RawKeyInput KeyDown(uint32_t device, uint16_t vk) {
  RawKeyInput r;
  r.Type = kKeyboardType;
  r.Device = device;
  r.VKey = vk;
  r.Message = kMessageKeyDown;
  return r;
}

class KeyboardChanges : public ::testing::Test {
 protected:
  // The program as it starts: the device list enumerated, the configuration applied, the
  // absent keyboards listed after the attached ones.
  void Start(const std::string& config) {
    AppendKeyboards(Devices, Core.Keyboards, [this](const std::string& line) { View.Log(line); });
    ConfigLoadActions actions;
    actions.AppendMacro = [this](std::unique_ptr<TKeyboardMacro> macro) { Core.AppendMacro(std::move(macro)); };
    actions.KeyboardRenamed = [](size_t) {};
    actions.RelinkMacros = [this](THIDKeyboard* keyboard) { Core.RelinkMacros(keyboard); };
    Core.AddAbsentKeyboards(LoadConfig(IniFile::Parse(config), Core.Keyboards, actions));
    Core.SetDeviceQueries(&Devices);
  }
  std::string Save() const { return BuildConfig(Core.Keyboards, Core.Macros()).Write(); }

  // "Name|SYSTEM ID|handle" per row, "(absent)" for absent ones.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const auto& k : Core.Keyboards)
      rows.push_back(k->Name + "|" + k->SystemID + "|" + (k->Attached() ? std::to_string(k->Handle) : "(absent)"));
    return rows;
  }
  // A key press on a device: the name of the macro it fired, or "".
  std::string Press(uint32_t device, uint16_t vk) {
    Core.WmInputMessage(KeyDown(device, vk), Queue.Now);
    Core.WmHookMessage(vk, 1);
    RawKeyInput up = KeyDown(device, vk);
    up.Message = kMessageKeyUp;
    up.Flags = kRawFlagBreak;
    Core.WmInputMessage(up, Queue.Now);
    std::optional<TMacroFiring> firing = Core.TakeFiring();
    return firing ? firing->Name : "";
  }
  const TKeyboardMacro& Macro(std::size_t i) const { return *Core.Macros()[i]; }
  bool NameRed(std::size_t i) const { return ComputeEditorState(&Macro(i), false, {}, nullptr).NameRed; }
  std::string Trigger(std::size_t i) const {
    return ComputeEditorState(&Macro(i), false, {}, nullptr).KeyboardNameText;
  }

  FakeDeviceList Devices;
  NoQueue Queue;
  RecordingView View;
  TavrelCore Core{Queue, View};
};

std::string MacroOn(int n, const std::string& keyboard, int key) {
  return "[Macro." + std::to_string(n) + "]\r\nKeyboard=" + keyboard + "\r\nName=" + keyboard + " " +
         std::to_string(key) + "\r\nKeyCode=" + std::to_string(key) + "\r\nAction=SEQ\r\nSequence=x\r\nSCEvent=\r\n";
}

TEST_F(KeyboardChanges, AKeyboardThatGoesKeepsItsRowAndComesBackWithANewHandle) {
  Devices.Plug(1, "mouse", kMouseType);
  Devices.Plug(2, kDesk);
  Start("[Keyboard.0]\r\nName=Desk\r\nSystemID=" + AsciiUpperCase(kDesk) + "\r\n" + MacroOn(0, "Kbd2", kF5));
  View.TakeKeyboardLines();
  EXPECT_TRUE(NameRed(0)) << "Kbd2 is not attached yet";

  Devices.Plug(5, kPadPort1);
  Core.DeviceArrived(5);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Desk|" + AsciiUpperCase(kDesk) + "|2", "Kbd2|" + AsciiUpperCase(kPadPort1) + "|5"}));
  EXPECT_EQ(View.TakeKeyboardLines(), std::vector<std::string>{"Found keyboard: 5: " + AsciiUpperCase(kPadPort1)});
  EXPECT_FALSE(NameRed(0)) << "the macro of a keyboard that arrived is tied to it";
  EXPECT_EQ(Press(5, kF5), "Kbd2 116");
  EXPECT_EQ(Press(2, kF5), "");

  Devices.Unplug(5);
  Core.DeviceRemoved(5);
  EXPECT_EQ(Rows()[1], "Kbd2|" + AsciiUpperCase(kPadPort1) + "|(absent)");
  EXPECT_EQ(View.TakeKeyboardLines(), std::vector<std::string>{"Lost keyboard: 5: " + AsciiUpperCase(kPadPort1) + " (Kbd2)"});
  EXPECT_TRUE(NameRed(0));
  EXPECT_EQ(Trigger(0), "Kbd2") << "the trigger keeps naming its keyboard";
  EXPECT_FALSE(Core.Router().IsBound(kF5)) << "the hook need not ask about a key of an absent keyboard";

  // A removal of a device that is not listed, or twice, changes nothing.
  const int changes = View.KeyboardChanges;
  Core.DeviceRemoved(5);
  Core.DeviceRemoved(1);
  EXPECT_EQ(View.KeyboardChanges, changes);

  Devices.Plug(9, kPadPort1);
  Core.DeviceArrived(9);
  EXPECT_EQ(Rows().size(), 2u) << "the same keyboard takes its own row again";
  EXPECT_EQ(Rows()[1], "Kbd2|" + AsciiUpperCase(kPadPort1) + "|9");
  EXPECT_EQ(View.TakeKeyboardLines(),
            std::vector<std::string>{"Found keyboard again: 9: " + AsciiUpperCase(kPadPort1) + " (Kbd2)"});
  EXPECT_FALSE(NameRed(0));
  EXPECT_TRUE(Core.Router().IsBound(kF5));
  EXPECT_EQ(Press(9, kF5), "Kbd2 116");
  EXPECT_EQ(Press(5, kF5), "") << "the old handle is nobody's";

  // The notice the system sends for every device when we register, and mice: nothing changes.
  Core.DeviceArrived(9);
  Core.DeviceArrived(2);
  Core.DeviceArrived(1);
  EXPECT_TRUE(View.TakeKeyboardLines().empty());
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(KeyboardChanges, AKeyboardOnAnotherPortTakesTheNameOfTheOneAbsentKeyboardOfItsModel) {
  struct Case {
    const char* what;
    std::vector<std::string> absent;  // saved keyboards not attached: Pad0, Pad1, ...
    std::string arriving;
    std::vector<std::string> rowsAfter;  // names, "*" marking the row the arrival attached to
    std::string log;                     // the keyboard line the arrival logs
  };
  const std::string pad = AsciiUpperCase(kPadPort1), pad2 = AsciiUpperCase(kPadPort2), pad3 = AsciiUpperCase(kPadPort3);
  const Case cases[] = {
      {"one candidate", {kPadPort1, kDesk}, kPadPort2, {"Pad0*", "Pad1"},
       "Found keyboard on another port: 7: " + pad2 + " (Pad0, was " + pad + ")"},
      {"two candidates: nothing is guessed", {kPadPort1, kPadPort3}, kPadPort2, {"Pad0", "Pad1", "Kbd3*"},
       "Found keyboard: 7: " + pad2},
      {"another interface of the same device is another keyboard", {kPadPort1}, kPadOtherInterface,
       {"Pad0", "Kbd2*"}, "Found keyboard: 7: " + AsciiUpperCase(kPadOtherInterface)},
      {"identifiers without vendor and product are never matched", {kNoModel}, kNoModel + "X",
       {"Pad0", "Kbd2*"}, "Found keyboard: 7: " + AsciiUpperCase(kNoModel) + "X"},
      {"its own identifier wins over a candidate", {kPadPort1, kPadPort2}, kPadPort2, {"Pad0", "Pad1*"},
       "Found keyboard again: 7: " + pad2 + " (Pad1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDeviceList devices;
    NoQueue queue;
    RecordingView view;
    TavrelCore core(queue, view);
    core.SetDeviceQueries(&devices);
    AbsentKeyboardList absent;
    for (std::size_t i = 0; i < c.absent.size(); ++i)
      absent.push_back({AsciiUpperCase(c.absent[i]), "Pad" + std::to_string(i)});
    core.AddAbsentKeyboards(absent);
    auto macro = std::make_unique<TKeyboardMacro>();
    macro->KeyboardName = "Pad0";
    macro->KeyCode = kF5;
    core.AppendMacro(std::move(macro));
    core.RelinkMacros(core.Keyboards[0].get());
    view.Log_.clear();

    devices.Plug(7, c.arriving);
    core.DeviceArrived(7);
    std::vector<std::string> rows;
    for (const auto& k : core.Keyboards) rows.push_back(k->Name + (k->Attached() ? "*" : ""));
    EXPECT_EQ(rows, c.rowsAfter);
    EXPECT_EQ(view.TakeKeyboardLines(), std::vector<std::string>{c.log});
    const THIDKeyboard* attached = FindKeyboardByHandle(core.Keyboards, 7);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->SystemID, AsciiUpperCase(c.arriving)) << "the row takes the identifier it has now";
    // Pad0's macro fires from the new device exactly when the new device took Pad0's row.
    const bool tookPad0 = attached == core.Keyboards[0].get();
    core.WmInputMessage(KeyDown(7, kF5), queue.Now);
    EXPECT_EQ(core.WmHookMessage(kF5, 1), tookPad0);
    core.TakeFiring();
  }
}

TEST_F(KeyboardChanges, TheMovedKeyboardIsSavedUnderItsNewIdentifierWithItsMacros) {
  Devices.Plug(2, kDesk);
  Start("[Keyboard.0]\r\nName=Desk\r\nSystemID=" + AsciiUpperCase(kDesk) + "\r\n[Keyboard.1]\r\nName=Pad\r\nSystemID=" +
        AsciiUpperCase(kPadPort1) + "\r\n" + MacroOn(0, "Pad", kF5));
  Devices.Plug(4, kPadPort2);
  Core.DeviceArrived(4);
  EXPECT_EQ(Press(4, kF5), "Pad 116");
  EXPECT_EQ(Save(), "[Keyboard.0]\r\nName=Desk\r\nSystemID=" + AsciiUpperCase(kDesk) + "\r\n[Keyboard.1]\r\nName=Pad\r\nSystemID=" +
                        AsciiUpperCase(kPadPort2) + "\r\n" + MacroOn(0, "Pad", kF5));
}

TEST_F(KeyboardChanges, DefaultNamesAreNeverOnesInUse) {
  struct Case {
    std::vector<std::string> names;  // the rows' names
    std::string next;
  };
  const Case cases[] = {
      {{}, "Kbd1"},
      {{"Kbd1", "Kbd2"}, "Kbd3"},
      {{"Desk", "Kbd3"}, "Kbd4"},       // a saved name that looks like a default one
      {{"kbd2"}, "Kbd3"},               // names differ ignoring letter case, as renaming wants
      {{"Kbd2", "Kbd3", "Kbd4"}, "Kbd5"},
      {{"Kbd1", "Kbd9"}, "Kbd3"},       // counting goes on from the rows, not from the highest
  };
  for (const Case& c : cases) {
    KeyboardList keyboards;
    for (const std::string& name : c.names) {
      keyboards.push_back(std::make_unique<THIDKeyboard>("X" + name, 0));
      keyboards.back()->Name = name;
    }
    EXPECT_EQ(NextFreeKeyboardName(keyboards), c.next) << testing::PrintToString(c.names);
  }

  // At start, a second enumeration after a row was renamed Kbd2 must not give Kbd2 again.
  FakeDeviceList devices;
  devices.Plug(3, "x");
  KeyboardList keyboards;
  keyboards.push_back(std::make_unique<THIDKeyboard>("OLD", 9));
  keyboards.back()->Name = "Kbd2";
  AppendKeyboards(devices, keyboards, nullptr);
  EXPECT_EQ(keyboards.back()->Name, "Kbd3");

  // Through arrivals and removals: an absent Kbd2 keeps its name from a newcomer.
  Devices.Plug(2, kDesk);
  Devices.Plug(3, kPadPort1);
  Start("");
  Core.DeviceRemoved(3);
  Devices.Plug(8, kPadOtherInterface);
  Core.DeviceArrived(8);
  std::vector<std::string> names;
  for (const auto& k : Core.Keyboards) names.push_back(k->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Kbd1", "Kbd2", "Kbd3"}));
}

TEST_F(KeyboardChanges, SavedKeyboardsNotAttachedAreAbsentRowsAfterTheAttachedOnes) {
  Devices.Plug(2, kDesk);
  const std::string file = "[Keyboard.0]\r\nName=Laptop\r\nSystemID=" + AsciiUpperCase(kPadPort1) +
                           "\r\n[Keyboard.1]\r\nName=Desk\r\nSystemID=" + AsciiUpperCase(kDesk) +
                           "\r\n[Keyboard.2]\r\nSystemID=\\\\?\\HID#NONAME\r\n" + MacroOn(0, "Laptop", 65);
  Start(file);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Desk|" + AsciiUpperCase(kDesk) + "|2", "Laptop|" + AsciiUpperCase(kPadPort1) + "|(absent)",
                                              "Kbd3|\\\\?\\HID#NONAME|(absent)"}));
  EXPECT_EQ(View.TakeKeyboardLines(),
            (std::vector<std::string>{"Found keyboard: 2: " + AsciiUpperCase(kDesk),
                                      "Absent keyboard: " + AsciiUpperCase(kPadPort1) + " (Laptop)",
                                      "Absent keyboard: \\\\?\\HID#NONAME (Kbd3)"}));
  EXPECT_TRUE(NameRed(0));
  // Saved as it was read in the order it is written today: attached first, a section without a
  // name stays without one.
  const std::string saved = "[Keyboard.0]\r\nName=Desk\r\nSystemID=" + AsciiUpperCase(kDesk) +
                            "\r\n[Keyboard.1]\r\nName=Laptop\r\nSystemID=" + AsciiUpperCase(kPadPort1) +
                            "\r\n[Keyboard.2]\r\nSystemID=\\\\?\\HID#NONAME\r\n" + MacroOn(0, "Laptop", 65);
  EXPECT_EQ(Save(), saved);

  // Desk goes and the laptop comes: the laptop is saved first, as an attached keyboard.
  Core.DeviceRemoved(2);
  Devices.Plug(6, kPadPort1);
  Core.DeviceArrived(6);
  EXPECT_FALSE(NameRed(0));
  EXPECT_EQ(Press(6, 65), "Laptop 65");
  EXPECT_EQ(Save(), "[Keyboard.0]\r\nName=Laptop\r\nSystemID=" + AsciiUpperCase(kPadPort1) +
                        "\r\n[Keyboard.1]\r\nName=Desk\r\nSystemID=" + AsciiUpperCase(kDesk) +
                        "\r\n[Keyboard.2]\r\nSystemID=\\\\?\\HID#NONAME\r\n" + MacroOn(0, "Laptop", 65));

  // An absent keyboard keeps its name against renames, and renaming it moves its macros along.
  Core.DeviceRemoved(6);
  EXPECT_TRUE(NameRed(0));
  THIDKeyboard* desk = Core.Keyboards[0].get();
  std::string text = "LAPTOP";
  EXPECT_FALSE(Core.RenameKeyboard(desk, text));
  EXPECT_EQ(text, "Desk");
  THIDKeyboard* laptop = Core.Keyboards[1].get();
  text = "Far";
  EXPECT_TRUE(Core.RenameKeyboard(laptop, text));
  EXPECT_EQ(Macro(0).KeyboardName, "Far");
  // The section that had no name gets one once the user gives it.
  text = "Spare";
  EXPECT_TRUE(Core.RenameKeyboard(Core.Keyboards[2].get(), text));
  EXPECT_NE(Save().find("[Keyboard.2]\r\nName=Spare\r\n"), std::string::npos) << Save();
}

TEST_F(KeyboardChanges, AbsentRowsDoNotClaimKeysInjectedByOtherPrograms) {
  // Absent rows have handle 0, which is the device of every key another program injects.
  Devices.Plug(2, kDesk);
  Start("[Keyboard.0]\r\nName=Laptop\r\nSystemID=" + AsciiUpperCase(kPadPort1) + "\r\n" + MacroOn(0, "Laptop", 65));
  const int fetches = Devices.Fetches;
  EXPECT_EQ(Press(0, 65), "");
  EXPECT_EQ(View.TestArea.back(), "?/65");
  EXPECT_EQ(Devices.Fetches, fetches) << "a key without a device is no reason to look the devices up";
}

TEST_F(KeyboardChanges, ARecordFromAnUnknownHandleLooksTheDevicesUpAgain) {
  Devices.Plug(2, kDesk);
  Devices.Plug(3, kPadPort1);
  Start(MacroOn(0, "Kbd2", kF5));
  View.TakeKeyboardLines();

  // A resume: the pad has a new handle and no notice came. Its trigger still fires, at once.
  Devices.Unplug(3);
  Devices.Plug(30, kPadPort1);
  EXPECT_EQ(Press(30, kF5), "Kbd2 116");
  EXPECT_EQ(View.TestArea.back(), "Kbd2/116");
  EXPECT_EQ(View.TakeKeyboardLines(),
            (std::vector<std::string>{"Lost keyboard: 3: " + AsciiUpperCase(kPadPort1) + " (Kbd2)",
                                      "Found keyboard again: 30: " + AsciiUpperCase(kPadPort1) + " (Kbd2)"}));
  EXPECT_GT(View.KeyboardChanges, 0);

  // A device left out of the list on purpose is looked up once, not at every key.
  Devices.Plug(40, "\\\\?\\Root#RDP_KBD#0000");
  const int fetches = Devices.Fetches;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Press(40, kF5), "");
  EXPECT_EQ(Devices.Fetches, fetches + 1);
  EXPECT_EQ(View.TestArea.back(), "?/116");
  // After the next device notice it may be looked up again (handles can be given anew).
  Core.DeviceRemoved(99);
  Press(40, kF5);
  EXPECT_EQ(Devices.Fetches, fetches + 2);

  // A device list that cannot be had leaves every keyboard as it is.
  Devices.Fails = true;
  EXPECT_FALSE(Core.ResolveDevices());
  EXPECT_TRUE(Core.Keyboards[0]->Attached() && Core.Keyboards[1]->Attached());
}

TEST_F(KeyboardChanges, AHandleGivenToAnotherDeviceMakesTheOldOneAbsent) {
  Devices.Plug(2, kDesk);
  Start("");
  View.TakeKeyboardLines();
  Devices.Unplug(2);
  Devices.Plug(2, kPadPort1);
  Core.DeviceArrived(2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Kbd1|" + AsciiUpperCase(kDesk) + "|(absent)", "Kbd2|" + AsciiUpperCase(kPadPort1) + "|2"}));
  EXPECT_EQ(View.TakeKeyboardLines(),
            (std::vector<std::string>{"Lost keyboard: 2: " + AsciiUpperCase(kDesk) + " (Kbd1)", "Found keyboard: 2: " + AsciiUpperCase(kPadPort1)}));
}

TEST_F(KeyboardChanges, LearnModeTakesAKeyboardThatArrivedAfterStart) {
  Devices.Plug(2, kDesk);
  Start(MacroOn(0, "Kbd1", 65));
  auto macro = std::make_unique<TKeyboardMacro>();
  macro->Name = "New";
  Core.AppendMacro(std::move(macro));
  View.Selected = Core.Macros()[1].get();

  struct Case {
    const char* what;
    bool notice;  // the arrival notice came before the key
  };
  const Case cases[] = {{"after the arrival notice", true}, {"before any notice", false}};
  uintptr_t handle = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++handle;
    Devices.Plug(handle, Id("VID_1111&PID_000" + std::to_string(handle), "1"));
    if (c.notice) Core.DeviceArrived(handle);
    Core.StartLearnMode();
    Press(static_cast<uint32_t>(handle), 66);
    ASSERT_FALSE(View.LearnEnds.empty());
    EXPECT_TRUE(View.LearnEnds.back()) << "captured";
    EXPECT_EQ(View.Selected->Keyboard, FindKeyboardByHandle(Core.Keyboards, static_cast<uint32_t>(handle)));
    EXPECT_EQ(Press(static_cast<uint32_t>(handle), 66), "New");
  }
}

TEST(KeyboardModel, VendorProductAndInterfaceParts) {
  const std::pair<std::string, std::string> cases[] = {
      {AsciiUpperCase(kPadPort1), "VID_046D&PID_C31C&MI_00"},
      {AsciiUpperCase(kDesk), "VID_045E&PID_0750"},
      {"\\\\?\\HID#VID_046D&PID_C52B&MI_01&COL02#8&1&0&0001#{X}", "VID_046D&PID_C52B&MI_01"},
      {"\\\\?\\HID#VID_046D#7&1#{X}", ""},  // no product
      {AsciiUpperCase(kNoModel), ""},
      {"NO SEPARATORS", ""},
      {"\\\\?\\HID#VID_1&PID_2", "VID_1&PID_2"},  // no instance part
  };
  for (const auto& [id, model] : cases) EXPECT_EQ(DeviceModel(id), model) << id;
}

}  // namespace
