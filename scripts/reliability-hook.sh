#!/usr/bin/env bash
# Reliability of Keytrap.dll when the window it asks is stopped or killed, with a stand-in for
# the program (tools/hookhost: sets the hook, swallows Z) and the key target (tools/keylog),
# keys typed with xdotool under Xvfb.
#   scripts/reliability-hook.sh [BUILD_DIR]        (default build/x64; x64 only)
# Prints the delay of each key from xdotool to the target's WM_KEYDOWN and the per-key cost of
# typing with the hook set against without it, measured in the same run. Exits non-zero when a
# key is lost, a key waits much longer than the hook's bound, or the hook does not work again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/x64}" && pwd)
source "$root/scripts/wine-env.sh"
tavrel_display
tavrel_wine_prefix x64
bound_ms=300  # the hook library's wait for an answer
work=$(mktemp -d /tmp/tavrel-hookrel-XXXXXX)
hostlog=$work/host.txt
keylog=$work/keys.txt
host_pid=""
target_pid=""
cleanup() {
  [ -n "$host_pid" ] && { kill -CONT "$host_pid" 2>/dev/null || true; kill "$host_pid" 2>/dev/null || true; }
  [ -n "$target_pid" ] && kill "$target_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
winpath() { echo "Z:${1//\//\\}"; }
# count LINE FILE: how many lines of FILE equal LINE (the Windows programs write CRLF).
count() { local n; n=$(tr -d '\r' 2>/dev/null < "$2" | grep -c "^$1\$") || true; echo "${n:-0}"; }
# wait_count LINE FILE N BOUND_MS: polls until FILE holds N lines equal to LINE.
wait_count() {
  local deadline=$(( $(now_ms) + $4 ))
  while [ "$(count "$1" "$2")" -lt "$3" ]; do
    [ "$(now_ms)" -gt "$deadline" ] && return 1
    sleep 0.01
  done
}
# press XKEY VK: types one key and prints the milliseconds until the target has its key-down.
press() {
  local before start
  before=$(count "KEYDOWN $2 0" "$keylog")
  start=$(now_ms)
  xdotool key "$1"
  if wait_count "KEYDOWN $2 0" "$keylog" $((before + 1)) $((bound_ms * 4)); then
    echo $(( $(now_ms) - start ))
  else
    echo lost
  fi
}
# burst N: types N keys (a) without pause and prints the ms until the last key-down arrived.
burst() {
  local before start
  before=$(count "KEYDOWN 65 0" "$keylog")
  start=$(now_ms)
  xdotool key --delay 0 $(yes a | head -n "$1" | tr '\n' ' ')
  wait_count "KEYDOWN 65 0" "$keylog" $((before + $1)) 60000 || { echo lost; return; }
  echo $(( $(now_ms) - start ))
}
within_bound() { [ "$1" != lost ] && [ "$1" -le $((bound_ms + 3000)) ]; }
quick() { [ "$1" != lost ] && [ "$1" -le 1500 ]; }

"$WINE" "$build/hookhost.exe" "$(winpath "$hostlog")" 90 >/dev/null 2>&1 &
host_pid=$!
deadline=$(( $(now_ms) + 60000 ))
until grep -q '^READY' "$hostlog" 2>/dev/null; do [ "$(now_ms)" -gt "$deadline" ] && { echo "hookhost did not start"; exit 1; }; sleep 0.1; done
# The hook reaches processes started after it: start the target now.
"$WINE" "$build/tools/keylog.exe" "$(winpath "$keylog")" >/dev/null 2>&1 &
target_pid=$!
wait_count "READY 0" "$keylog" 1 60000 || { echo "key target did not start"; exit 1; }
xid=""
for _ in $(seq 1 100); do xid=$(xdotool search --name '^Tavrel key target$' 2>/dev/null | head -n1) && [ -n "$xid" ] && break; sleep 0.1; done
[ -n "$xid" ] || { echo "no X window for the key target"; exit 1; }
xdotool windowfocus --sync "$xid"

echo "hook set, host answering:"
d=$(press a 65); echo "  key a: $d ms"; quick "$d" || fail "key with the host answering: $d"
hooks=$(count "HOOK 90" "$hostlog")
# Swallowed, so it never reaches the target: wait for the host's note instead. (A bare "wait" on
# a backgrounded press would also wait for the host and the target, which run on.)
xdotool key z
wait_count "HOOK 90" "$hostlog" $((hooks + 1)) 20000 || fail "the host never saw Z"
d=$(press a 65); [ "$(count "KEYDOWN 90 0" "$keylog")" -eq 0 ] || fail "Z reached the target while the host swallows it"
echo "  Z swallowed: $([ "$(count "KEYDOWN 90 0" "$keylog")" -eq 0 ] && echo yes || echo no)"
with_hook=$(burst 100); echo "  100 keys typed: $with_hook ms"

kill -STOP "$host_pid"
echo "host stopped (kill -STOP):"
for k in b:66 c:67 d:68 z:90; do
  d=$(press "${k%%:*}" "${k##*:}"); echo "  key ${k%%:*}: $d ms"
  within_bound "$d" || fail "key ${k%%:*} with the host stopped: $d"
done
kill -CONT "$host_pid"
echo "host continued (kill -CONT):"
hooks=$(count "HOOK 70" "$hostlog")
# After a host that did not answer, the hook lets keys pass unasked and asks again once the host
# answered a few looks in a row, 250 ms apart: type until a key finds the host answering (each key
# still arrives at once).
start=$(now_ms)
presses=0
while :; do
  d=$(press f 70); presses=$((presses + 1)); echo "  key f: $d ms"; quick "$d" || fail "key after CONT: $d"
  wait_count "HOOK 70" "$hostlog" $((hooks + 1)) 200 && break
  [ $(( $(now_ms) - start )) -gt 10000 ] && { fail "no notification after CONT"; break; }
done
echo "  the host was asked again at key $presses, $(( $(now_ms) - start )) ms after CONT"
downs=$(count "KEYDOWN 90 0" "$keylog")
hooks=$(count "HOOK 90" "$hostlog")
xdotool key z
wait_count "HOOK 90" "$hostlog" $((hooks + 1)) 20000 || fail "the host never saw Z after CONT"
press a 65 >/dev/null
[ "$(count "KEYDOWN 90 0" "$keylog")" -eq "$downs" ] && echo "  Z swallowed again: yes" || fail "Z passed after CONT"

kill -9 "$host_pid"; host_pid=""
echo "host killed (kill -9):"
for k in g:71 h:72 z:90; do
  d=$(press "${k%%:*}" "${k##*:}"); echo "  key ${k%%:*}: $d ms"; quick "$d" || fail "key after kill -9: $d"
done
without_hook=$(burst 100); echo "  100 keys typed: $without_hook ms"
if [ "$with_hook" != lost ] && [ "$without_hook" != lost ]; then
  echo "per-key cost with the hook / without: $(awk "BEGIN { printf \"%.2f\", $with_hook / $without_hook }")" \
       "($with_hook ms / $without_hook ms for 100 keys)"
fi
[ "$failures" -eq 0 ] && echo "reliability: all checks passed" || { echo "reliability: $failures check(s) failed"; exit 1; }
