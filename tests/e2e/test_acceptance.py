"""The whole program in one scenario, as a user at the simulator meets it: a configured start with
keyboards and macros of both kinds, keys, learn mode, a keyboard rename, the simulator coming and
going, the close, and everything back at the next start."""
from harness import wait_until
from ids import (IDA_STARTEVENT, IDC_EDITKEYBOARDNAME, IDC_EDITSCANCODE, IDC_LISTVIEW1, IDC_MACROSLB,
                 IDC_SETBUTTON, IDC_SPLASHPANEL)
from wine_keyboard import SYSTEM_ID, ini_with_macros

F5, F6, F7, F8, F9 = 116, 117, 118, 119, 120

CONFIG = ini_with_macros("Pad", [
    {"Keyboard": "Pad", "Name": "Hello", "KeyCode": F5, "Action": "SEQ", "Sequence": "hello~"},
    {"Keyboard": "Pad", "Name": "Up", "KeyCode": F6, "Action": "SIMC", "SCEvent": "FLAPS_UP"},
    {"Keyboard": "Pad", "Name": "Down", "KeyCode": F7, "Action": "SIMC", "SCEvent": "FLAPS_DOWN"},
    {"Keyboard": "Elsewhere", "Name": "Later", "KeyCode": F8, "Action": "SEQ", "Sequence": "+later"},
])


def transmitted(sim):
    """The names of the events the simulator received, in order."""
    return [line.split(" name=")[1] for line in sim.transmits()]


def test_whole_program(ctx):
    sim = ctx.start_simulator()
    app = ctx.start_tavrel(args=["debug"], ini=CONFIG, simconnect="simstub")
    app.wait(lambda: app.status(0) == "Opened", what="the simulator session")
    assert app.status(1) == "Keyb hook OK"
    assert app.status(2) == "SimConnect.dll Loaded"
    log = app.log()
    assert f"Found keyboard: 2: {SYSTEM_ID}" in log and "Hook SET" in log
    assert app.registrations() == ["SC: Event FLAPS_UP registered as 0", "SC: Event FLAPS_DOWN registered as 1"]
    assert app.ask(f"list {IDC_MACROSLB}") == "4|Hello|Up|Down|Later"
    assert app.ask(f"rows {IDC_LISTVIEW1}") == f"1|Pad\t{SYSTEM_ID}"

    # Keys on the configured keyboard: a sequence, a simulator event, and a key of a macro bound
    # to a keyboard that is not attached, which passes; ordinary typing is untouched.
    target = ctx.start_target()
    ctx.key("F5")
    target.wait_chars("hello\r")
    ctx.key("F6")
    wait_until(lambda: transmitted(sim) == ["FLAPS_UP"], what="FLAPS_UP at the simulator")
    ctx.key("F8", "x")
    target.wait_chars("hello\rx")
    assert F8 in target.keydowns() and F5 not in target.keydowns() and F6 not in target.keydowns()

    # Learn mode binds the unattached macro to this keyboard's F9; the learning press is swallowed
    # and fires nothing, the next one fires it.
    app.ask(f"listselect {IDC_MACROSLB} 3")
    app.ask(f"click {IDC_SETBUTTON}")
    app.wait(lambda: app.ask(f"visible {IDC_SPLASHPANEL}") == "1", what="the 'Press a key' panel")
    target.focus()
    ctx.key("F9")
    app.wait(lambda: app.ask(f"visible {IDC_SPLASHPANEL}") == "0", what="the panel to go")
    assert app.text(IDC_EDITKEYBOARDNAME) == "Pad"
    assert app.text(IDC_EDITSCANCODE) == "120  ()"
    ctx.key("F9")
    target.wait_chars("hello\rxLater")

    # Renaming the keyboard carries its macros along.
    app.ask(f"rename {IDC_LISTVIEW1} 0 Desk")
    app.wait(lambda: app.ask(f"rows {IDC_LISTVIEW1}") == f"1|Desk\t{SYSTEM_ID}", what="the new name")
    app.wait(lambda: app.text(IDC_EDITKEYBOARDNAME) == "Desk", what="the editor to show the new name")
    target.focus()
    ctx.key("F9", "F5")
    target.wait_chars("hello\rxLaterLaterhello\r")

    # The simulator goes and comes back: the session is registered again from ID 0.
    sim.quit()
    app.wait(lambda: app.status(0) == "FS X Quit", what="panel 0 'FS X Quit'")
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "1"
    sim = ctx.start_simulator()
    app.ask(f"tool {IDA_STARTEVENT}")
    app.wait(lambda: app.status(0) == "Opened", what="the second session")
    assert app.registrations()[2:] == ["SC: Event FLAPS_UP registered as 0", "SC: Event FLAPS_DOWN registered as 1"]
    target.focus()
    ctx.key("F7")
    wait_until(lambda: transmitted(sim) == ["FLAPS_DOWN"], what="FLAPS_DOWN at the new simulator")
    assert [k for k in target.keydowns() if k in (F5, F6, F7, F9)] == []

    app.close()
    app.wait_exit()
    expected = (
        f"[Keyboard.0]\nName=Desk\nSystemID={SYSTEM_ID}\n"
        "[Macro.0]\nKeyboard=Desk\nName=Hello\nKeyCode=116\nAction=SEQ\nSequence=hello~\nSCEvent=\n"
        "[Macro.1]\nKeyboard=Desk\nName=Up\nKeyCode=117\nAction=SIMC\nSequence=\nSCEvent=FLAPS_UP\n"
        "[Macro.2]\nKeyboard=Desk\nName=Down\nKeyCode=118\nAction=SIMC\nSequence=\nSCEvent=FLAPS_DOWN\n"
        "[Macro.3]\nKeyboard=Desk\nName=Later\nKeyCode=120\nAction=SEQ\nSequence=+later\nSCEvent=\n")
    text = app.ini_text()
    assert text.replace("\r\n", "\n") == expected, text

    # Everything is back at the next start.
    again = ctx.start_tavrel(args=["debug"], folder=app.folder)
    again.wait(lambda: again.status(0) == "Opened", what="the session after the restart")
    assert again.ask(f"list {IDC_MACROSLB}") == "4|Hello|Up|Down|Later"
    assert again.ask(f"rows {IDC_LISTVIEW1}") == f"1|Desk\t{SYSTEM_ID}"
    target = ctx.start_target()  # a global hook reaches only programs started after it
    ctx.key("F9", "F5", "F6")
    target.wait_chars("Laterhello\r")
    wait_until(lambda: transmitted(sim) == ["FLAPS_DOWN", "FLAPS_UP"], what="FLAPS_UP after the restart")
    again.close()
    again.wait_exit()
    assert again.ini_text().replace("\r\n", "\n") == expected
