// Program entry: one main window, one message loop that gives it dialog-style keyboard
// navigation and the tool bar mnemonics. One instance per session: a second start brings the
// running window to the front and ends. Two would each hook the keyboard, ask each other's
// windows and write the same configuration file.
#include <windows.h>

#include <string>
#include <vector>

#include "ControlIds.h"
#include "TavrelForm.h"
#include "app/Shell.h"

namespace {

constexpr char kInstanceMutex[] = "Local\\Tavrel.Instance";

bool ProcessAlive(DWORD processId) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return false;
  const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return alive;
}

// The window of a running instance; null while there is none, or only one whose process ends.
HWND RunningWindow() {
  HWND window = FindWindowA(TAVREL_FORM_CLASS, nullptr);
  DWORD processId = 0;
  if (!window || !GetWindowThreadProcessId(window, &processId) || !ProcessAlive(processId)) return nullptr;
  return window;
}

// Owned by the running instance for its whole life, and released when it ends, however it ends.
// Decides whether this start is the one instance: the mutex is free (or left by an instance that
// was killed), or another instance runs. An instance that is just ending may still hold it for a
// moment, and one that is just starting has no window yet: both are waited for a while.
class SingleInstance {
 public:
  // `showRunning`: a start that finds another instance brings its window back, also from the
  // notification area; one that was asked to start minimized (at sign-in) leaves it as it is.
  explicit SingleInstance(bool showRunning) : Mutex_(CreateMutexA(nullptr, FALSE, kInstanceMutex)) {
    if (!Mutex_) {
      Owned_ = true;  // a mutex that cannot be made does not keep the program from starting
      return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      const DWORD wait = WaitForSingleObject(Mutex_, attempt == 0 ? 0 : 100);
      if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        Owned_ = true;
        return;
      }
      if (HWND running = RunningWindow()) {
        if (!showRunning) return;
        DWORD processId = 0;
        GetWindowThreadProcessId(running, &processId);
        AllowSetForegroundWindow(processId);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(running, kShowFromTrayMessage, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        SetForegroundWindow(running);
        return;
      }
    }
  }
  ~SingleInstance() {
    if (!Mutex_) return;
    if (Owned_) ReleaseMutex(Mutex_);
    CloseHandle(Mutex_);
  }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  bool Owned() const { return Owned_; }

 private:
  HANDLE Mutex_;
  bool Owned_ = false;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  SingleInstance single(!MinimizedRequested(args));
  if (!single.Owned()) return 0;
  TTavrelForm form(std::move(args));
  TavrelForm = &form;
  if (!form.Create(instance, showCommand)) return 1;

  ACCEL keys[] = {
      {FALT | FVIRTKEY, 'N', IDA_NEWMACRO},
      {FALT | FVIRTKEY, 'D', IDA_DELETEMACRO},
      {FALT | FVIRTKEY, 'X', IDA_FILEEXIT},
  };
  HACCEL accelerators = CreateAcceleratorTableA(keys, static_cast<int>(sizeof keys / sizeof keys[0]));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    HWND main = form.Handle();
    if (main && accelerators && TranslateAcceleratorA(main, accelerators, &msg)) continue;
    if (main && IsDialogMessageA(main, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (accelerators) DestroyAcceleratorTable(accelerators);
  TavrelForm = nullptr;
  return 0;
}
