/*
 * Keeps the keyboards, the macros, the key router and the queued firings in step. Each change to
 * the macro list, or to which keyboard a macro points at, is followed by a call that refreshes the
 * router's index, and keyboard-list changes also notify the view. Hook answers queue macro
 * snapshots in a FIFO that TakeFiring drains. Device arrivals and removals pass through
 * ApplyArrival and ApplyRemoval, which log and relink. ResolveDevices reconciles the whole list
 * with the system's, and handles it still cannot place are remembered until the next device
 * change.
 */
#include "app/TavrelCore.h"

#include <algorithm>

#include "input/KeyboardChanges.h"
#include "input/KeyboardRegistry.h"
#include "model/Config.h"

void TavrelCore::AppendMacro(std::unique_ptr<TKeyboardMacro> macro) {
  Macros_.push_back(std::move(macro));
  // Only the new macro is announced to the router, not a full rebuild.
  Router_.MacroAppended(Macros_.back().get());
}

void TavrelCore::DeleteMacro(std::size_t index) {
  if (index >= Macros_.size()) return;
  Macros_.erase(Macros_.begin() + static_cast<std::ptrdiff_t>(index));
  Router_.MacrosChanged();
}

void TavrelCore::RelinkMacros(THIDKeyboard* keyboard) {
  ::RelinkMacros(Macros_, keyboard);
  Router_.MacrosChanged();
}

bool TavrelCore::RenameKeyboard(THIDKeyboard* keyboard, std::string& text) {
  std::vector<std::string> names;
  // Starting at size() means "not in the list" when the keyboard has no row.
  std::size_t row = Keyboards.size();
  for (std::size_t i = 0; i < Keyboards.size(); ++i) {
    names.push_back(Keyboards[i]->Name);
    if (Keyboards[i].get() == keyboard) row = i;
  }
  if (!AcceptRename(names, row, text)) return false;
  keyboard->Name = text;
  // The new name is marked to be saved, and macros that name this keyboard are tied to it.
  keyboard->SaveName = true;
  ::RelinkMacros(Macros_, keyboard);
  return true;
}

void TavrelCore::Clear() {
  Firings_.clear();
  Keyboards.clear();
  // Macros refer to keyboards without owning them; the index goes with the list.
  Macros_.clear();
  // The index is rebuilt over the now-empty list, so it holds no pointers to the freed macros.
  Router_.MacrosChanged();
}

void TavrelCore::WmInputMessage(const RawKeyInput& input, uint32_t timeMs) { Router_.OnRawInput(input, timeMs); }

bool TavrelCore::WmHookMessage(int32_t key, uint32_t lParam) {
  const HookAnswer answer = Router_.OnHook(key, lParam);
  // The firing is a copy taken now, so later edits to the macro or its deletion do not change what
  // runs.
  if (answer.Macro) Firings_.push_back(answer.Macro->Snapshot());
  return answer.Swallow;
}

std::optional<TMacroFiring> TavrelCore::TakeFiring() {
  if (Firings_.empty()) return std::nullopt;
  // Firings leave in trigger order.
  TMacroFiring firing = std::move(Firings_.front());
  Firings_.pop_front();
  return firing;
}

void TavrelCore::AddAbsentKeyboards(const AbsentKeyboardList& absent) {
  // An empty list returns early, so neither the router nor the view is notified.
  if (absent.empty()) return;
  for (const AbsentKeyboard& section : absent) {
    // Absent rows get handle 0.
    auto keyboard = std::make_unique<THIDKeyboard>(section.SystemID, 0);
    keyboard->SaveName = section.Name.has_value();
    // A section without a name gets the next free generated name, and SaveName stays false for it.
    keyboard->Name = section.Name ? *section.Name : NextFreeKeyboardName(Keyboards);
    Keyboards.push_back(std::move(keyboard));
    Log(KeyboardAbsentLogLine(*Keyboards.back()));
    ::RelinkMacros(Macros_, Keyboards.back().get());
  }
  KeyboardsChanged();
}

