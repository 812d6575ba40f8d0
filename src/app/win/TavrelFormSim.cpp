// Simulator library check and session: the window's side. The decisions are in SimSession; this
// file hands it the window's fields and shows what it reports.
#include "ControlIds.h"
#include "TavrelForm.h"
#include "sim/SimSession.h"
#include "sim/win/SimConnectBinding.h"

namespace {

class FormSimSink final : public SimSessionSink {
 public:
  explicit FormSimSink(TTavrelForm& form) : Form_(form) {}
  void SetSimStatus(const std::string& text) override { Form_.SetStatusText(0, text); }
  void SetStartEventEnabled(bool enabled) override { Form_.SetActionEnabled(IDA_STARTEVENT, enabled); }
  void LogDebug(const std::string& text) override { Form_.LogDebug(text); }

 private:
  TTavrelForm& Form_;
};

// Runs `work` on a session over the window's fields; does nothing while no library is loaded.
template <typename Work>
void WithSession(TTavrelForm& form, Work work) {
  const SimFunctions* sim = LoadedSimFunctions();
  if (sim == nullptr) return;
  FormSimSink sink(form);
  SimSession session(*sim, sink, form.Core().SimHandle, form.Core().SimConnected, form.Core().Macros());
  work(session);
}

}  // namespace

// The library calls this inside SimConnect_CallDispatch, on the window's thread.
void TAVREL_SIMAPI SimDispatchProc(SIMCONNECT_RECV* data, uint32_t size, void* context) {
  if (TavrelForm != nullptr) TavrelForm->SimDispatch(data, size, context);
}

void TTavrelForm::SimStartupCheck() {
  Core_.SimHandle = nullptr;
  if (EnsureSimLibrary()) {
    Core_.SimAvailable = true;
    SetStatusText(0, kSimTextNotConnected);
    SetStatusText(2, kSimLibraryLoaded);
    StartEventExecute();
  } else {
    SetStatusText(2, kSimLibraryNotFound);
    SetStatusText(0, kSimTextNotAvailable);
    SetActionEnabled(IDA_STARTEVENT, false);
    Core_.SimAvailable = false;
    Core_.SimConnected = false;
  }
}

void TTavrelForm::StartEventExecute() {
  WithSession(*this, [this](SimSession& s) { s.StartEventExecute(Handle(), WM_SIMCONNECT); });
}

void TTavrelForm::SimConnectMessage() {
  WithSession(*this, [](SimSession& s) { s.SimConnectMessage(&SimDispatchProc); });
}

void TTavrelForm::SimDispatch(SIMCONNECT_RECV* data, uint32_t size, void*) {
  WithSession(*this, [&](SimSession& s) { s.SimDispatch(data, size); });
}

void TTavrelForm::RegisterSimEvents() {
  WithSession(*this, [](SimSession& s) { s.RegisterSimEvents(); });
}
