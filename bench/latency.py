#!/usr/bin/env python3
"""The road of a key under Wine, in one run:
  - trigger: from a bound key's key-down to the first key-down its macro types, both as a low-level
    keyboard observer (tools/keyobserver.exe) sees them;
  - baseline: from a plain key-down, as the observer sees it, to its arrival in the target window.
Also the firing storm: a bound key pressed with no pause, as many times as asked, every firing in
order (the same check as the reliability suite, at a larger count).

usage: latency.py --build build/x64 [--presses 50] [--storm 1000] [--json out.json]
The environment (WINE, WINEPREFIX, DISPLAY) comes from scripts/wine-env.sh. Medians and maxima in
milliseconds (the system's tick count, so a figure below a tick reads 0).
"""
import argparse
import json
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402
from harness import wait_until  # noqa: E402
from wine_keyboard import ini_with_macros  # noqa: E402

F5, X = 116, 88
MARKER = 13


def read_lines(path):
    try:
        with open(path, encoding="latin-1") as f:
            return [line.split() for line in f if line.strip()]
    except FileNotFoundError:
        return []


def tick_difference(later, earlier):
    return (later - earlier) % (1 << 31)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--presses", type=int, default=50)
    ap.add_argument("--storm", type=int, default=1000)
    ap.add_argument("--json")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    with tempfile.TemporaryDirectory(prefix="tavrel-latency-") as workdir:
        ctx = harness.Context("x64", build, os.environ["WINE"], dict(os.environ), workdir)
        try:
            ini = ini_with_macros("Pad", [{"Keyboard": "Pad", "Name": "Trigger", "KeyCode": F5, "Action": "SEQ",
                                           "Sequence": "a"}])
            app = ctx.start_tavrel(ini=ini)
            observed = os.path.join(workdir, "observer.txt")
            ctx.spawn([os.path.join(build, "keyobserver.exe"), harness.to_windows_path(observed), "--times"])
            wait_until(lambda: os.path.exists(observed + ".ready"), what="the observer")
            target_log = os.path.join(workdir, "target.txt")
            earlier = set(ctx.xdotool("search", "--name", "^Tavrel key target$").split())
            ctx.spawn([os.path.join(build, "tools", "keylog.exe"), harness.to_windows_path(target_log), "--times"])
            xid = wait_until(lambda: [x for x in ctx.xdotool("search", "--name", "^Tavrel key target$").split()
                                      if x not in earlier], what="the target window")[0]
            ctx.xdotool("windowfocus", "--sync", xid)
            wait_until(lambda: ["FOCUS", "1"] in read_lines(target_log), what="the target's focus")

            trigger, plain = [], []
            for _ in range(a.presses):
                seen = len(read_lines(observed))
                ctx.key("F5")
                # F5 down from the keyboard, then our 'A' down carrying the marker.
                def macro_key():
                    events = read_lines(observed)[seen:]
                    down = next((e for e in events if e[0] == str(F5) and e[2] in ("0", "1")), None)
                    ours = next((e for e in events if e[0] == "65" and e[3] == str(MARKER) and e[2] in ("0", "1")), None)
                    return (down, ours) if down and ours else None
                down, ours = wait_until(macro_key, what="the macro's first key")
                trigger.append(tick_difference(int(ours[5]), int(down[5])))

                seen = len(read_lines(observed))
                arrived = sum(1 for e in read_lines(target_log) if e[0] == "KEYTIME")
                ctx.key("x")
                down = wait_until(lambda: next((e for e in read_lines(observed)[seen:]
                                                if e[0] == str(X) and e[2] in ("0", "1")), None),
                                  what="the plain key at the observer")
                got = wait_until(lambda: [e for e in read_lines(target_log) if e[0] == "KEYTIME"][arrived:] or None,
                                 what="the plain key in the target")
                plain.append(tick_difference(int(got[0][2]), int(down[5])))

            # The storm: presses with no pause; each firing types one 'a' into the target.
            before = sum(1 for e in read_lines(target_log) if e == ["CHAR", "97"])
            storm_seen = len(read_lines(observed))
            start = time.monotonic()
            for i in range(0, a.storm, 100):
                ctx.xdotool("key", "--delay", "0", *["F5"] * min(100, a.storm - i))
            def counts():
                lines = read_lines(target_log)
                return (sum(1 for e in lines if e == ["CHAR", "97"]) - before,
                        sum(1 for e in lines if e[0] == "KEYDOWN" and e[1] == str(F5)))
            # Until every press shows as a firing or as a leaked key, or nothing moves for 30 s.
            last, still_since = None, time.monotonic()
            while sum(counts()) < a.storm and time.monotonic() - still_since < 30:
                now = counts()
                if now != last:
                    last, still_since = now, time.monotonic()
                time.sleep(0.2)
            storm_s = time.monotonic() - start
            fired, leaked = counts()
            # The k-th trigger of the storm and the k-th key its macros typed: the time from a
            # trigger's raw input to its answer, plus the moment the firing takes.
            events = read_lines(observed)[storm_seen:]
            downs = [int(e[5]) for e in events if e[0] == str(F5) and e[2] in ("0", "1")]
            typed = [int(e[5]) for e in events if e[0] == "65" and e[3] == str(MARKER) and e[2] in ("0", "1")]
            lags = [tick_difference(t, d) for d, t in zip(downs, typed)]
            result = {
                "trigger_median_ms": statistics.median(trigger), "trigger_max_ms": max(trigger),
                "plain_median_ms": statistics.median(plain), "plain_max_ms": max(plain),
                "storm": a.storm, "storm_fired": fired, "storm_leaked": leaked, "storm_s": storm_s,
                "storm_trigger_to_macro_median_ms": statistics.median(lags) if lags else None,
                "storm_trigger_to_macro_max_ms": max(lags) if lags else None,
            }
            app.close()
        finally:
            ctx.cleanup()
    print(json.dumps(result, indent=1))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(result, f)
    return 0 if result["storm_fired"] == a.storm and result["storm_leaked"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
