/*
 * Turns the selected macro into what the editor shows: which controls are enabled, each field's
 * text, the red name flag and the event-list selection. With no selection the default state is
 * returned, with every control disabled and every field empty. The simulator controls are enabled
 * only when simAvailable is true.
 */
#include "app/EditorState.h"

#include "model/AsciiText.h"
#include "model/Keyboard.h"
#include "model/KeyboardMacro.h"

// Linear scan that returns the first match. It also returns 0 when nothing matches, so a caller
// cannot tell a miss from a match on the first entry by the index alone.
int FindEventItem(const std::vector<std::string>& eventItems, const std::string& name) {
  for (std::size_t i = 0; i < eventItems.size(); ++i)
    if (EqualIgnoringAsciiCase(eventItems[i], name)) return static_cast<int>(i);
  return 0;
}

std::string EditedEntryText(const std::string& name) { return name.empty() ? "(no name)" : name; }

std::optional<int32_t> EventDataFromText(const std::string& text) {
  // An empty field gives 0 rather than a failed parse.
  if (text.empty()) return 0;
  return ParseEventData(text);
}

EditorState ComputeEditorState(const TKeyboardMacro* selected, bool simAvailable,
                               const std::vector<std::string>& eventItems, const KeyTextFunction& keyText) {
  EditorState s;
  if (!selected) return s;
  s.NameEnabled = s.SetButtonEnabled = s.KeyboardRBEnabled = s.SequenceEnabled = s.DeleteEnabled = true;
  s.SimConnectRBEnabled = s.SimconnectCBEnabled = s.SimEventDataEnabled = simAvailable;

  s.NameText = selected->Name;
  s.NameRed = selected->Keyboard == nullptr || !selected->Keyboard->Attached();
  s.KeyboardRBChecked = selected->Action == maSequence;
  s.SimConnectRBChecked = selected->Action == maSimEvent;
  s.SequenceText = selected->Sequence;
  // With no event list there is nothing to select.
  s.EventIndex = eventItems.empty() ? -1 : FindEventItem(eventItems, selected->SCEvent);
  // Index 0 together with a non-empty event name can only mean the name was not found, since only
  // an empty name matches the empty entry.
  if (s.EventIndex == 0 && !selected->SCEvent.empty()) {
    // Not in the catalogue (a newer simulator's event, typed by the user): shown as it is.
    s.EventIndex = -1;
    s.EventText = selected->SCEvent;
  }
  s.EventDataText = std::to_string(selected->SCEventData);
  s.KeyboardNameText = selected->KeyboardName;
  // Only the low 16 bits of KeyCode reach keyText; without keyText the character part is an empty
  // string.
  s.ScanCodeText = KeyCodeText(
      selected->KeyCode, keyText ? keyText(static_cast<uint16_t>(selected->KeyCode & 0xFFFF)) : std::string());
  return s;
}
