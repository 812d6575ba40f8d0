#!/usr/bin/env python3
"""Runs every benchmark of the project and prints one table: each figure beside its baseline,
measured in the same run, and their ratio (figure / baseline; below 1 means faster or smaller).

usage: report.py --bench build/bench --win build/x64 [--runs 5] [--markdown]
The environment (WINE, WINEPREFIX, DISPLAY) comes from scripts/wine-env.sh.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def google_benchmark(program, out_dir, *args):
    """Runs a Google Benchmark program and returns {name: nanoseconds per iteration}."""
    out = os.path.join(out_dir, os.path.basename(program) + ".json")
    subprocess.run([program, f"--benchmark_out={out}", "--benchmark_out_format=json", *args],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        data = json.load(f)
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    return {b["name"]: b["real_time"] * scale[b.get("time_unit", "ns")] for b in data["benchmarks"]
            if b.get("run_type", "iteration") == "iteration"}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", required=True, help="native benchmark build (scripts/build.sh bench)")
    ap.add_argument("--win", required=True, help="Windows build (scripts/build.sh x64)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--markdown", action="store_true")
    a = ap.parse_args()
    rows = []  # (figure, value, unit, baseline name, baseline value)

    with tempfile.TemporaryDirectory() as tmp:
        print("routing benchmark...", file=sys.stderr)
        r = google_benchmark(os.path.join(a.bench, "routing_bench"), tmp)
        rows.append(("hook decision, 1,000 macros on 8 keyboards (native)", r["BM_HookMatchAtEnd/1000"], "ns/key",
                     "the same with 1 macro", r["BM_HookMatchAtEnd/1"]))
        rows.append(("hook decision, no match, 1,000 macros (native)", r["BM_HookNoMatch/1000"], "ns/key",
                     "the same with 1 macro", r["BM_HookNoMatch/1"]))

        print("key-sequence benchmark...", file=sys.stderr)
        s = google_benchmark(os.path.join(a.bench, "sendkeys_bench"), tmp)
        for name, what in (("letters", "5,000 letters"), ("repeat", "{LEFT 5000}"),
                           ("mixed", "1,000 x +ab{LEFT 2}")):
            rows.append((f"key sequence {what} (native)", s[f"SendKeys/{name}"] / 1e3, "us/call",
                         "bare loop of the same events", s[f"Baseline/{name}"] / 1e3))

        print("configuration benchmark...", file=sys.stderr)
        c = google_benchmark(os.path.join(a.bench, "config_bench"), tmp)
        rows.append(("load 1,000 macros (native)", c["LoadThroughLayer"] / 1e3, "us",
                     "read the same bytes, no parsing", c["LoadRaw"] / 1e3))
        rows.append(("save 1,000 macros (native)", c["SaveThroughLayer"] / 1e3, "us",
                     "write the same bytes", c["SaveRaw"] / 1e3))

        print("configuration under Wine...", file=sys.stderr)
        out = subprocess.run([os.environ["WINE"], os.path.join(a.win, "tools", "inibench.exe"), "1000"],
                             capture_output=True, text=True, check=True).stdout
        for what in ("save", "load"):
            m = re.search(rf"^{what}: ours ([\d.]+) s, profile functions ([\d.]+) s", out, re.M)
            rows.append((f"{what} 1,000 macros (Wine x64)", float(m.group(1)) * 1e3, "ms",
                         "per-key profile functions", float(m.group(2)) * 1e3))

        print("start-up and peak memory under Wine...", file=sys.stderr)
        js = os.path.join(tmp, "startup.json")
        subprocess.run([sys.executable, os.path.join(HERE, "startup.py"), "--build", a.win,
                        "--runs", str(a.runs), "--json", js], check=True, stdout=subprocess.DEVNULL)
        with open(js) as f:
            st = json.load(f)
        rows.append(("start-up to window (Wine x64)", st["startup_s"] * 1e3, "ms",
                     "minimal Win32 window program", st["baseline_startup_s"] * 1e3))
        rows.append(("peak memory (Wine x64)", st["peak_kb"] / 1024, "MiB",
                     "minimal Win32 window program", st["baseline_peak_kb"] / 1024))

        print("the road of a key under Wine...", file=sys.stderr)
        lj = os.path.join(tmp, "latency.json")
        subprocess.run([sys.executable, os.path.join(HERE, "latency.py"), "--build", a.win, "--json", lj],
                       check=True, stdout=subprocess.DEVNULL)
        with open(lj) as f:
            la = json.load(f)
        rows.append(("trigger key-down to its macro's first key, median (Wine x64)", la["trigger_median_ms"], "ms",
                     "plain key-down to the target, median", la["plain_median_ms"]))
        rows.append(("trigger key-down to its macro's first key, slowest (Wine x64)", la["trigger_max_ms"], "ms",
                     "plain key-down to the target, slowest", la["plain_max_ms"]))
        rows.append((f"{la['storm']:,} triggers with no pause: fired, in order (Wine x64)", la["storm_fired"],
                     "firings", "triggers pressed", la["storm"]))
        print("typing with the hook under Wine...", file=sys.stderr)
        js = os.path.join(tmp, "typing.json")
        subprocess.run([sys.executable, os.path.join(HERE, "typing.py"), "--build", a.win,
                        "--runs", str(a.runs), "--json", js], check=True, stdout=subprocess.DEVNULL)
        with open(js) as f:
            ty = json.load(f)
        typing = f"typing {ty['keys']} keys"
        without = ("the same typing without Tavrel", ty["without"] / 1e3)
        for case, what in (("none", "Tavrel without macros (no hook)"), ("other", "Tavrel, 1,000 macros on other keys"),
                           ("bound", "Tavrel, the typed key bound (every key asked)")):
            rows.append((f"{typing}, {what} (Wine x64)", ty[case] / 1e3, "ms", *without))
        # The hook's own share: the same program with and without the hook set.
        rows.append((f"{typing}, Tavrel, 1,000 macros on other keys (Wine x64)", ty["other"] / 1e3, "ms",
                     "Tavrel without macros (no hook)", ty["none"] / 1e3))
        rows.append(("hook question answered, p99 (Wine x64)", ty["ask_p99_us"], "us",
                     "WM_NULL round trip to the same window, p99", ty["null_p99_us"]))

    rows.append(("Keytrap.dll size (x64)", os.path.getsize(os.path.join(a.win, "Keytrap.dll")) / 1024, "KiB",
                 "minimal Win32 window program", os.path.getsize(os.path.join(a.win, "tools", "minwindow.exe")) / 1024))

    def fmt(v):
        return f"{v:,.1f}" if v < 1000 else f"{v:,.0f}"

    header = ("figure", "value", "unit", "baseline", "baseline value", "ratio")
    table = [(f, fmt(v), u, b, fmt(bv), f"{v / bv:.3g}" if bv else "n/a") for f, v, u, b, bv in rows]
    if a.markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "---|" * len(header))
        for row in table:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(str(r[i])) for r in [header, *table]) for i in range(len(header))]
        for row in [header, *table]:
            print("  ".join(str(c).ljust(w) if i in (0, 2, 3) else str(c).rjust(w)
                            for i, (c, w) in enumerate(zip(row, widths))))


if __name__ == "__main__":
    main()
