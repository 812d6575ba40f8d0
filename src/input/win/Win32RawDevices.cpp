#include "input/win/Win32RawDevices.h"

#include <windows.h>

namespace {

constexpr UINT kFailed = static_cast<UINT>(-1);

HANDLE AsHandle(uintptr_t device) { return reinterpret_cast<HANDLE>(device); }

}  // namespace

std::optional<uint32_t> Win32RawDevices::DeviceCount() {
  UINT count = 0;
  if (GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) == kFailed) return std::nullopt;
  return count;
}

std::optional<uint32_t> Win32RawDevices::ListDevices(std::vector<RawDeviceEntry>& entries) {
  std::vector<RAWINPUTDEVICELIST> list(entries.size());
  UINT room = static_cast<UINT>(list.size());
  if (room == 0) return 0u;
  UINT filled = GetRawInputDeviceList(list.data(), &room, sizeof(RAWINPUTDEVICELIST));
  if (filled == kFailed) return std::nullopt;
  if (filled > list.size()) filled = static_cast<UINT>(list.size());
  for (UINT i = 0; i < filled; ++i)
    entries[i] = RawDeviceEntry{reinterpret_cast<uintptr_t>(list[i].hDevice), list[i].dwType};
  return filled;
}

std::optional<std::string> Win32RawDevices::DeviceName(uintptr_t device) {
  UINT length = 0;
  if (GetRawInputDeviceInfoA(AsHandle(device), RIDI_DEVICENAME, nullptr, &length) == kFailed) return std::nullopt;
  // One character more than reported, so the name is terminated whatever the system counted.
  std::string name(length + 1, '\0');
  UINT room = length + 1;
  if (GetRawInputDeviceInfoA(AsHandle(device), RIDI_DEVICENAME, name.data(), &room) == kFailed) return std::nullopt;
  name.resize(name.find('\0'));
  return name;
}

std::optional<uint32_t> Win32RawDevices::DeviceInfoType(uintptr_t device) {
  RID_DEVICE_INFO info{};
  info.cbSize = sizeof(info);
  UINT size = sizeof(info);
  if (GetRawInputDeviceInfoA(AsHandle(device), RIDI_DEVICEINFO, &info, &size) == kFailed) return std::nullopt;
  return info.dwType;
}
