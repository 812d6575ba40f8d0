#pragma once
// The thread that owns the keyboard hook.
//
// For programs of the other architecture (the 32-bit Tavrel on 64-bit Windows) and for Store
// apps, the system runs a global hook on the thread that set it. On the window's thread those
// programs could not type while the window is busy (connecting to the simulator, loading the
// configuration, typing a long sequence). This thread does nothing but pump messages, so those
// calls run here at once and reach the window across threads, with the hook's bounded wait.
#include <windows.h>

class HookThread {
 public:
  HookThread() = default;
  ~HookThread() { Stop(); }
  HookThread(const HookThread&) = delete;
  HookThread& operator=(const HookThread&) = delete;

  // Starts the thread and sets the hook on it for `window`; the result of SetHook. The thread
  // ends at once when the hook could not be set.
  bool Start(HWND window, UINT message);
  // Removes the hook on its thread and ends the thread. Does nothing when none runs.
  void Stop();
  bool Running() const { return Thread_ != nullptr; }

 private:
  static DWORD WINAPI Run(void* self);

  HANDLE Thread_ = nullptr;
  DWORD ThreadId_ = 0;
  HWND Window_ = nullptr;
  UINT Message_ = 0;
  HANDLE Ready_ = nullptr;
  bool HookSet_ = false;
};
