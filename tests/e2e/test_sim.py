"""The simulator link with the stand-in client library and simulator."""
import contextlib
import os
import shutil
import tempfile

from harness import TestFailure, to_windows_path, wait_until
from ids import IDA_STARTEVENT, IDC_MACROSLB, IDC_SIMCONNECTCB, IDC_SIMEVENTDATAEDIT
from wine_keyboard import ini_with_macros

F5, F6, F7 = 116, 117, 118
COMBO_EDIT_ID = 1001  # the edit box inside a combo box that takes typing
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
    stub = StubLog(ctx)
    app = ctx.start_tavrel(ini=FLAPS, simconnect="simstub", env=stub.env)

    def failed():
        return stub.lines().count("OPEN-END fail")

    wait_until(lambda: failed() >= 1, what="the attempt to connect at start-up to fail")
    assert app.status(0) == "Not Connected"
    assert app.status(2) == "SimConnect.dll Loaded"
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "1"
    # No simulator yet: the click's attempt fails, and that changes nothing and shows nothing.
    before = failed()
    app.ask(f"tool {IDA_STARTEVENT}")
    wait_until(lambda: failed() > before, what="the attempt after the click to fail")
    assert app.status(0) == "Not Connected"
    assert not box_shown(app)
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "1"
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


def box_shown(app):
    try:
        app.ask("msgbox")
        return True
    except TestFailure:
        return False


class StubLog:
    """The stand-in library's own log: OPEN-BEGIN, OPEN-END ok|fail, CLOSE, OVERLAP <function>,
    DETACH open=<n>. `env` holds the variables that make the library write it."""

    def __init__(self, ctx, open_delay_ms=None):
        fd, self.path = tempfile.mkstemp(prefix="simstub-", suffix=".log", dir=ctx.workdir)
        os.close(fd)
        self.env = {"TAVREL_SIMSTUB_LOG": to_windows_path(self.path)}
        if open_delay_ms is not None:
            self.env["TAVREL_SIMSTUB_OPEN_DELAY_MS"] = str(open_delay_ms)

    def lines(self):
        with open(self.path, encoding="latin-1") as f:
            return [line.rstrip("\n") for line in f]


@contextlib.contextmanager
def side_by_side_stand_in(ctx, version="10.0.61259.0"):
    """The stand-in library installed in the test prefix as the simulator's installer does: as
    the side-by-side assembly, with a manifest, and nowhere else."""
    arch = "amd64" if ctx.arch == "x64" else "x86"
    name = f"{arch}_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_{version}_none_5ea1ab1e"
    sxs = os.path.join(ctx.env["WINEPREFIX"], "drive_c", "windows", "winsxs")
    folder = os.path.join(sxs, name)
    manifest = os.path.join(sxs, "manifests", name + ".manifest")
    os.makedirs(folder, exist_ok=True)
    os.makedirs(os.path.dirname(manifest), exist_ok=True)
    shutil.copy(os.path.join(ctx.build, "simstub", "SimConnect.dll"), folder)
    with open(manifest, "w", newline="\r\n") as f:
        f.write('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">\n'
                f'<assemblyIdentity type="win32" name="Microsoft.FlightSimulator.SimConnect" version="{version}" '
                f'processorArchitecture="{arch}" publicKeyToken="67c7c14424d61b5b"/>\n'
                '<file name="SimConnect.dll"/>\n</assembly>\n')
    try:
        yield
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        with contextlib.suppress(FileNotFoundError):
            os.unlink(manifest)


