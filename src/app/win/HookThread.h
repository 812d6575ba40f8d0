#pragma once
// The thread that owns the keyboard hook.
//
// For programs of the other architecture (the 32-bit Tavrel on 64-bit Windows) and for Store
// apps, the system runs a global hook on the thread that set it. On the window's thread those
// programs could not type while the window is busy (connecting to the simulator, loading the
// configuration, typing a long sequence). This thread does nothing but pump messages, so those
// calls run here at once and reach the window across threads, with the hook's bounded wait.
//
// While no key is to be asked, the thread removes the hook altogether: no program then runs it,
// and typing costs what it costs without Tavrel.
#include <windows.h>

#include <array>
#include <cstdint>
#include <mutex>

class HookThread {
 public:
  HookThread() = default;
  ~HookThread() { Stop(); }
  HookThread(const HookThread&) = delete;
  HookThread& operator=(const HookThread&) = delete;

  // Starts the thread and sets the hook on it for `window`; the result of SetHook. The thread
  // ends at once when the hook could not be set. Until SetKeys, every key is asked.
  bool Start(HWND window, UINT message);
  // The keys to ask about (bit vk % 32 of word vk / 32), or every key. Applied on the thread,
  // shortly after the call.
  void SetKeys(const std::array<uint32_t, 8>& keys, bool askEveryKey);
  // Removes the hook on its thread and ends the thread. Does nothing when none runs.
  void Stop();

 private:
  static DWORD WINAPI Run(void* self);
  void ApplyKeys();

  HANDLE Thread_ = nullptr;
  DWORD ThreadId_ = 0;
  HWND Window_ = nullptr;
  UINT Message_ = 0;
  HANDLE Ready_ = nullptr;
  bool Started_ = false;
  bool Hooked_ = false;  // on the thread: the hook is set now

  std::mutex KeysMutex_;  // the keys travel from the window's thread to this one
  std::array<uint32_t, 8> Keys_{};
  bool AskEveryKey_ = true;
};
