#pragma once
// The program's state for the life of the main window: the keyboards, the macros, the routing of
// keys (with learn mode), the simulator session's fields and the firings waiting to run. The
// window owns one, turns its messages into calls of it and shows what it decided.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "input/KeyRouter.h"
#include "input/Routing.h"
#include "model/Keyboard.h"
#include "model/KeyboardMacro.h"
#include "sim/SimSession.h"
#include "simapi/SimTypes.h"

class TavrelCore {
 public:
  TavrelCore(RawInputSource& source, RouterView& view) : Router_(Keyboards, Macros_, source, view) {}
  TavrelCore(const TavrelCore&) = delete;
  TavrelCore& operator=(const TavrelCore&) = delete;

  // State fields.
  bool HookSet = false;
  SimHandleType SimHandle = nullptr;
  bool SimAvailable = false;
  bool SimConnected = false;
  uint32_t LastDevice() const { return Router_.LastDevice(); }
  bool Scanning() const { return Router_.Scanning(); }

  // The attached keyboards, in the system's order. Keyboards are only ever added.
  KeyboardList Keyboards;

  // The macros in list order. The list changes only through the calls below, which keep the
  // routing's index of them up to date; a macro's fields may be edited in place, except its key
  // and keyboard, which change by learn mode and relinking.
  const MacroList& Macros() const { return Macros_; }
  void AppendMacro(std::unique_ptr<TKeyboardMacro> macro);
  void DeleteMacro(std::size_t index);
  // Ties macros to `keyboard` by name (see the model's RelinkMacros).
  void RelinkMacros(THIDKeyboard* keyboard);
  // Frees every keyboard, then every macro, and drops the firings not yet run.
  void Clear();

  // A raw-input record that reached the window, with its message's time.
  void WmInputMessage(const RawKeyInput& input, uint32_t timeMs);
  // A hook notification: true when the key is to be swallowed. A macro that the key triggers is
  // queued, copied as it is now, to run after the answer is given.
  bool WmHookMessage(int32_t key, uint32_t lParam);

  // The oldest firing not yet run, in the order of the triggers.
  std::optional<TMacroFiring> TakeFiring();
  bool HasFirings() const { return !Firings_.empty(); }

  // Learn mode: Scan starts it, Scan again or a click on the "Press a key" panel backs out.
  void StartLearnMode() { Router_.StartLearnMode(); }
  void CancelLearnMode() { Router_.CancelLearnMode(); }

  const KeyRouter& Router() const { return Router_; }

  // The simulator session, once the client library is loaded (null before and without it). It
  // keeps SimHandle and SimConnected.
  void AttachSimulator(const SimFunctions& sim, SimSessionSink& sink) {
    Sim_ = std::make_unique<SimSession>(sim, sink, SimHandle, SimConnected, Macros_);
  }
  SimSession* Sim() { return Sim_.get(); }

 private:
  MacroList Macros_;
  KeyRouter Router_;
  std::deque<TMacroFiring> Firings_;
  std::unique_ptr<SimSession> Sim_;
};
