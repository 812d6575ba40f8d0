// Loading and saving 1,000 macros through our INI layer, against reading and writing the same
// bytes with no parsing at all. The ratio of the two is the layer's cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "model/Config.h"
#include "model/FileStore.h"
#include "model/IniFile.h"

namespace {

// Count of macros written to the file; LoadThroughLayer checks that exactly this many come back in
// each iteration.
constexpr int kMacros = 1000;

// Builds three keyboards and kMacros macros, serialises them once and writes the result to a
// temporary file; Bytes keeps that text so every benchmark reports throughput against the same
// size.
struct Setup {
  KeyboardList Keyboards;
  MacroList Macros;
  std::string Path;
  std::string Bytes;

  Setup() {
    for (int i = 0; i < 3; ++i) {
      // The handle is i + 1, so the three keyboards get the distinct handles 1, 2 and 3.
      Keyboards.push_back(std::make_unique<THIDKeyboard>(
          "\\\\?\\HID#VID_845E&PID_000" + std::to_string(i) + "#0&0000&0&0#{884B96C3-56EF-11D1-BC8C-00A0C91405DD}",
          static_cast<uint32_t>(i + 1)));
      Keyboards.back()->Name = "Keyboard " + std::to_string(i + 1);
    }
    for (int i = 0; i < kMacros; ++i) {
      auto m = std::make_unique<TKeyboardMacro>();
      m->Name = "Macro number " + std::to_string(i);
      // i % 3 spreads macros round-robin over the keyboards, e.g. macro 4 goes to "Keyboard 2".
      m->KeyboardName = Keyboards[static_cast<size_t>(i % 3)]->Name;
      m->KeyCode = 0x70 + i % 12;
      // Every fourth macro (i = 0, 4, 8, ...) is a simulator-event macro with an event name; the
      // rest are key sequences with an empty event name.
      m->Action = i % 4 == 0 ? maSimEvent : maSequence;
      // Mixes modifiers, a braced key with a repeat count and a named key, e.g. i = 13 gives
      // "+(hello)~{F2 3}%{TAB}world 13".
      m->Sequence = "+(hello)~{F" + std::to_string(i % 12 + 1) + " 3}%{TAB}world " + std::to_string(i);
      m->SCEvent = i % 4 == 0 ? "FLAPS_INCR" : "";
      Macros.push_back(std::move(m));
    }
    Path = (std::filesystem::temp_directory_path() / "tavrel_config_bench.ini").string();
    Bytes = BuildConfig(Keyboards, Macros).Write();
    StdFileStore files;
    files.WriteAll(Path, Bytes);
  }
};

// Function-local static: built on the first call, so the file is written once, inside whichever
// benchmark runs first, not at program start.
Setup& Data() {
  static Setup setup;
  return setup;
}

void LoadRaw(benchmark::State& state) {
  StdFileStore files;
  for (auto _ : state) benchmark::DoNotOptimize(files.ReadAll(Data().Path, kConfigSizeLimit));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().Bytes.size()));
}

void LoadThroughLayer(benchmark::State& state) {
  StdFileStore files;
  for (auto _ : state) {
    KeyboardList keyboards;
    // Fresh keyboards that copy only the system ID and handle from Setup, so each load works on
    // its own objects rather than the shared ones.
    for (const auto& k : Data().Keyboards) keyboards.push_back(std::make_unique<THIDKeyboard>(k->SystemID, k->Handle));
    MacroList macros;
    macros.reserve(kMacros);
    const IniFile file = ReadConfigFile(files, Data().Path).File;
    ConfigLoadActions actions;
    // The callbacks stand in for the application's handlers: loaded macros are collected locally,
    // renames are ignored, and relinking works on the local list.
    actions.AppendMacro = [&](std::unique_ptr<TKeyboardMacro> m) { macros.push_back(std::move(m)); };
    actions.KeyboardRenamed = [](size_t) {};
    actions.RelinkMacros = [&](THIDKeyboard* k) { RelinkMacros(macros, k); };
    LoadConfig(file, keyboards, actions);
    // A count other than kMacros marks the run as failed instead of reporting a throughput for a
    // partial load.
    if (macros.size() != kMacros) state.SkipWithError("not every macro loaded");
    benchmark::DoNotOptimize(macros.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().Bytes.size()));
}

void SaveRaw(benchmark::State& state) {
  StdFileStore files;
  for (auto _ : state) files.WriteAll(Data().Path, Data().Bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().Bytes.size()));
}

void SaveThroughLayer(benchmark::State& state) {
  StdFileStore files;
  // Each iteration rebuilds the configuration from the shared model before writing, so the time
  // includes building as well as serialising.
  for (auto _ : state) WriteConfigFile(files, Data().Path, BuildConfig(Data().Keyboards, Data().Macros));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().Bytes.size()));
}

}  // namespace

BENCHMARK(LoadRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadThroughLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveThroughLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
