#pragma once
// Keyboards that come and go while the program runs: what a plugged-in or removed device does to
// the keyboard list. Rows are never removed or reordered; a keyboard that goes stays as an absent
// row, keeps its name and its macros, and takes them up again when it comes back.
#include <cstdint>
#include <string>

#include "input/Routing.h"

// The vendor, product and interface parts of a system identifier ("VID_046D&PID_C31C&MI_00"
// from "\\?\HID#VID_046D&PID_C31C&MI_00#7&2A6D0CC9&0&0000#{...}"), or empty when it names no
// vendor and product in that form. Two ports give one keyboard the same parts.
std::string DeviceModel(const std::string& systemId);

struct KeyboardArrival {
  enum Kind {
    AlreadyListed,  // attached with this handle: nothing changed
    New,            // a row was added with the next free default name
    Returned,       // a known row (same system identifier) took the new handle
    Moved,          // the one absent row of the same model took the new system identifier
  };
  Kind What = AlreadyListed;
  THIDKeyboard* Keyboard = nullptr;
  std::string PreviousSystemID;  // Moved: the row's identifier before
  THIDKeyboard* Displaced = nullptr;  // a row that held the handle for another device, now absent
};

// A keyboard device with this system identifier is attached with this handle.
KeyboardArrival KeyboardArrived(KeyboardList& keyboards, const std::string& systemId, uint32_t handle);

// The device with this handle went: its row is absent from now on (handle 0). Returns the row,
// or null when no attached row had the handle.
THIDKeyboard* KeyboardRemoved(KeyboardList& keyboards, uint32_t handle);

// Debug log lines, in the manner of "Found keyboard: <handle>: <system id>".
std::string KeyboardAgainLogLine(uint32_t handle, const THIDKeyboard& keyboard);
std::string KeyboardMovedLogLine(uint32_t handle, const THIDKeyboard& keyboard, const std::string& previousId);
std::string KeyboardLostLogLine(uint32_t handle, const THIDKeyboard& keyboard);
std::string KeyboardAbsentLogLine(const THIDKeyboard& keyboard);
