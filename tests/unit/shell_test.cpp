#include <gtest/gtest.h>

#include "app/Shell.h"

TEST(Shell, OnlyAnExactFirstDebugArgumentTurnsLoggingOn) {
  EXPECT_TRUE(DebugRequested({"debug"}));
  EXPECT_TRUE(DebugRequested({"debug", "more"}));
  EXPECT_FALSE(DebugRequested({}));
  EXPECT_FALSE(DebugRequested({"Debug"}));
  EXPECT_FALSE(DebugRequested({"DEBUG"}));
  EXPECT_FALSE(DebugRequested({"x", "debug"}));
  EXPECT_FALSE(DebugRequested({"debug "}));
}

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
  const Case cases[] = {{0, 0}, {1, 0}, {499, 0}, {500, 0}, {501, 1}, {502, 2}, {1000, 500}};
  for (const auto& c : cases) EXPECT_EQ(LogLinesToDrop(c.held), c.dropped) << c.held << " lines held";
}

TEST(Shell, TheWindowOpensInTheWorkArea) {
  struct Case {
    const char* what;
    ScreenRect window, area, want;
  };
  const ScreenRect screen{0, 0, 1280, 1024};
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
