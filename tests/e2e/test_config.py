"""Macros from the configuration file, firing on real keys, and the file written at close."""
import subprocess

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


def test_save_that_cannot_write_keeps_the_old_file_and_the_window(ctx):
    ini = ini_with_macros("Pad", [{"Keyboard": "Pad", "Name": "M", "KeyCode": F5, "Action": "SEQ", "Sequence": "x"}])
    app = ctx.start_tavrel(ini=ini)
    before = open(app.ini_path, "rb").read()
    # The program runs as root here, so folder permissions do not stop it; the immutable flag does.
    subprocess.run(["chattr", "+i", app.folder], check=True)
    try:
        app.close()
        box = app.wait(lambda: app.ask("msgbox"), what="the error box")
        assert f"Unable to write to {to_windows_path(app.ini_path)}" in box, box
        app.ask("msgboxok")
        assert app.running()
        assert app.ask("caption") == "Tavrel"
    finally:
        subprocess.run(["chattr", "-i", app.folder], check=True)
    assert open(app.ini_path, "rb").read() == before
    # A later close succeeds.
    app.close()
    app.wait_exit()
