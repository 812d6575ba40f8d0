#pragma once
// The program's state for the life of the main window: the keyboards, the macros, the routing of
// keys (with learn mode), the simulator session's fields and the firings waiting to run. The
// window owns one, turns its messages into calls of it and shows what it decided.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/KeyRouter.h"
#include "input/KeyboardRegistry.h"
#include "input/Routing.h"
#include "model/Config.h"
#include "model/Keyboard.h"
#include "model/KeyboardMacro.h"
#include "sim/SimSession.h"
#include "simapi/SimTypes.h"

class TavrelCore {
 public:
  TavrelCore(RawInputSource& source, RouterView& view) : View_(view), Router_(Keyboards, Macros_, source, view) {
    Router_.SetUnknownDeviceHandler([this](uint32_t device) { UnknownDevice(device); });
  }
  TavrelCore(const TavrelCore&) = delete;
  TavrelCore& operator=(const TavrelCore&) = delete;

  // State fields.
  bool HookSet = false;
  SimHandleType SimHandle = nullptr;
  bool SimAvailable = false;
  bool SimConnected = false;
  uint32_t LastDevice() const { return Router_.LastDevice(); }
  bool Scanning() const { return Router_.Scanning(); }

  // The keyboards: those attached at start in the system's order, those known from the
  // configuration file but absent, then those plugged in later. Rows are only ever added; the
  // ones that go stay as absent rows (see input/KeyboardChanges.h).
  KeyboardList Keyboards;

  // --- keyboards that come and go ---
  // The system's device list, asked when a device arrives or an unknown handle turns up; none
  // (the default) leaves the list as it is.
  void SetDeviceQueries(RawDeviceQueries* queries) { Devices_ = queries; }
  // Lists the keyboards the configuration knows but the system did not attach, as absent rows
  // after the others; macros by their names are tied to them (and stay red until they come).
  void AddAbsentKeyboards(const AbsentKeyboardList& absent);
  // A device arrived or was removed (the system's device-change notice).
  void DeviceArrived(uintptr_t device);
  void DeviceRemoved(uintptr_t device);
  // Compares the list with the system's device list: rows whose device went become absent, and
  // every keyboard device is taken as arriving. False when the device list could not be had.
  bool ResolveDevices();

  // The macros in list order. The list changes only through the calls below, which keep the
  // routing's index of them up to date; a macro's fields may be edited in place, except its key
  // and keyboard, which change by learn mode and relinking.
  const MacroList& Macros() const { return Macros_; }
  void AppendMacro(std::unique_ptr<TKeyboardMacro> macro);
  void DeleteMacro(std::size_t index);
  // Ties macros to `keyboard` by name (see the model's RelinkMacros).
  void RelinkMacros(THIDKeyboard* keyboard);
  // An in-place rename of `keyboard` to `text`. A name in use by any row, absent ones and the
  // keyboard's own included, ignoring ASCII letter case, is refused: `text` becomes the old name.
  // A new name is kept (and saved from now on) and the keyboard's macros follow it. True when
  // the name changed.
  bool RenameKeyboard(THIDKeyboard* keyboard, std::string& text);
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
  // The list changed: relinked macros reach the routing's index and the window.
  void KeyboardsChanged();
  bool ApplyArrival(uintptr_t device);
  bool ApplyRemoval(uint32_t handle);
  void UnknownDevice(uint32_t device);
  void Log(const std::string& line) {
    if (View_.LoggingOn()) View_.Log(line);
  }

  RouterView& View_;
  RawDeviceQueries* Devices_ = nullptr;
  // Handles of key-downs that a fresh look at the device list did not place (devices left out of
  // the list on purpose): not looked up again per key, only after the next device change.
  std::vector<uint32_t> Unlisted_;
  MacroList Macros_;
  KeyRouter Router_;
  std::deque<TMacroFiring> Firings_;
  std::unique_ptr<SimSession> Sim_;
};
