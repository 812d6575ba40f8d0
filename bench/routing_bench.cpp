// The decision on the hook path: one notification, answered against N macros on 8 keyboards,
// with no raw input waiting and logging off (the common case for every key typed system-wide).
#include <benchmark/benchmark.h>

#include <memory>

#include "input/KeyRouter.h"

namespace {

constexpr int kKeyboards = 8;

class QuietView : public RouterView {
 public:
  Queued TakeQueuedRawInput() override { return {}; }
  TKeyboardMacro* SelectedMacro() override { return nullptr; }
  void ShowTestKey(const THIDKeyboard*, uint16_t) override {}
  void ShowCapture() override {}
  void Fire(TKeyboardMacro& macro) override { benchmark::DoNotOptimize(&macro); }
  bool LoggingOn() const override { return false; }
  void Log(const std::string&) override {}
};

struct Setup {
  KeyboardList keyboards;
  MacroList macros;

  explicit Setup(int macroCount) {
    for (int k = 0; k < kKeyboards; ++k) {
      keyboards.push_back(std::make_unique<THIDKeyboard>("KBD" + std::to_string(k), static_cast<uint32_t>(100 + k)));
      keyboards.back()->Name = "Kbd" + std::to_string(k + 1);
    }
    // Keys 0x41.. spread over the keyboards; the last macro alone has key VK_F12 on keyboard 8.
    for (int m = 0; m < macroCount; ++m) {
      auto macro = std::make_unique<TKeyboardMacro>();
      macro->Keyboard = keyboards[static_cast<std::size_t>(m % kKeyboards)].get();
      macro->KeyCode = m + 1 == macroCount ? 0x7B : 0x41 + (m / kKeyboards) % 26;
      macros.push_back(std::move(macro));
    }
  }
};

// The key of the last macro on its keyboard: the whole list is walked and the macro fires.
void BM_HookMatchAtEnd(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  QuietView view;
  uint32_t lastDevice = 0;
  bool scanning = false;
  KeyRouter router(lastDevice, scanning, setup.keyboards, setup.macros, view);
  const uint32_t device = setup.macros.back()->Keyboard->Handle;
  for (auto _ : state) {
    lastDevice = device;
    benchmark::DoNotOptimize(router.OnHook(0x7B));
  }
  state.SetItemsProcessed(state.iterations());
}

// A key no macro has: the whole list is walked and the key passes.
void BM_HookNoMatch(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  QuietView view;
  uint32_t lastDevice = 100;
  bool scanning = false;
  KeyRouter router(lastDevice, scanning, setup.keyboards, setup.macros, view);
  for (auto _ : state) benchmark::DoNotOptimize(router.OnHook(0x7C));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_HookMatchAtEnd)->Arg(1)->Arg(100)->Arg(1000);
BENCHMARK(BM_HookNoMatch)->Arg(1)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
