#include "input/KeyboardChanges.h"

#include <memory>
#include <vector>

#include "input/KeyboardRegistry.h"

namespace {

THIDKeyboard* AttachedWithHandle(const KeyboardList& keyboards, uint32_t handle) {
  for (const auto& keyboard : keyboards)
    if (keyboard->Attached() && keyboard->Handle == handle) return keyboard.get();
  return nullptr;
}

void MarkAbsent(THIDKeyboard& keyboard) { keyboard.Handle = 0; }

void MarkAttached(THIDKeyboard& keyboard, uint32_t handle) {
  keyboard.Handle = handle;
  // Attached keyboards always save their name.
  keyboard.SaveName = true;
}

}  // namespace

std::string DeviceModel(const std::string& systemId) {
  // The hardware part is the second of the '#'-separated parts.
  const std::size_t first = systemId.find('#');
  if (first == std::string::npos) return {};
  const std::size_t end = systemId.find('#', first + 1);
  const std::string hardware = systemId.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
  std::string vid, pid, mi;
  std::size_t start = 0;
  while (start <= hardware.size()) {
    std::size_t amp = hardware.find('&', start);
    if (amp == std::string::npos) amp = hardware.size();
    const std::string part = hardware.substr(start, amp - start);
    if (part.rfind("VID_", 0) == 0) vid = part;
    if (part.rfind("PID_", 0) == 0) pid = part;
    if (part.rfind("MI_", 0) == 0) mi = part;
    start = amp + 1;
  }
  if (vid.empty() || pid.empty()) return {};
  return vid + "&" + pid + (mi.empty() ? "" : "&" + mi);
}

KeyboardArrival KeyboardArrived(KeyboardList& keyboards, const std::string& systemId, uint32_t handle) {
  KeyboardArrival arrival;
  if (THIDKeyboard* holder = AttachedWithHandle(keyboards, handle)) {
    if (holder->SystemID == systemId) {
      arrival.Keyboard = holder;
      return arrival;
    }
    // The system gave a handle that an earlier device had: that device is gone.
    MarkAbsent(*holder);
    arrival.Displaced = holder;
  }
  for (const auto& keyboard : keyboards) {
    if (keyboard->SystemID != systemId) continue;
    // Known: back after a removal, or still listed under a handle a reset or resume replaced.
    MarkAttached(*keyboard, handle);
    arrival.What = KeyboardArrival::Returned;
    arrival.Keyboard = keyboard.get();
    return arrival;
  }
  // Another port: the keyboard is the one absent row of its model, if there is exactly one. With
  // two alike, which one it is cannot be told, and a wrong guess would fire the other's macros.
  const std::string model = DeviceModel(systemId);
  THIDKeyboard* candidate = nullptr;
  int candidates = 0;
  if (!model.empty()) {
    for (const auto& keyboard : keyboards) {
      if (keyboard->Attached() || DeviceModel(keyboard->SystemID) != model) continue;
      candidate = keyboard.get();
      ++candidates;
    }
  }
  if (candidates == 1) {
    arrival.What = KeyboardArrival::Moved;
    arrival.PreviousSystemID = candidate->SystemID;
    candidate->SystemID = systemId;
    MarkAttached(*candidate, handle);
    arrival.Keyboard = candidate;
    return arrival;
  }
  auto keyboard = std::make_unique<THIDKeyboard>(systemId, handle);
  keyboard->Name = NextFreeKeyboardName(keyboards);
  keyboards.push_back(std::move(keyboard));
  arrival.What = KeyboardArrival::New;
  arrival.Keyboard = keyboards.back().get();
  return arrival;
}

THIDKeyboard* KeyboardRemoved(KeyboardList& keyboards, uint32_t handle) {
  THIDKeyboard* keyboard = handle == 0 ? nullptr : AttachedWithHandle(keyboards, handle);
  if (keyboard) MarkAbsent(*keyboard);
  return keyboard;
}

std::string KeyboardAgainLogLine(uint32_t handle, const THIDKeyboard& keyboard) {
  return "Found keyboard again: " + std::to_string(handle) + ": " + keyboard.SystemID + " (" + keyboard.Name + ")";
}

std::string KeyboardMovedLogLine(uint32_t handle, const THIDKeyboard& keyboard, const std::string& previousId) {
  return "Found keyboard on another port: " + std::to_string(handle) + ": " + keyboard.SystemID + " (" +
         keyboard.Name + ", was " + previousId + ")";
}

std::string KeyboardLostLogLine(uint32_t handle, const THIDKeyboard& keyboard) {
  return "Lost keyboard: " + std::to_string(handle) + ": " + keyboard.SystemID + " (" + keyboard.Name + ")";
}

std::string KeyboardAbsentLogLine(const THIDKeyboard& keyboard) {
  return "Absent keyboard: " + keyboard.SystemID + " (" + keyboard.Name + ")";
}
