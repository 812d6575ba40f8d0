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

TEST(Shell, LogTrimsToFiveHundredBeforeEachAppend) {
  EXPECT_EQ(LogLinesToDrop(0), 0u);
  EXPECT_EQ(LogLinesToDrop(500), 0u);
  EXPECT_EQ(LogLinesToDrop(501), 1u);
  // Simulate 600 appends: the log never exceeds 501 lines and ends with the last 501.
  std::size_t lines = 0;
  for (int i = 0; i < 600; ++i) lines = lines - LogLinesToDrop(lines) + 1;
  EXPECT_EQ(lines, 501u);
}
