"""The main window as a user first sees it."""
import os
import subprocess

from ids import IDC_PAGECONTROL, IDC_SPLASHPANEL  # noqa: F401


def test_window_without_debug_has_three_tabs_and_opens_on_macros(ctx):
    app = ctx.start_tavrel()
    assert app.ask("caption") == "Tavrel"
    assert app.ask("tabs") == "Keyboards|Macros|About"
    assert app.ask("cursel") == "1"
    assert app.status(3) == ""
    assert app.ask(f"visible {IDC_SPLASHPANEL}") == "0"
    app.close()
    app.wait_exit()


def test_debug_argument_shows_the_log_tab(ctx):
    app = ctx.start_tavrel(args=["debug"])
    assert app.ask("tabs") == "Keyboards|Macros|Debug log|About"
    assert app.ask("cursel") == "1"


def test_only_the_exact_first_argument_turns_on_the_log(ctx):
    app = ctx.start_tavrel(args=["Debug", "debug"])
    assert app.ask("tabs") == "Keyboards|Macros|About"


def set_screen_dpi(ctx, dpi):
    """The DPI Wine gives the programs started after this; ends every program running under Wine,
    so that the server can write the setting to the prefix."""
    wineserver = os.path.join(os.path.dirname(ctx.wine), "wineserver")
    subprocess.run([wineserver, "-k"], env=ctx.env, capture_output=True)
    subprocess.run([ctx.wine, "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f"], env=ctx.env, capture_output=True, check=True)
    subprocess.run([wineserver, "-w"], env=ctx.env, check=True, timeout=120)


def test_window_opens_on_the_screen_at_144_dpi(ctx):
    screen = [int(v) for v in ctx.xdotool("getdisplaygeometry").split()]
    assert screen == [1280, 1024], screen
    set_screen_dpi(ctx, 144)
    try:
        app = ctx.start_tavrel()
        # The designed size, scaled; the designed place (529, 418) would put its right edge off the screen.
        assert app.ask("clientsize") == "843 557", app.ask("clientsize")
        left, top, right, bottom = (int(v) for v in app.ask("rect").split())
        assert 0 <= left and right <= screen[0] and 0 <= top and bottom <= screen[1], (left, top, right, bottom)
        assert top == (279 * 144 + 48) // 96, top  # moved sideways only
        app.close()
        app.wait_exit()
    finally:
        set_screen_dpi(ctx, 96)