bool TavrelCore::ApplyArrival(uintptr_t device) {
  // A device without a system ID changes nothing.
  std::optional<std::string> systemId = KeyboardSystemId(*Devices_, device);
  if (!systemId) return false;
  const auto handle = static_cast<uint32_t>(device);
  const KeyboardArrival arrival = KeyboardArrived(Keyboards, *systemId, handle);
  // When the handle belonged to another row, that row is logged as lost first.
  if (arrival.Displaced) Log(KeyboardLostLogLine(handle, *arrival.Displaced));
  switch (arrival.What) {
    // An already-listed keyboard counts as a change only when it took over another row's handle,
    // and it is not relinked.
    case KeyboardArrival::AlreadyListed: return arrival.Displaced != nullptr;
    case KeyboardArrival::New: Log(FoundKeyboardLogLine(handle, arrival.Keyboard->SystemID)); break;
    case KeyboardArrival::Returned: Log(KeyboardAgainLogLine(handle, *arrival.Keyboard)); break;
    case KeyboardArrival::Moved:
      Log(KeyboardMovedLogLine(handle, *arrival.Keyboard, arrival.PreviousSystemID));
      break;
  }
  ::RelinkMacros(Macros_, arrival.Keyboard);
  return true;
}

bool TavrelCore::ApplyRemoval(uint32_t handle) {
  THIDKeyboard* keyboard = KeyboardRemoved(Keyboards, handle);
  if (!keyboard) return false;
  Log(KeyboardLostLogLine(handle, *keyboard));
  return true;
}

void TavrelCore::DeviceArrived(uintptr_t device) {
  // Any device change clears Unlisted_, so handles skipped earlier are looked up again.
  Unlisted_.clear();
  // Without device queries an arrival is ignored, because its system ID cannot be had.
  if (Devices_ && ApplyArrival(device)) KeyboardsChanged();
}

void TavrelCore::DeviceRemoved(uintptr_t device) {
  Unlisted_.clear();
  if (ApplyRemoval(static_cast<uint32_t>(device))) KeyboardsChanged();
}

bool TavrelCore::ResolveDevices() {
  if (!Devices_) return false;
  const std::optional<std::vector<RawDeviceEntry>> list = FetchDeviceList(*Devices_);
  if (!list) return false;
  bool changed = false;
  // Removals first: a keyboard that moved to another port while its old handle went unnoticed
  // must be absent before the new one looks for the row it belongs to.
  for (const auto& keyboard : Keyboards) {
    if (!keyboard->Attached()) continue;
    const uint32_t handle = keyboard->Handle;
    const bool listed = std::any_of(list->begin(), list->end(), [handle](const RawDeviceEntry& entry) {
      return static_cast<uint32_t>(entry.Device) == handle;
    });
    // The call comes before "|| changed", so every removal still runs after the first one has set
    // changed.
    if (!listed) changed = ApplyRemoval(handle) || changed;
  }
  for (const RawDeviceEntry& entry : *list) changed = ApplyArrival(entry.Device) || changed;
  if (changed) KeyboardsChanged();
  // True even when nothing changed; false only when no device list could be had.
  return true;
}

void TavrelCore::UnknownDevice(uint32_t device) {
  // A handle already left unplaced since the last device change returns at once, so repeated keys
  // from it do not query the device list again.
  if (!Devices_ || std::find(Unlisted_.begin(), Unlisted_.end(), device) != Unlisted_.end()) return;
  ResolveDevices();
  // A handle that still matches no row after the refresh is remembered.
  if (!FindKeyboardByHandle(Keyboards, device)) Unlisted_.push_back(device);
}

void TavrelCore::KeyboardsChanged() {
  Router_.MacrosChanged();
  View_.KeyboardsChanged();
}
