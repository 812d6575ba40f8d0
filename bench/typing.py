#!/usr/bin/env python3
"""What typing costs with Tavrel running, under Wine: tools/typebench.exe types 200 presses of Q
into a window of its own (so the hook library runs in its thread for every key) and times them.

  without Tavrel                                     the baseline
  Tavrel with 1,000 macros bound to other keys       Q is not bound: the hook must not ask
  the same plus a macro bound to Q                   every press is asked (the keys carry the
                                                     synthetic-key marker, so nothing fires)

and the time Tavrel takes to answer one hook question, against a WM_NULL round trip to the same
window, which is what the hook library's answer bound is measured against.

usage: typing.py --build build/x64 [--runs 5] [--json out.json]     medians of the runs
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
from wine_keyboard import SYSTEM_ID  # noqa: E402

VK_Q = 0x51
KEYS = 200
OTHER_KEYS = [vk for vk in list(range(0x30, 0x3A)) + list(range(0x41, 0x5B)) + list(range(0x70, 0x7C)) if vk != VK_Q]


def ini(bind_q):
    lines = ["[Keyboard.0]", "Name=Pad", f"SystemID={SYSTEM_ID}", ""]
    if bind_q is None:  # no macro at all
        return "\r\n".join(lines)
    keys = [OTHER_KEYS[i % len(OTHER_KEYS)] for i in range(1000)] + ([VK_Q] if bind_q else [])
    for i, vk in enumerate(keys):
        lines += [f"[Macro.{i}]", "Keyboard=Pad", f"Name=M{i}", f"KeyCode={vk}", "Action=SEQ", "Sequence=x", ""]
    return "\r\n".join(lines)


def run(wine, build, *args):
    out = subprocess.run([wine, os.path.join(build, "tools", "typebench.exe"), *map(str, args)],
                         capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        raise SystemExit(f"typebench {args}: exit {out.returncode}")
    return out.stdout


def typing_us(wine, build):
    m = re.search(r"typed \d+ keys in (\d+) us", run(wine, build, "type", KEYS, VK_Q))
    return float(m.group(1))


class Tavrel:
    def __init__(self, wine, build, tmp, bind_q):
        self.folder = tempfile.mkdtemp(dir=tmp)
        for name in ("Tavrel.exe", "Keytrap.dll"):
            shutil.copy(os.path.join(build, name), self.folder)
        with open(os.path.join(self.folder, "tavrel.ini"), "w", encoding="latin-1") as f:
            f.write(ini(bind_q))
        self.proc = subprocess.Popen([wine, os.path.join(self.folder, "Tavrel.exe")], cwd=self.folder,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tavrel$"],
                                 capture_output=True, text=True).stdout.strip():
            if time.monotonic() > deadline:
                raise SystemExit("Tavrel's window did not appear")
            time.sleep(0.05)

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--json")
    a = ap.parse_args()
    wine = os.environ["WINE"]
    results = {"without": [], "none": [], "other": [], "bound": []}
    asks, nulls = [], []
    with tempfile.TemporaryDirectory() as tmp:
        for _ in range(a.runs):
            results["without"].append(typing_us(wine, a.build))
            for case, bind_q in (("none", None), ("other", False), ("bound", True)):
                tavrel = Tavrel(wine, a.build, tmp, bind_q)
                try:
                    results[case].append(typing_us(wine, a.build))
                    if case == "other":
                        out = run(wine, a.build, "ask", 2000, VK_Q)
                        asks.append(float(re.search(r"^ask p50 \S+ p99 (\S+)", out, re.M).group(1)))
                        nulls.append(float(re.search(r"^null p50 \S+ p99 (\S+)", out, re.M).group(1)))
                        print(out.strip(), file=sys.stderr)
                finally:
                    tavrel.stop()
    summary = {case: statistics.median(v) for case, v in results.items()}
    summary["ask_p99_us"] = statistics.median(asks)
    summary["null_p99_us"] = statistics.median(nulls)
    summary["keys"] = KEYS
    print(json.dumps(summary, indent=1))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(summary, f)


if __name__ == "__main__":
    main()
