#!/usr/bin/env python3
"""Start-up time and peak memory of Tavrel.exe under Wine, against a minimal Win32 window program
(tools/minwindow.exe) started the same way in the same run.

usage: startup.py --build build/x64 [--runs 5] [--json out.json]
Time is measured from process start until the main window is mapped on the X display; peak memory
is the process's peak resident set (VmHWM) once the window is up. Medians of the runs are reported.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def measure(wine, exe, title, cwd):
    start = time.monotonic()
    proc = subprocess.Popen([wine, exe], cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = start + 60
    while time.monotonic() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                             capture_output=True, text=True).stdout
        if out.strip():
            break
        time.sleep(0.01)
    else:
        proc.kill()
        raise SystemExit(f"{exe}: window {title!r} did not appear")
    elapsed = time.monotonic() - start
    time.sleep(0.5)  # settle so the peak covers the first paint; not part of the timing
    peak_kb = 0
    with open(f"/proc/{proc.pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                peak_kb = int(line.split()[1])
    subprocess.run(["xdotool", "search", "--name", f"^{title}$", "windowclose"], capture_output=True)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return elapsed, peak_kb


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--json")
    a = ap.parse_args()
    wine = os.environ["WINE"]
    build = os.path.abspath(a.build)
    with tempfile.TemporaryDirectory() as folder:
        for name in ("Tavrel.exe", "Keytrap.dll"):
            shutil.copy(os.path.join(build, name), folder)
        shutil.copy(os.path.join(build, "tools", "minwindow.exe"), folder)
        # One untimed start of each warms Wine's caches the same way for both.
        measure(wine, os.path.join(folder, "minwindow.exe"), "Baseline", folder)
        measure(wine, os.path.join(folder, "Tavrel.exe"), "Tavrel", folder)
        base, tav = [], []
        for _ in range(a.runs):  # interleaved, so drift in the machine's load hits both alike
            base.append(measure(wine, os.path.join(folder, "minwindow.exe"), "Baseline", folder))
            tav.append(measure(wine, os.path.join(folder, "Tavrel.exe"), "Tavrel", folder))
    result = {
        "startup_s": statistics.median(t for t, _ in tav),
        "baseline_startup_s": statistics.median(t for t, _ in base),
        "peak_kb": statistics.median(m for _, m in tav),
        "baseline_peak_kb": statistics.median(m for _, m in base),
    }
    result["startup_ratio"] = result["startup_s"] / result["baseline_startup_s"]
    result["peak_ratio"] = result["peak_kb"] / result["baseline_peak_kb"]
    print(f"start-up to window: Tavrel {result['startup_s']*1000:.0f} ms, baseline {result['baseline_startup_s']*1000:.0f} ms, "
          f"ratio {result['startup_ratio']:.2f}")
    print(f"peak memory:        Tavrel {result['peak_kb']/1024:.1f} MiB, baseline {result['baseline_peak_kb']/1024:.1f} MiB, "
          f"ratio {result['peak_ratio']:.2f}")
    if a.json:
        with open(a.json, "w") as f:
            json.dump(result, f)


if __name__ == "__main__":
    main()
