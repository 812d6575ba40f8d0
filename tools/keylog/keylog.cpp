// Target window for end-to-end tests: records every key message it receives, in order, one line
// each, to the file named on the command line:
//   READY 0                  once the window is shown and has asked for the focus
//   KEYDOWN <vk> <repeat>    WM_KEYDOWN / WM_SYSKEYDOWN ("SYSKEYDOWN")
//   KEYUP <vk>               WM_KEYUP / WM_SYSKEYUP ("SYSKEYUP")
//   CHAR <code>              WM_CHAR / WM_SYSCHAR ("SYSCHAR"), the character code in decimal
//   FOCUS 1 / FOCUS 0        the window gained / lost the keyboard focus
//   KEYTIME <vk> <ms>        with --times as second argument: the tick count when a key-down
//                            arrived, for timing the road of a key
// Each line is flushed at once so a test can poll the file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FILE* g_log = nullptr;
bool g_times = false;

void Record(const char* what, unsigned value, int extra = -1) {
  if (!g_log) return;
  if (extra >= 0)
    std::fprintf(g_log, "%s %u %d\n", what, value, extra);
  else
    std::fprintf(g_log, "%s %u\n", what, value);
  std::fflush(g_log);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
      if (g_times) Record("KEYTIME", static_cast<unsigned>(wParam), static_cast<int>(GetTickCount() & 0x7FFFFFFF));
      Record("KEYDOWN", static_cast<unsigned>(wParam), (lParam >> 30) & 1);
      return 0;
    case WM_SYSKEYDOWN: Record("SYSKEYDOWN", static_cast<unsigned>(wParam), (lParam >> 30) & 1); return 0;
    case WM_KEYUP: Record("KEYUP", static_cast<unsigned>(wParam)); return 0;
    case WM_SYSKEYUP: Record("SYSKEYUP", static_cast<unsigned>(wParam)); return 0;
    case WM_CHAR: Record("CHAR", static_cast<unsigned>(wParam)); return 0;
    case WM_SYSCHAR: Record("SYSCHAR", static_cast<unsigned>(wParam)); return 0;
    case WM_SETFOCUS: Record("FOCUS", 1); return 0;
    case WM_KILLFOCUS: Record("FOCUS", 0); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 2) return 2;
  g_log = std::fopen(__argv[1], "w");
  if (!g_log) return 3;
  g_times = __argc > 2 && std::strcmp(__argv[2], "--times") == 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "TavrelKeyTarget";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "Tavrel key target", WS_OVERLAPPEDWINDOW, 600, 80, 360, 200,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 4;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  Record("READY", 0);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  std::fclose(g_log);
  return 0;
}
