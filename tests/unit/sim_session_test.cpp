#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sim/SimSession.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

void* FakeHandle(uintptr_t n) { return reinterpret_cast<void*>(n); }

// Stands in for the client library: records every call and answers as the test tells it.
struct FakeSim {
  SimResult OpenResult = 0;
  SimHandleType NextHandle = FakeHandle(0xA1);
  std::set<std::string> Refused;
  std::vector<const SIMCONNECT_RECV*> Waiting;  // delivered by the next CallDispatch
  std::vector<std::string> Calls;
  SimHandleType* OpenedInto = nullptr;

  static FakeSim* Current;

  static std::string Str(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

  static SimResult TAVREL_SIMAPI Open(SimHandleType* handle, const char* name, void* window, uint32_t message,
                                      void* eventHandle, uint32_t configIndex) {
    Current->OpenedInto = handle;
    Current->Calls.push_back("Open " + std::string(name) + " window=" + Str(window) + " message=" +
                             std::to_string(message) + " event=" + Str(eventHandle) +
                             " config=" + std::to_string(configIndex));
    if (!SimSucceeded(Current->OpenResult)) return Current->OpenResult;
    *handle = Current->NextHandle;
    return 0;
  }
  static SimResult TAVREL_SIMAPI CallDispatch(SimHandleType handle, SimDispatchProcType dispatch, void* context) {
    Current->Calls.push_back("CallDispatch " + Str(handle) + " context=" + Str(context));
    auto waiting = std::move(Current->Waiting);
    for (const SIMCONNECT_RECV* r : waiting) dispatch(const_cast<SIMCONNECT_RECV*>(r), r->dwSize, context);
    return 0;
  }
  static SimResult TAVREL_SIMAPI Map(SimHandleType handle, uint32_t id, const char* name) {
    Current->Calls.push_back("Map " + Str(handle) + " " + std::to_string(id) + " " + name);
    return Current->Refused.count(name) ? static_cast<SimResult>(0x80004005u) : 0;
  }
  static SimResult TAVREL_SIMAPI Transmit(SimHandleType handle, uint32_t object, uint32_t id, uint32_t data,
                                          uint32_t group, uint32_t flags) {
    Current->Calls.push_back("Transmit " + Str(handle) + " object=" + std::to_string(object) + " event=" +
                             std::to_string(id) + " data=" + std::to_string(data) + " group=" +
                             std::to_string(group) + " flags=" + std::to_string(flags));
    return 0;
  }
  static SimFunctions Table() { return SimFunctions{&Open, &CallDispatch, &Map, &Transmit}; }
};
FakeSim* FakeSim::Current = nullptr;

// Everything the session shows, in order, as "status:..", "button:on/off" and "log:..".
struct RecordingSink : SimSessionSink {
  std::vector<std::string> Effects;
  void SetSimStatus(const std::string& text) override { Effects.push_back("status:" + text); }
  void SetStartEventEnabled(bool enabled) override { Effects.push_back(enabled ? "button:on" : "button:off"); }
  void LogDebug(const std::string& text) override { Effects.push_back("log:" + text); }
};

SIMCONNECT_RECV_OPEN OpenRecord(const char* application) {
  SIMCONNECT_RECV_OPEN r{};
  r.dwSize = sizeof r;
  r.dwVersion = 4;
  r.dwID = SIMCONNECT_RECV_ID_OPEN;
  std::strncpy(r.szApplicationName, application, sizeof r.szApplicationName);
  r.dwApplicationVersionMajor = 10;
  r.dwApplicationVersionMinor = 0;
  r.dwApplicationBuildMajor = 61259;
  r.dwApplicationBuildMinor = 1;
  r.dwSimConnectVersionMajor = 2;
  r.dwSimConnectVersionMinor = 3;
  r.dwSimConnectBuildMajor = 4;
  r.dwSimConnectBuildMinor = 5;
  return r;
}

SIMCONNECT_RECV Record(uint32_t kind) { return SIMCONNECT_RECV{sizeof(SIMCONNECT_RECV), 4, kind}; }

class SimSessionTest : public testing::Test {
 protected:
  void SetUp() override { FakeSim::Current = &sim; }
  void TearDown() override { FakeSim::Current = nullptr; }

