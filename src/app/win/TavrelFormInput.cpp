// Keyboard list, raw input and hook arbitration. (Filled in by the keyboards work.)
#include "TavrelForm.h"

void TTavrelForm::EnumerateKeyboards() {}
void TTavrelForm::ListView1Edited(int, std::string&) {}
void TTavrelForm::RegisterRawInput() {}
void TTavrelForm::InstallHook() {}
void TTavrelForm::WmInputMessage(WPARAM, LPARAM) {}
LRESULT TTavrelForm::WmHookMessage(WPARAM, LPARAM) { return 0; }
std::string VirtualKeyToText(uint16_t) { return {}; }