def test_side_by_side_library_is_found_with_nothing_beside_the_program(ctx):
    with side_by_side_stand_in(ctx):
        sim = ctx.start_simulator()
        app = ctx.start_tavrel(args=["debug"], ini=FLAPS)
        assert not os.path.exists(os.path.join(app.folder, "SimConnect.dll"))
        assert app.status(2) == "SimConnect.dll Loaded"
        # Newest version first: the one not installed is passed over.
        assert [line for line in app.log() if line.startswith("SimConnect.dll")] == [
            "SimConnect.dll, program folder and system folders: not found",
            "SimConnect.dll, side by side 10.0.62615.0: not installed",
            "SimConnect.dll, side by side 10.0.61259.0: loaded"]
        app.wait(lambda: app.status(0) == "Opened", what="the session through the side-by-side library")
        assert app.registrations() == ["SC: Event FLAPS_UP registered as 0", "SC: Event FLAPS_DOWN registered as 1"]
        assert any(line.startswith("OPEN name=Tavrel") for line in sim.lines())


def test_the_debug_log_says_where_the_library_was_looked_for(ctx):
    app = ctx.start_tavrel(args=["debug"], simconnect="simstub-incomplete")
    assert app.status(2) == "SimConnect.dll NOT FOUND"
    log = app.log()
    assert ("SimConnect.dll, program folder and system folders: lacks SimConnect_TransmitClientEvent") in log
    for version in ("10.0.62615.0", "10.0.61259.0", "10.0.61242.0", "10.0.60905.0"):
        assert f"SimConnect.dll, side by side {version}: not installed" in log


def test_a_blocking_open_leaves_the_window_answering_and_typing_unaffected(ctx):
    stub = StubLog(ctx, open_delay_ms=15000)
    ini = ini_with_macros("Pad", [
        {"Keyboard": "Pad", "Name": "Up", "KeyCode": F5, "Action": "SIMC", "SCEvent": "FLAPS_UP"},
        {"Keyboard": "Pad", "Name": "Hi", "KeyCode": F7, "Action": "SEQ", "Sequence": "hi"},
    ])
    sim = ctx.start_simulator()
    app = ctx.start_tavrel(args=["debug"], ini=ini, simconnect="simstub", env=stub.env)
    wait_until(lambda: "OPEN-BEGIN" in stub.lines(), what="the first attempt to connect")
    # The window was made and answers while the open waits; keys are routed and typed.
    assert app.status(0) == "Not Connected"
    target = ctx.start_target()
    ctx.key("F7", "a")
    target.wait_chars("hia")
    assert F7 not in target.keydowns()
    assert not any(line.startswith("OPEN-END") for line in stub.lines()), "the open did not block"

    app.wait(lambda: app.status(0) == "Opened", timeout=60, what="the session after the slow open")
    assert app.registrations() == ["SC: Event FLAPS_UP registered as 0"]
    ctx.key("F5")
    wait_until(sim.transmits, what="the transmitted event")
    assert [line for line in stub.lines() if line.startswith("OPEN-")] == ["OPEN-BEGIN", "OPEN-END ok"]
    assert not [line for line in stub.lines() if line.startswith("OVERLAP")]


def test_records_that_arrive_before_the_open_returns_are_pulled(ctx):
    ctx.start_simulator()
    app = ctx.start_tavrel(args=["debug"], ini=FLAPS, simconnect="simstub",
                           env={"TAVREL_SIMSTUB_EARLY_RECORD": "1"})
    app.wait(lambda: app.status(0) == "Opened", what="the open record announced before the handle was handed over")
    assert "Stand-in Simulator 10.0.61259.0" in app.log()


