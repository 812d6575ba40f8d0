/*
 * Tests the window's pure decision helpers against tables of inputs and wanted results: which
 * command-line arguments turn on logging and a minimized start, the sign-in start command, splash
 * and window placement, log trimming, when toolbar actions run, the two action radios, list column
 * widths and the hook status texts. Each helper takes plain values and needs no window, so every
 * case reads as input beside expected output.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Shell.h"

// Only element 0 is compared, exactly and case-sensitively, so a trailing space, another case or a
// later position all fail.
TEST(Shell, OnlyAnExactFirstDebugArgumentTurnsLoggingOn) {
  EXPECT_TRUE(DebugRequested({"debug"}));
  EXPECT_TRUE(DebugRequested({"debug", "more"}));
  EXPECT_FALSE(DebugRequested({}));
  EXPECT_FALSE(DebugRequested({"Debug"}));
  EXPECT_FALSE(DebugRequested({"DEBUG"}));
  EXPECT_FALSE(DebugRequested({"x", "debug"}));
  EXPECT_FALSE(DebugRequested({"debug "}));
}

// The table shows "debug" also counting when it directly follows a leading "-minimized", but not
// after any other argument, while "-minimized" must match exactly with its dash and lower case.
TEST(Shell, MinimizedGoesWithDebugInEitherOrder) {
  struct Case {
    std::vector<std::string> args;
    bool debug, minimized;
  };
  const Case cases[] = {
      {{"-minimized"}, false, true},
      {{"debug", "-minimized"}, true, true},
      {{"-minimized", "debug"}, true, true},
      {{"-minimized", "x", "debug"}, false, true},
      {{"-minimized", "-minimized"}, false, true},
      {{"-Minimized"}, false, false},
      {{"/minimized"}, false, false},
      {{"minimized"}, false, false},
      {{"debug"}, true, false},
  };
  // Joining the arguments as "[a][b]" makes each failure message name the case that failed.
  for (const Case& c : cases) {
    std::string args;
    for (const auto& a : c.args) args += "[" + a + "]";
    EXPECT_EQ(DebugRequested(c.args), c.debug) << args;
    EXPECT_EQ(MinimizedRequested(c.args), c.minimized) << args;
  }
}

// The path is wrapped in double quotes because it may hold spaces, and " -minimized" follows the
// closing quote.
TEST(Shell, StartWithWindowsQuotesThePathAndStartsMinimized) {
  EXPECT_EQ(StartWithWindowsCommand("C:\\Program Files\\Tavrel\\Tavrel.exe"),
            "\"C:\\Program Files\\Tavrel\\Tavrel.exe\" -minimized");
  // The argument the sign-in start passes is the one the program looks for.
  const std::string command = StartWithWindowsCommand("C:\\T\\Tavrel.exe");
  // rfind finds the closing quote and the space after it, and adding 2 skips both, so the text
  // left is the argument alone: "-minimized".
  EXPECT_TRUE(MinimizedRequested({command.substr(command.rfind("\" ") + 2)}));
}

// When either side is 200 or less the splash fills the window; once both exceed 200 it is inset by
// 50 on every side, so 578 x 448 gives left 50, top 50, width 578 - 100 = 478, height 448 - 100 =
// 348.
TEST(Shell, SplashCoversSmallWindowsAndInsetsLargerOnes) {
  struct Case { int w, h; SplashRect want; };
  const Case cases[] = {
      {200, 500, {0, 0, 200, 500}},
      {500, 200, {0, 0, 500, 200}},
      {150, 100, {0, 0, 150, 100}},
      {201, 201, {50, 50, 101, 101}},
      {578, 448, {50, 50, 478, 348}},
  };
  for (const auto& c : cases) {
    SplashRect r = SplashGeometry(c.w, c.h);
    EXPECT_EQ(r.Left, c.want.Left) << c.w << "x" << c.h;
    EXPECT_EQ(r.Top, c.want.Top) << c.w << "x" << c.h;
    EXPECT_EQ(r.Width, c.want.Width) << c.w << "x" << c.h;
    EXPECT_EQ(r.Height, c.want.Height) << c.w << "x" << c.h;
  }
}

// The window shows what the log holds (the Debug log test under Wine: 501 lines, the newest kept).
TEST(Shell, LogDropsTheOldestLinesBeyondFiveHundredBeforeEachAppend) {
  struct Case { std::size_t held, dropped; };
  // The drop count is whatever is held above 500: 501 drops 1 and 1000 drops 500, and 500 or fewer
  // drop nothing.
  const Case cases[] = {{0, 0}, {1, 0}, {499, 0}, {500, 0}, {501, 1}, {502, 2}, {1000, 500}};
  for (const auto& c : cases) EXPECT_EQ(LogLinesToDrop(c.held), c.dropped) << c.held << " lines held";
}

// A window that fits keeps its place; otherwise it is moved, with its size kept, until it lies
// inside the area, and one larger than the area is put at the area's top-left corner.
TEST(Shell, TheWindowOpensInTheWorkArea) {
  struct Case {
    const char* what;
    ScreenRect window, area, want;
  };
  const ScreenRect screen{0, 0, 1280, 1024};
  // Worked shifts: right edge 1394 passes 1280 by 114, so 529..1394 becomes 415..1280; bottom 1000
  // passes 984 by 16, giving 484..984; left 10 is 50 short of 60, giving 60..350; right 300 passes
  // 0, giving -600..0 on the left monitor.
  const Case cases[] = {
      {"fits: the designed place", {353, 279, 931, 688}, screen, {353, 279, 931, 688}},
      {"144 DPI on 1280 x 1024: moved left", {529, 418, 1394, 1012}, screen, {415, 418, 1280, 1012}},
      {"below a task bar at the bottom", {529, 500, 1000, 1000}, {0, 0, 1280, 984}, {529, 484, 1000, 984}},
      {"work area beside a task bar on the left", {10, 10, 300, 300}, {60, 0, 1280, 1024}, {60, 10, 350, 300}},
      {"larger than the area: its corner inside", {100, 100, 1500, 1200}, screen, {0, 0, 1400, 1100}},
      {"a second monitor to the left", {-1500, 200, -900, 600}, {-1920, 0, 0, 1080}, {-1500, 200, -900, 600}},
      {"off the second monitor's edge", {-300, 200, 300, 600}, {-1920, 0, 0, 1080}, {-600, 200, 0, 600}},
  };
  for (const auto& c : cases) {
    const ScreenRect r = KeepInWorkArea(c.window, c.area);
    EXPECT_EQ(r.Left, c.want.Left) << c.what;
    EXPECT_EQ(r.Top, c.want.Top) << c.what;
    EXPECT_EQ(r.Right, c.want.Right) << c.what;
    EXPECT_EQ(r.Bottom, c.want.Bottom) << c.what;
  }
}

// An action runs only when enabled, and a keyboard shortcut reaches the macro actions (new,
// delete) only while the macros tab is shown; other actions run from a shortcut on any tab.
TEST(Shell, ShortcutsReachTheMacroActionsOnlyOnTheMacrosTab) {
  struct Case {
    ToolAction action;
    bool enabled, fromShortcut, macrosTab, runs;
  };
  const Case cases[] = {
      {ToolAction::NewMacro, true, false, false, true},     // the button itself, from any tab
      {ToolAction::NewMacro, true, true, true, true},
      {ToolAction::NewMacro, true, true, false, false},     // Ctrl+N in the Debug log tab
      {ToolAction::DeleteMacro, true, true, false, false},  // Del while renaming a keyboard
      {ToolAction::DeleteMacro, false, false, true, false},  // nothing selected
      {ToolAction::StartEvent, true, true, false, true},
      {ToolAction::StartEvent, false, false, true, false},  // no client library
      {ToolAction::Exit, true, true, false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToolActionRuns(c.action, c.enabled, c.fromShortcut, c.macrosTab), c.runs)
        << static_cast<int>(c.action) << c.enabled << c.fromShortcut << c.macrosTab;
}

// The bool chooses the clicked radio, true for the simulator one and false for the keyboard one,
// and the result checks that one and clears its partner.
TEST(Shell, ChoosingOneActionRadioClearsTheOther) {
  // The system checked the clicked radio but left its disabled partner checked.
  ActionRadios both{true, true};
  EXPECT_FALSE(ClickActionRadio(both, false).Simulator);
  EXPECT_TRUE(ClickActionRadio(both, false).Keyboard);
  EXPECT_FALSE(ClickActionRadio(both, true).Keyboard);
  EXPECT_TRUE(ClickActionRadio(both, true).Simulator);
  // A click that checked nothing (a disabled radio) changes nothing.
  ActionRadios keyboard{true, false};
  EXPECT_TRUE(ClickActionRadio(keyboard, true).Keyboard);
  EXPECT_FALSE(ClickActionRadio(keyboard, true).Simulator);
}

// The name column is held between 50 and 400 at 96 DPI, scaled by dpi / 96 (75 to 600 at 144), and
// the system ID column gets the rest of the list but never less than 20 scaled the same way.
TEST(Shell, KeyboardListColumnsStayWithinTheirLimitsAtEveryDpi) {
  struct Case {
    int name, list, dpi;
    KeyboardColumns fitted;
  };
  // Worked: at 96 DPI, 390 of 400 leaves 10, raised to the minimum 20; at 120 DPI a list of 0
  // still gives 20 * 120 / 96 = 25; at 144 DPI a name of 900 is cut to 600, leaving 400.
  const Case cases[] = {
      {100, 500, 96, {100, 400}},  {10, 500, 96, {50, 450}},    {900, 500, 96, {400, 100}},
      {390, 400, 96, {390, 20}},   {10, 500, 144, {75, 425}},   {900, 1000, 144, {600, 400}},
      {100, 0, 120, {100, 25}},
  };
  for (const Case& c : cases) {
    const KeyboardColumns got = FitKeyboardColumnWidths(c.name, c.list, c.dpi);
    EXPECT_EQ(got.Name, c.fitted.Name) << c.name << " " << c.list << " " << c.dpi;
    EXPECT_EQ(got.SystemId, c.fitted.SystemId) << c.name << " " << c.list << " " << c.dpi;
  }
  EXPECT_TRUE(NameColumnWidthAllowed(50, 96));
  EXPECT_FALSE(NameColumnWidthAllowed(49, 96));
  EXPECT_TRUE(NameColumnWidthAllowed(400, 96));
  EXPECT_FALSE(NameColumnWidthAllowed(401, 96));
  // 74 is just below the 75 minimum at 144 DPI, while 600 is exactly its maximum.
  EXPECT_FALSE(NameColumnWidthAllowed(74, 144));
  EXPECT_TRUE(NameColumnWidthAllowed(600, 144));
}

// Whether the hook is set or not, its text must be found among the texts the hook panel is given.
TEST(Shell, EveryHookStatusIsOneOfThePanelsTexts) {
  const std::vector<std::string> texts = StatusPanelTexts(kPanelHook);
  for (bool set : {true, false})
    EXPECT_NE(std::find(texts.begin(), texts.end(), HookStatusText(set)), texts.end()) << set;
  EXPECT_STREQ(HookStatusText(true), "Keyb hook OK");
  EXPECT_STREQ(HookStatusText(false), "Keyb hook ERR");
}
