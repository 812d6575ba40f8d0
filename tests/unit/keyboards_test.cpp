/*
 * Tests how AppendKeyboards turns the system's raw-input device list into keyboard rows, and how
 * AcceptRename checks captions. FakeDevices stands in for the system queries. Enumerate runs
 * AppendKeyboards over it and flattens each row to "Name|SystemID|Handle", next to the log lines
 * it wrote. FakeDevices can fail the count, grow or shrink the list between the count and the
 * fetch, and it flags any name or information query about a handle that the last successful fetch
 * did not hand out.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input/KeyboardRegistry.h"

namespace {

// These are the list and information types the fake reports. The information type, not the list
// type, decides whether a device is a keyboard (see devices 9 and 10 below).
constexpr uint32_t kMouse = 0, kKeyboard = 1, kHid = 2;
const char* const kWineKeyboard = "\\\\?\\HID#VID_845E&PID_0002#0&0000&0&0#{884b96c3-56ef-11d1-bc8c-00a0c91405dd}";

struct FakeDevice {
  uintptr_t Device;
  uint32_t ListType;
  std::optional<std::string> Name;   // nullopt: the name query fails
  std::optional<uint32_t> InfoType;  // nullopt: the information query fails
};

// A raw-input device list that can fail, grow or shrink between the count and the fetch, and
// that checks no device beyond those it handed out is ever asked about.
class FakeDevices : public RawDeviceQueries {
 public:
  explicit FakeDevices(std::vector<FakeDevice> devices) : Devices(std::move(devices)) {}

  std::vector<FakeDevice> Devices;
  bool CountFails = false;
  // Each list call with GrowOnList above zero first appends a device, then runs the room check.
  // From two devices it adds handle 1002 named "LATE2". The entries were sized from the earlier
  // count, so that fetch reports no room.
  int GrowOnList = 0;    // list calls that first attach one more device (then fail: no room)
  int ShrinkOnList = 0;  // devices removed just before the list is fetched
  std::vector<uintptr_t> HandedOut;

  std::optional<uint32_t> DeviceCount() override {
    if (CountFails) return std::nullopt;
    return static_cast<uint32_t>(Devices.size());
  }
  std::optional<uint32_t> ListDevices(std::vector<RawDeviceEntry>& entries) override {
    if (GrowOnList > 0) {
      --GrowOnList;
      Devices.push_back({1000 + Devices.size(), kKeyboard, "LATE" + std::to_string(Devices.size()), kKeyboard});
    }
    // Shrinking runs after any growth and before the room check, so a shrunk list always fits and
    // only its first entries are filled.
    for (; ShrinkOnList > 0; --ShrinkOnList) Devices.pop_back();
    if (Devices.size() > entries.size()) return std::nullopt;
    // HandedOut is replaced only by a fetch that fits, so after a failed fetch the previous
    // handout still counts.
    HandedOut.clear();
    for (std::size_t i = 0; i < Devices.size(); ++i) {
      entries[i] = {Devices[i].Device, Devices[i].ListType};
      HandedOut.push_back(Devices[i].Device);
    }
    return static_cast<uint32_t>(Devices.size());
  }
  std::optional<std::string> DeviceName(uintptr_t device) override { return Find(device).Name; }
  std::optional<uint32_t> DeviceInfoType(uintptr_t device) override { return Find(device).InfoType; }

 private:
  // An unknown handle records a test failure without stopping the test. It then returns a shared
  // record whose two queries both fail, so the code under test sees an ordinary failed query.
  const FakeDevice& Find(uintptr_t device) {
    bool handed = false;
    for (uintptr_t d : HandedOut) handed = handed || d == device;
    EXPECT_TRUE(handed) << "asked about device " << device << " that the list did not hold";
    for (const FakeDevice& d : Devices)
      if (d.Device == device) return d;
    static const FakeDevice missing{0, 0, std::nullopt, std::nullopt};
    return missing;
  }
};

struct Listed {
  std::vector<std::string> Rows;  // "Name|SystemID|Handle"
  std::vector<std::string> Log;
};

// Keyboards are taken by value so a test can seed rows that are already listed.
Listed Enumerate(FakeDevices& devices, KeyboardList keyboards = {}) {
  Listed listed;
  AppendKeyboards(devices, keyboards, [&](const std::string& line) { listed.Log.push_back(line); });
  for (const auto& k : keyboards) listed.Rows.push_back(k->Name + "|" + k->SystemID + "|" + std::to_string(k->Handle));
  return listed;
}

TEST(Keyboards, WineDeviceListGivesOneUpperCasedKeyboard) {
  FakeDevices devices({{1, kMouse, "\\\\?\\HID#VID_845E&PID_0001#mouse", kMouse}, {2, kKeyboard, kWineKeyboard, kKeyboard}});
  const Listed listed = Enumerate(devices);
  const std::string id = "\\\\?\\HID#VID_845E&PID_0002#0&0000&0&0#{884B96C3-56EF-11D1-BC8C-00A0C91405DD}";
  EXPECT_EQ(listed.Rows, std::vector<std::string>{"Kbd1|" + id + "|2"});
  EXPECT_EQ(listed.Log, std::vector<std::string>{"Found keyboard: 2: " + id});
}

TEST(Keyboards, OnlyKeyboardsWhoseQueriesSucceedAndThatAreNotRootDevicesAreListed) {
  FakeDevices devices({
      {3, kKeyboard, "\\\\?\\Root#RDP_KBD#0000", kKeyboard},   // ROOT in mixed case
      {4, kKeyboard, "acpi#pnp0303#rOoT", kKeyboard},
      {5, kKeyboard, "first", kKeyboard},
      {6, kHid, "hid#gamepad", kHid},
      {7, kKeyboard, std::nullopt, kKeyboard},                  // name query fails
      {8, kKeyboard, "no info", std::nullopt},                  // information query fails
      {9, kKeyboard, "said keyboard, is a mouse", kMouse},      // the information record decides
      {10, kMouse, "said mouse, is a keyboard", kKeyboard},
      {0xFFFFFFFFu, kKeyboard, "caf\xe9-kbd", kKeyboard},       // only a-z are upper-cased
  });
  const Listed listed = Enumerate(devices);
  // Devices 3 and 4 are dropped for ROOT in any letter case, and 6 and 9 for their information
  // type. Devices 7 and 8 are dropped because a query fails. Surviving names are upper-cased in
  // a-z only, so the byte 0xE9 stays as it is.
  EXPECT_EQ(listed.Rows, (std::vector<std::string>{"Kbd1|FIRST|5", "Kbd2|SAID MOUSE, IS A KEYBOARD|10",
                                                   "Kbd3|CAF\xe9-KBD|4294967295"}));
  EXPECT_EQ(listed.Log.size(), 3u);
  // The handle 0xFFFFFFFF is logged as the unsigned 4294967295.
  EXPECT_EQ(listed.Log.back(), "Found keyboard: 4294967295: CAF\xe9-KBD");
}

TEST(Keyboards, OnlyARootKeyboardGivesAnEmptyListAndNoLogLine) {
  FakeDevices devices({{1, kMouse, "mouse", kMouse}, {2, kKeyboard, "ACPI\\ROOTKBD", kKeyboard}});
  const Listed listed = Enumerate(devices);
  EXPECT_TRUE(listed.Rows.empty());
  EXPECT_TRUE(listed.Log.empty());
}

TEST(Keyboards, DeviceListThatFailsOrChangesBetweenTheCalls) {
  const std::vector<FakeDevice> two = {{1, kKeyboard, "one", kKeyboard}, {2, kKeyboard, "two", kKeyboard}};
  {
    FakeDevices devices(two);
    devices.CountFails = true;
    EXPECT_TRUE(Enumerate(devices).Rows.empty());
  }
  {
    SCOPED_TRACE("a device attached between count and fetch: asked again, all listed");
    FakeDevices devices(two);
    devices.GrowOnList = 1;
    // The count gives 2, and the fetch grows to 3 and fails for room. The second count gives 3,
    // and that fetch fits, so LATE2 at handle 1002 becomes Kbd3.
    EXPECT_EQ(Enumerate(devices).Rows,
              (std::vector<std::string>{"Kbd1|ONE|1", "Kbd2|TWO|2", "Kbd3|LATE2|1002"}));
  }
  {
    SCOPED_TRACE("a list that keeps growing: given up, nothing read past the room");
    FakeDevices devices(two);
    devices.GrowOnList = 100;
    // Every retry grows past its room, so enumeration gives up with no rows. The room check
    // returns before any entry is written.
    EXPECT_TRUE(Enumerate(devices).Rows.empty());
  }
  {
    SCOPED_TRACE("a device removed between count and fetch: only the filled entries are read");
    FakeDevices devices(two);
    devices.ShrinkOnList = 1;
    EXPECT_EQ(Enumerate(devices).Rows, std::vector<std::string>{"Kbd1|ONE|1"});
  }
}

TEST(Keyboards, DefaultNamesCountTheRowsAlreadyListed) {
  FakeDevices devices({{4, kKeyboard, "x", kKeyboard}});
  KeyboardList existing;
  existing.push_back(std::make_unique<THIDKeyboard>("OLD", 9));
  existing.back()->Name = "Desk";
  // The Desk row stays first. The newcomer is named Kbd2 because one row is already listed.
  EXPECT_EQ(Enumerate(devices, std::move(existing)).Rows, (std::vector<std::string>{"Desk|OLD|9", "Kbd2|X|4"}));
}

TEST(Keyboards, RenameIsRefusedWhenAnyCaptionMatchesIgnoringAsciiCase) {
  struct Case {
    std::vector<std::string> captions;
    std::size_t item;
    std::string text;
    bool accepted;
    std::string textAfter;
  };
  const std::vector<std::string> two = {"Kbd1", "Kbd2"};
  // A refusal resets the text to the row's current caption, with one exception: an item past the
  // last row is refused and keeps the text as given. Empty text is refused only when another
  // caption is already empty.
  const Case cases[] = {
      {two, 1, "kbd1", false, "Kbd2"},
      {two, 0, "KBD1", false, "Kbd1"},   // its own old caption in another case
      {two, 0, "Kbd1", false, "Kbd1"},   // unchanged
      {two, 0, "Desk", true, "Desk"},
      {two, 0, "", true, ""},
      {{"Kbd1", ""}, 0, "", false, "Kbd1"},
      {two, 1, "Kbd1 ", true, "Kbd1 "},
      {{"Kbd1", "\xe9"}, 0, "\xc9", true, "\xc9"},  // only ASCII letters fold
      {{"K\xe9", "Kbd2"}, 1, "k\xe9", false, "Kbd2"},
      {two, 2, "Desk", false, "Desk"},   // no such row
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    SCOPED_TRACE("row " + std::to_string(c.item) + " -> \"" + c.text + "\"");
    EXPECT_EQ(AcceptRename(c.captions, c.item, text), c.accepted);
    EXPECT_EQ(text, c.textAfter);
  }
}

}  // namespace
