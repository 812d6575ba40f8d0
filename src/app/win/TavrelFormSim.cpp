// Simulator library check and session. (Filled in by the simulator work.)
#include "TavrelForm.h"

void TTavrelForm::SimStartupCheck() {}
void TTavrelForm::StartEventExecute() {}
void TTavrelForm::SimConnectMessage() {}
void TTavrelForm::SimDispatch(SIMCONNECT_RECV*, uint32_t, void*) {}
void TTavrelForm::RegisterSimEvents() {}
