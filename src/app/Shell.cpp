#include "app/Shell.h"

bool DebugRequested(const std::vector<std::string>& args) { return !args.empty() && args.front() == "debug"; }

SplashRect SplashGeometry(int outerWidth, int outerHeight) {
  if (outerWidth <= 200 || outerHeight <= 200) return {0, 0, outerWidth, outerHeight};
  return {50, 50, outerWidth - 100, outerHeight - 100};
}
