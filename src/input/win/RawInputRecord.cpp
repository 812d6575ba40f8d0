#include "input/win/RawInputRecord.h"

#include <cstddef>
#include <vector>

std::optional<RawKeyInput> ReadRawInput(HRAWINPUT handle) {
  UINT size = 0;
  if (GetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size == 0)
    return std::nullopt;
  // Whole RAWINPUT units keep the buffer aligned for the record.
  std::vector<RAWINPUT> buffer((size + sizeof(RAWINPUT) - 1) / sizeof(RAWINPUT));
  UINT room = size;
  if (GetRawInputData(handle, RID_INPUT, buffer.data(), &room, sizeof(RAWINPUTHEADER)) != size) return std::nullopt;
  const RAWINPUT& raw = buffer.front();
  RawKeyInput input;
  input.Type = raw.header.dwType;
  input.Device = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(raw.header.hDevice));
  if (input.Type == RIM_TYPEKEYBOARD) {
    if (size < offsetof(RAWINPUT, data) + sizeof(RAWKEYBOARD)) return std::nullopt;
    input.VKey = raw.data.keyboard.VKey;
    input.Message = raw.data.keyboard.Message;
    input.MakeCode = raw.data.keyboard.MakeCode;
    input.Flags = raw.data.keyboard.Flags;
    input.ExtraInformation = static_cast<uint32_t>(raw.data.keyboard.ExtraInformation);
  }
  return input;
}

bool RegisterKeyboardRawInput(HWND window) {
  RAWINPUTDEVICE device{};
  device.usUsagePage = 1;  // generic desktop
  device.usUsage = 6;      // keyboard
  // Also told of keyboards plugged in or removed while we run (WM_INPUT_DEVICE_CHANGE).
  device.dwFlags = RIDEV_INPUTSINK | RIDEV_DEVNOTIFY;
  device.hwndTarget = window;
  if (RegisterRawInputDevices(&device, 1, sizeof(RAWINPUTDEVICE))) return true;
  // A system that refuses the notices must still give us the keys: a record from a keyboard we
  // do not know makes us look the devices up again anyway.
  device.dwFlags = RIDEV_INPUTSINK;
  return RegisterRawInputDevices(&device, 1, sizeof(RAWINPUTDEVICE)) != FALSE;
}

std::optional<DeviceChange> ReadDeviceChange(WPARAM wParam, LPARAM lParam) {
  if (wParam != GIDC_ARRIVAL && wParam != GIDC_REMOVAL) return std::nullopt;
  return DeviceChange{wParam == GIDC_ARRIVAL, static_cast<uintptr_t>(lParam)};
}
