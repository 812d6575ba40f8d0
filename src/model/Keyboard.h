#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IniFile;

// One attached keyboard. The handle is only valid for this run; the system identifier is what
// ties a saved name to the device across runs.
class THIDKeyboard {
 public:
  THIDKeyboard(std::string systemId, uint32_t handle) : SystemID(std::move(systemId)), Handle(handle) {}

  std::string Name;
  std::string SystemID;
  uint32_t Handle = 0;

  // Writes "Name" and "SystemID" into the given section.
  void SaveToIni(IniFile& file, const std::string& section) const;
};

// The keyboards in list order; the list owns them.
using KeyboardList = std::vector<std::unique_ptr<THIDKeyboard>>;
