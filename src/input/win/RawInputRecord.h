#pragma once
// Reading one WM_INPUT message's raw-input record.
#include <windows.h>

#include <optional>

#include "input/Routing.h"

// The record behind a WM_INPUT lParam, or nullopt when it cannot be read completely or is too
// short for what its type promises. The buffer lives only for this call.
std::optional<RawKeyInput> ReadRawInput(HRAWINPUT handle);

// Registers `window` for raw keyboard input, also while another program has the focus.
bool RegisterKeyboardRawInput(HWND window);
