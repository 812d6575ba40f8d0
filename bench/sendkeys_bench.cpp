// What the key-sequence language costs per event on top of the events themselves: SendKeys over a
// keyboard that does nothing, against a loop that hands the same events to the same keyboard.
//   SendKeys/<sequence>  the whole call: scanning, key lookups, scan codes, state, events
//   Baseline/<sequence>  only the keybd_event calls of the recorded stream
// After the run, prints events per second for both and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../tests/unit/FakeKeyboard.h"
#include "sendkeys/SendKeys.h"

namespace {

// Answers like a US keyboard from tables filled once, and does nothing else; the events only feed
// a sum the optimiser cannot drop.
class NoOpKeyboard : public KeyboardApi {
 public:
  NoOpKeyboard() {
    for (int i = 0; i < 256; ++i) {
      keys_[i] = FakeKeyboard::UsVkKeyScan(static_cast<unsigned char>(i));
      scans_[i] = FakeKeyboard::UsScanCode(static_cast<uint8_t>(i));
    }
  }
  uint64_t sum = 0;
  void KeybdEvent(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override { sum += vk + scan + flags + extra; }
  uint16_t VkKeyScan(char ch) override { return keys_[static_cast<unsigned char>(ch)]; }
  uint32_t MapVirtualKey(uint32_t code, uint32_t) override { return scans_[code & 0xFF]; }
  int16_t GetKeyState(int) override { return 0; }
  bool GetKeyboardState(uint8_t*) override { return true; }
  bool SetKeyboardState(const uint8_t*) override { return true; }
  void ShowMessage(const std::string&) override {}
  void PumpKeyboardMessages() override {}

 private:
  uint16_t keys_[256];
  uint8_t scans_[256];
};

struct Sequence {
  const char* name;
  std::string text;
};

std::vector<Sequence> Sequences() {
  std::string letters, mixed;
  for (int i = 0; i < 5000; ++i) letters += static_cast<char>('a' + i % 26);
  // 1,000 x 10 events: Shift down, A down/up, Shift up, B down/up, Left down/up x 2.
  for (int i = 0; i < 1000; ++i) mixed += "+ab{LEFT 2}";
  return {{"letters", letters}, {"repeat", "{LEFT 5000}"}, {"mixed", mixed}};
}

std::vector<FakeKeyEvent> Record(const std::string& text) {
  FakeKeyboard kb;
  SendKeys(text.c_str(), false, kb);
  return kb.events;
}

// Hides the concrete type, so neither loop gets its calls devirtualised and inlined away.
KeyboardApi& Opaque(NoOpKeyboard& kb) {
  KeyboardApi* api = &kb;
  benchmark::DoNotOptimize(api);
  return *api;
}

void BM_SendKeys(benchmark::State& state, std::string text, size_t events) {
  NoOpKeyboard kb;
  KeyboardApi& api = Opaque(kb);
  for (auto _ : state) benchmark::DoNotOptimize(SendKeys(text.c_str(), false, api));
  benchmark::DoNotOptimize(kb.sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * events));
}

void BM_Baseline(benchmark::State& state, std::vector<FakeKeyEvent> events) {
  NoOpKeyboard kb;
  KeyboardApi& api = Opaque(kb);
  for (auto _ : state)
    for (const auto& e : events) api.KeybdEvent(e.vk, e.scan, e.flags, e.extra);
  benchmark::DoNotOptimize(kb.sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * events.size()));
}

// Ratios from CPU time: the machines we measure on are shared, and wall time there mostly
// measures the neighbours.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> nsPerIteration;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        nsPerIteration[run.benchmark_name()] = run.GetAdjustedCPUTime();  // ns per iteration
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, size_t> eventCounts;
  for (const auto& s : Sequences()) {
    const auto events = Record(s.text);
    eventCounts[s.name] = events.size();
    benchmark::RegisterBenchmark((std::string("SendKeys/") + s.name).c_str(), BM_SendKeys, s.text, events.size());
    benchmark::RegisterBenchmark((std::string("Baseline/") + s.name).c_str(), BM_Baseline, events);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-10s %8s %16s %16s %8s\n", "sequence", "events", "SendKeys ev/s", "baseline ev/s", "ratio");
  for (const auto& [name, events] : eventCounts) {
    const double sendNs = reporter.nsPerIteration["SendKeys/" + name];
    const double baseNs = reporter.nsPerIteration["Baseline/" + name];
    if (sendNs <= 0 || baseNs <= 0) continue;
    std::printf("%-10s %8zu %16.0f %16.0f %8.2f\n", name.c_str(), events, events * 1e9 / sendNs, events * 1e9 / baseNs,
                sendNs / baseNs);
  }
  benchmark::Shutdown();
  return 0;
}
