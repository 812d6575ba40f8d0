// Program entry: one main window, one message loop that gives it dialog-style keyboard
// navigation and the tool bar mnemonics.
#include <windows.h>

#include <string>
#include <vector>

#include "ControlIds.h"
#include "TavrelForm.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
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
