/*
 * Provides the Windows test helpers: bounded waits that poll a condition with or without handling
 * this thread's messages, the module's folder, a child-process wrapper and a window whose
 * procedure forwards to a std::function. TestWindow registers one shared window class per module
 * and passes `this` through CreateWindowExA, so Proc can find the object from WM_NCCREATE on. Proc
 * clears that link at WM_NCDESTROY, so later messages and the destructor no longer touch a window
 * that is gone.
 */
#include "support/WinTest.h"

namespace wintest {

namespace {
constexpr DWORD kPollMs = 10;
constexpr char kWindowClass[] = "TavrelTestWindow";
}  // namespace

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The deadline is checked only after done() fails, so a condition that already holds returns true
// even with a bound of 0. MsgWaitForMultipleObjects sleeps at most kPollMs but wakes early when
// input arrives, and PumpMessages then handles it.
bool WaitFor(const std::function<bool()>& done, DWORD boundMs) {
  const ULONGLONG deadline = GetTickCount64() + boundMs;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
    PumpMessages();
  }
  return true;
}

bool WaitWithoutPumping(const std::function<bool()>& done, DWORD boundMs) {
  const ULONGLONG deadline = GetTickCount64() + boundMs;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(kPollMs);
  }
  return true;
}

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  // GetModuleFileNameA returns the count of characters copied, so `s` holds exactly the path. On
  // failure n is 0 and the result is empty, because find_last_of gives npos and npos + 1 wraps to
  // 0.
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TestProcess::TestProcess(std::string commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessA may write into its command-line buffer, hence the by-value copy and data(). On
  // failure Process_ stays null: Started() is false, the other members do nothing, and ExitCode
  // reports STILL_ACTIVE. The thread handle is not used, so it is closed at once.
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
  CloseHandle(pi.hThread);
  Process_ = pi.hProcess;
}

TestProcess::~TestProcess() {
  if (Process_ == nullptr) return;
  // Kill waits for the child to end, so the handle is closed only after the child is gone or the
  // bound has passed.
  if (!Exited()) Kill();
  CloseHandle(Process_);
}

bool TestProcess::Exited() const { return Process_ != nullptr && WaitForSingleObject(Process_, 0) == WAIT_OBJECT_0; }

bool TestProcess::WaitExit(DWORD boundMs) {
  return Process_ != nullptr && WaitForSingleObject(Process_, boundMs) == WAIT_OBJECT_0;
}

DWORD TestProcess::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (Process_ != nullptr) GetExitCodeProcess(Process_, &code);
  return code;
}

void TestProcess::Kill() {
  if (Process_ == nullptr) return;
  TerminateProcess(Process_, 1);
  // TerminateProcess can return before the process has ended; the wait lets Exited() report true
  // right after Kill.
  WaitForSingleObject(Process_, kWaitBoundMs);
}

TestWindow::TestWindow(Handler handler, const char* title, DWORD style, RECT place) : Handler_(std::move(handler)) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  // The class is registered once per module; later windows find it through GetClassInfoA and reuse
  // it.
  if (!GetClassInfoA(instance, kWindowClass, &wc)) {
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
  }
  // `this` goes in as the creation parameter, and Proc stores the HWND at WM_NCCREATE rather than
  // from this return value, so Handle_ is already set when the handler sees the creation messages.
  CreateWindowExA(0, kWindowClass, title, style, place.left, place.top, place.right - place.left,
                  place.bottom - place.top, nullptr, nullptr, instance, this);
}

TestWindow::~TestWindow() {
  if (Handle_ != nullptr) DestroyWindow(Handle_);
}

LRESULT CALLBACK TestWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages that come before WM_NCCREATE find no object linked yet and go straight to
  // DefWindowProcA.
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TestWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->Handle_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  std::optional<LRESULT> answer;
  if (self->Handler_) answer = self->Handler_(hwnd, msg, wParam, lParam);
  // Once WM_NCDESTROY has been handled the window is gone. Clearing the link sends any later
  // message to DefWindowProcA, and a null Handle_ keeps the destructor from destroying the window
  // a second time.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->Handle_ = nullptr;
  }
  return answer ? *answer : DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace wintest
