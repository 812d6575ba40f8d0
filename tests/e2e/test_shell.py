"""The main window as a user first sees it."""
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
