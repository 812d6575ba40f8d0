// The Macros tab editor: the macro list box mirrors `Macros` entry for entry, and every edit
// writes straight through to the selected macro.
#include "TavrelFormResources.h"

#include <commctrl.h>

#include "ControlIds.h"
#include "app/EditorState.h"

namespace {

// While the editor fills its controls their change notifications must not write back.
class FillingScope {
 public:
  // The previous value is kept and restored, so a scope opened while another already holds the
  // flag (RefuseLineBreak called during a fill) leaves it set until the outer scope ends.
  explicit FillingScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~FillingScope() { flag_ = old_; }
  FillingScope(const FillingScope&) = delete;
  FillingScope& operator=(const FillingScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// Comparing first means an unchanged control gets no WM_SETTEXT and so raises no change
// notification of its own.
void SetText(HWND control, const std::string& text) {
  if (WindowText(control) != text) SetWindowTextA(control, text.c_str());
}

// A list box has no message to replace an entry's text, so the entry is deleted and inserted
// again. Redraw stays off meanwhile, and the selection and scroll position, which the delete can
// lose, are put back.
void SetEntryText(HWND list, int index, const std::string& text) {
  int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// A value of the configuration file is one line: a text with a line break (pasted, or set by
// another program) is refused, and the control shows the macro's value again.
bool RefuseLineBreak(HWND control, const std::string& text, const std::string& current, bool& filling) {
  if (text.find_first_of("\r\n") == std::string::npos) return false;
  FillingScope scope(filling);
  SetWindowTextA(control, current.c_str());
  MessageBeep(MB_ICONWARNING);
  return true;
}

}  // namespace

// LB_GETCURSEL gives -1 when nothing is selected. The size check also turns an entry with no macro
// behind it into -1, so callers only test for a negative index.
int TTavrelForm::SelectedIndex() const {
  auto index = SendMessageA(MacrosLB, LB_GETCURSEL, 0, 0);
  return index >= 0 && static_cast<std::size_t>(index) < Core_.Macros().size() ? static_cast<int>(index) : -1;
}

TKeyboardMacro* TTavrelForm::SelectedMacro() const {
  int index = SelectedIndex();
  return index < 0 ? nullptr : Core_.Macros()[static_cast<std::size_t>(index)].get();
}

// The entry text is read from the macro before it is moved into the core on the next line; list
// box entries and Macros grow together, keeping them index for index.
void TTavrelForm::AppendMacro(std::unique_ptr<TKeyboardMacro> macro) {
  SendMessageA(MacrosLB, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(macro->Name.c_str()));
  Core_.AppendMacro(std::move(macro));
}

void TTavrelForm::ShowSelectedMacro() {
  // Every control is filled from this one computed state. The scope opened next makes the change
  // handlers these writes set off return at their FillingEditor test.
  const EditorState s = ComputeEditorState(SelectedMacro(), Core_.SimAvailable, Res_->EventItems, VirtualKeyToText);
  FillingScope filling(FillingEditor);

  EnableWindow(NameEdit, s.NameEnabled);
  EnableWindow(SetButton, s.SetButtonEnabled);
  EnableWindow(KeyboardRB, s.KeyboardRBEnabled);
  EnableWindow(SequenceEdit, s.SequenceEnabled);
  EnableWindow(SimConnectRB, s.SimConnectRBEnabled);
  EnableWindow(SimconnectCB, s.SimconnectCBEnabled);
  EnableWindow(SimEventDataEdit, s.SimEventDataEnabled);
  SetActionEnabled(IDA_DELETEMACRO, s.DeleteEnabled);

  NameEditColor = s.NameRed ? RGB(255, 0, 0) : GetSysColor(COLOR_WINDOWTEXT);
  SetText(NameEdit, s.NameText);
  // The colour alone may change while the text stays the same, so the control is repainted to pick
  // up NameEditColor.
  InvalidateRect(NameEdit, nullptr, TRUE);
  SendMessageA(KeyboardRB, BM_SETCHECK, s.KeyboardRBChecked ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageA(SimConnectRB, BM_SETCHECK, s.SimConnectRBChecked ? BST_CHECKED : BST_UNCHECKED, 0);
  SetText(SequenceEdit, s.SequenceText);
  SendMessageA(SimconnectCB, CB_SETCURSEL, static_cast<WPARAM>(s.EventIndex), 0);
  // When EventText is not empty, it replaces the field's text after the selection has been set.
  if (!s.EventText.empty()) SetWindowTextA(SimconnectCB, s.EventText.c_str());
  SetText(SimEventDataEdit, s.EventDataText);
  SetText(EditKeyboardName, s.KeyboardNameText);
  SetText(EditScanCode, s.ScanCodeText);

  // A control that just lost its use must not keep the keyboard focus.
  HWND focus = GetFocus();
  // IsChild limits this to the window's own controls, so focus elsewhere is left alone.
  if (focus && IsChild(Handle_, focus) && !IsWindowEnabled(focus)) SetFocus(MacrosLB);
}

void TTavrelForm::MacrosLBClick() { ShowSelectedMacro(); }

void TTavrelForm::PageControl1Change() { ShowSelectedMacro(); }

void TTavrelForm::NewMacroActionExecute() {
  auto macro = std::make_unique<TKeyboardMacro>();
  macro->Name = "New Macro";
  AppendMacro(std::move(macro));
  // The new macro is the last one: with three macros before it, it gets index 3.
  SendMessageA(MacrosLB, LB_SETCURSEL, Core_.Macros().size() - 1, 0);
  ShowSelectedMacro();
  ConfigChanged();
}

void TTavrelForm::DeleteMacroActionExecute() {
  int index = SelectedIndex();
  if (index < 0) return;
  Core_.DeleteMacro(static_cast<std::size_t>(index));
  // The selection is cleared rather than moved to a neighbour, so the editor shows no macro after
  // a delete.
  SendMessageA(MacrosLB, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageA(MacrosLB, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  ShowSelectedMacro();
  ConfigChanged();
}

void TTavrelForm::NameEditChange() {
  if (FillingEditor) return;
  int index = SelectedIndex();
  if (index < 0) return;
  TKeyboardMacro& macro = *Core_.Macros()[static_cast<std::size_t>(index)];
  std::string text = WindowText(NameEdit);
  // A refused text puts the old name back under a FillingScope, so the notification that causes
  // returns at the FillingEditor test instead of coming back here.
  if (RefuseLineBreak(NameEdit, text, macro.Name, FillingEditor)) return;
  macro.Name = std::move(text);
  // SetEntryText keeps the entry selected, so SelectedIndex still finds this macro during later
  // edits.
  SetEntryText(MacrosLB, index, EditedEntryText(macro.Name));
  ConfigChanged();
}

void TTavrelForm::SequenceEditChange() {
  if (FillingEditor) return;
  TKeyboardMacro* macro = SelectedMacro();
  if (!macro) return;
  std::string text = WindowText(SequenceEdit);
  if (RefuseLineBreak(SequenceEdit, text, macro->Sequence, FillingEditor)) return;
  macro->Sequence = std::move(text);
  ConfigChanged();
}

void TTavrelForm::SimconnectCBChange() {
  if (FillingEditor) return;
  TKeyboardMacro* macro = SelectedMacro();
  if (!macro) return;
  auto index = SendMessageA(SimconnectCB, CB_GETCURSEL, 0, 0);
  // -1 means the field holds typed text rather than a list item; SimconnectCBEditChange covers
  // that case.
  if (index < 0) return;
  auto length = SendMessageA(SimconnectCB, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // One extra character makes room for the terminator; the resize then cuts the text at the first
  // NUL.
  std::string text(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, '\0');
  SendMessageA(SimconnectCB, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char>::length(text.c_str()));
  macro->SCEvent = text;
  ConfigChanged();
}

void TTavrelForm::SimconnectCBEditChange() {
  if (FillingEditor) return;
  if (TKeyboardMacro* macro = SelectedMacro()) {
    macro->SCEvent = WindowText(SimconnectCB);
    ConfigChanged();
  }
}

void TTavrelForm::SimEventDataEditChange() {
  if (FillingEditor) return;
  TKeyboardMacro* macro = SelectedMacro();
  if (!macro) return;
  // A text that does not parse leaves SCEventData as it was and schedules no save; the control
  // keeps showing what was typed.
  if (const auto value = EventDataFromText(WindowText(SimEventDataEdit))) {
    macro->SCEventData = *value;
    ConfigChanged();
  }
}

void TTavrelForm::KeyboardRBClick() {
  if (FillingEditor) return;
  TKeyboardMacro* macro = SelectedMacro();
  if (!macro) return;
  // Each radio button is read separately. With neither checked, Action keeps its value, yet a save
  // is still scheduled.
  if (SendMessageA(KeyboardRB, BM_GETCHECK, 0, 0) == BST_CHECKED) macro->Action = maSequence;
  if (SendMessageA(SimConnectRB, BM_GETCHECK, 0, 0) == BST_CHECKED) macro->Action = maSimEvent;
  ConfigChanged();
}

void TTavrelForm::SetButtonClick() {
  // A second click backs out of learn mode instead of waiting for a key.
  if (Core_.Scanning()) {
    Core_.CancelLearnMode();
    return;
  }
  Core_.StartLearnMode();
  // The splash panel is raised above the other controls without taking activation; a click on it
  // cancels learn mode through SplashPanelClick.
  SetWindowPos(SplashPanel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TTavrelForm::SplashPanelClick() { Core_.CancelLearnMode(); }
