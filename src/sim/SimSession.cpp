#include "sim/SimSession.h"

#include <cstring>

std::string FormatSimVersion(const std::string& name, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return name + " " + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
         std::to_string(d);
}

void SimSession::StartEventExecute(void* window, uint32_t message) {
  if (!Sim_.Open) return;
  if (!SimSucceeded(Sim_.Open(&Handle_, kSimClientName, window, message, nullptr, 0))) return;
  Sink_.SetSimStatus(kSimTextConnected);
  Connected_ = true;
  Sink_.SetStartEventEnabled(false);
  RegisterSimEvents();
}

void SimSession::SimConnectMessage(SimDispatchProcType dispatch) {
  if (Handle_ == nullptr || !Sim_.CallDispatch) return;
  Sim_.CallDispatch(Handle_, dispatch, nullptr);
}

void SimSession::SimDispatch(const SIMCONNECT_RECV* data, uint32_t /*size*/) {
  if (data == nullptr) return;
  switch (data->dwID) {
    case SIMCONNECT_RECV_ID_OPEN: {
      const auto* open = static_cast<const SIMCONNECT_RECV_OPEN*>(data);
      // The name is meant to be terminated, but a library that fills all 256 bytes must not make
      // us read past the record.
      const char* name = open->szApplicationName;
      const void* end = std::memchr(name, '\0', sizeof open->szApplicationName);
      const std::string application(
          name, end ? static_cast<const char*>(end) - name : sizeof open->szApplicationName);
      Sink_.SetSimStatus(kSimTextOpened);
      Sink_.LogDebug("");
      Sink_.LogDebug(FormatSimVersion(application, open->dwApplicationVersionMajor,
                                      open->dwApplicationVersionMinor, open->dwApplicationBuildMajor,
                                      open->dwApplicationBuildMinor));
      Sink_.LogDebug(FormatSimVersion("SimConnect", open->dwSimConnectVersionMajor,
                                      open->dwSimConnectVersionMinor, open->dwSimConnectBuildMajor,
                                      open->dwSimConnectBuildMinor));
      Sink_.LogDebug("");
      break;
    }
    case SIMCONNECT_RECV_ID_QUIT:
      // The handle and the macros' registrations stay: nothing is closed from our side.
      Sink_.SetSimStatus(kSimTextQuit);
      Connected_ = false;
      Sink_.SetStartEventEnabled(true);
      break;
    default:
      Sink_.LogDebug("Unknown dwID: " + std::to_string(data->dwID));
      break;
  }
}

void SimSession::RegisterSimEvents() {
  if (!Connected_ || !Sim_.MapClientEventToSimEvent) return;
  uint32_t nextId = 0;
  for (const auto& macro : Macros_) {
    if (macro->Action != maSimEvent || macro->SCEvent.empty()) continue;
    if (SimSucceeded(Sim_.MapClientEventToSimEvent(Handle_, nextId, macro->SCEvent.c_str()))) {
      macro->SCEventID = static_cast<int32_t>(nextId);
      macro->SimHandle = Handle_;
      Sink_.LogDebug("SC: Event " + macro->SCEvent + " registered as " + std::to_string(nextId));
      ++nextId;
    } else {
      // The ID was not taken, so the next macro is offered it.
      Sink_.LogDebug("SC: Error registering event " + macro->SCEvent + " as " + std::to_string(nextId));
    }
  }
}

// The records are read in the library's layout; a change here would misread every field.
static_assert(sizeof(SIMCONNECT_RECV) == 12);
static_assert(sizeof(SIMCONNECT_RECV_OPEN) == 12 + 256 + 10 * 4);
