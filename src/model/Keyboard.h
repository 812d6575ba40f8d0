#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IniFile;

// One keyboard of the list: attached, or known (from the configuration file or from earlier in
// this run) and absent. The handle is only valid while the keyboard is attached; the system
// identifier is what ties a saved name to the device across runs and plug-ins.
class THIDKeyboard {
 public:
  THIDKeyboard(std::string systemId, uint32_t handle) : SystemID(std::move(systemId)), Handle(handle) {}

  std::string Name;
  std::string SystemID;
  uint32_t Handle = 0;  // 0 while absent: the system gives no device the handle 0
  // False for an absent keyboard whose saved section had no "Name": it is written back without
  // one until the user names it or it is attached.
  bool SaveName = true;

  bool Attached() const { return Handle != 0; }

  // Writes "Name" and "SystemID" into the given section.
  void SaveToIni(IniFile& file, const std::string& section) const;
};

// The keyboards in list order; the list owns them.
using KeyboardList = std::vector<std::unique_ptr<THIDKeyboard>>;
