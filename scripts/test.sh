#!/usr/bin/env bash
# Installs what is missing, builds every architecture and runs every test tier:
#   native unit tests (AddressSanitizer + UndefinedBehaviorSanitizer), a short fuzzing run,
#   the Windows tests and the end-to-end tests under Wine for x64 and x86.
# Ends with one line "N passed, N failed[, N skipped]"; exits non-zero when anything failed.
# A tier that cannot run on this machine (x86 under Wine needs a kernel that runs 32-bit code)
# is reported as skipped, with the reason.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
results="$root/build/results"
passed=0 failed=0 skipped=0

count_xml() {  # adds the counts of a GoogleTest XML report; a missing report is one failure
  local xml=$1 label=$2
  if [ ! -s "$xml" ]; then
    echo "!! $label: no report (the test program crashed or did not start)"
    failed=$((failed + 1)); return
  fi
  read -r t f < <(python3 - "$xml" <<'PY'
import sys, xml.etree.ElementTree as ET
r = ET.parse(sys.argv[1]).getroot()
tests = int(r.get("tests", 0)); bad = int(r.get("failures", 0)) + int(r.get("errors", 0))
print(tests - int(r.get("disabled", 0)), bad)
PY
)
  echo "== $label: $((t - f)) passed, $f failed"
  passed=$((passed + t - f)); failed=$((failed + f))
}

stage() { echo; echo "=== $* ==="; }

stage "installing packages"
bash scripts/install-deps.sh || { echo "package installation failed"; echo "0 passed, 1 failed"; exit 1; }

stage "building native, x64, x86"
if ! scripts/build.sh native x64 x86; then
  echo "build failed"; echo "0 passed, 1 failed"; exit 1
fi
rm -rf "$results"; mkdir -p "$results"

stage "hook library image, x64 and x86 (read from the files)"
for arch in x64 x86; do
  if python3 tests/pe/check_keytrap.py "build/$arch" "$arch"; then
    passed=$((passed + 1)); echo "== hook library image $arch: passed"
  else
    failed=$((failed + 1)); echo "== hook library image $arch: FAILED"
  fi
done

stage "native unit tests (ASan, UBSan)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build/native/unit_tests --gtest_output="xml:$results/native.xml" --gtest_brief=1
count_xml "$results/native.xml" "native unit tests"

if [ -x scripts/fuzz.sh ]; then
  stage "fuzzing (short run)"
  if scripts/fuzz.sh "${TAVREL_FUZZ_SECONDS:-20}"; then
    passed=$((passed + 1)); echo "== fuzzing: passed"
  else
    failed=$((failed + 1)); echo "== fuzzing: FAILED"
  fi
fi

source scripts/wine-env.sh
tavrel_display
for arch in x64 x86; do
  if ! tavrel_can_run "$arch"; then
    stage "Windows and end-to-end tests, $arch"
    echo "== skipped: this machine cannot run $arch programs under Wine (its kernel runs no 32-bit code);"
    echo "   the $arch build above compiled with warnings as errors"
    skipped=$((skipped + 2))
    continue
  fi
  tavrel_wine_prefix "$arch"
  if [ -x "build/$arch/win_tests.exe" ]; then
    stage "Windows tests under Wine, $arch"
    win_xml="$results/win-$arch.xml"
    (cd "build/$arch" && timeout 900 "$WINE" win_tests.exe --gtest_output="xml:Z:${win_xml//\//\\}" --gtest_brief=1)
    count_xml "$win_xml" "Windows tests $arch"
  fi
  stage "end-to-end tests under Wine, $arch"
  timeout 2400 python3 tests/e2e/run.py --arch "$arch" --build "build/$arch" --results "$results/e2e-$arch.txt"
  if read -r p f < "$results/e2e-$arch.txt" 2>/dev/null; then
    passed=$((passed + p)); failed=$((failed + f))
  else
    echo "!! e2e $arch: no results"; failed=$((failed + 1))
  fi
  "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true
done

echo
if [ $skipped -gt 0 ]; then
  echo "$passed passed, $failed failed, $skipped skipped"
else
  echo "$passed passed, $failed failed"
fi
[ $failed -eq 0 ]
