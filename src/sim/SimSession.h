#pragma once
// The conversation with a running simulator: opening a session, handling the records it sends and
// registering the macros' events. Portable: it reaches the simulator only through a SimFunctions
// table and the window only through SimSessionSink, so it runs with fakes in the unit tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/KeyboardMacro.h"
#include "sim/SimTypes.h"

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

// What the session shows through the main window.
class SimSessionSink {
 public:
  virtual ~SimSessionSink() = default;
  virtual void SetSimStatus(const std::string& text) = 0;     // status bar panel 0
  virtual void SetStartEventEnabled(bool enabled) = 0;        // the "SimConnect" tool bar button
  virtual void LogDebug(const std::string& text) = 0;
};

// A view of the main window's session state. The fields stay in the window because other parts
// of it read them; this class only works on them, so it is cheap to make for each call.
class SimSession {
 public:
  SimSession(const SimFunctions& sim, SimSessionSink& sink, SimHandleType& handle, bool& connected,
             const std::vector<std::unique_ptr<TKeyboardMacro>>& macros)
      : Sim_(sim), Sink_(sink), Handle_(handle), Connected_(connected), Macros_(macros) {}

  // Opens a session that posts `message` to `window` when records wait. A failed open changes
  // nothing and shows nothing: the user may simply try again.
  void StartEventExecute(void* window, uint32_t message = WM_SIMCONNECT_MESSAGE);
  // Pulls the waiting records; each reaches `dispatch` inside this call. Without a session
  // there is nothing to pull, so a stray message is ignored.
  void SimConnectMessage(SimDispatchProcType dispatch);
  // Handles one record.
  void SimDispatch(const SIMCONNECT_RECV* data, uint32_t size);
  // Gives every simulator macro with an event name a client event ID, from 0 in list order.
  void RegisterSimEvents();

 private:
  const SimFunctions& Sim_;
  SimSessionSink& Sink_;
  SimHandleType& Handle_;
  bool& Connected_;
  const std::vector<std::unique_ptr<TKeyboardMacro>>& Macros_;
};

// "<name> <a>.<b>.<c>.<d>", the form the open record's versions are logged in.
std::string FormatSimVersion(const std::string& name, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
