#include "app/Shell.h"

bool DebugRequested(const std::vector<std::string>& args) { return !args.empty() && args.front() == "debug"; }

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
