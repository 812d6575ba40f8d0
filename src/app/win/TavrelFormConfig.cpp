// Macro linking, configuration load and save. (Filled in by the configuration work.)
#include "TavrelForm.h"

void TTavrelForm::RelinkMacros(THIDKeyboard*) {}
void TTavrelForm::LoadConfig() {}
void TTavrelForm::SaveConfig() {}
