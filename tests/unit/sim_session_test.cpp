/*
 * Drives the simulator session against a fake client library and a recording sink, checking each
 * library call and each status, button and log effect. FakeSim's static functions fill the
 * function table the session calls through, and reach the test's fake through a static pointer set
 * for each test. The fixture owns the handle, connected flag and macro list the session is built
 * on, so tests read what the session left there. Attempt repeats the window's order of calls:
 * begin, open, finish. A second group checks that firing a macro sends what the last registration
 * pass left in it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/MacroFiring.h"
#include "sim/SimSession.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// An integer turned into a pointer, so handles are easy to recognise: Str prints pointers in
// decimal, so 0xA1 appears as 161 and 0xB2 as 178 in the recorded calls.
void* FakeHandle(uintptr_t n) { return reinterpret_cast<void*>(n); }

// Stands in for the client library: records every call and answers as the test tells it.
struct FakeSim {
  // Any result that SimSucceeded rejects makes Open return it without writing a handle.
  SimResult OpenResult = 0;
  SimHandleType NextHandle = FakeHandle(0xA1);
  std::set<std::string> Refused;
  // Records wait here until the next CallDispatch, which moves them out first, so each is
  // delivered once and the list is left empty.
  std::vector<const SIMCONNECT_RECV*> Waiting;  // delivered by the next CallDispatch
  std::vector<std::string> Calls;
  SimHandleType* OpenedInto = nullptr;
  // Map and Transmit each add one before the session can ask for the number, so the first mapping
  // after the start value of 100 is packet 101 and the second is 102.
  uint32_t LastPacket = 100;  // every request is a packet, numbered as the library does

  // The library's entry points are plain functions with no context, so they reach the fake through
  // this pointer, set in SetUp and cleared in TearDown.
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
    // Each record is passed with its own dwSize as the size, along with the context the session
    // gave, as a real dispatch would.
    for (const SIMCONNECT_RECV* r : waiting) dispatch(const_cast<SIMCONNECT_RECV*>(r), r->dwSize, context);
    return 0;
  }
  static SimResult TAVREL_SIMAPI Map(SimHandleType handle, uint32_t id, const char* name) {
    Current->Calls.push_back("Map " + Str(handle) + " " + std::to_string(id) + " " + name);
    ++Current->LastPacket;
    // A refused name gets a failing result at once; others succeed.
    return Current->Refused.count(name) ? static_cast<SimResult>(0x80004005u) : 0;
  }
  static SimResult TAVREL_SIMAPI Transmit(SimHandleType handle, uint32_t object, uint32_t id, uint32_t data,
                                          uint32_t group, uint32_t flags) {
    Current->Calls.push_back("Transmit " + Str(handle) + " object=" + std::to_string(object) + " event=" +
                             std::to_string(id) + " data=" + std::to_string(data) + " group=" +
                             std::to_string(group) + " flags=" + std::to_string(flags));
    ++Current->LastPacket;
    return 0;
  }
  static SimResult TAVREL_SIMAPI Close(SimHandleType handle) {
    Current->Calls.push_back("Close " + Str(handle));
    return 0;
  }
  static SimResult TAVREL_SIMAPI LastSentPacket(SimHandleType, uint32_t* packet) {
    *packet = Current->LastPacket;
    return 0;
  }
  // The entries follow SimFunctions' field order; GetLastSentPacketID is the one a test clears to
  // act as a library without packet numbers.
  static SimFunctions Table() { return SimFunctions{&Open, &CallDispatch, &Map, &Transmit, &Close, &LastSentPacket}; }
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

// A bare header: size, version and kind, with no body.
SIMCONNECT_RECV Record(uint32_t kind) { return SIMCONNECT_RECV{sizeof(SIMCONNECT_RECV), 4, kind}; }

SIMCONNECT_RECV_EXCEPTION ExceptionRecord(uint32_t exception, uint32_t sendId) {
  SIMCONNECT_RECV_EXCEPTION r{};
  r.dwSize = sizeof r;
  r.dwVersion = 4;
  r.dwID = SIMCONNECT_RECV_ID_EXCEPTION;
  r.dwException = exception;
  r.dwSendID = sendId;
  r.dwIndex = 0;
  return r;
}

class SimSessionTest : public testing::Test {
 protected:
  void SetUp() override { FakeSim::Current = &sim; }
  void TearDown() override { FakeSim::Current = nullptr; }

  // Built on first use, so a test can change the function table or the fixture's fields before the
  // session sees them.
  SimSession& Session() {
    if (!session) session = std::make_unique<SimSession>(table, sink, handle, connected, macros);
    return *session;
  }
  // Names are m0, m1 and so on by count at creation; each macro sits in its own unique_ptr, so the
  // returned reference stays valid when later inserts, even at the front, move the vector's
  // elements.
  TKeyboardMacro& AddMacro(TMacroAction action, const std::string& event, size_t at = SIZE_MAX) {
    auto m = std::make_unique<TKeyboardMacro>();
    m->Name = "m" + std::to_string(macros.size());
    m->Action = action;
    m->SCEvent = event;
    auto& ref = *m;
    macros.insert(at < macros.size() ? macros.begin() + at : macros.end(), std::move(m));
    return ref;
  }
  // One attempt as the window makes it: begun, opened (elsewhere), finished.
  bool Attempt(bool userAsked) {
    if (!Session().BeginAttempt(now, userAsked)) return false;
    SimHandleType opened = nullptr;
    const SimResult result = OpenSimSession(table, &opened, window, kSimConnectMessage);
    Session().AttemptFinished(result, opened, now);
    return true;
  }
  // User-asked, so the attempt does not wait on the retry clock.
  void Connect(SimHandleType newHandle) {
    sim.NextHandle = newHandle;
    Attempt(true);
  }
  // Queues one record and sends the window message that makes the session dispatch it.
  void Deliver(const SIMCONNECT_RECV* record) {
    sim.Waiting = {record};
    Session().SimConnectMessage(now);
  }
  static void ExpectRegistered(const TKeyboardMacro& m, int32_t id, SimHandleType h) {
    EXPECT_EQ(m.SCEventID, id) << m.SCEvent;
    EXPECT_EQ(m.SimHandle, h) << m.SCEvent;
  }

  FakeSim sim;
  SimFunctions table = FakeSim::Table();
  RecordingSink sink;
  // The session is built on these fields and writes its state back into them, which is how the
  // tests observe it.
  SimHandleType handle = nullptr;
  bool connected = false;
  std::vector<std::unique_ptr<TKeyboardMacro>> macros;
  void* window = FakeHandle(0x777);
  // A fake millisecond clock that tests move forward by hand, in steps of kSimRetryIntervalMs.
  uint64_t now = 1000;
  std::unique_ptr<SimSession> session;
};

TEST_F(SimSessionTest, OpenAnnouncesTavrelAndRegistersInListOrder) {
  auto& up = AddMacro(maSimEvent, "FLAPS_UP");
  auto& down = AddMacro(maSimEvent, "FLAPS_DOWN");
  Connect(FakeHandle(0xA1));

  // The window handle is passed in decimal, with no event handle and config 0; each mapping uses
  // handle 161 and the next free ID.
  EXPECT_THAT(sim.Calls, ElementsAre("Open Tavrel window=" + FakeSim::Str(window) + " message=1026 event=0 config=0",
                                     "Map 161 0 FLAPS_UP", "Map 161 1 FLAPS_DOWN"));
  // Status and button come before the per-event log lines, and the IDs follow list order from 0.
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

  // Only Open was called: a failed open maps nothing, adds no effects and leaves handle, flag and
  // registrations as they were.
  ASSERT_EQ(sim.Calls.size(), 1u);  // the open, and no mapping
  EXPECT_FALSE(Session().AttemptRunning());
  EXPECT_THAT(sink.Effects, IsEmpty());
  EXPECT_FALSE(connected);
  EXPECT_EQ(handle, nullptr);
  ExpectRegistered(up, -1, nullptr);
}

// Only macros whose action is the simulator event and whose name is not empty are mapped, so
// GEAR_DOWN gets ID 0 even though two macros come before it.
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

// The refused macro is left at -1 and no handle, and its ID 0 is then given to FLAPS_DOWN, so IDs
// stay dense over the mapped events.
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
  // Fills the whole name buffer with no terminator; the log shows exactly 256 N's, so the read
  // stops at the buffer's end.
  std::memset(unterminated.szApplicationName, 'N', sizeof unterminated.szApplicationName);
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  const SIMCONNECT_RECV_EXCEPTION exception = ExceptionRecord(7, 55);
  // A kind the session has no case for, logged by its number.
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
      {&exception, {"log:SC: Exception 7 for packet 55"}, true},  // no request of ours
      {&event, {"log:Unknown dwID: 4"}, true},
  };
  // State is reset each round and a fresh macro with ID 3 is added, so each record's effect on
  // flag, handle and registration is checked on its own.
  for (const auto& c : cases) {
    sink.Effects.clear();
    connected = true;
    handle = FakeHandle(0xA1);
    auto& macro = AddMacro(maSimEvent, "FLAPS_UP");
    macro.SCEventID = 3;
    macro.SimHandle = FakeHandle(0xA1);

    // Called directly, without the library, so any call into the fake would show in sim.Calls.
    Session().SimDispatch(c.record, c.record->dwSize);

    EXPECT_EQ(sink.Effects, c.effects) << "kind " << c.record->dwID;
    EXPECT_EQ(connected, c.connectedAfter) << "kind " << c.record->dwID;
    EXPECT_EQ(handle, FakeHandle(0xA1)) << "kind " << c.record->dwID;
    ExpectRegistered(macro, 3, FakeHandle(0xA1));
  }
  EXPECT_THAT(sim.Calls, IsEmpty());  // handling a record never calls back into the library
}

// A record is read only as far as both sizes allow: what the callback was told and what the
// record says of itself. Anything short is dropped without a trace.
TEST_F(SimSessionTest, ShortRecordsAreIgnored) {
  SIMCONNECT_RECV_OPEN open = OpenRecord("Sim");
  SIMCONNECT_RECV_EXCEPTION exception = ExceptionRecord(7, 55);
  SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  SIMCONNECT_RECV unknown = Record(9);
  struct Case {
    const char* what;
    SIMCONNECT_RECV* record;
    uint32_t claimed;  // the record's own dwSize
    uint32_t given;    // the size the library passes
  };
  // The header is three 32-bit fields, 12 bytes: a given 11 or a claimed 8 is too short, and
  // claiming 16 of a given 12 overreaches, so each is dropped even though the quit record would
  // otherwise clear the connected flag.
  const Case cases[] = {
      {"given less than a header", &quit, 12, 11},
      {"claims less than a header", &unknown, 8, 12},
      {"claims more than given", &quit, 16, 12},
      {"open record cut short", static_cast<SIMCONNECT_RECV*>(&open), 300, 300},
      {"open record longer than given", static_cast<SIMCONNECT_RECV*>(&open), sizeof open, sizeof open - 4},
      {"exception without its fields", static_cast<SIMCONNECT_RECV*>(&exception), 20, 20},
  };
  connected = true;
  handle = FakeHandle(0xA1);
  for (const auto& c : cases) {
    c.record->dwSize = c.claimed;
    Session().SimDispatch(c.record, c.given);
    EXPECT_THAT(sink.Effects, IsEmpty()) << c.what;
    EXPECT_TRUE(connected) << c.what;
  }
  // A null record with a nonzero size is dropped too.
  Session().SimDispatch(nullptr, 100);
  EXPECT_THAT(sink.Effects, IsEmpty());
}

TEST_F(SimSessionTest, MessagePullsWaitingRecordsIntoThisSessionOnlyWithASession) {
  const SIMCONNECT_RECV_OPEN open = OpenRecord("Sim");
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  sim.Waiting = {&open, &quit};

  // With handle still null the message calls nothing, and the waiting records stay queued for the
  // next call.
  Session().SimConnectMessage(now);  // no session yet: a stray message
  EXPECT_THAT(sim.Calls, IsEmpty());

  handle = FakeHandle(0xA1);
  connected = true;
  Session().SimConnectMessage(now);
  // The callback finds the session through the context it was given, not through a global.
  EXPECT_THAT(sim.Calls, ElementsAre("CallDispatch 161 context=" + FakeSim::Str(&Session())));
  EXPECT_THAT(sink.Effects, ElementsAre("status:Opened", "log:", "log:Sim 10.0.61259.1", "log:SimConnect 2.3.4.5",
                                        "log:", "status:FS X Quit", "button:on"));
}

// A sink that fails the way a full log or a lost window might.
struct ThrowingSink : SimSessionSink {
  void SetSimStatus(const std::string&) override { throw std::runtime_error("status"); }
  void SetStartEventEnabled(bool) override { throw std::runtime_error("button"); }
  void LogDebug(const std::string&) override { throw 42; }
};

TEST_F(SimSessionTest, NothingThrownLeavesTheDispatchCallback) {
  ThrowingSink throwing;
  SimSession s(table, throwing, handle, connected, macros);
  const SIMCONNECT_RECV_OPEN open = OpenRecord("Sim");
  const SIMCONNECT_RECV unknown = Record(9);
  // DispatchProc is the static entry the library calls; the last call passes a null context, which
  // must also return quietly.
  EXPECT_NO_THROW(SimSession::DispatchProc(const_cast<SIMCONNECT_RECV_OPEN*>(&open), open.dwSize, &s));
  EXPECT_NO_THROW(SimSession::DispatchProc(const_cast<SIMCONNECT_RECV*>(&unknown), unknown.dwSize, &s));
  EXPECT_NO_THROW(SimSession::DispatchProc(const_cast<SIMCONNECT_RECV*>(&unknown), unknown.dwSize, nullptr));
}

// The library refuses an unknown event name only later, in an exception record that names the
// packet of the mapping request; the log names the event.
TEST_F(SimSessionTest, ARejectedMappingIsLoggedByItsEventName) {
  AddMacro(maSimEvent, "FLAPS_UP");
  AddMacro(maSimEvent, "NO_SUCH_EVENT");
  // Packets 101 and 102 come from LastPacket starting at 100 and each Map adding one.
  Connect(FakeHandle(0xA1));  // mapping packets 101 and 102
  sink.Effects.clear();

  // Exception 7 names packet 102, which belongs to NO_SUCH_EVENT's mapping, so the log gives its
  // name and ID 1; packet 999 matches no mapping and gets the generic line.
  const SIMCONNECT_RECV_EXCEPTION rejected = ExceptionRecord(7, 102);
  const SIMCONNECT_RECV_EXCEPTION other = ExceptionRecord(3, 999);
  Deliver(&rejected);
  Deliver(&other);
  EXPECT_THAT(sink.Effects, ElementsAre("log:SC: Error registering event NO_SUCH_EVENT as 1: exception 7",
                                        "log:SC: Exception 3 for packet 999"));

  // Packets of an earlier session mean nothing in the next one.
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  Deliver(&quit);
  macros.clear();
  // The new session maps nothing, so the old packet 102 must no longer find NO_SUCH_EVENT.
  Connect(FakeHandle(0xB2));
  sink.Effects.clear();
  Deliver(&rejected);
  EXPECT_THAT(sink.Effects, ElementsAre("log:SC: Exception 7 for packet 102"));
}

TEST_F(SimSessionTest, WithoutPacketIdsRejectionsAreStillLogged) {
  // Without a way to read packet numbers the session cannot match an exception to a mapping, so it
  // logs the generic line.
  table.GetLastSentPacketID = nullptr;
  AddMacro(maSimEvent, "NO_SUCH_EVENT");
  Connect(FakeHandle(0xA1));
  sink.Effects.clear();
  const SIMCONNECT_RECV_EXCEPTION rejected = ExceptionRecord(7, 101);
  Deliver(&rejected);
  EXPECT_THAT(sink.Effects, ElementsAre("log:SC: Exception 7 for packet 101"));
}

// The quiet retry, the button and the open session on one fake clock.
TEST_F(SimSessionTest, AttemptsFollowTheClockTheButtonAndTheSession) {
  sim.OpenResult = static_cast<SimResult>(0x80004005u);  // no simulator yet
  // First failure at 1000, so the next quiet try is due at 1000 + interval.
  EXPECT_TRUE(Attempt(false));                           // the first quiet try is due at once
  now += kSimRetryIntervalMs - 1;
  EXPECT_FALSE(Attempt(false));  // too soon after a failure
  // The button attempt at 1000 + interval - 1 restarts the wait, so the quiet try at 1000 + 2 *
  // interval - 2 is refused and the one at 1000 + 2 * interval - 1 runs.
  EXPECT_TRUE(Attempt(true));    // the button tries at once
  now += kSimRetryIntervalMs - 1;
  EXPECT_FALSE(Attempt(false));
  now += 1;
  EXPECT_TRUE(Attempt(false));

  // An attempt still running (its open blocks elsewhere) is never doubled.
  now += kSimRetryIntervalMs;
  ASSERT_TRUE(Session().BeginAttempt(now, false));
  EXPECT_TRUE(Session().AttemptRunning());
  // While an attempt runs neither the button nor a long wait begins another.
  EXPECT_FALSE(Session().BeginAttempt(now, true));
  EXPECT_FALSE(Session().BeginAttempt(now + 10 * kSimRetryIntervalMs, false));
  Session().AttemptFinished(0, FakeHandle(0xA1), now);
  EXPECT_FALSE(Session().AttemptRunning());
  EXPECT_TRUE(connected);
  EXPECT_EQ(handle, FakeHandle(0xA1));

  // Connected: nothing to try, asked or not.
  sim.Calls.clear();
  // Connected, neither kind of attempt begins, so no Open is recorded.
  now += 10 * kSimRetryIntervalMs;
  EXPECT_FALSE(Attempt(false));
  EXPECT_FALSE(Attempt(true));

  // After the simulator quits, trying starts again by itself a little later.
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  Deliver(&quit);
  // Right after the quit a quiet try is refused; it is allowed once a full interval has passed.
  EXPECT_FALSE(Attempt(false));
  now += kSimRetryIntervalMs;
  sim.OpenResult = 0;
  sim.NextHandle = FakeHandle(0xB2);
  EXPECT_TRUE(Attempt(false));
  EXPECT_EQ(handle, FakeHandle(0xB2));
  // The new attempt closes the old session's handle 161 before opening, after the CallDispatch
  // that delivered the quit.
  EXPECT_THAT(sim.Calls, ElementsAre("CallDispatch 161 context=" + FakeSim::Str(&Session()), "Close 161",
                                     testing::StartsWith("Open Tavrel")));
  EXPECT_THAT(sink.Effects, testing::Contains("status:FS X Quit"));
  EXPECT_EQ(sink.Effects.back(), "button:off");
}

// A finish with no begun attempt is ignored even with a success result and a handle.
TEST_F(SimSessionTest, AFinishedAttemptNobodyBeganChangesNothing) {
  Session().AttemptFinished(0, FakeHandle(0xA1), now);
  EXPECT_FALSE(connected);
  EXPECT_EQ(handle, nullptr);
  EXPECT_THAT(sink.Effects, IsEmpty());
}

TEST_F(SimSessionTest, QuitKeepsRegistrationsUntilTheNextSessionClosesTheOld) {
  auto& up = AddMacro(maSimEvent, "FLAPS_UP");
  auto& down = AddMacro(maSimEvent, "FLAPS_DOWN");
  auto& unnamed = AddMacro(maSimEvent, "");
  Connect(FakeHandle(0xA1));
  unnamed.SCEventID = 9;  // a registration of some other session stays
  unnamed.SimHandle = FakeHandle(0x99);
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  // The quit clears the connected flag but keeps the handle and the IDs, so macros can still send
  // with them until a new session begins.
  Deliver(&quit);
  EXPECT_FALSE(connected);
  EXPECT_EQ(handle, FakeHandle(0xA1));
  ExpectRegistered(up, 0, FakeHandle(0xA1));
  ExpectRegistered(down, 1, FakeHandle(0xA1));

  // Second session: a macro added in front, and the old first macro refused this time.
  auto& gear = AddMacro(maSimEvent, "GEAR_UP", 0);
  sim.Refused = {"FLAPS_UP"};
  sim.Calls.clear();
  sink.Effects.clear();
  Connect(FakeHandle(0xB2));

  // The old handle 161 is closed before the new open, and mapping restarts from ID 0 on handle 178
  // in the new list order.
  EXPECT_THAT(sim.Calls, ElementsAre("Close 161", testing::StartsWith("Open"), "Map 178 0 GEAR_UP",
                                     "Map 178 1 FLAPS_UP", "Map 178 1 FLAPS_DOWN"));
  EXPECT_THAT(sink.Effects, ElementsAre("status:Connected", "button:off", "log:SC: Event GEAR_UP registered as 0",
                                        "log:SC: Error registering event FLAPS_UP as 1",
                                        "log:SC: Event FLAPS_DOWN registered as 1"));
  ExpectRegistered(gear, 0, FakeHandle(0xB2));
  // Refused this time, FLAPS_UP is reset rather than keeping its ID from the closed session.
  ExpectRegistered(up, -1, nullptr);  // its session was closed: nothing left to send with
  ExpectRegistered(down, 1, FakeHandle(0xB2));
  // The empty-named macro is not mapped, so its registration from elsewhere is left alone.
  ExpectRegistered(unnamed, 9, FakeHandle(0x99));
}

TEST_F(SimSessionTest, ClosingAtExitClosesOnlyWhatWasOpened) {
  // No session yet: closing calls nothing.
  Session().CloseSession();
  EXPECT_THAT(sim.Calls, IsEmpty());

  auto& up = AddMacro(maSimEvent, "FLAPS_UP");
  Connect(FakeHandle(0xA1));
  sim.Calls.clear();
  Session().CloseSession();
  // The second close finds nothing open, so only one Close is recorded, and handle, flag and the
  // macro's registration are cleared.
  Session().CloseSession();
  EXPECT_THAT(sim.Calls, ElementsAre("Close 161"));
  EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(connected);
  ExpectRegistered(up, -1, nullptr);
}

TEST_F(SimSessionTest, NoLibraryFunctionsMeansNoSession) {
  AddMacro(maSimEvent, "FLAPS_UP");
  // An empty table: the attempt opens nothing, and with a handle set by hand the message still
  // dispatches nothing.
  table = SimFunctions{};
  Connect(FakeHandle(0xA1));
  handle = FakeHandle(0xA1);
  Session().SimConnectMessage(now);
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
  // Sent as the Transmit data; as uint32_t, -16383 becomes 4294950913.
  up.SCEventData = -16383;
  const MacroServices services{nullptr, &table, handle};
  sim.Calls.clear();

  // A snapshot is taken at firing time, so action, ID and handle are read as they are now; with
  // the action switched away nothing is sent.
  up.Action = maSequence;  // switched to the key-sequence action: nothing goes to the simulator
  FireMacro(up.Snapshot(), services);
  EXPECT_THAT(sim.Calls, IsEmpty());
  up.Action = maSimEvent;  // and back: its earlier event again
  FireMacro(up.Snapshot(), services);
  // Only the name is changed; the ID 1 from the last pass is what is sent.
  down.SCEvent = "GEAR_UP";  // renamed while connected: still the old ID
  FireMacro(down.Snapshot(), services);
  // Added after the pass, so it still has ID -1 and no handle, and firing sends nothing.
  auto& added = AddMacro(maSimEvent, "GEAR_DOWN");  // never registered: sends nothing
  FireMacro(added.Snapshot(), services);
  EXPECT_THAT(sim.Calls, ElementsAre("Transmit 161 object=0 event=0 data=" + std::to_string(uint32_t(-16383)) +
                                         " group=1 flags=16",
                                     "Transmit 161 object=0 event=1 data=0 group=1 flags=16"));

  // After the simulator quit, the ended session's handle is still what a macro sends with.
  const SIMCONNECT_RECV quit = Record(SIMCONNECT_RECV_ID_QUIT);
  // After the quit, handle and IDs are kept, so the same Transmit on 161 goes out.
  Session().SimDispatch(&quit, quit.dwSize);
  sim.Calls.clear();
  FireMacro(down.Snapshot(), services);
  EXPECT_THAT(sim.Calls, ElementsAre("Transmit 161 object=0 event=1 data=0 group=1 flags=16"));

  // Once the next attempt has closed that session, a firing taken before (still holding the
  // closed handle) sends nothing.
  const TMacroFiring taken = down.Snapshot();
  sim.OpenResult = static_cast<SimResult>(0x80004005u);
  now += kSimRetryIntervalMs;
  ASSERT_TRUE(Attempt(false));
  sim.Calls.clear();
  // The services are built after the attempt, and a firing that still holds the closed handle
  // sends nothing.
  FireMacro(taken, MacroServices{nullptr, &table, handle});
  EXPECT_THAT(sim.Calls, IsEmpty());
}

}  // namespace
