"""Reliability: many macro firings in a row, sequences with errors and bound keys while their box
is up, and the configuration file when the program is killed while it saves.

This is the quick form. scripts/reliability.sh runs the long one through the environment:
TAVREL_RELIABILITY_FIRINGS (macro firings, default 50), TAVREL_RELIABILITY_BOX_ROUNDS (error boxes of
each kind, default 1) and TAVREL_RELIABILITY_KILLS (kills during a close, default 5). Each test prints
its figures; none of them is a pass/fail bound.
"""
import os
import random
import signal
import tempfile
import time

from harness import TestFailure, wait_until
from ids import IDC_MACROSLB
from wine_keyboard import SYSTEM_ID, ini_with_macros

FIRINGS = int(os.environ.get("TAVREL_RELIABILITY_FIRINGS", "100"))
KILLS = int(os.environ.get("TAVREL_RELIABILITY_KILLS", "5"))
BOX_ROUNDS = int(os.environ.get("TAVREL_RELIABILITY_BOX_ROUNDS", "1"))
# Milliseconds between two trigger presses; 0 presses the next trigger while the previous macro is
# still typing.
PRESS_DELAY_MS = int(os.environ.get("TAVREL_RELIABILITY_PRESS_DELAY_MS", "0"))

F5, F6, F7, F8 = 116, 117, 118, 119

# Trigger -> (xdotool key, sequence, what the target receives). The texts differ, so a lost, a
# doubled or a swapped firing shows in the received text; Shift is both implied ("C") and written
# ("+y"), so a Shift left down would change the letters that follow.
TYPISTS = {
    F5: ("F5", "ab", "ab"),
    F6: ("F6", "Cd", "Cd"),
    F7: ("F7", "12", "12"),
    F8: ("F8", "x+y", "xY"),
}


def macro_ini(macros):
    return ini_with_macros("Pad", [
        {"Keyboard": "Pad", "Name": f"M{vk}", "KeyCode": vk, "Action": "SEQ", "Sequence": sequence}
        for vk, (_, sequence, _) in macros.items()])


def wait_no_key_down(app, when):
    # The last key-up of a sequence may still be on its way; a key that stays down fails here.
    wait_until(lambda: app.ask("keysdown") == "", timeout=10, what=f"no key down {when}")


def first_difference(got, expected):
    n = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
    return (f"{len(got)} of {len(expected)} chars; first difference at {n}: "
            f"got {got[n:n + 16]!r}, expected {expected[n:n + 16]!r}")


def test_many_firings_arrive_whole_in_order_and_leave_no_key_down(ctx):
    app = ctx.start_tavrel(ini=macro_ini(TYPISTS))
    target = ctx.start_target()
    rng = random.Random(FIRINGS)
    presses = [rng.choice(list(TYPISTS)) for _ in range(FIRINGS)]
    expected = ""
    start = time.monotonic()
    # In rounds of 20 presses, each checked before the next: a fault shows at once, near its cause,
    # instead of after the whole run.
    for i in range(0, len(presses), 20):
        chunk = presses[i:i + 20]
        expected += "".join(TYPISTS[vk][2] for vk in chunk)
        ctx.key(*(TYPISTS[vk][0] for vk in chunk), delay_ms=PRESS_DELAY_MS)
        try:
            wait_until(lambda: len(target.chars()) >= len(expected), what="the round's chars")
        except TestFailure:
            pass  # reported below with the difference
        got = target.chars()
        assert got == expected, f"after {i + len(chunk)} firings: {first_difference(got, expected)}"
    took = time.monotonic() - start
    wait_no_key_down(app, "after the firings")
    assert not set(TYPISTS) & set(target.keydowns()), "a trigger reached the target"
    assert target.chars() == expected, first_difference(target.chars(), expected)
    print(f"  firings: {FIRINGS} (a press every {PRESS_DELAY_MS} ms), chars checked: {len(expected)},"
          f" all in order, none lost or doubled, no key down afterwards; {took:.1f} s")


KEY_CODES = {"F5": F5, "F6": F6, "F7": F7, "F8": F8}

BROKEN = {
    F5: ("F5", "ab", "ab"),
    F6: ("F6", "+a{NOSUCHKEY}b", "Ab"),  # Shift held over an unknown key name
    F7: ("F7", "cd", "cd"),
    F8: ("F8", "x{LEFT y}z", "x"),  # a repeat count that is not a number ends the sequence
}


def test_sequence_errors_come_after_the_keys_and_their_trigger_never_passes(ctx):
    app = ctx.start_tavrel(ini=macro_ini(BROKEN))
    target = ctx.start_target()
    cases = [("unknown key name", "F6", "Invalid Key Name", "Ab"),
             ("bad repeat count", "F8", "'Y' is not a valid integer value", "x")] * BOX_ROUNDS
    for case, key, message, typed in cases:
        before = target.chars()
        ctx.key(key)
        box = app.wait(lambda: app.ask("msgbox"), what=f"the box ({case})")
        assert box.split("|", 1)[1] == message, box
        # The sequence's keys were all sent before the box, to the window that had the focus, and
        # none of them is down while the box is up.
        wait_until(lambda: target.chars()[len(before):] == typed, what=f"the keys before the box ({case}); target: {target.lines()[-20:]}")
        # The trigger itself may still be held by the user; none of the keys the macro pressed is.
        down = set(app.ask("keysdown").split("|")) - {"", str(KEY_CODES[key])}
        assert not down, f"keys {down} are down while the box is up ({case})"
        app.ask("msgboxok")
        app.wait(lambda: not box_up(app), what=f"the box to go ({case})")
        # The focus goes back to the window the keys were typed into.
        wait_until(target.has_focus, what=f"the focus back in the target ({case}): {target.lines()[-6:]}")
        # The target saw every Shift go up: it types small letters again.
        before = target.chars()
        ctx.key("F5")
        wait_until(lambda: target.chars()[len(before):] == "ab", what=f"a firing after the box ({case})")
    assert not {F5, F6, F8} & set(target.keydowns()), "a trigger reached the target"


