#!/usr/bin/env bash
# Runs every benchmark and prints one table: each figure, its baseline measured in the same run,
# and the ratio. Builds what it needs (an optimised native build without sanitizers, and x64).
# Usage: scripts/bench.sh [--markdown] [--runs N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh >/dev/null
scripts/build.sh bench x64 >/dev/null
source scripts/wine-env.sh
tavrel_display
tavrel_wine_prefix x64
# Only one Tavrel runs per session: one left running (by the run command, say) would turn every
# start measured here into a second start that ends at once.
"$(dirname "$WINE")/wineserver" -k 2>/dev/null || true
"$(dirname "$WINE")/wineserver" -w 2>/dev/null || true
prefix=${TAVREL_BUILD_PREFIX:-}
python3 bench/report.py --bench "build/${prefix}bench" --win "build/${prefix}x64" "$@"
