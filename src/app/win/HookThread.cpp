#include "HookThread.h"

#include "input/Keytrap.h"

namespace {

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
  if (Thread_) return HookSet_;
  Window_ = window;
  Message_ = message;
  HookSet_ = false;
  Ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!Ready_) return false;
  Thread_ = CreateThread(nullptr, 0, Run, this, 0, &ThreadId_);
  if (Thread_) WaitAnswering(Ready_);
  CloseHandle(Ready_);
  Ready_ = nullptr;
  if (Thread_ && !HookSet_) Stop();
  return HookSet_;
}

void HookThread::Stop() {
  if (!Thread_) return;
  PostThreadMessageA(ThreadId_, WM_QUIT, 0, 0);
  WaitAnswering(Thread_);
  CloseHandle(Thread_);
  Thread_ = nullptr;
  ThreadId_ = 0;
  HookSet_ = false;
}

DWORD WINAPI HookThread::Run(void* param) {
  auto* self = static_cast<HookThread*>(param);
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the queue, before anyone posts to it
  self->HookSet_ = (SetHook(self->Window_, self->Message_) & 0xFF) != 0;
  const bool hooked = self->HookSet_;
  SetEvent(self->Ready_);
  if (!hooked) return 1;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  FreeHook();
  return 0;
}
