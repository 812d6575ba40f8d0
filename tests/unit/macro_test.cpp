#include <gtest/gtest.h>

#include <vector>

#include "FakeKeyboard.h"
#include "app/MacroFiring.h"
#include "model/IniFile.h"
#include "model/KeyboardMacro.h"
#include "sendkeys/SendKeys.h"

namespace {

struct Transmission {
  SimHandleType handle;
  uint32_t objectId, eventId, data, groupId, flags;
};

// The simulator library's transmit function, recording its calls.
std::vector<Transmission> transmitted;
SimResult TAVREL_SIMAPI RecordTransmit(SimHandleType handle, uint32_t objectId, uint32_t eventId, uint32_t data,
                                       uint32_t groupId, uint32_t flags) {
  transmitted.push_back({handle, objectId, eventId, data, groupId, flags});
  return -1;  // a failed transmission is ignored
}

class MacroFire : public ::testing::Test {
 protected:
  void SetUp() override { transmitted.clear(); }
  FakeKeyboard keys;
  SimFunctions sim{nullptr, nullptr, nullptr, &RecordTransmit};
  SimHandleType sessionHandle = reinterpret_cast<SimHandleType>(uintptr_t{0x5EED});
  MacroServices services{&keys, &sim, sessionHandle};
};

}  // namespace

TEST_F(MacroFire, SequenceTypesItsTextAndTransmitsNothing) {
  TKeyboardMacro m;
  m.Sequence = "hi";
  m.SCEventID = 3;  // an earlier registration does not matter to a sequence macro
  m.SimHandle = sessionHandle;
  FireMacro(m.Snapshot(), services);
  FakeKeyboard expected;
  SendKeys("hi", false, expected);
  EXPECT_EQ(keys.events, expected.events);
  EXPECT_FALSE(keys.events.empty());
  EXPECT_TRUE(transmitted.empty());
}

TEST_F(MacroFire, EmptySequenceTypesNothing) {
  TKeyboardMacro m;
  FireMacro(m.Snapshot(), services);
  EXPECT_TRUE(keys.events.empty());
  EXPECT_TRUE(keys.messages.empty());
}

TEST_F(MacroFire, BadRepeatCountPassesTheErrorThroughUnchanged) {
  TKeyboardMacro m;
  m.Sequence = "{a x}";
  try {
    FireMacro(m.Snapshot(), services);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'X' is not a valid integer value");
  }
  EXPECT_FALSE(keys.AnyKeyDown());
}

TEST_F(MacroFire, SimulatorMacroTransmitsOnlyWhenRegistered) {
  struct Case {
    const char* what;
    int32_t eventId;
    bool withHandle;
    bool sessionClosed;
    int32_t data;
    bool sends;
  };
  const Case cases[] = {
      {"never registered", -1, false, false, 0, false},
      {"registered without a connection handle", 2, false, false, 0, false},
      {"handle but no ID", -1, true, false, 0, false},
      {"registered", 7, true, false, 0, true},
      {"registered as ID 0", 0, true, false, 0, true},
      {"registered under a session since closed", 7, true, true, 0, false},
      {"with a heading", 7, true, false, 270, true},
      {"with a negative axis position", 7, true, false, -16383, true},
  };
  for (const auto& c : cases) {
    transmitted.clear();
    TKeyboardMacro m;
    m.Action = maSimEvent;
    m.SCEvent = "FLAPS_UP";
    m.Sequence = "abc";  // never typed by a simulator macro
    m.SCEventID = c.eventId;
    m.SCEventData = c.data;
    if (c.withHandle) m.SimHandle = sessionHandle;
    FireMacro(m.Snapshot(), MacroServices{&keys, &sim, c.sessionClosed ? nullptr : sessionHandle});
    EXPECT_TRUE(keys.events.empty()) << c.what;
    ASSERT_EQ(transmitted.size(), c.sends ? 1u : 0u) << c.what;
    if (c.sends) {
      // Its own handle (not the window's current one), the user's aircraft, highest priority.
      const Transmission& t = transmitted[0];
      EXPECT_EQ(t.handle, sessionHandle);
      EXPECT_EQ(t.objectId, 0u);
      EXPECT_EQ(t.eventId, static_cast<uint32_t>(c.eventId));
      EXPECT_EQ(static_cast<int32_t>(t.data), c.data);
      EXPECT_EQ(t.groupId, 1u);
      EXPECT_EQ(t.flags, 16u);
    }
  }
}

TEST_F(MacroFire, SimulatorMacroWithoutTheLibraryDoesNothing) {
  TKeyboardMacro m;
  m.Action = maSimEvent;
  m.SCEventID = 1;
  m.SimHandle = sessionHandle;
  FireMacro(m.Snapshot(), MacroServices{&keys, nullptr});
  EXPECT_TRUE(transmitted.empty());
  EXPECT_TRUE(keys.events.empty());
}

// A macro just made by New, switched to the simulator before any connection registered its event,
// must not transmit whatever event number 0 is, in this session or none.
TEST_F(MacroFire, NewSimulatorMacroTransmitsNothingBeforeItsEventIsRegistered) {
  for (SimHandleType session : {sessionHandle, SimHandleType{}}) {
    TKeyboardMacro m;
    m.Action = maSimEvent;
    m.SCEvent = "FLAPS_UP";
    FireMacro(m.Snapshot(), MacroServices{&keys, &sim, session});
  }
  EXPECT_TRUE(transmitted.empty());
  EXPECT_TRUE(keys.events.empty());
}

// An event's value is one more key of the macro's section, written only when there is a value,
// so files without values read and write exactly as before.
TEST(MacroRecord, EventValueKeyReadsDecimalAndIsWrittenOnlyWhenSet) {
  struct Case {
    const char* line;  // the key's line in the section, or "" for none
    int32_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"SCEventData=270\r\n", 270},
      {"SCEventData=-16383\r\n", -16383},
      {"SCEventData=+5\r\n", 5},
      {"SCEventData=2147483647\r\n", 2147483647},
      {"SCEventData=-2147483648\r\n", INT32_MIN},
      {"SCEventData=2147483648\r\n", 0},   // beyond 32 bits: no value
      {"SCEventData=0x10E\r\n", 0},       // decimal only
      {"SCEventData=12abc\r\n", 0},
      {"SCEventData=-\r\n", 0},
      {"SCEventData=99999999999999999999\r\n", 0},
  };
  const std::string head = "[Macro.0]\r\nKeyboard=Pad\r\nName=Bug\r\nKeyCode=116\r\nAction=SIMC\r\n"
                           "Sequence=\r\nSCEvent=HEADING_BUG_SET\r\n";
  for (const auto& c : cases) {
    TKeyboardMacro m;
    ASSERT_TRUE(m.LoadFromIni(IniFile::Parse(head + c.line), "Macro.0")) << c.line;
    EXPECT_EQ(m.SCEventData, c.value) << c.line;
    EXPECT_EQ(m.Snapshot().SCEventData, c.value) << c.line;

    IniFile saved;
    m.SaveToIni(saved, "Macro.0");
    const std::string expected = c.value == 0 ? "" : "SCEventData=" + std::to_string(c.value) + "\r\n";
    EXPECT_EQ(saved.Write(), head + expected) << c.line;
  }
}