def test_bound_keys_while_a_box_is_up_are_swallowed_and_the_program_fires_again(ctx):
    app = ctx.start_tavrel(ini=macro_ini(BROKEN))
    target = ctx.start_target()
    for _ in range(BOX_ROUNDS):
        ctx.key("F6")
        app.wait(lambda: app.ask("msgbox"), what="the error box")
        # Bound keys while the box is up are answered at once; their macros wait for the box.
        ctx.key("F5", "F7")
        # Not hung: the window's thread answers messages with the box up.
        assert app.probe.ask(f"list {IDC_MACROSLB}", timeout=10) == "4|M116|M117|M118|M119"
        app.ask("msgboxok")
        app.wait(lambda: not box_up(app), what="the box to go")
        wait_no_key_down(app, "after the box")
        target.focus()
        before = target.chars()
        ctx.key("F5", "F7")
        wait_until(lambda: target.chars()[len(before):] == "abcd", what="firings after the box")
    assert not {F5, F6, F7} & set(target.keydowns()), "a trigger reached the target"


def box_up(app):
    try:
        app.ask("msgbox")
        return True
    except TestFailure:
        return False


def many_macros_as_a_person_writes_them(count):
    """A configuration of `count` macros that the save rewrites: keys in another order, spaces
    around "=", blank lines. Old and new bytes differ everywhere."""
    lines = ["[Keyboard.0]", f"SystemID = {SYSTEM_ID}", "Name = Pad", ""]
    for i in range(count):
        lines += [f"[Macro.{i}]", "Sequence = " + f"macro {i} " * 8, "Action = SEQ", f"KeyCode = {112 + i % 12}",
                  f"Name = Macro {i}", "Keyboard = Pad", "SCEvent = ", ""]
    return ("\r\n".join(lines)).encode("latin-1")


def test_killed_while_saving_leaves_the_old_or_the_new_file(ctx):
    old = many_macros_as_a_person_writes_them(1000)
    program = {"Keytrap.dll", "Tavrel.exe", "tavrel.ini"}
    # The new file, from a close left to finish; the swap gives the file a new inode, which tells
    # how long after the request the save is done.
    reference = ctx.start_tavrel(ini=old)
    assert reference.ask(f"list {IDC_MACROSLB}").startswith("1000|")
    inode = os.stat(reference.ini_path).st_ino
    start = time.monotonic()
    reference.close()
    wait_until(lambda: os.stat(reference.ini_path).st_ino != inode, interval=0.0002, what="the save")
    saved_s = time.monotonic() - start
    reference.wait_exit()
    new = open(reference.ini_path, "rb").read()
    assert new.count(b"[Macro.") == 1000 and b" = " not in new and new != old
    assert set(os.listdir(reference.folder)) == program

    folder = tempfile.mkdtemp(prefix="tavrel-kill-", dir=ctx.workdir)
    outcomes = {"old": 0, "new": 0}
    leftovers = 0
    for i in range(KILLS):
        # Each start finds what the previous kill left beside the file, a temporary file included.
        with open(os.path.join(folder, "tavrel.ini"), "wb") as f:
            f.write(old)
        app = ctx.start_tavrel(folder=folder)
        app.close()
        # Spread from the request to half again the time the save took, so that kills land
        # before, during and after it.
        time.sleep(1.5 * saved_s * i / max(KILLS - 1, 1))
        os.kill(app.proc.pid, signal.SIGKILL)
        app.wait_exit()
        app.probe.close()
        left = open(app.ini_path, "rb").read()
        assert left in (old, new), (
            f"kill {i + 1}: tavrel.ini is neither the old nor the new file ({len(left)} bytes;"
            f" old {len(old)}, new {len(new)})")
        outcomes["old" if left == old else "new"] += 1
        leftovers += bool(set(os.listdir(folder)) - program)
    # Whatever the kills left, a start reads the file and a close saves it whole.
    with open(os.path.join(folder, "tavrel.ini"), "wb") as f:
        f.write(old)
    app = ctx.start_tavrel(folder=folder)
    assert app.ask(f"list {IDC_MACROSLB}").startswith("1000|Macro 0|Macro 1|")
    app.close()
    app.wait_exit()
    assert open(app.ini_path, "rb").read() == new
    assert set(os.listdir(folder)) == program
    print(f"  kills during a close: {KILLS} (0 to {1.5 * saved_s * 1000:.1f} ms after the request; the save"
          f" took {saved_s * 1000:.1f} ms): file old {outcomes['old']}, new {outcomes['new']}, neither 0;"
          f" a temporary file left after {leftovers}, replaced by the next save")
