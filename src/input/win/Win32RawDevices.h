#pragma once
// The system's raw-input device list behind the RawDeviceQueries seam.
#include "input/KeyboardRegistry.h"

class Win32RawDevices final : public RawDeviceQueries {
 public:
  std::optional<uint32_t> DeviceCount() override;
  std::optional<uint32_t> ListDevices(std::vector<RawDeviceEntry>& entries) override;
  std::optional<std::string> DeviceName(uintptr_t device) override;
  std::optional<uint32_t> DeviceInfoType(uintptr_t device) override;
};
