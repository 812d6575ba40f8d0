#include "app/TavrelCore.h"

#include "model/Config.h"

void TavrelCore::AppendMacro(std::unique_ptr<TKeyboardMacro> macro) {
  Macros_.push_back(std::move(macro));
  Router_.MacroAppended(Macros_.back().get());
}

void TavrelCore::DeleteMacro(std::size_t index) {
  if (index >= Macros_.size()) return;
  Macros_.erase(Macros_.begin() + static_cast<std::ptrdiff_t>(index));
  Router_.MacrosChanged();
}

void TavrelCore::RelinkMacros(THIDKeyboard* keyboard) {
  ::RelinkMacros(Macros_, keyboard);
  Router_.MacrosChanged();
}

void TavrelCore::Clear() {
  Firings_.clear();
  Keyboards.clear();
  // Macros refer to keyboards without owning them; the index goes with the list.
  Macros_.clear();
  Router_.MacrosChanged();
}

void TavrelCore::WmInputMessage(const RawKeyInput& input, uint32_t timeMs) { Router_.OnRawInput(input, timeMs); }

bool TavrelCore::WmHookMessage(int32_t key, uint32_t lParam) {
  const HookAnswer answer = Router_.OnHook(key, lParam);
  if (answer.Macro) Firings_.push_back(answer.Macro->Snapshot());
  return answer.Swallow;
}

std::optional<TMacroFiring> TavrelCore::TakeFiring() {
  if (Firings_.empty()) return std::nullopt;
  TMacroFiring firing = std::move(Firings_.front());
  Firings_.pop_front();
  return firing;
}
