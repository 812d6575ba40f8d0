#pragma once
// Reading one WM_INPUT message's raw-input record.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "input/Routing.h"

// The record behind a WM_INPUT lParam, or nullopt when it cannot be read completely or is too
// short for what its type promises. The buffer lives only for this call.
std::optional<RawKeyInput> ReadRawInput(HRAWINPUT handle);

// Registers `window` for raw keyboard input, also while another program has the focus, and for
// the notices of keyboards that arrive or are removed.
bool RegisterKeyboardRawInput(HWND window);

// One WM_INPUT_DEVICE_CHANGE message: a device arrived (GIDC_ARRIVAL) or was removed
// (GIDC_REMOVAL); lParam is its raw-input device handle.
struct DeviceChange {
  bool Arrived = false;
  uintptr_t Device = 0;
};
// The message's change, or nullopt for a wParam that is neither.
std::optional<DeviceChange> ReadDeviceChange(WPARAM wParam, LPARAM lParam);
