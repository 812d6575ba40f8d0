#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simapi/SimTypes.h"

class IniFile;
class THIDKeyboard;

enum TMacroAction : uint8_t { maSequence = 0, maSimEvent = 1 };

// What firing a macro reads, copied when its trigger is swallowed: the firing runs later, and the
// macro may be edited or deleted by then.
struct TMacroFiring {
  std::string Name;
  TMacroAction Action = maSequence;
  std::string Sequence;
  int32_t SCEventID = -1;
  int32_t SCEventData = 0;
  SimHandleType SimHandle = nullptr;
};

// A key as the test area and the macro editor show it: "<key code>  (<characters>)".
std::string KeyCodeText(int32_t keyCode, const std::string& characters);

// A simulator event's value as written in the file and typed in the editor: an optional sign and
// decimal digits within the signed 32-bit range; anything else is no value.
std::optional<int32_t> ParseEventData(const std::string& text);

class TKeyboardMacro {
 public:
  std::string Name;
  TMacroAction Action = maSequence;
  std::string Sequence;
  std::string SCEvent;
  int32_t SCEventData = 0;  // the value sent with the event (a heading, an axis position)
  std::string KeyboardName;
  THIDKeyboard* Keyboard = nullptr;  // not owned; never reset to null once set
  int32_t KeyCode = 0;
  int32_t SCEventID = -1;
  SimHandleType SimHandle = nullptr;

  TMacroFiring Snapshot() const;

  bool LoadFromIni(const IniFile& file, const std::string& section);
  void SaveToIni(IniFile& file, const std::string& section) const;
};

// The macros in list order; the list owns them.
using MacroList = std::vector<std::unique_ptr<TKeyboardMacro>>;