  SimSession Session() { return SimSession(table, sink, handle, connected, macros); }
  TKeyboardMacro& AddMacro(TMacroAction action, const std::string& event, size_t at = SIZE_MAX) {
    auto m = std::make_unique<TKeyboardMacro>();
    m->Name = "m" + std::to_string(macros.size());
    m->Action = action;
    m->SCEvent = event;
    auto& ref = *m;
    macros.insert(at < macros.size() ? macros.begin() + at : macros.end(), std::move(m));
    return ref;
  }
  void Connect(SimHandleType newHandle) {
    sim.NextHandle = newHandle;
    Session().StartEventExecute(window);
  }
  static void ExpectRegistered(const TKeyboardMacro& m, int32_t id, SimHandleType h) {
    EXPECT_EQ(m.SCEventID, id) << m.SCEvent;
    EXPECT_EQ(m.SimHandle, h) << m.SCEvent;
  }

  FakeSim sim;
  SimFunctions table = FakeSim::Table();
  RecordingSink sink;
  SimHandleType handle = nullptr;
  bool connected = false;
  std::vector<std::unique_ptr<TKeyboardMacro>> macros;
  void* window = FakeHandle(0x777);
};

TEST_F(SimSessionTest, OpenAnnouncesTavrelAndRegistersInListOrder) {
  auto& up = AddMacro(maSimEvent, "FLAPS_UP");
  auto& down = AddMacro(maSimEvent, "FLAPS_DOWN");
  Connect(FakeHandle(0xA1));

  EXPECT_EQ(sim.OpenedInto, &handle);  // the library writes the window's own field
  EXPECT_THAT(sim.Calls, ElementsAre("Open Tavrel window=" + FakeSim::Str(window) + " message=1026 event=0 config=0",
                                     "Map 161 0 FLAPS_UP", "Map 161 1 FLAPS_DOWN"));
  EXPECT_THAT(sink.Effects, ElementsAre("status:Connected", "button:off", "log:SC: Event FLAPS_UP registered as 0",
                                        "log:SC: Event FLAPS_DOWN registered as 1"));
  EXPECT_TRUE(connected);
  EXPECT_EQ(handle, FakeHandle(0xA1));
  ExpectRegistered(up, 0, FakeHandle(0xA1));
  ExpectRegistered(down, 1, FakeHandle(0xA1));
}

TEST_F(SimSessionTest, FailedOpenIsSilentAndChangesNothing) {
  auto& up = AddMacro(maSimEvent, "FLAPS_UP");
  sim.OpenResult = static_cast<SimResult>(0x80004005u);
  Connect(FakeHandle(0xA1));

  ASSERT_EQ(sim.Calls.size(), 1u);  // the open, and no mapping
  EXPECT_THAT(sink.Effects, IsEmpty());
  EXPECT_FALSE(connected);
  EXPECT_EQ(handle, nullptr);
  ExpectRegistered(up, -1, nullptr);
}

TEST_F(SimSessionTest, MacrosWithoutASimulatorEventUseNoId) {
  auto& sequence = AddMacro(maSequence, "GEAR_UP");  // a leftover name from an earlier action
  auto& unnamed = AddMacro(maSimEvent, "");
  unnamed.SCEventID = 7;  // an older registration stays as it is
  unnamed.SimHandle = FakeHandle(0x99);
  auto& gear = AddMacro(maSimEvent, "GEAR_DOWN");
  Connect(FakeHandle(0xA1));

  EXPECT_THAT(sim.Calls, ElementsAre(testing::StartsWith("Open"), "Map 161 0 GEAR_DOWN"));
  ExpectRegistered(sequence, -1, nullptr);
  ExpectRegistered(unnamed, 7, FakeHandle(0x99));
  ExpectRegistered(gear, 0, FakeHandle(0xA1));
}

TEST_F(SimSessionTest, RefusedMappingOffersItsIdToTheNextMacro) {
  auto& up = AddMacro(maSimEvent, "FLAPS_UP");
  auto& down = AddMacro(maSimEvent, "FLAPS_DOWN");
  sim.Refused = {"FLAPS_UP"};
  Connect(FakeHandle(0xA1));

  EXPECT_THAT(sim.Calls, ElementsAre(testing::StartsWith("Open"), "Map 161 0 FLAPS_UP", "Map 161 0 FLAPS_DOWN"));
  EXPECT_THAT(sink.Effects, ElementsAre("status:Connected", "button:off", "log:SC: Error registering event FLAPS_UP as 0",
                                        "log:SC: Event FLAPS_DOWN registered as 0"));
  ExpectRegistered(up, -1, nullptr);
  ExpectRegistered(down, 0, FakeHandle(0xA1));
}

TEST_F(SimSessionTest, EachRecordKindHasItsOwnEffect) {
  const SIMCONNECT_RECV_OPEN open = OpenRecord("Stand-in Simulator");
  SIMCONNECT_RECV_OPEN unterminated = OpenRecord("");
  std::memset(unterminated.szApplicationName, 'N', sizeof unterminated.szApplicationName);
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  const SIMCONNECT_RECV exception = Record(1);
  const SIMCONNECT_RECV event = Record(4);
  struct Case {
    const SIMCONNECT_RECV* record;
    std::vector<std::string> effects;
    bool connectedAfter;
  };
  const Case cases[] = {
      {&open,
       {"status:Opened", "log:", "log:Stand-in Simulator 10.0.61259.1", "log:SimConnect 2.3.4.5", "log:"},
       true},
      {&unterminated,
       {"status:Opened", "log:", "log:" + std::string(256, 'N') + " 10.0.61259.1", "log:SimConnect 2.3.4.5", "log:"},
       true},
      {&quit, {"status:FS X Quit", "button:on"}, false},
      {&exception, {"log:Unknown dwID: 1"}, true},
      {&event, {"log:Unknown dwID: 4"}, true},
  };
  for (const auto& c : cases) {
    sink.Effects.clear();
    connected = true;
    handle = FakeHandle(0xA1);
    auto& macro = AddMacro(maSimEvent, "FLAPS_UP");
    macro.SCEventID = 3;
    macro.SimHandle = FakeHandle(0xA1);

    Session().SimDispatch(c.record, c.record->dwSize);

    EXPECT_EQ(sink.Effects, c.effects) << "kind " << c.record->dwID;
    EXPECT_EQ(connected, c.connectedAfter) << "kind " << c.record->dwID;
    EXPECT_EQ(handle, FakeHandle(0xA1)) << "kind " << c.record->dwID;
    ExpectRegistered(macro, 3, FakeHandle(0xA1));
  }
  EXPECT_THAT(sim.Calls, IsEmpty());  // handling a record never calls back into the library
}

std::vector<uint32_t> g_dispatchedKinds;
void TAVREL_SIMAPI CollectKinds(SIMCONNECT_RECV* data, uint32_t, void*) { g_dispatchedKinds.push_back(data->dwID); }

TEST_F(SimSessionTest, MessagePullsWaitingRecordsOnlyWithASession) {
  const SIMCONNECT_RECV_OPEN open = OpenRecord("Sim");
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  sim.Waiting = {&open, &quit};
  g_dispatchedKinds.clear();

  Session().SimConnectMessage(&CollectKinds);  // no session yet: a stray message
  EXPECT_THAT(sim.Calls, IsEmpty());

  handle = FakeHandle(0xA1);
  Session().SimConnectMessage(&CollectKinds);
  EXPECT_THAT(sim.Calls, ElementsAre("CallDispatch 161 context=0"));
  EXPECT_THAT(g_dispatchedKinds, ElementsAre(SIMCONNECT_RECV_ID_OPEN, SIMCONNECT_RECV_ID_QUIT));
}

TEST_F(SimSessionTest, QuitKeepsRegistrationsAndTheNextSessionStartsAgainFromZero) {
  auto& up = AddMacro(maSimEvent, "FLAPS_UP");
  auto& down = AddMacro(maSimEvent, "FLAPS_DOWN");
  Connect(FakeHandle(0xA1));
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  Session().SimDispatch(&quit, quit.dwSize);
  EXPECT_FALSE(connected);
  ExpectRegistered(up, 0, FakeHandle(0xA1));
  ExpectRegistered(down, 1, FakeHandle(0xA1));

  // Second session: a macro added in front, and the old first macro refused this time.
  auto& gear = AddMacro(maSimEvent, "GEAR_UP", 0);
  sim.Refused = {"FLAPS_UP"};
  sim.Calls.clear();
  sink.Effects.clear();
  Connect(FakeHandle(0xB2));

  EXPECT_THAT(sim.Calls, ElementsAre(testing::StartsWith("Open"), "Map 178 0 GEAR_UP", "Map 178 1 FLAPS_UP",
                                     "Map 178 1 FLAPS_DOWN"));
  EXPECT_THAT(sink.Effects, ElementsAre("status:Connected", "button:off", "log:SC: Event GEAR_UP registered as 0",
                                        "log:SC: Error registering event FLAPS_UP as 1",
                                        "log:SC: Event FLAPS_DOWN registered as 1"));
  ExpectRegistered(gear, 0, FakeHandle(0xB2));
  ExpectRegistered(up, 0, FakeHandle(0xA1));  // keeps the ended session's registration
  ExpectRegistered(down, 1, FakeHandle(0xB2));
}

TEST_F(SimSessionTest, NoLibraryFunctionsMeansNoSession) {
  AddMacro(maSimEvent, "FLAPS_UP");
  table = SimFunctions{};
  Connect(FakeHandle(0xA1));
  handle = FakeHandle(0xA1);
  Session().SimConnectMessage(&CollectKinds);
  EXPECT_THAT(sink.Effects, IsEmpty());
  EXPECT_FALSE(connected);
}

}  // namespace

