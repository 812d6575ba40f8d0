#include "app/Shell.h"

#include <algorithm>

bool DebugRequested(const std::vector<std::string>& args) {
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
  if (outerWidth <= 200 || outerHeight <= 200) return {0, 0, outerWidth, outerHeight};
  return {50, 50, outerWidth - 100, outerHeight - 100};
}

ScreenRect KeepInWorkArea(ScreenRect window, ScreenRect workArea) {
  auto shift = [](int start, int end, int areaStart, int areaEnd) {
    if (end > areaEnd) start -= end - areaEnd;
    return start < areaStart ? areaStart : start;
  };
  const int width = window.Right - window.Left, height = window.Bottom - window.Top;
  const int left = shift(window.Left, window.Right, workArea.Left, workArea.Right);
  const int top = shift(window.Top, window.Bottom, workArea.Top, workArea.Bottom);
  return {left, top, left + width, top + height};
}