def test_a_simulator_started_later_is_connected_without_a_click_and_again_after_quit(ctx):
    stub = StubLog(ctx)
    app = ctx.start_tavrel(args=["debug"], ini=FLAPS, simconnect="simstub", env=stub.env)
    assert app.status(0) == "Not Connected"
    sim = ctx.start_simulator()
    app.wait(lambda: app.status(0) == "Opened", timeout=60, what="the quiet retry to connect")
    assert app.registrations() == ["SC: Event FLAPS_UP registered as 0", "SC: Event FLAPS_DOWN registered as 1"]

    sim.quit()
    app.wait(lambda: app.status(0) == "FS X Quit", what="panel 0 'FS X Quit'")
    sim = ctx.start_simulator()
    app.wait(lambda: app.status(0) == "Opened", timeout=60, what="the quiet retry after the quit")
    assert app.registrations()[2:] == ["SC: Event FLAPS_UP registered as 0", "SC: Event FLAPS_DOWN registered as 1"]
    assert app.ask(f"toolenabled {IDA_STARTEVENT}") == "0"

    # The ended session was closed before the next was opened, and the last one before the
    # library was released: none is left open.
    app.close()
    app.wait_exit()
    lines = stub.lines()
    opened = [i for i, line in enumerate(lines) if line == "OPEN-END ok"]
    closes = [i for i, line in enumerate(lines) if line == "CLOSE"]
    assert len(opened) == 2 and len(closes) == 2, lines
    assert opened[0] < closes[0] < opened[1] < closes[1], lines
    assert lines[-1] == "DETACH open=0", lines
    assert not [line for line in lines if line.startswith("OVERLAP")], lines


def test_event_values_and_a_typed_event_name_reach_the_simulator(ctx):
    ini = ini_with_macros("Pad", [
        {"Keyboard": "Pad", "Name": "Flaps", "KeyCode": F5, "Action": "SIMC", "SCEvent": "AXIS_FLAPS_SET",
         "SCEventData": "-16383"},
        {"Keyboard": "Pad", "Name": "Newer", "KeyCode": F6, "Action": "SIMC", "SCEvent": ""},
    ])
    app = ctx.start_tavrel(args=["debug"], ini=ini, simconnect="simstub")
    # Typed into the event field (its edit box, as the keyboard does) with a value beside it.
    app.ask(f"listselect {IDC_MACROSLB} 1")
    app.ask(f"typechars {COMBO_EDIT_ID} NEWER_SIM_ONLY_EVENT")
    app.ask(f"settext {IDC_SIMEVENTDATAEDIT} 270")
    app.ask(f"listselect {IDC_MACROSLB} 0")
    assert app.text(IDC_SIMEVENTDATAEDIT) == "-16383"
    app.ask(f"listselect {IDC_MACROSLB} 1")
    assert app.text(IDC_SIMCONNECTCB) == "NEWER_SIM_ONLY_EVENT"
    assert app.text(IDC_SIMEVENTDATAEDIT) == "270"

    sim = ctx.start_simulator()
    app.wait(lambda: len(app.registrations()) == 2, timeout=60, what="both registrations")
    assert app.registrations() == ["SC: Event AXIS_FLAPS_SET registered as 0",
                                   "SC: Event NEWER_SIM_ONLY_EVENT registered as 1"]
    ctx.start_target()
    ctx.key("F5", "F6")
    wait_until(lambda: len(sim.transmits()) == 2, what="two transmitted events")
    assert sim.transmits() == [
        "TRANSMIT object=0 event=0 data=-16383 group=1 flags=16 name=AXIS_FLAPS_SET",
        "TRANSMIT object=0 event=1 data=270 group=1 flags=16 name=NEWER_SIM_ONLY_EVENT"]
    app.close()
    app.wait_exit()
    text = app.ini_text()
    assert "SCEvent=NEWER_SIM_ONLY_EVENT\r\nSCEventData=270\r\n" in text
    assert "SCEvent=AXIS_FLAPS_SET\r\nSCEventData=-16383\r\n" in text


def test_an_unknown_event_name_is_logged_by_name(ctx):
    ini = ini_with_macros("Pad", [
        {"Keyboard": "Pad", "Name": "Up", "KeyCode": F5, "Action": "SIMC", "SCEvent": "FLAPS_UP"},
        {"Keyboard": "Pad", "Name": "Typo", "KeyCode": F6, "Action": "SIMC", "SCEvent": "FLAPS_UPP"},
    ])
    ctx.start_simulator("--unknown", "FLAPS_UPP")
    app = ctx.start_tavrel(args=["debug"], ini=ini, simconnect="simstub")
    app.wait_log("SC: Error registering event FLAPS_UPP as 1: exception 7")
    assert not [line for line in app.log() if line.startswith("Unknown dwID")]
