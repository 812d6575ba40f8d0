#pragma once
// What the Windows tests share: waiting for an effect with a bound, the program's folder (the
// test peers are built beside it), child processes and windows of the test's own.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace wintest {

// Generous: Wine on a shared machine is slow at times, but an effect that never comes must fail
// the test, not hang it.
constexpr DWORD kWaitBoundMs = 30000;

// Handles the messages waiting for this thread now. A quit message is dropped: a test's window
// that closes posts one, and it must not end anything else.
void PumpMessages();

// Polls `done` until it holds or `boundMs` passed, handling this thread's messages meanwhile, so
// the test's own windows keep answering (hook notifications, sent messages). True when it held.
bool WaitFor(const std::function<bool()>& done, DWORD boundMs = kWaitBoundMs);

// The same without handling any message: for a test that takes messages itself, or that needs
// the windows of this thread not to answer meanwhile.
bool WaitWithoutPumping(const std::function<bool()>& done, DWORD boundMs = kWaitBoundMs);

// The test program's folder, ending in a backslash.
std::string ProgramFolder();

bool FileExists(const std::string& path);

// A child process started from a command line; killed when the object goes while it still runs.
class TestProcess {
 public:
  explicit TestProcess(std::string commandLine);
  ~TestProcess();
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  bool Started() const { return Process_ != nullptr; }
  bool Exited() const;
  // Waits until it has ended; true when it did within the bound.
  bool WaitExit(DWORD boundMs = kWaitBoundMs);
  // The exit code once it has ended, STILL_ACTIVE before.
  DWORD ExitCode() const;
  // Ends it at once (as a crash or a kill from the task manager would) and waits until it is gone.
  void Kill();

 private:
  HANDLE Process_ = nullptr;
};

// A top-level window of the test's own on the calling thread, whose messages go to `handler`;
// what the handler leaves unanswered (nullopt) goes to DefWindowProc. Destroyed with the object
// unless it was destroyed before.
class TestWindow {
 public:
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
  explicit TestWindow(Handler handler, const char* title = "test window", DWORD style = WS_OVERLAPPED,
                      RECT place = {0, 0, 10, 10});
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND Handle() const { return Handle_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  Handler Handler_;
  HWND Handle_ = nullptr;
};

}  // namespace wintest
