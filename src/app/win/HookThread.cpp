#include "HookThread.h"

#include "keytrap/Keytrap.h"

namespace {

// Posted to the hook thread: the keys to ask about have changed.
constexpr UINT kApplyKeys = WM_APP + 1;

// Waits for `handle` while answering messages sent to this thread's windows: the hook thread may
// be asking one of them at this moment.
void WaitAnswering(HANDLE handle) {
  while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

bool HookThread::Start(HWND window, UINT message) {
  if (Thread_) return Started_;
  Window_ = window;
  Message_ = message;
  Started_ = false;
  {
    // A hook just set asks about every key until it is told otherwise.
    std::lock_guard<std::mutex> lock(KeysMutex_);
    Keys_ = {};
    AskEveryKey_ = true;
  }
  Ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!Ready_) return false;
  Thread_ = CreateThread(nullptr, 0, Run, this, 0, &ThreadId_);
  if (Thread_) WaitAnswering(Ready_);
  CloseHandle(Ready_);
  Ready_ = nullptr;
  if (Thread_ && !Started_) Stop();
  return Started_;
}

void HookThread::SetKeys(const std::array<uint32_t, 8>& keys, bool askEveryKey) {
  {
    std::lock_guard<std::mutex> lock(KeysMutex_);
    // Loading a configuration reports every macro added; only a change is worth the thread's time.
    if (Keys_ == keys && AskEveryKey_ == askEveryKey) return;
    Keys_ = keys;
    AskEveryKey_ = askEveryKey;
  }
  if (Thread_) PostThreadMessageA(ThreadId_, kApplyKeys, 0, 0);
}

void HookThread::Stop() {
  if (!Thread_) return;
  PostThreadMessageA(ThreadId_, WM_QUIT, 0, 0);
  WaitAnswering(Thread_);
  CloseHandle(Thread_);
  Thread_ = nullptr;
  ThreadId_ = 0;
  Started_ = false;
}

void HookThread::ApplyKeys() {
  std::array<uint32_t, 8> keys;
  bool askEveryKey;
  {
    std::lock_guard<std::mutex> lock(KeysMutex_);
    keys = Keys_;
    askEveryKey = AskEveryKey_;
  }
  bool anyKey = askEveryKey;
  for (uint32_t word : keys) anyKey = anyKey || word != 0;
  if (!anyKey) {
    if (Hooked_) FreeHook();
    Hooked_ = false;
    return;
  }
  if (!Hooked_) Hooked_ = (SetHook(Window_, Message_) & 0xFF) != 0;
  static_assert(sizeof(keys) == 8 * sizeof(DWORD), "the hook library takes 256 bits in 8 words");
  if (Hooked_) SetHookKeys(reinterpret_cast<const DWORD*>(keys.data()), askEveryKey);
}

DWORD WINAPI HookThread::Run(void* param) {
  auto* self = static_cast<HookThread*>(param);
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the queue, before anyone posts to it
  self->Hooked_ = (SetHook(self->Window_, self->Message_) & 0xFF) != 0;
  self->Started_ = self->Hooked_;
  const bool started = self->Started_;
  SetEvent(self->Ready_);
  if (!started) return 1;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == kApplyKeys) {
      self->ApplyKeys();
      continue;
    }
    DispatchMessageA(&msg);
  }
  if (self->Hooked_) FreeHook();
  self->Hooked_ = false;
  return 0;
}
