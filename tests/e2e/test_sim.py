"""The simulator link with the stand-in client library and simulator."""
import os
import shutil
import tempfile

from harness import wait_until
from ids import IDA_STARTEVENT, IDC_SIMCONNECTCB
from wine_keyboard import ini_with_macros

F5, F6 = 116, 117
FLAPS = ini_with_macros("Pad", [
    {"Keyboard": "Pad", "Name": "Up", "KeyCode": F5, "Action": "SIMC", "SCEvent": "FLAPS_UP"},
    {"Keyboard": "Pad", "Name": "Down", "KeyCode": F6, "Action": "SIMC", "SCEvent": "FLAPS_DOWN"},
])


def test_session_registers_transmits_quits_and_reconnects(ctx):
    sim = ctx.start_simulator()
    app = ctx.start_tavrel(args=["debug"], ini=FLAPS, simconnect="simstub")
    app.wait(lambda: app.status(0) == "Opened", what="panel 0 'Opened'")
    assert app.registrations() == ["SC: Event FLAPS_UP registered as 0", "SC: Event FLAPS_DOWN registered as 1"]
    assert app.status(2) == "SimConnect.dll Loaded"
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "0"

    target = ctx.start_target()
    ctx.key("F6")
    wait_until(sim.transmits, what="the transmitted event")
    assert sim.transmits() == [
        "TRANSMIT object=0 event=1 data=0 group=1 flags=16 name=FLAPS_DOWN"]
    ctx.key("a")
    target.wait_chars("a")
    assert F6 not in target.keydowns()

    sim.quit()
    app.wait(lambda: app.status(0) == "FS X Quit", what="panel 0 'FS X Quit'")
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "1"

    sim = ctx.start_simulator()
    app.ask(f"tool {IDA_STARTEVENT}")
    app.wait(lambda: app.status(0) == "Opened", what="the second session")
    assert app.registrations()[2:] == ["SC: Event FLAPS_UP registered as 0", "SC: Event FLAPS_DOWN registered as 1"]
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "0"


def test_refused_mapping_passes_its_id_on(ctx):
    ctx.start_simulator("--refuse", "FLAPS_UP")
    app = ctx.start_tavrel(args=["debug"], ini=FLAPS, simconnect="simstub")
    app.wait(lambda: len(app.registrations()) == 2, what="both registration lines")
    assert app.registrations() == ["SC: Error registering event FLAPS_UP as 0", "SC: Event FLAPS_DOWN registered as 0"]


def test_started_without_simulator_connects_on_the_button(ctx):
    app = ctx.start_tavrel(ini=FLAPS, simconnect="simstub")
    assert app.status(0) == "Not Connected"
    assert app.status(2) == "SimConnect.dll Loaded"
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "1"
    app.ask(f"tool {IDA_STARTEVENT}")  # no simulator yet: nothing changes, nothing is shown
    assert app.status(0) == "Not Connected"
    ctx.start_simulator()
    app.ask(f"tool {IDA_STARTEVENT}")
    app.wait(lambda: app.status(0) in ("Connected", "Opened"), what="the connection")


def test_without_library_simulator_features_are_off(ctx):
    app = ctx.start_tavrel()
    assert app.status(0) == "SimConnect not available"
    assert app.status(2) == "SimConnect.dll NOT FOUND"
    assert app.status(3) == ""
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "0"
    count, selected, _ = app.ask(f"combo {IDC_SIMCONNECTCB}").split("|")
    assert count == "976"
    assert app.ask(f"comboitem {IDC_SIMCONNECTCB} 0") == ""
    names = [app.ask(f"comboitem {IDC_SIMCONNECTCB} {i}") for i in range(976)]
    assert names.count("SWITCH_TOGGLE") == 2
    # Sorted by the control itself, in the system's collation (which does not order "_" and
    # digits as Python does): check the ends and the case.
    assert names[1] == "ABORT" and names[-1] == "ZULU_YEAR_SET"
    assert all(n == n.upper() and n for n in names[1:])


def test_incomplete_library_counts_as_missing(ctx):
    app = ctx.start_tavrel(simconnect="simstub-incomplete")
    assert app.status(2) == "SimConnect.dll NOT FOUND"
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "0"


def test_library_in_the_current_directory_is_not_loaded(ctx):
    cwd = tempfile.mkdtemp(prefix="cwd-", dir=ctx.workdir)
    shutil.copy(os.path.join(ctx.build, "simstub", "SimConnect.dll"), cwd)
    app = ctx.start_tavrel(cwd=cwd)
    assert app.status(2) == "SimConnect.dll NOT FOUND"
