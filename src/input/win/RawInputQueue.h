#pragma once
// The window's raw-input messages as the routing takes them while it answers a hook
// notification: without dispatching anything else, so no other notification runs inside it.
#include <windows.h>

#include <deque>

#include "input/KeyRouter.h"

class Win32RawInputQueue final : public RawInputSource {
 public:
  void SetWindow(HWND window) { Window_ = window; }
  bool TakeWaiting(std::optional<RawKeyInput>& record, uint32_t& timeMs) override;
  void WaitForInput(uint32_t ms) override;
  uint32_t NowMs() override;

 private:
  void ReadBatch();

  HWND Window_ = nullptr;
  std::deque<std::optional<RawKeyInput>> Batch_;  // read from the system, not yet handed out
};
