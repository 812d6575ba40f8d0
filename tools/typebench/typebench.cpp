// typebench type N VK     types N presses of the virtual key VK into a focused window of its own
//                         thread and prints "typed N keys in <us> us" once the window has every
//                         key-up. Keys carry the program's synthetic-key marker, so a running
//                         Tavrel is asked about them (when bound) but never fires a macro.
// typebench ask N VK      sends N hook notifications for VK (a first key-down) to the running
//                         Tavrel window, as the hook library does, and N WM_NULL round trips to
//                         the same window; prints "ask p50 <us> p99 <us> max <us>" and
//                         "null p50 <us> p99 <us> max <us>".
// Exits 2 on a usage error, 3 when the window or Tavrel cannot be found.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "keytrap/Keytrap.h"
#include "model/SyntheticKeys.h"

namespace {


std::atomic<long> g_keyUps{0};
std::atomic<long> g_wanted{-1};  // the target signals g_done when it has this many key-ups
HANDLE g_done = nullptr;
std::atomic<HWND> g_target{nullptr};

LRESULT CALLBACK TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYUP || msg == WM_SYSKEYUP) {
    if (++g_keyUps == g_wanted) SetEvent(g_done);
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RunTarget() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = TargetProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TavrelTypeBench";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "Tavrel type bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                              300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  if (hwnd) {
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
  }
  g_target = hwnd ? hwnd : HWND_DESKTOP;
  MSG msg;
  while (hwnd && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

double Micros(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1e6 / static_cast<double>(f.QuadPart);
}

void Press(BYTE vk, bool up) {
  keybd_event(vk, static_cast<BYTE>(MapVirtualKeyA(vk, 0)), up ? KEYEVENTF_KEYUP : 0, kSyntheticKeyMarker);
}

int Type(long count, BYTE vk) {
  g_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread target(RunTarget);
  while (!g_target) Sleep(1);
  if (g_target == HWND_DESKTOP) {
    target.join();
    return 3;
  }
  // The window has the focus once a first key reaches it; not part of the timing.
  Press(vk, false);
  Press(vk, true);
  for (int i = 0; i < 3000 && g_keyUps < 1; ++i) Sleep(10);
  if (g_keyUps < 1) return 3;
  g_keyUps = 0;
  g_wanted = count;
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (long i = 0; i < count; ++i) {
    Press(vk, false);
    Press(vk, true);
  }
  WaitForSingleObject(g_done, INFINITE);
  QueryPerformanceCounter(&end);
  std::printf("typed %ld keys in %.0f us\n", count, Micros(start, end));
  PostMessageA(g_target, WM_CLOSE, 0, 0);
  target.join();
  return 0;
}

void PrintPercentiles(const char* what, std::vector<double>& us) {
  std::sort(us.begin(), us.end());
  const auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
  std::printf("%s p50 %.1f p99 %.1f max %.1f\n", what, at(0.5), at(0.99), us.back());
}

int Ask(long count, BYTE vk) {
  HWND tavrel = FindWindowA("TTavrelForm", nullptr);
  if (!tavrel) return 3;
  const LPARAM firstDown = static_cast<LPARAM>(1 | (MapVirtualKeyA(vk, 0) << 16));
  std::vector<double> ask, null;
  for (long i = 0; i < count; ++i) {
    LARGE_INTEGER a, b, c;
    DWORD_PTR answer = 0;
    QueryPerformanceCounter(&a);
    SendMessageTimeoutA(tavrel, kHookMessage, vk, firstDown, SMTO_NORMAL, 10000, &answer);
    QueryPerformanceCounter(&b);
    SendMessageTimeoutA(tavrel, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
    QueryPerformanceCounter(&c);
    ask.push_back(Micros(a, b));
    null.push_back(Micros(b, c));
  }
  PrintPercentiles("ask", ask);
  PrintPercentiles("null", null);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const long count = std::strtol(argv[2], nullptr, 10);
  const auto vk = static_cast<BYTE>(std::strtoul(argv[3], nullptr, 10));
  if (count <= 0 || !vk) return 2;
  if (std::strcmp(argv[1], "type") == 0) return Type(count, vk);
  if (std::strcmp(argv[1], "ask") == 0) return Ask(count, vk);
  return 2;
}
