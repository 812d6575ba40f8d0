// The decision on the hook path: one notification whose raw record is already waiting, answered
// against N macros on 8 keyboards with logging off (the common case for every key typed
// system-wide).
#include <benchmark/benchmark.h>

#include <memory>

#include "input/KeyRouter.h"

namespace {

constexpr int kKeyboards = 8;

// Holds the one record the next notification belongs to; time stands still.
class OneRecordSource : public RawInputSource {
 public:
  std::optional<RawKeyInput> Next;
  bool TakeWaiting(std::optional<RawKeyInput>& record, uint32_t& timeMs) override {
    if (!Next) return false;
    timeMs = 0;
    record = Next;
    Next.reset();
    return true;
  }
  void WaitForInput(uint32_t) override {}
  uint32_t NowMs() override { return 0; }
};

class QuietView : public RouterView {
 public:
  TKeyboardMacro* SelectedMacro() override { return nullptr; }
  void ShowTestKey(const THIDKeyboard*, uint16_t) override {}
  void LearnModeEnded(bool) override {}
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

RawKeyInput KeyDown(uint32_t device, uint16_t vk) {
  RawKeyInput input;
  input.Type = kRawTypeKeyboard;
  input.Device = device;
  input.VKey = vk;
  input.Message = kMessageKeyDown;
  return input;
}

RawKeyInput KeyUp(uint32_t device, uint16_t vk) {
  RawKeyInput input = KeyDown(device, vk);
  input.Message = kMessageKeyUp;
  return input;
}

// The key of the last macro, pressed on its keyboard: the macro fires.
void BM_HookMatchAtEnd(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  QuietView view;
  OneRecordSource source;
  KeyRouter router(setup.keyboards, setup.macros, source, view);
  router.MacrosChanged();
  const uint32_t device = setup.macros.back()->Keyboard->Handle;
  for (auto _ : state) {
    source.Next = KeyDown(device, 0x7B);
    benchmark::DoNotOptimize(router.OnHook(0x7B, 1));
    router.OnRawInput(KeyUp(device, 0x7B), 0);
  }
  state.SetItemsProcessed(state.iterations());
}

// A key no macro has: the key passes at once.
void BM_HookNoMatch(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  QuietView view;
  OneRecordSource source;
  KeyRouter router(setup.keyboards, setup.macros, source, view);
  router.MacrosChanged();
  for (auto _ : state) {
    source.Next = KeyDown(100, 0x7C);
    benchmark::DoNotOptimize(router.OnHook(0x7C, 1));
    router.OnRawInput(KeyUp(100, 0x7C), 0);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_HookMatchAtEnd)->Arg(1)->Arg(100)->Arg(1000);
BENCHMARK(BM_HookNoMatch)->Arg(1)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