namespace {

// Firing after a pass sends what the pass registered, whatever was edited since.
TEST_F(SimSessionTest, FiringSendsTheRegistrationOfTheLastPass) {
  auto& up = AddMacro(maSimEvent, "FLAPS_UP");
  auto& down = AddMacro(maSimEvent, "FLAPS_DOWN");
  Connect(FakeHandle(0xA1));
  const MacroServices services{nullptr, &table};
  sim.Calls.clear();

  up.Action = maSequence;  // switched to the key-sequence action: nothing goes to the simulator
  up.Fire(services);
  EXPECT_THAT(sim.Calls, IsEmpty());
  up.Action = maSimEvent;  // and back: its earlier event again
  up.Fire(services);
  down.SCEvent = "GEAR_UP";  // renamed while connected: still the old ID
  down.Fire(services);
  auto& added = AddMacro(maSimEvent, "GEAR_DOWN");  // never registered: sends nothing
  added.Fire(services);
  EXPECT_THAT(sim.Calls, ElementsAre("Transmit 161 object=0 event=0 data=0 group=1 flags=16",
                                     "Transmit 161 object=0 event=1 data=0 group=1 flags=16"));

  // After the simulator quit, the ended session's handle is still what a macro sends with.
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  Session().SimDispatch(&quit, quit.dwSize);
  sim.Calls.clear();
  down.Fire(services);
  EXPECT_THAT(sim.Calls, ElementsAre("Transmit 161 object=0 event=1 data=0 group=1 flags=16"));
}

}  // namespace
