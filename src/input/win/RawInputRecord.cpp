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
  device.dwFlags = RIDEV_INPUTSINK;
  device.hwndTarget = window;
  return RegisterRawInputDevices(&device, 1, sizeof(RAWINPUTDEVICE)) != FALSE;
}
