// The configuration saved shortly after each change, so a crash, a power cut or a killed process
// loses at most the last half second. The timing and the once-only report are SaveSchedule's;
// this file arms the window's timer and shows the report.
#include "TavrelForm.h"

#include <algorithm>
#include <exception>

#include "TavrelFormResources.h"
#include "model/win/Win32FileStore.h"

namespace {

constexpr UINT_PTR kSaveTimer = 0x5A7E;

void ArmTimer(HWND window, const SaveSchedule& saves) {
  const UINT wait = std::max<UINT>(saves.WaitMs(GetTickCount()), USER_TIMER_MINIMUM);
  SetTimer(window, kSaveTimer, wait, nullptr);
}

}  // namespace

bool TTavrelForm::IsSaveTimer(UINT_PTR id) { return id == kSaveTimer; }

void TTavrelForm::ConfigChanged() {
  FormResources& r = *Res_;
  // A file that was not read at start is never written; the close saves everything anyway.
  if (!Handle_ || r.Closing || !r.Config.MayWrite) return;
  r.Saves.Changed(GetTickCount());
  ArmTimer(Handle_, r.Saves);
}

void TTavrelForm::SaveTimer() {
  FormResources& r = *Res_;
  KillTimer(Handle_, kSaveTimer);
  if (r.Closing) return;
  const SaveSchedule::Outcome outcome = r.Saves.RunIfDue(GetTickCount(), [this] { SaveConfig(); });
  if (!outcome.ReportFailure.empty()) {
    const std::string text = WideToAnsiText(Utf8ToWide(outcome.ReportFailure));
    LogDebug(text);
    SetStatusText(kPanelSave, text);
  }
  if (outcome.Recovered) {
    LogDebug("config saved again");
    SetStatusText(kPanelSave, "");
  }
  if (r.Saves.Pending()) ArmTimer(Handle_, r.Saves);
}

void TTavrelForm::StopBackgroundSaves() {
  Res_->Closing = true;
  if (Handle_) KillTimer(Handle_, kSaveTimer);
}
