// Program entry: one main window, one message loop that gives it dialog-style keyboard
// navigation and the tool bar mnemonics. One instance per session: a second start brings the
// running window to the front and ends. Two would each hook the keyboard, ask each other's
// windows and write the same configuration file.
#include <windows.h>

#include <string>
#include <vector>

#include "ControlIds.h"
#include "TavrelForm.h"

namespace {

constexpr char kInstanceMutex[] = "Local\\Tavrel.Instance";

// The running instance may still be making its window: look for it a while.
void ShowRunningInstance() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (HWND running = FindWindowA(TAVREL_FORM_CLASS, nullptr)) {
      if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
      SetForegroundWindow(running);
      return;
    }
    Sleep(50);
  }
}

// Closes the instance mutex at the end of WinMain, after the window is gone.
class InstanceMutex {
 public:
  InstanceMutex() : Handle_(CreateMutexA(nullptr, FALSE, kInstanceMutex)), First_(GetLastError() != ERROR_ALREADY_EXISTS) {}
  ~InstanceMutex() {
    if (Handle_) CloseHandle(Handle_);
  }
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;
  // False when another instance holds the name. A mutex that cannot be made at all does not keep
  // the program from starting.
  bool First() const { return !Handle_ || First_; }

 private:
  HANDLE Handle_;
  bool First_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  InstanceMutex single;
  if (!single.First()) {
    ShowRunningInstance();
    return 0;
  }
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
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
