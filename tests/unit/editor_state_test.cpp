/*
 * Checks the pure functions behind the macro editor panel. ComputeEditorState turns these inputs
 * into the enabled flags, checked states and texts of the panel's controls: the selected macro,
 * whether the simulator library loaded, an event list and a key-text function. FindEventItem
 * searches that list, and two helpers turn typed text into shown or stored values. Each test
 * builds macros by hand and compares them against a table, so no window or keyboard is needed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/EditorState.h"
#include "model/Keyboard.h"
#include "model/KeyboardMacro.h"

namespace {
// Entry 0 is blank, so a macro without an event selects it. FLAPS_UP is listed twice so the tests
// can see that the first match from the top wins.
const std::vector<std::string> kEvents = {"", "AP_MASTER", "FLAPS_DOWN", "FLAPS_UP", "FLAPS_UP"};

// Stands in for the system's key translation: letters type themselves, F-keys type nothing.
std::string FakeKeyText(uint16_t vk) {
  // 'G' (71) gives "g", so bound macros show "71  (g)". Code 116 lies outside 'A'..'Z' and gives
  // nothing, hence "116  ()".
  if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(vk - 'A' + 'a'));
  return {};
}

// editable stands for the five controls that follow a selection, and simEnabled for the three
// sim-event controls. eventIndex is -1 when no list entry is selected.
struct Expected {
  bool editable, simEnabled;
  std::string name;
  bool red, keyboardRB, simRB;
  std::string sequence;
  int eventIndex;
  std::string keyboardName, scanCode;
};

void ExpectState(const EditorState& s, const Expected& e) {
  EXPECT_EQ(s.NameEnabled, e.editable);
  EXPECT_EQ(s.SetButtonEnabled, e.editable);
  EXPECT_EQ(s.KeyboardRBEnabled, e.editable);
  EXPECT_EQ(s.SequenceEnabled, e.editable);
  EXPECT_EQ(s.DeleteEnabled, e.editable);
  EXPECT_EQ(s.SimConnectRBEnabled, e.simEnabled);
  EXPECT_EQ(s.SimconnectCBEnabled, e.simEnabled);
  EXPECT_EQ(s.SimEventDataEnabled, e.simEnabled);
  EXPECT_EQ(s.NameText, e.name);
  EXPECT_EQ(s.NameRed, e.red);
  EXPECT_EQ(s.KeyboardRBChecked, e.keyboardRB);
  EXPECT_EQ(s.SimConnectRBChecked, e.simRB);
  EXPECT_EQ(s.SequenceText, e.sequence);
  EXPECT_EQ(s.EventIndex, e.eventIndex);
  EXPECT_EQ(s.KeyboardNameText, e.keyboardName);
  EXPECT_EQ(s.ScanCodeText, e.scanCode);
}
}  // namespace

TEST(EditorState, FollowsTheSelectedMacroAndTheSimulatorLibrary) {
  THIDKeyboard desk("\\\\?\\HID#DESK", 7);

  TKeyboardMacro fresh;
  fresh.Name = "New Macro";

  TKeyboardMacro unbound;  // loaded from the file, its keyboard not attached
  unbound.Name = "Gear";
  unbound.Sequence = "g";
  unbound.KeyboardName = "Desk";
  unbound.KeyCode = 'G';

  TKeyboardMacro bound = unbound;
  bound.Keyboard = &desk;

  TKeyboardMacro simEvent;
  simEvent.Name = "Flaps";
  simEvent.Action = maSimEvent;
  simEvent.SCEvent = "FLAPS_DOWN";
  simEvent.Keyboard = &desk;
  simEvent.KeyboardName = "Desk";
  simEvent.KeyCode = 116;

  TKeyboardMacro unknownEvent = simEvent;
  unknownEvent.SCEvent = "NOT_AN_EVENT";

  TKeyboardMacro otherCase = simEvent;
  otherCase.SCEvent = "flaps_Up";  // two entries match; the first from the top is shown

  TKeyboardMacro wideCode = bound;
  wideCode.KeyCode = 0x10000 + 'Q';  // only the low 16 bits name the key

  struct Case {
    const char* what;
    const TKeyboardMacro* macro;
    bool simAvailable;
    Expected want;
  };
  // NameRed is set exactly when the macro has no attached keyboard. A missing library greys the
  // sim controls but still selects the event (index 2). The wide code shows all of 65617, while
  // its text comes from the low 16 bits: 65617 - 65536 = 81 = 'Q', giving "q".
  const Case cases[] = {
      {"no selection", nullptr, true, {false, false, "", false, false, false, "", -1, "", ""}},
      {"new macro", &fresh, true, {true, true, "New Macro", true, true, false, "", 0, "", "0  ()"}},
      {"unbound loaded macro", &unbound, true, {true, true, "Gear", true, true, false, "g", 0, "Desk", "71  (g)"}},
      {"bound macro", &bound, true, {true, true, "Gear", false, true, false, "g", 0, "Desk", "71  (g)"}},
      {"sim macro without library", &simEvent, false,
       {true, false, "Flaps", false, false, true, "", 2, "Desk", "116  ()"}},
      {"event not in catalogue", &unknownEvent, true,
       {true, true, "Flaps", false, false, true, "", -1, "Desk", "116  ()"}},
      {"event in other letter case", &otherCase, true,
       {true, true, "Flaps", false, false, true, "", 3, "Desk", "116  ()"}},
      {"key code above 16 bits", &wideCode, true,
       {true, true, "Gear", false, true, false, "g", 0, "Desk", "65617  (q)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectState(ComputeEditorState(c.macro, c.simAvailable, kEvents, FakeKeyText), c.want);
  }
  // Computing the state must not rewrite the macro's event name, neither to the catalogue's
  // spelling nor to nothing.
  EXPECT_EQ(unknownEvent.SCEvent, "NOT_AN_EVENT");
  EXPECT_EQ(otherCase.SCEvent, "flaps_Up");
}

// FindEventItem gives 0 both for the blank first entry and for no match. ASCII letters compare
// case-blind, and other bytes compare exactly.
TEST(EditorState, EventSearchFoldsOnlyAsciiLetters) {
  const std::vector<std::string> items = {"", "A_B", "\xC4_X"};
  EXPECT_EQ(FindEventItem(items, "a_b"), 1);
  EXPECT_EQ(FindEventItem(items, "\xE4_x"), 0);  // a non-ASCII letter differing in case does not match
  EXPECT_EQ(FindEventItem(items, "\xC4_x"), 2);
  EXPECT_EQ(FindEventItem(items, ""), 0);
  EXPECT_EQ(FindEventItem(items, "A_B "), 0);  // whole-text match only
}

// Only a truly empty name is replaced, so a single blank stays as typed.
TEST(EditorState, AnEditedEmptyNameShowsAsNoName) {
  EXPECT_EQ(EditedEntryText(""), "(no name)");
  EXPECT_EQ(EditedEntryText("Gear"), "Gear");
  EXPECT_EQ(EditedEntryText(" "), " ");
}

// A name beyond the catalogue is shown as it was typed, and the value beside it as a number.
TEST(EditorState, EventFieldShowsTypedNamesAndTheValue) {
  struct Case {
    std::string event;
    int32_t data;
    int index;
    std::string text, dataText;
  };
  // EventText is empty whenever the name matches an entry (index 2 for either case of FLAPS_DOWN),
  // and it holds the typed name when it matches none.
  const Case cases[] = {
      {"", 0, 0, "", "0"},
      {"FLAPS_DOWN", 0, 2, "", "0"},
      {"flaps_down", 270, 2, "", "270"},
      {"NEWER_SIM_EVENT", -16383, -1, "NEWER_SIM_EVENT", "-16383"},
      {"Mixed_Case_Typed", INT32_MIN, -1, "Mixed_Case_Typed", "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    TKeyboardMacro m;
    m.Action = maSimEvent;
    m.SCEvent = c.event;
    m.SCEventData = c.data;
    const EditorState s = ComputeEditorState(&m, true, kEvents, FakeKeyText);
    EXPECT_EQ(s.EventIndex, c.index);
    EXPECT_EQ(s.EventText, c.text);
    EXPECT_EQ(s.EventDataText, c.dataText);
    EXPECT_EQ(m.SCEvent, c.event);  // showing it changes nothing
  }
}

TEST(EditorState, TypedEventValues) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;
  };
  // Empty text counts as 0 and a leading '+' is allowed. A leading blank, trailing letters or
  // anything past INT32_MAX gives no value, while -2147483648 is accepted.
  const Case cases[] = {
      {"", 0},          {"0", 0},       {"270", 270},  {"-16383", -16383}, {"+7", 7},
      {"-", std::nullopt},               // half typed: the macro keeps its value
      {"12a", std::nullopt}, {" 5", std::nullopt}, {"2147483648", std::nullopt}, {"-2147483648", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(EventDataFromText(c.text), c.value) << c.text;
}
