// Program entry: one main window, one message loop.
#include <windows.h>

#include <string>
#include <vector>

#include "TavrelForm.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  TTavrelForm form(std::move(args));
  TavrelForm = &form;
  if (!form.Create(instance, showCommand)) return 1;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  TavrelForm = nullptr;
  return 0;
}
