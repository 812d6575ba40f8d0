#pragma once
// The conversation with a running simulator: connecting (and reconnecting by itself), handling
// the records it sends, registering the macros' events and closing what was opened. Portable: it
// reaches the simulator only through a SimFunctions table, the window only through SimSessionSink
// and the clock only through the times it is given, so it runs with fakes in the unit tests.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/KeyboardMacro.h"
#include "simapi/SimTypes.h"

// Status bar texts of the simulator state (panel 0) and the library state (panel 2).
inline constexpr const char* kSimTextNotConnected = "Not Connected";
inline constexpr const char* kSimTextConnected = "Connected";
inline constexpr const char* kSimTextOpened = "Opened";
inline constexpr const char* kSimTextQuit = "FS X Quit";
inline constexpr const char* kSimTextNotAvailable = "SimConnect not available";
inline constexpr const char* kSimLibraryLoaded = "SimConnect.dll Loaded";
inline constexpr const char* kSimLibraryNotFound = "SimConnect.dll NOT FOUND";

// The client name the simulator shows for this program.
inline constexpr const char* kSimClientName = "Tavrel";

// How long to wait after a failed attempt (or the simulator's quit) before trying again unasked.
inline constexpr uint64_t kSimRetryIntervalMs = 3000;

// What the session shows through the main window.
class SimSessionSink {
 public:
  virtual ~SimSessionSink() = default;
  virtual void SetSimStatus(const std::string& text) = 0;     // status bar panel 0
  virtual void SetStartEventEnabled(bool enabled) = 0;        // the "SimConnect" tool bar button
  virtual void LogDebug(const std::string& text) = 0;
};

// Calls SimConnect_Open for this program: the client name, `window` to be posted `message` when
// records wait, no event handle, the first configuration. It may block for a long time (a
// configuration that names another machine), so it is called away from the window's thread.
SimResult OpenSimSession(const SimFunctions& sim, SimHandleType* handle, void* window,
                         uint32_t message = kSimConnectMessage);

// Lives as long as the window once the library is loaded. The handle and the connected flag stay
// fields of the program's state, because other parts read them; this object keeps them right.
//
// Connecting happens in two steps so the open can run on another thread: BeginAttempt decides
// and closes the ended session, the caller runs OpenSimSession, AttemptFinished takes the
// result. Between the two no other call goes into the library: there is no session to use.
class SimSession {
 public:
  SimSession(const SimFunctions& sim, SimSessionSink& sink, SimHandleType& handle, bool& connected,
             const std::vector<std::unique_ptr<TKeyboardMacro>>& macros)
      : Sim_(sim), Sink_(sink), Handle_(handle), Connected_(connected), Macros_(macros) {}
  SimSession(const SimSession&) = delete;
  SimSession& operator=(const SimSession&) = delete;

  // True when an attempt to connect is to start now: the user asked (the "SimConnect" button),
  // or no session is open and the quiet retry is due. Closes an ended session first.
  bool BeginAttempt(uint64_t nowMs, bool userAsked);
  bool AttemptRunning() const { return AttemptRunning_; }
  // The attempt begun last has returned `result`, with `handle` set on success.
  void AttemptFinished(SimResult result, SimHandleType handle, uint64_t nowMs);

  // Pulls the waiting records; each reaches SimDispatch inside this call. Without a session
  // there is nothing to pull, so a stray message is ignored.
  void SimConnectMessage(uint64_t nowMs);
  // Handles one record of `size` bytes; a record shorter than its kind needs is ignored.
  void SimDispatch(const SIMCONNECT_RECV* data, uint32_t size);
  // The dispatch callback given to the library: the session arrives as the context.
  static void TAVREL_SIMAPI DispatchProc(SIMCONNECT_RECV* data, uint32_t size, void* context);
  // Gives every simulator macro with an event name a client event ID, from 0 in list order.
  void RegisterSimEvents();

  // Closes the session, open or ended, and forgets the registrations made under it. Called
  // before the library is released at exit; never while an attempt runs.
  void CloseSession();

 private:
  const SimFunctions& Sim_;
  SimSessionSink& Sink_;
  SimHandleType& Handle_;
  bool& Connected_;
  const std::vector<std::unique_ptr<TKeyboardMacro>>& Macros_;

  bool AttemptRunning_ = false;
  uint64_t NextAttemptMs_ = 0;  // the quiet retry waits until then
  uint64_t NowMs_ = 0;          // the time of the message being handled
  // The mapping requests of this session by packet, so a later rejection names its event.
  struct SentMapping {
    std::string Name;
    uint32_t Id;
  };
  std::map<uint32_t, SentMapping> SentMappings_;
};

// "<name> <a>.<b>.<c>.<d>", the form the open record's versions are logged in.
std::string FormatSimVersion(const std::string& name, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
