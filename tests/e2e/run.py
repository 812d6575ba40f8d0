#!/usr/bin/env python3
"""Runs the end-to-end tests: every test_* function of tests/e2e/test_*.py, one after another.

usage: run.py --arch x64 --build build/x64 [-k substring] [--results file]

Prints one line per test and, at the end, "N passed, N failed". With --results, writes
"passed failed" there for the test command's summary. The environment (WINEPREFIX, DISPLAY, WINE)
comes from scripts/wine-env.sh.
"""
import argparse
import importlib.util
import inspect
import os
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import harness  # noqa: E402


def discover(pattern):
    tests = []
    for name in sorted(os.listdir(HERE)):
        if not (name.startswith("test_") and name.endswith(".py")):
            continue
        module_spec = importlib.util.spec_from_file_location(name[:-3], os.path.join(HERE, name))
        module = importlib.util.module_from_spec(module_spec)
        module_spec.loader.exec_module(module)
        for fname, fn in inspect.getmembers(module, inspect.isfunction):
            if fname.startswith("test_") and fn.__module__ == module.__name__:
                full = f"{name[:-3]}.{fname}"
                if not pattern or pattern in full:
                    tests.append((full, fn, inspect.getsourcelines(fn)[1]))
    # Keep the order in which tests are written in each file.
    tests.sort(key=lambda t: (t[0].split(".")[0], t[2]))
    return [(n, f) for n, f, _ in tests]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--arch", default="x64")
    ap.add_argument("--build", required=True)
    ap.add_argument("-k", dest="pattern", default="")
    ap.add_argument("--results")
    a = ap.parse_args()
    wine = os.environ.get("WINE")
    if not wine:
        sys.exit("WINE is not set: source scripts/wine-env.sh and call tavrel_wine_prefix first")
    build = os.path.abspath(a.build)
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="tavrel-e2e-") as workdir:
        for name, fn in discover(a.pattern):
            ctx = harness.Context(a.arch, build, wine, dict(os.environ), workdir)
            start = time.monotonic()
            try:
                fn(ctx)
                passed += 1
                print(f"PASS {a.arch} {name} ({time.monotonic() - start:.1f}s)", flush=True)
            except Exception:
                failed += 1
                print(f"FAIL {a.arch} {name} ({time.monotonic() - start:.1f}s)", flush=True)
                traceback.print_exc(file=sys.stdout)
            finally:
                ctx.cleanup()
    print(f"e2e {a.arch}: {passed} passed, {failed} failed")
    if a.results:
        with open(a.results, "w") as f:
            f.write(f"{passed} {failed}\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
