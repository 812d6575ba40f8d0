// The Macros tab editor. (Filled in by the editor work.)
#include "TavrelForm.h"

void TTavrelForm::ShowSelectedMacro() {}
void TTavrelForm::MacrosLBClick() {}
void TTavrelForm::PageControl1Change() {}
void TTavrelForm::NewMacroActionExecute() {}
void TTavrelForm::DeleteMacroActionExecute() {}
void TTavrelForm::NameEditChange() {}
void TTavrelForm::SequenceEditChange() {}
void TTavrelForm::SimconnectCBChange() {}
void TTavrelForm::KeyboardRBClick() {}
void TTavrelForm::SetButtonClick() {}
