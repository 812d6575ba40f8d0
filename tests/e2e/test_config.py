"""Macros from the configuration file, firing on real keys, and the file written at close."""
import glob
import os
import shutil
import subprocess
import tempfile

from harness import to_windows_path, wait_until
from ids import IDC_MACROSLB
from wine_keyboard import SYSTEM_ID, ini_with_macros

F5, F6 = 116, 117


def test_configured_macro_types_its_sequence_and_swallows_its_key(ctx):
    ini = ini_with_macros("Pad", [
        {"Keyboard": "Pad", "Name": "Greeting", "KeyCode": F5, "Action": "SEQ", "Sequence": "hello~"},
        {"Keyboard": "Elsewhere", "Name": "Unattached", "KeyCode": F6, "Action": "SEQ", "Sequence": "no"},
    ])
    app = ctx.start_tavrel(ini=ini)
    assert app.ask(f"list {IDC_MACROSLB}") == "2|Greeting|Unattached"
    target = ctx.start_target()
    ctx.key("F5")
    target.wait_chars("hello\r")
    # The macro bound to a keyboard that is not attached never fires: F6 arrives as it is.
    ctx.key("F6")
    wait_until(lambda: F6 in target.keydowns(), what="F6 at the target")
    assert F5 not in target.keydowns()
    assert target.chars() == "hello\r"

    app.close()
    app.wait_exit()
    text = app.ini_text()
    assert text.replace("\r\n", "\n") == (
        f"[Keyboard.0]\nName=Pad\nSystemID={SYSTEM_ID}\n"
        "[Macro.0]\nKeyboard=Pad\nName=Greeting\nKeyCode=116\nAction=SEQ\nSequence=hello~\nSCEvent=\n"
        "[Macro.1]\nKeyboard=Elsewhere\nName=Unattached\nKeyCode=117\nAction=SEQ\nSequence=no\nSCEvent=\n"
    ), text


IDRETRY, IDCANCEL = 4, 2


def test_save_that_cannot_write_keeps_the_old_file_and_macros_firing_and_lets_the_user_close(ctx):
    ini = ini_with_macros("Pad", [{"Keyboard": "Pad", "Name": "M", "KeyCode": F5, "Action": "SEQ", "Sequence": "x"}])
    app = ctx.start_tavrel(args=["debug"], ini=ini)
    before = open(app.ini_path, "rb").read()
    failures = lambda: sum(line.startswith("Unable to write to") for line in app.log())  # noqa: E731
    # The program runs as root here, so folder permissions do not stop it; the immutable flag does.
    subprocess.run(["chattr", "+i", app.folder], check=True)
    try:
        app.close()
        box = app.wait(lambda: app.ask("msgbox"), what="the error box")
        assert box.startswith("Tavrel for FS|"), box
        assert f"Unable to write to {to_windows_path(app.ini_path)}" in box, box
        # The hook stays while the user decides: the macro still fires.
        target = ctx.start_target()
        ctx.key("F5")
        target.wait_chars("x")
        app.ask(f"msgboxbutton {IDRETRY}")
        # The second attempt is logged after the first box is gone and before the next one shows.
        app.wait(lambda: failures() == 2, what="a second attempt")
        app.wait(lambda: app.ask("msgbox"), what="the error box again")
        assert app.running()
        app.ask(f"msgboxbutton {IDCANCEL}")
        app.wait_exit()
    finally:
        subprocess.run(["chattr", "-i", app.folder], check=True)
    assert open(app.ini_path, "rb").read() == before


def wine_path_to_unix(path):
    """C:\\users\\... inside the Wine prefix as a path of this machine."""
    drive, rest = path[0].lower(), path[2:].replace("\\", "/")
    return os.path.join(os.environ["WINEPREFIX"], f"drive_{drive}") + rest


def test_folder_that_cannot_be_written_keeps_the_configuration_in_the_users_folder(ctx):
    ini = ini_with_macros("Pad", [{"Keyboard": "Pad", "Name": "M", "KeyCode": F5, "Action": "SEQ", "Sequence": "x"}])
    folder = tempfile.mkdtemp(prefix="tavrel-e2e-ro-", dir=ctx.workdir)
    with open(os.path.join(folder, "tavrel.ini"), "w", newline="") as f:
        f.write(ini)
    before = open(os.path.join(folder, "tavrel.ini"), "rb").read()
    for name in ("Tavrel.exe", "Keytrap.dll"):
        shutil.copy(os.path.join(ctx.build, name), folder)
    # A user's copy left by an earlier run would be read instead of the file beside the program.
    for leftover in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local", "Tavrel")):
        shutil.rmtree(leftover, ignore_errors=True)
    subprocess.run(["chattr", "+i", folder], check=True)
    user_file = None
    try:
        # First run: the file beside the program is read, the user's copy written.
        app = ctx.start_tavrel(args=["debug"], folder=folder)
        log = app.wait(lambda: [l for l in app.log() if l.startswith("config saved to: ")], what="the log line")
        user_file = wine_path_to_unix(log[0][len("config saved to: "):])
        assert f"config file: {to_windows_path(os.path.join(folder, 'tavrel.ini'))}" in app.log()
        assert app.ask(f"list {IDC_MACROSLB}") == "1|M"
        app.close()
        app.wait_exit()
        assert "Name=M" in open(user_file, encoding="latin-1").read()

        # Second run: the user's copy is read, and written again.
        with open(user_file, "a", newline="") as f:
            f.write("[Macro.1]\r\nKeyboard=Pad\r\nName=Added\r\nKeyCode=117\r\nAction=SEQ\r\n")
        app = ctx.start_tavrel(args=["debug"], folder=folder)
        assert app.ask(f"list {IDC_MACROSLB}") == "2|M|Added"
        assert any(l.startswith("config file: C:") for l in app.log()), app.log()
        app.close()
        app.wait_exit()
        assert "Name=Added" in open(user_file, encoding="latin-1").read()
    finally:
        subprocess.run(["chattr", "-i", folder], check=True)
        if user_file:
            shutil.rmtree(os.path.dirname(user_file), ignore_errors=True)
    assert open(os.path.join(folder, "tavrel.ini"), "rb").read() == before


def test_folder_outside_the_ansi_code_page(ctx):
    ini = ini_with_macros("Pad", [{"Keyboard": "Pad", "Name": "M", "KeyCode": F5, "Action": "SEQ", "Sequence": "x"}])
    folder = os.path.join(tempfile.mkdtemp(prefix="tavrel-e2e-", dir=ctx.workdir), "\u0141ukasz \u65e5\u672c")
    os.mkdir(folder)
    app = ctx.start_tavrel(ini=ini, folder=folder)
    assert app.ask(f"list {IDC_MACROSLB}") == "1|M"
    target = ctx.start_target()
    ctx.key("F5")
    target.wait_chars("x")
    os.remove(app.ini_path)
    app.close()
    app.wait_exit()
    assert "[Macro.0]" in app.ini_text()
