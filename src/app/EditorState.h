#pragma once
// What the Macros tab editor shows for the selected macro (or none). The window only applies it,
// so every decision about enabled controls, texts, colours and selections is testable here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TKeyboardMacro;

struct EditorState {
  // Enabled states.
  bool NameEnabled = false;
  bool SetButtonEnabled = false;
  bool KeyboardRBEnabled = false;
  bool SequenceEnabled = false;
  bool SimConnectRBEnabled = false;
  bool SimconnectCBEnabled = false;
  bool SimEventDataEnabled = false;  // the event's value, enabled with the event list
  bool DeleteEnabled = false;

  // Contents.
  std::string NameText;
  bool NameRed = false;  // the macro is not tied to an attached keyboard
  bool KeyboardRBChecked = false;
  bool SimConnectRBChecked = false;
  std::string SequenceText;
  int EventIndex = -1;  // entry of the event list to select; -1 shows none (or EventText)
  std::string EventText;  // a name beyond the catalogue, shown as typed; empty otherwise
  std::string EventDataText;
  std::string KeyboardNameText;
  std::string ScanCodeText;
};

using KeyTextFunction = std::function<std::string(uint16_t virtualKey)>;

// `eventItems` are the entries of the event list in display order (the empty entry first).
// `keyText` turns a virtual-key code into the character it types.
EditorState ComputeEditorState(const TKeyboardMacro* selected, bool simAvailable,
                               const std::vector<std::string>& eventItems, const KeyTextFunction& keyText);

// Index of the first entry equal to `name` ignoring ASCII letter case, or 0 (the empty entry).
int FindEventItem(const std::vector<std::string>& eventItems, const std::string& name);

// The value a typed text gives a simulator event: none (empty) is 0; a text that is not (yet) a
// number changes nothing.
std::optional<int32_t> EventDataFromText(const std::string& text);

// The list text for a macro whose name was just edited: an empty name shows as "(no name)".
std::string EditedEntryText(const std::string& name);
