"""The hook library with the real program: a stopped Tavrel holds up no key that is not bound and
a bound key only for the hook's bound; a second start leaves one window.

The delays are printed, not checked: a machine under load may take longer, and a timing check
that fails on a slow machine is a flaky test. What is checked is that the keys arrive.
"""
import os
import shutil
import signal
import tempfile
import time

from harness import wait_until
from wine_keyboard import ini_with_macros

F5 = 116


def macro_ini():
    return ini_with_macros("Pad", [{"Keyboard": "Pad", "Name": "M", "KeyCode": F5, "Action": "SEQ", "Sequence": "ab"}])


def delay_until(condition, what):
    start = time.monotonic()
    wait_until(condition, timeout=30, interval=0.005, what=what)
    return time.monotonic() - start


def test_stopped_program_holds_up_no_unbound_key_and_a_bound_key_only_for_the_bound(ctx):
    app = ctx.start_tavrel(ini=macro_ini())
    target = ctx.start_target()
    ctx.key("F5")
    target.wait_chars("ab")
    os.kill(app.proc.pid, signal.SIGSTOP)
    try:
        ctx.key("x")
        unbound_s = delay_until(lambda: target.chars().endswith("x"), "an unbound key while Tavrel is stopped")
        ctx.key("F5")
        bound_s = delay_until(lambda: F5 in target.keydowns(), "a bound key once the hook stops waiting")
        ctx.key("y")
        after_s = delay_until(lambda: target.chars().endswith("y"), "an unbound key after that")
    finally:
        os.kill(app.proc.pid, signal.SIGCONT)
    # Answering again, the program is asked again: a trigger fires its macro and is swallowed.
    fired_before = target.chars().count("ab")
    passed_before = target.keydowns().count(F5)

    def fires_again():
        ctx.key("F5")
        return target.chars().count("ab") > fired_before

    wait_until(fires_again, timeout=30, interval=0.2, what="the macro to fire again")
    print(f"  stopped Tavrel: unbound key arrived after {unbound_s * 1000:.0f} ms, bound key after"
          f" {bound_s * 1000:.0f} ms, the next unbound key after {after_s * 1000:.0f} ms; presses of the"
          f" trigger that passed while the hook found the window again:"
          f" {target.keydowns().count(F5) - passed_before}")


def test_a_second_start_shows_the_running_window_and_ends(ctx):
    app = ctx.start_tavrel(ini=macro_ini())
    windows = ctx.xdotool("search", "--name", "^Tavrel$").split()
    assert len(windows) == 1, windows
    # Another copy in another folder: one instance per session, wherever it was started from.
    folder = tempfile.mkdtemp(prefix="tavrel-second-", dir=ctx.workdir)
    for name in ("Tavrel.exe", "Keytrap.dll"):
        shutil.copy(os.path.join(ctx.build, name), folder)
    second = ctx.spawn([os.path.join(folder, "Tavrel.exe")], cwd=folder)
    wait_until(lambda: second.poll() is not None, timeout=60, what="the second start to end")
    assert second.returncode == 0
    assert ctx.xdotool("search", "--name", "^Tavrel$").split() == windows
    assert app.ask("alive") == "1"
    assert not os.path.exists(os.path.join(folder, "tavrel.ini")), "the second start wrote a configuration"
    # The running one still works: its hook still catches the trigger.
    target = ctx.start_target()
    ctx.key("F5")
    target.wait_chars("ab")
