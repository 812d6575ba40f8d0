// Simulator library check and session: the window's side. The decisions are in SimSession; this
// file runs the connection attempts on a thread of their own, drives the quiet retry with a timer
// and shows what the session reports.
#include <mutex>

#include "ControlIds.h"
#include "TavrelForm.h"
#include "app/Shell.h"
#include "sim/SimSession.h"
#include "sim/win/SimConnectBinding.h"

namespace {

constexpr UINT_PTR kSimRetryTimer = 0x51C0;
constexpr UINT kSimRetryTickMs = 1000;  // the session decides when a retry is due

class FormSimSink final : public SimSessionSink {
 public:
  explicit FormSimSink(TTavrelForm& form) : Form_(form) {}
  void SetSimStatus(const std::string& text) override { Form_.SetStatusText(kPanelSimulator, text); }
  void SetStartEventEnabled(bool enabled) override { Form_.SetActionEnabled(IDA_STARTEVENT, enabled); }
  void LogDebug(const std::string& text) override { Form_.LogDebug(text); }

 private:
  TTavrelForm& Form_;
};

// One SimConnect_Open running on its own thread, shared by that thread and the window. Whoever
// is left with an opened session that nobody will take closes it.
struct SimAttempt {
  SimFunctions Sim;
  HWND Window = nullptr;
  std::mutex Lock;
  bool Abandoned = false;  // the window is gone: the thread closes what it opened
  bool Done = false;
  SimResult Result = -1;
  SimHandleType Handle = nullptr;
};

DWORD WINAPI RunSimAttempt(void* param) {
  std::shared_ptr<SimAttempt> attempt = std::move(*static_cast<std::shared_ptr<SimAttempt>*>(param));
  delete static_cast<std::shared_ptr<SimAttempt>*>(param);
  // Our own reference to the library: released at exit by the program, it must stay mapped while
  // this thread is inside it.
  HMODULE pinned = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(attempt->Sim.Open), &pinned);
  SimHandleType handle = nullptr;
  const SimResult result = OpenSimSession(attempt->Sim, &handle, attempt->Window, kSimConnectMessage);
  {
    std::lock_guard<std::mutex> lock(attempt->Lock);
    attempt->Done = true;
    attempt->Result = result;
    attempt->Handle = handle;
    const bool handedOver = !attempt->Abandoned && PostMessageA(attempt->Window, kSimAttemptMessage, 0, 0);
    if (!handedOver && SimSucceeded(result) && handle != nullptr && attempt->Sim.Close) {
      attempt->Sim.Close(handle);
      attempt->Handle = nullptr;
    }
  }
  attempt.reset();
  if (pinned != nullptr) FreeLibraryAndExitThread(pinned, 0);
  return 0;
}

}  // namespace

struct TTavrelForm::SimLink {
  explicit SimLink(TTavrelForm& form) : Sink(form) {}
  FormSimSink Sink;
  std::shared_ptr<SimAttempt> Attempt;  // the attempt running, if any
};

void TTavrelForm::SimStartupCheck() {
  Core_.SimHandle = nullptr;
  std::vector<std::string> tried;
  const bool loaded = EnsureSimLibrary(&tried);
  for (const auto& line : tried) LogDebug(line);
  if (loaded) {
    Core_.SimAvailable = true;
    SimLink_ = std::make_shared<SimLink>(*this);
    Core_.AttachSimulator(*LoadedSimFunctions(), SimLink_->Sink);
    SetStatusText(kPanelSimulator, kSimTextNotConnected);
    SetStatusText(kPanelLibrary, kSimLibraryLoaded);
    StartEventExecute();
    SetTimer(Handle_, kSimRetryTimer, kSimRetryTickMs, nullptr);
  } else {
    SetStatusText(kPanelLibrary, kSimLibraryNotFound);
    SetStatusText(kPanelSimulator, kSimTextNotAvailable);
    SetActionEnabled(IDA_STARTEVENT, false);
    Core_.SimAvailable = false;
    Core_.SimConnected = false;
  }
}

void TTavrelForm::StartEventExecute() { StartSimAttempt(true); }

void TTavrelForm::SimRetryTimer() { StartSimAttempt(false); }

bool TTavrelForm::IsSimRetryTimer(UINT_PTR id) { return id == kSimRetryTimer; }

void TTavrelForm::StartSimAttempt(bool userAsked) {
  SimSession* session = Core_.Sim();
  if (session == nullptr || !SimLink_ || !session->BeginAttempt(GetTickCount64(), userAsked)) return;
  auto attempt = std::make_shared<SimAttempt>();
  attempt->Sim = *LoadedSimFunctions();
  attempt->Window = Handle_;
  auto* param = new std::shared_ptr<SimAttempt>(attempt);
  HANDLE thread = CreateThread(nullptr, 0, &RunSimAttempt, param, 0, nullptr);
  if (thread == nullptr) {
    delete param;
    session->AttemptFinished(-1, nullptr, GetTickCount64());
    return;
  }
  CloseHandle(thread);
  SimLink_->Attempt = std::move(attempt);
}

void TTavrelForm::SimAttemptMessage() {
  if (!SimLink_ || !SimLink_->Attempt || Core_.Sim() == nullptr) return;
  SimResult result = -1;
  SimHandleType handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(SimLink_->Attempt->Lock);
    if (!SimLink_->Attempt->Done) return;
    result = SimLink_->Attempt->Result;
    handle = SimLink_->Attempt->Handle;
  }
  SimLink_->Attempt.reset();
  Core_.Sim()->AttemptFinished(result, handle, GetTickCount64());
  // The library may have posted its first notice before the handle was ours, when there was no
  // session to pull it for: pull once now.
  if (Core_.SimConnected) PostMessageA(Handle_, kSimConnectMessage, 0, 0);
}

void TTavrelForm::SimConnectMessage() {
  if (Core_.Sim() != nullptr) Core_.Sim()->SimConnectMessage(GetTickCount64());
}

void TTavrelForm::RegisterSimEvents() {
  if (Core_.Sim() != nullptr) Core_.Sim()->RegisterSimEvents();
}

void TTavrelForm::SimShutdown() {
  if (!SimLink_) return;
  KillTimer(Handle_, kSimRetryTimer);
  if (SimLink_->Attempt) {
    // An open still running is left to its thread, which closes what it opens; one that has
    // returned but not been taken yet is closed here.
    std::lock_guard<std::mutex> lock(SimLink_->Attempt->Lock);
    SimLink_->Attempt->Abandoned = true;
    if (SimLink_->Attempt->Done && SimLink_->Attempt->Handle != nullptr && SimLink_->Attempt->Sim.Close)
      SimLink_->Attempt->Sim.Close(SimLink_->Attempt->Handle);
    SimLink_->Attempt->Handle = nullptr;
  }
  SimLink_->Attempt.reset();
  if (Core_.Sim() != nullptr) Core_.Sim()->CloseSession();
}
