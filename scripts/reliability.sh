#!/usr/bin/env bash
# The reliability suite, long form (the test command runs the quick form of its first part):
#   firings  tests/e2e/test_reliability.py with 1,000 macro firings in a row, 10 rounds of the
#            error box while bound keys arrive, and 50 kills during a save;
#   hook     the end-to-end test of the hook with a stand-in for its program stopped, continued
#            and killed (tests/e2e/test_hook.py, also in the test command): no key may be lost;
#   fuzz     scripts/fuzz.sh 600: each fuzzer for 10 minutes.
# Usage: scripts/reliability.sh [firings|hook|fuzz]...   (default: all three; x64 only)
# Environment: TAVREL_RELIABILITY_FIRINGS (1000), TAVREL_RELIABILITY_BOX_ROUNDS (10),
#   TAVREL_RELIABILITY_KILLS (50),
#   TAVREL_FUZZ_LONG_SECONDS (600); TAVREL_BUILD_PREFIX, TAVREL_DISPLAY, TAVREL_WINE_BASE as for
#   the other scripts.
# Prints every figure again at the end; exits non-zero when a part failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
parts=("$@"); [ ${#parts[@]} -eq 0 ] && parts=(firings hook fuzz)
for p in "${parts[@]}"; do
  case $p in firings|hook|fuzz) ;; *) echo "unknown part: $p (firings, hook or fuzz)" >&2; exit 2 ;; esac
done
build="build/${TAVREL_BUILD_PREFIX:-}x64"
logs=$(mktemp -d /tmp/tavrel-reliability-XXXXXX)
trap 'rm -rf "$logs"' EXIT
failed=()
wants() { local p; for p in "${parts[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }

source scripts/wine-env.sh
if wants firings || wants hook; then
  scripts/build.sh x64 >/dev/null || { echo "the x64 build failed"; exit 1; }
  tavrel_display || exit 1
  tavrel_wine_prefix x64 || exit 1
fi

if wants firings; then
  echo "=== firings, error box, kills during a save ==="
  TAVREL_RELIABILITY_FIRINGS=${TAVREL_RELIABILITY_FIRINGS:-1000} \
  TAVREL_RELIABILITY_BOX_ROUNDS=${TAVREL_RELIABILITY_BOX_ROUNDS:-10} \
  TAVREL_RELIABILITY_KILLS=${TAVREL_RELIABILITY_KILLS:-50} \
    python3 tests/e2e/run.py --arch x64 --build "$build" -k test_reliability 2>&1 | tee "$logs/firings.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed+=(firings)
  "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true
fi

if wants hook; then
  echo "=== the hook with its program stopped, continued and killed ==="
  python3 tests/e2e/run.py --arch x64 --build "$build" -k test_hook.test_the_hook_lets_every_key_through 2>&1 |
    tee "$logs/hook.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed+=(hook)
  "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true
fi

if wants fuzz; then
  seconds=${TAVREL_FUZZ_LONG_SECONDS:-600}
  echo "=== fuzzing, ${seconds} s per fuzzer ==="
  scripts/fuzz.sh "$seconds" 2>&1 | tee "$logs/fuzz.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed+=(fuzz)
fi

echo
echo "=== figures ==="
if wants firings; then
  echo "firings, error box, kills ($build):"
  grep -E '^  (firings|error box|kills)' "$logs/firings.txt" || echo "  (none: see the output above)"
fi
if wants hook; then
  echo "hook ($build):"
  grep -E '^  hook: ' "$logs/hook.txt" | sed 's/^  hook: /  /' || echo "  (none: see the output above)"
fi
if wants fuzz; then
  echo "fuzzing:"
  grep -E ' executions in ' "$logs/fuzz.txt" | sed 's/^/  /'
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "reliability: FAILED: ${failed[*]}"
  exit 1
fi
echo "reliability: every part passed (${parts[*]})"
