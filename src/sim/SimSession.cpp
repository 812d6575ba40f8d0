#include "sim/SimSession.h"

#include <cstring>
#include <exception>

std::string FormatSimVersion(const std::string& name, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return name + " " + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
         std::to_string(d);
}

SimResult OpenSimSession(const SimFunctions& sim, SimHandleType* handle, void* window, uint32_t message) {
  if (!sim.Open) return -1;
  return sim.Open(handle, kSimClientName, window, message, nullptr, 0);
}

bool SimSession::BeginAttempt(uint64_t nowMs, bool userAsked) {
  if (AttemptRunning_ || Connected_ || !Sim_.Open) return false;
  if (!userAsked && nowMs < NextAttemptMs_) return false;
  // A session the simulator ended is closed before another is opened: the library keeps its
  // resources until then.
  CloseSession();
  AttemptRunning_ = true;
  return true;
}

void SimSession::AttemptFinished(SimResult result, SimHandleType handle, uint64_t nowMs) {
  if (!AttemptRunning_) return;
  AttemptRunning_ = false;
  if (!SimSucceeded(result) || handle == nullptr) {
    // Silent: the simulator is simply not running yet; try again a little later.
    NextAttemptMs_ = nowMs + kSimRetryIntervalMs;
    return;
  }
  Handle_ = handle;
  Sink_.SetSimStatus(kSimTextConnected);
  Connected_ = true;
  Sink_.SetStartEventEnabled(false);
  RegisterSimEvents();
}

void SimSession::CloseSession() {
  if (Handle_ == nullptr) return;
  const SimHandleType closed = Handle_;
  if (Sim_.Close) Sim_.Close(closed);
  // The handle is gone with the session; no macro may send with it any more.
  for (const auto& macro : Macros_) {
    if (macro->SimHandle != closed) continue;
    macro->SimHandle = nullptr;
    macro->SCEventID = -1;
  }
  Handle_ = nullptr;
  Connected_ = false;
  SentMappings_.clear();
}

void SimSession::SimConnectMessage(uint64_t nowMs) {
  if (Handle_ == nullptr || !Sim_.CallDispatch) return;
  NowMs_ = nowMs;
  Sim_.CallDispatch(Handle_, &SimSession::DispatchProc, this);
}

void TAVREL_SIMAPI SimSession::DispatchProc(SIMCONNECT_RECV* data, uint32_t size, void* context) {
  // Called from inside the library: nothing may be thrown through it.
  auto* session = static_cast<SimSession*>(context);
  if (session == nullptr) return;
  try {
    session->SimDispatch(data, size);
  } catch (const std::exception& e) {
    try {
      session->Sink_.LogDebug(std::string("SC: Record not handled: ") + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
}

void SimSession::SimDispatch(const SIMCONNECT_RECV* data, uint32_t size) {
  // The library hands out records of the size it says; one that is shorter than its header or
  // than its kind's layout is not read at all. Records are copied out, so nothing depends on the
  // alignment of the library's buffer.
  SIMCONNECT_RECV header;
  if (data == nullptr || size < sizeof header) return;
  std::memcpy(&header, data, sizeof header);
  if (header.dwSize < sizeof header || header.dwSize > size) return;
  switch (header.dwID) {
    case SIMCONNECT_RECV_ID_OPEN: {
      SIMCONNECT_RECV_OPEN open;
      if (header.dwSize < sizeof open) return;
      std::memcpy(&open, data, sizeof open);
      // The name is meant to be terminated, but a library that fills all 256 bytes must not make
      // us read past the record.
      const char* name = open.szApplicationName;
      const void* end = std::memchr(name, '\0', sizeof open.szApplicationName);
      const std::string application(
          name, end ? static_cast<const char*>(end) - name : sizeof open.szApplicationName);
      Sink_.SetSimStatus(kSimTextOpened);
      Sink_.LogDebug("");
      Sink_.LogDebug(FormatSimVersion(application, open.dwApplicationVersionMajor, open.dwApplicationVersionMinor,
                                      open.dwApplicationBuildMajor, open.dwApplicationBuildMinor));
      Sink_.LogDebug(FormatSimVersion("SimConnect", open.dwSimConnectVersionMajor, open.dwSimConnectVersionMinor,
                                      open.dwSimConnectBuildMajor, open.dwSimConnectBuildMinor));
      Sink_.LogDebug("");
      break;
    }
    case SIMCONNECT_RECV_ID_QUIT:
      // The session is closed when the next attempt begins, not here inside the library's
      // dispatch; until then the macros keep their registrations.
      Sink_.SetSimStatus(kSimTextQuit);
      Connected_ = false;
      Sink_.SetStartEventEnabled(true);
      NextAttemptMs_ = NowMs_ + kSimRetryIntervalMs;
      break;
    case SIMCONNECT_RECV_ID_EXCEPTION: {
      SIMCONNECT_RECV_EXCEPTION exception;
      if (header.dwSize < sizeof exception) return;
      std::memcpy(&exception, data, sizeof exception);
      const std::string code = std::to_string(exception.dwException);
      const auto sent = SentMappings_.find(exception.dwSendID);
      if (sent != SentMappings_.end())
        Sink_.LogDebug("SC: Error registering event " + sent->second.Name + " as " +
                       std::to_string(sent->second.Id) + ": exception " + code);
      else
        Sink_.LogDebug("SC: Exception " + code + " for packet " + std::to_string(exception.dwSendID));
      break;
    }
    default:
      Sink_.LogDebug("Unknown dwID: " + std::to_string(header.dwID));
      break;
  }
}

void SimSession::RegisterSimEvents() {
  if (!Connected_ || !Sim_.MapClientEventToSimEvent) return;
  uint32_t nextId = 0;
  for (const auto& macro : Macros_) {
    if (macro->Action != maSimEvent || macro->SCEvent.empty()) continue;
    if (SimSucceeded(Sim_.MapClientEventToSimEvent(Handle_, nextId, macro->SCEvent.c_str()))) {
      // An unknown name is refused later, as an exception record naming this request's packet.
      uint32_t packet = 0;
      if (Sim_.GetLastSentPacketID && SimSucceeded(Sim_.GetLastSentPacketID(Handle_, &packet)))
        SentMappings_[packet] = SentMapping{macro->SCEvent, nextId};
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
static_assert(sizeof(SIMCONNECT_RECV_EXCEPTION) == 12 + 3 * 4);
