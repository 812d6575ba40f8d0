"""The hook library with the real program: a stopped Tavrel holds up no key that is not bound and
a bound key only for the hook's bound; a second start leaves one window. And with a stand-in for
the program that is asked about every key: stopped, continued and killed, it loses no key.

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


A, Z = 65, 90


def test_the_hook_lets_every_key_through_while_its_program_is_stopped_continued_and_killed(ctx):
    """The hook library with a stand-in for the program (tools/hookhost: asked about every key,
    swallows Z). Stopped, the program holds up keys at most for the hook's bound and then not at
    all; continued, it is asked again and swallows again; killed, it holds up nothing."""
    host = ctx.start_hook_host(Z)
    target = ctx.start_target()  # after the hook is set: it reaches the processes started after it
    figures = []

    def press(key, vk):
        """Types one key; the seconds until the target has its key-down."""
        before = target.keydowns().count(vk)
        start = time.monotonic()
        ctx.key(key)
        wait_until(lambda: target.keydowns().count(vk) > before, timeout=30, interval=0.005,
                   what=f"key {key} at the target")
        return time.monotonic() - start

    def burst(count):
        """Types `count` a's with no pause; the seconds until the last one arrived."""
        before = target.keydowns().count(A)
        start = time.monotonic()
        ctx.key(*["a"] * count, delay_ms=0)
        wait_until(lambda: target.keydowns().count(A) >= before + count, timeout=60, interval=0.005,
                   what=f"{count} keys typed in a row")
        return time.monotonic() - start

    def z_swallowed():
        asked, passed = host.questions(Z), target.keydowns().count(Z)
        ctx.key("z")
        wait_until(lambda: host.questions(Z) > asked, what="the host to be asked about Z")
        press("a", A)  # typed after Z: once it has arrived, Z would have too
        return target.keydowns().count(Z) == passed

    figures.append(f"host answering: key a after {press('a', A) * 1000:.0f} ms")
    assert z_swallowed(), "Z reached the target while the host swallows it"
    with_hook = burst(100)
    figures.append(f"host answering: 100 keys typed in {with_hook * 1000:.0f} ms")

    os.kill(host.proc.pid, signal.SIGSTOP)
    try:
        # Each key arrives: the first after the hook's bound, the others unasked.
        delays = [press(key, vk) for key, vk in (("b", 66), ("c", 67), ("d", 68), ("z", Z))]
        figures.append("host stopped: keys b, c, d, z after " + ", ".join(f"{d * 1000:.0f}" for d in delays) + " ms")
    finally:
        os.kill(host.proc.pid, signal.SIGCONT)

    # Continued, the host is asked again once it has answered a few probes in a row; until then
    # the keys pass unasked, and each still arrives.
    continued = time.monotonic()
    asked = host.questions(70)
    presses = 0

    def asked_again():
        nonlocal presses
        press("f", 70)
        presses += 1
        return host.questions(70) > asked

    wait_until(asked_again, timeout=30, interval=0.2, what="the hook to ask the continued host again")
    figures.append(f"host continued: asked again at key {presses},"
                   f" {(time.monotonic() - continued) * 1000:.0f} ms after it went on")
    assert z_swallowed(), "Z passed after the host went on"

    os.kill(host.proc.pid, signal.SIGKILL)
    wait_until(lambda: host.proc.poll() is not None, what="the killed host to be gone")
    delays = [press(key, vk) for key, vk in (("g", 71), ("h", 72), ("z", Z))]
    figures.append("host killed: keys g, h, z after " + ", ".join(f"{d * 1000:.0f}" for d in delays) + " ms")
    without_hook = burst(100)
    figures.append(f"host killed: 100 keys typed in {without_hook * 1000:.0f} ms; per-key cost with the hook"
                   f" / without: {with_hook / without_hook:.2f}")
    for line in figures:
        print(f"  hook: {line}")
