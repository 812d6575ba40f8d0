#!/usr/bin/env python3
"""Takes the README's screenshots: the Macros tab with a selected macro, and learn mode.

usage: python3 scripts/screenshots.py [--build build/x64] [--out docs]
Run after `source scripts/wine-env.sh; tavrel_display; tavrel_wine_prefix x64`. The window runs
in a Wine virtual desktop so it has its frame without a window manager.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import harness  # noqa: E402
from ids import IDC_MACROSLB, IDC_SETBUTTON, IDC_SPLASHPANEL  # noqa: E402
from wine_keyboard import ini_with_macros  # noqa: E402

CONFIG = ini_with_macros("Button box", [
    {"Keyboard": "Button box", "Name": "Gear down", "KeyCode": 116, "Action": "SIMC", "SCEvent": "GEAR_DOWN"},
    {"Keyboard": "Button box", "Name": "ATC: say again", "KeyCode": 117, "Action": "SEQ",
     "Sequence": "^{F1}{ENTER}"},
    {"Keyboard": "Button box", "Name": "Flaps up", "KeyCode": 118, "Action": "SIMC", "SCEvent": "FLAPS_UP"},
    {"Keyboard": "Button box", "Name": "Checklist", "KeyCode": 119, "Action": "SEQ",
     "Sequence": "+check{TAB 2}done~"},
])


def shoot(env, path):
    # The desktop around the window is one colour: trim it away.
    subprocess.run(["import", "-window", "root", "-crop", "1024x768+0+0", "-trim", "+repage", path],
                   env=env, check=True)
    print(f"screenshot: {path}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "x64"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs"))
    a = ap.parse_args()
    wine, env = os.environ["WINE"], dict(os.environ, TAVREL_PROBE_DESKTOP="tavrel")
    with tempfile.TemporaryDirectory() as folder:
        for name in ("Tavrel.exe", "Keytrap.dll"):
            shutil.copy(os.path.join(a.build, name), folder)
        with open(os.path.join(folder, "tavrel.ini"), "w", newline="") as f:
            f.write(CONFIG)
        app = subprocess.Popen([wine, "explorer", "/desktop=tavrel,1024x768", os.path.join(folder, "Tavrel.exe")],
                               cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ctx = harness.Context("x64", os.path.abspath(a.build), wine, env, folder)
        probe = ctx.probe()
        try:
            probe.ask("wait 60000")
            probe.ask(f"listselect {IDC_MACROSLB} 1")
            harness.wait_until(lambda: probe.ask(f"listsel {IDC_MACROSLB}") == "1", what="the selection")
            harness.time.sleep(1)  # let the paint finish; nothing is measured
            shoot(env, os.path.join(a.out, "screenshot-main.png"))
            probe.ask(f"click {IDC_SETBUTTON}")
            harness.wait_until(lambda: probe.ask(f"visible {IDC_SPLASHPANEL}") == "1", what="learn mode")
            harness.time.sleep(1)
            shoot(env, os.path.join(a.out, "screenshot-learn.png"))
        finally:
            probe.close()
            subprocess.run([os.path.join(os.path.dirname(wine), "wineserver"), "-k"], env=env)
            app.wait()


if __name__ == "__main__":
    main()
