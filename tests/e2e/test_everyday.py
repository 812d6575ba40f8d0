"""Everyday use: the window out of the way in the notification area, a start at sign-in, and every
change on the disk shortly after it is made."""
import os
import signal

from harness import wait_until
from ids import (IDA_NEWMACRO, IDC_MACROSLB, IDC_NAMEEDIT, IDC_SEQUENCEEDIT, IDC_SETBUTTON, IDC_SPLASHPANEL,
                 IDC_STARTMINIMIZED, IDC_STARTWITHWINDOWS)
from wine_keyboard import ini_with_macros


def test_an_edit_survives_the_process_being_killed(ctx):
    app = ctx.start_tavrel(ini=ini_with_macros("Pad", []))
    app.ask(f"tool {IDA_NEWMACRO}")
    app.ask(f"settext {IDC_NAMEEDIT} Survivor")
    app.ask(f"settext {IDC_SEQUENCEEDIT} kept~")
    target = ctx.start_target()
    app.ask(f"click {IDC_SETBUTTON}")
    app.wait(lambda: app.ask(f"visible {IDC_SPLASHPANEL}") == "1", what="the 'Press a key' panel")
    target.focus()
    ctx.key("F7")
    app.wait(lambda: app.ask(f"visible {IDC_SPLASHPANEL}") == "0", what="the trigger to be learnt")
    # No close: the file is written on its own, shortly after the last change.
    app.wait(lambda: "KeyCode=118" in app.ini_text(), what="the learnt trigger on the disk")
    os.kill(app.proc.pid, signal.SIGKILL)
    app.wait_exit()

    again = ctx.start_tavrel(folder=app.folder)
    assert again.ask(f"list {IDC_MACROSLB}") == "1|Survivor"
    target = ctx.start_target()
    ctx.key("F7")
    target.wait_chars("kept\r")


def test_minimized_start_waits_in_the_notification_area_and_the_options_are_kept(ctx):
    app = ctx.start_tavrel(args=["-minimized", "debug"], ini=ini_with_macros("Pad", []), shown=False)
    app.wait(lambda: "tray icon added" in app.log(), what="the notification-area icon")
    assert app.ask("shown") == "0"
    # A start from the menu while it waits there brings the window back and ends.
    second = ctx.spawn([os.path.join(app.folder, "Tavrel.exe")])
    wait_until(lambda: second.poll() is not None, what="the second start to end")
    app.wait(lambda: app.ask("shown") == "1", what="the window to come back")

    app.ask("selecttab 3")  # About (the Debug log tab is shown)
    assert app.ask(f"visible {IDC_STARTWITHWINDOWS}") == "1"
    app.ask(f"click {IDC_STARTWITHWINDOWS}")
    app.ask(f"click {IDC_STARTMINIMIZED}")
    # The clicks are posted: the box is ticked once the window has taken them.
    app.wait(lambda: app.ask(f"check {IDC_STARTWITHWINDOWS}") == "1", what="the box ticked")
    app.wait(lambda: "StartMinimized=1" in app.ini_text(), what="the options on the disk")
    command = [line for line in app.log() if line.startswith("start with Windows: ")]
    assert command and command[-1].endswith('\\Tavrel.exe" -minimized'), command
    app.ask(f"click {IDC_STARTWITHWINDOWS}")
    app.wait(lambda: "start with Windows: off" in app.log(), what="the Run value removed")
    app.close()
    app.wait_exit()
    assert "[Options]\r\nStartWithWindows=0\r\nStartMinimized=1\r\n" in app.ini_text(), app.ini_text()

    # The option alone, without the argument, starts it in the notification area.
    again = ctx.start_tavrel(args=["debug"], folder=app.folder, shown=False)
    again.wait(lambda: "tray icon added" in again.log(), what="the notification-area icon")
    assert again.ask("shown") == "0"
    assert again.ask(f"check {IDC_STARTMINIMIZED}") == "1"
