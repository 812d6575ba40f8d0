/*
 * Makes the shell's window-free decisions: reading the command-line flags, building the sign-in
 * command, placing the splash panel and the window, listing status-bar texts, gating tool-bar
 * actions, keeping the action radios exclusive and sizing the keyboard-list columns at a given
 * DPI.
 */
#include "app/Shell.h"

#include <algorithm>

#include "sim/SimSession.h"

bool DebugRequested(const std::vector<std::string>& args) {
  // Every "-minimized" is skipped, so ["-minimized", "debug"] counts as a debug request and ["x",
  // "debug"] does not.
  const auto first = std::find_if(args.begin(), args.end(), [](const std::string& a) { return a != kMinimizedArgument; });
  return first != args.end() && *first == "debug";
}

bool MinimizedRequested(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), kMinimizedArgument) != args.end();
}

std::string StartWithWindowsCommand(const std::string& programPath) {
  return "\"" + programPath + "\" " + kMinimizedArgument;
}

SplashRect SplashGeometry(int outerWidth, int outerHeight) {
  // A window of 200 pixels or less in either dimension gets the panel over its whole area. Larger
  // windows get a 50-pixel margin on each side, e.g. 600x400 gives the panel at 50,50 with size
  // 500x300.
  if (outerWidth <= 200 || outerHeight <= 200) return {0, 0, outerWidth, outerHeight};
  return {50, 50, outerWidth - 100, outerHeight - 100};
}

ScreenRect KeepInWorkArea(ScreenRect window, ScreenRect workArea) {
  auto shift = [](int start, int end, int areaStart, int areaEnd) {
    // The window is first pulled back by its overflow past the far edge and then clamped to the
    // near edge, so the near edge wins when the window is larger than the area. Example: 900..1100
    // in an area of 0..1000 moves to 800.
    if (end > areaEnd) start -= end - areaEnd;
    return start < areaStart ? areaStart : start;
  };
  const int width = window.Right - window.Left, height = window.Bottom - window.Top;
  const int left = shift(window.Left, window.Right, workArea.Left, workArea.Right);
  const int top = shift(window.Top, window.Bottom, workArea.Top, workArea.Bottom);
  return {left, top, left + width, top + height};
}

const char* HookStatusText(bool hookSet) { return hookSet ? "Keyb hook OK" : "Keyb hook ERR"; }

std::vector<std::string> StatusPanelTexts(StatusPanel panel) {
  switch (panel) {
    case kPanelSimulator:
      return {kSimTextNotConnected, kSimTextConnected, kSimTextOpened, kSimTextQuit, kSimTextNotAvailable};
    case kPanelHook: return {HookStatusText(true), HookStatusText(false)};
    case kPanelLibrary: return {kSimLibraryLoaded, kSimLibraryNotFound};
    case kPanelSave: return {};
  }
  // Reached only for a value outside the enum's named panels.
  return {};
}

bool ToolActionRuns(ToolAction action, bool enabled, bool fromShortcut, bool macrosTabShown) {
  if (!enabled) return false;
  const bool macroAction = action == ToolAction::NewMacro || action == ToolAction::DeleteMacro;
  // Only the shortcut path of New and Delete depends on the tab; buttons and the other actions
  // need only be enabled.
  return !(fromShortcut && macroAction && !macrosTabShown);
}

ActionRadios ClickActionRadio(ActionRadios now, bool simulatorClicked) {
  // The other radio is cleared only when the clicked one ended up checked.
  if (simulatorClicked && now.Simulator) now.Keyboard = false;
  if (!simulatorClicked && now.Keyboard) now.Simulator = false;
  return now;
}

namespace {
// Rounded as the window scales its own sizes (MulDiv).
int AtDpi(int pixelsAt96, int dpi) { return (pixelsAt96 * dpi + 48) / 96; }
}  // namespace

// AtDpi adds 48, half of 96, so the scaling rounds to the nearest pixel, e.g. 50 at 144 DPI gives
// (7200 + 48) / 96 = 75.
bool NameColumnWidthAllowed(int width, int dpi) { return width >= AtDpi(50, dpi) && width <= AtDpi(400, dpi); }

KeyboardColumns FitKeyboardColumnWidths(int nameWidth, int listWidth, int dpi) {
  // Because System ID never goes below its minimum, the two columns together may be wider than
  // listWidth.
  const int name = std::clamp(nameWidth, AtDpi(50, dpi), AtDpi(400, dpi));
  return {name, std::max(AtDpi(20, dpi), listWidth - name)};
}
