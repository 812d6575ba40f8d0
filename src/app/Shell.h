#pragma once
// Decisions of the application shell that do not need a window.
#include <cstddef>
#include <string>
#include <vector>

// The argument that starts the program in the notification area; the start with Windows gives it.
inline constexpr const char* kMinimizedArgument = "-minimized";
// True when the first argument (after the program name) is exactly "debug". "-minimized" is
// passed over, so it may come before "debug" as well as after it.
bool DebugRequested(const std::vector<std::string>& args);
// True when one of the arguments is exactly "-minimized".
bool MinimizedRequested(const std::vector<std::string>& args);
// The command the current user's Run key holds to start the program at sign-in: the program's
// full path in quotes (it may hold blanks), then "-minimized".
std::string StartWithWindowsCommand(const std::string& programPath);

struct SplashRect {
  int Left, Top, Width, Height;
};
// Where the "Press a key" panel goes for a window of the given outer size.
SplashRect SplashGeometry(int outerWidth, int outerHeight);

struct ScreenRect {
  int Left, Top, Right, Bottom;
};
// Where the main window opens: at its designed place when it fits in the work area of its
// monitor, otherwise moved, not resized, into that area; a window larger than the area keeps
// its top-left corner, and with it its caption, inside.
ScreenRect KeepInWorkArea(ScreenRect window, ScreenRect workArea);

// The debug log keeps at most this many lines before a new one is appended.
constexpr std::size_t kLogKeptLines = 500;
// How many lines to delete from the top before appending to a log that holds `lines` lines.
inline std::size_t LogLinesToDrop(std::size_t lines) { return lines > kLogKeptLines ? lines - kLogKeptLines : 0; }

// The status bar's panels, left to right.
enum StatusPanel : int { kPanelSimulator = 0, kPanelHook = 1, kPanelLibrary = 2, kPanelSave = 3 };
inline constexpr int kStatusPanelCount = 4;
// The hook panel's text once the hook library was asked to set the hook.
const char* HookStatusText(bool hookSet);
// Every text the panel may show, so the bar can give it room for the widest from the start.
std::vector<std::string> StatusPanelTexts(StatusPanel panel);

// The tool bar's actions.
enum class ToolAction { StartEvent, Exit, NewMacro, DeleteMacro };
// Whether an action that was asked for runs: never while its button is disabled, and New and
// Delete by their shortcut keys only while the Macros tab is shown (in another tab the keys
// belong to what has the focus there).
bool ToolActionRuns(ToolAction action, bool enabled, bool fromShortcut, bool macrosTabShown);

// The editor's two action radios after one was clicked: choosing one clears the other, also
// when the other is disabled (the simulator radio is disabled without the client library), which
// the system's automatic radio logic would pass over.
struct ActionRadios {
  bool Keyboard = false, Simulator = false;
};
ActionRadios ClickActionRadio(ActionRadios now, bool simulatorClicked);

// The keyboard list's columns, in pixels at the given DPI: "Name" between 50 and 400 (at 96 DPI),
// "System ID" filling the rest of the list, never narrower than 20.
struct KeyboardColumns {
  int Name = 0, SystemId = 0;
};
bool NameColumnWidthAllowed(int width, int dpi);
KeyboardColumns FitKeyboardColumnWidths(int nameWidth, int listWidth, int dpi);
