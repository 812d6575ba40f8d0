#pragma once
// Building the keyboard list from the system's raw-input devices, and the rule for renaming one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "input/Routing.h"

// One entry of the system's raw-input device list.
struct RawDeviceEntry {
  uintptr_t Device = 0;  // the device handle as the system gives it
  uint32_t Type = 0;     // RIM_TYPEMOUSE 0, RIM_TYPEKEYBOARD 1, RIM_TYPEHID 2
};

// The raw-input device queries, so the list can be built from a fake device list in tests.
class RawDeviceQueries {
 public:
  virtual ~RawDeviceQueries() = default;
  // The number of devices, or nullopt when the system cannot tell.
  virtual std::optional<uint32_t> DeviceCount() = 0;
  // Fills at most entries.size() entries and returns how many it filled, or nullopt on failure
  // (including a list that has grown past the room given).
  virtual std::optional<uint32_t> ListDevices(std::vector<RawDeviceEntry>& entries) = 0;
  // The device's name (single-byte characters), or nullopt when it cannot be read.
  virtual std::optional<std::string> DeviceName(uintptr_t device) = 0;
  // The device's type from its information record, or nullopt when it cannot be read.
  virtual std::optional<uint32_t> DeviceInfoType(uintptr_t device) = 0;
};

// "Found keyboard: <handle>: <system id>"
std::string FoundKeyboardLogLine(uint32_t handle, const std::string& systemId);

// The system's device list, asked again when it grows between the count and the fetch; nullopt
// when it cannot be had.
std::optional<std::vector<RawDeviceEntry>> FetchDeviceList(RawDeviceQueries& queries);

// The upper-cased system identifier of a device that belongs in the keyboard list, or nullopt:
// its queries failed, it is no keyboard, or its name contains "ROOT" (not a real device).
std::optional<std::string> KeyboardSystemId(RawDeviceQueries& queries, uintptr_t device);

// True when a row has this name, ignoring ASCII letter case (as renaming compares them).
bool KeyboardNameInUse(const KeyboardList& keyboards, const std::string& name);

// "Kbd<n>" with n counting on from the number of rows, skipping names in use: at start the
// keyboards are Kbd1, Kbd2, ... in the system's order, and a later one never takes the name of
// a row that stayed (absent, or renamed to a default-looking name).
std::string NextFreeKeyboardName(const KeyboardList& keyboards);

// Appends one keyboard per attached keyboard device, in the system's order, each named by
// NextFreeKeyboardName. Devices whose queries fail and devices whose upper-cased name
// contains "ROOT" are left out. `log`, when set, receives one line per keyboard found.
void AppendKeyboards(RawDeviceQueries& queries, KeyboardList& keyboards,
                     const std::function<void(const std::string&)>& log);

// Decides an in-place rename of row `item` among rows with the given captions. A text that equals
// any caption ignoring ASCII letter case (the row's own old caption included) is refused and
// replaced by the old caption. True when the row's name changes to `text`.
bool AcceptRename(const std::vector<std::string>& captions, std::size_t item, std::string& text);
