"""Keyboards, raw input and the hook, with real key presses."""
from ids import IDC_LISTVIEW1, IDC_TESTKEYBOARDNAME, IDC_TESTSCANCODE
from wine_keyboard import SYSTEM_ID


def test_start_lists_the_keyboard_and_installs_the_hook(ctx):
    app = ctx.start_tavrel(args=["debug"])
    app.wait_log(f"Found keyboard: 2: {SYSTEM_ID}")
    app.wait_log("Hook SET")
    assert app.status(1) == "Keyb hook OK"
    assert app.ask(f"rows {IDC_LISTVIEW1}") == f"1|Kbd1\t{SYSTEM_ID}"


def test_typed_key_shows_in_test_area_and_reaches_the_target_unchanged(ctx):
    app = ctx.start_tavrel(args=["debug"])
    target = ctx.start_target()
    ctx.key("a")
    target.wait_chars("a")
    app.wait(lambda: app.text(IDC_TESTSCANCODE) == "65  (a)", what="the test area key code")
    assert app.text(IDC_TESTKEYBOARDNAME) == "Kbd1"
    assert target.events() == ["KEYDOWN 65 0", "CHAR 97", "KEYUP 65"]
    log = app.log()
    assert "WM_INPUT message: 65, last dev set to 2, ext info :0" in log
    assert "Hook message: 65, last dev 2" in log


def test_renaming_a_keyboard_in_place(ctx):
    app = ctx.start_tavrel()
    app.ask(f"rename {IDC_LISTVIEW1} 0 Desk")
    app.wait(lambda: app.ask(f"rows {IDC_LISTVIEW1}") == f"1|Desk\t{SYSTEM_ID}", what="the new name")
    # A change of letter case only is refused: the row keeps its name.
    app.ask(f"rename {IDC_LISTVIEW1} 0 DESK")
    app.wait(lambda: app.ask(f"rows {IDC_LISTVIEW1}") == f"1|Desk\t{SYSTEM_ID}", what="the name kept")


def test_saved_keyboards_that_are_not_attached_are_listed_after_the_attached_one(ctx):
    absent = "\\\\?\\HID#VID_046D&PID_C31C&MI_00#7&2A6D0CC9&0&0000#{884B96C3-56EF-11D1-BC8C-00A0C91405DD}"
    ini = (f"[Keyboard.0]\r\nName=Pad\r\nSystemID={absent}\r\n"
           f"[Keyboard.1]\r\nName=Desk\r\nSystemID={SYSTEM_ID}\r\n")
    app = ctx.start_tavrel(args=["debug"], ini=ini)
    app.wait_log(f"Absent keyboard: {absent} (Pad)")
    assert app.ask(f"rows {IDC_LISTVIEW1}") == f"2|Desk\t{SYSTEM_ID}|Pad\t{absent}"
    # The absent keyboard's name is in use: renaming the attached one to it is refused.
    app.ask(f"rename {IDC_LISTVIEW1} 0 pad")
    app.wait(lambda: app.ask(f"rows {IDC_LISTVIEW1}") == f"2|Desk\t{SYSTEM_ID}|Pad\t{absent}",
             what="the name kept")
    # Saved as before: the attached keyboard first, then the absent one, which keeps its name.
    app.close()
    app.wait_exit()
    assert app.ini_text() == (f"[Keyboard.0]\r\nName=Desk\r\nSystemID={SYSTEM_ID}\r\n"
                              f"[Keyboard.1]\r\nName=Pad\r\nSystemID={absent}\r\n")
