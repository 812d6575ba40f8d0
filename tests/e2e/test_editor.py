"""The Macros tab: create a macro, learn its trigger, use it, delete it, and find it again."""
from harness import wait_until
from ids import (IDA_DELETEMACRO, IDA_NEWMACRO, IDC_EDITKEYBOARDNAME, IDC_EDITSCANCODE, IDC_MACROSLB,
                 IDC_NAMEEDIT, IDC_SEQUENCEEDIT, IDC_SETBUTTON, IDC_SPLASHPANEL)

F5 = 116


def learn_trigger(ctx, app, key):
    app.ask(f"click {IDC_SETBUTTON}")
    app.wait(lambda: app.ask(f"visible {IDC_SPLASHPANEL}") == "1", what="the 'Press a key' panel")
    ctx.key(key)
    app.wait(lambda: app.ask(f"visible {IDC_SPLASHPANEL}") == "0", what="the panel to go")


def test_new_macro_learned_fired_deleted_and_kept_across_restart(ctx):
    app = ctx.start_tavrel()
    assert app.ask(f"enabled {IDC_NAMEEDIT}") == "0"
    assert app.ask(f"toolenabled {IDA_DELETEMACRO}") == "0"
    app.ask(f"tool {IDA_NEWMACRO}")
    app.wait(lambda: app.ask(f"list {IDC_MACROSLB}") == "1|New Macro", what="the new macro")
    assert app.ask(f"listsel {IDC_MACROSLB}") == "0"
    assert app.text(IDC_EDITSCANCODE) == "0  ()"
    app.ask(f"settext {IDC_NAMEEDIT} Typist")
    app.ask(f"settext {IDC_SEQUENCEEDIT} abc")
    assert app.ask(f"list {IDC_MACROSLB}") == "1|Typist"

    target = ctx.start_target()
    # A second click on Scan backs out: the panel goes, nothing is bound, keys type as usual.
    app.ask(f"click {IDC_SETBUTTON}")
    app.wait(lambda: app.ask(f"visible {IDC_SPLASHPANEL}") == "1", what="the 'Press a key' panel")
    app.ask(f"click {IDC_SETBUTTON}")
    app.wait(lambda: app.ask(f"visible {IDC_SPLASHPANEL}") == "0", what="the panel to go on the second click")
    target.focus()
    ctx.key("F5")
    wait_until(lambda: F5 in target.keydowns(), what="F5 to pass with nothing learnt")
    assert app.text(IDC_EDITSCANCODE) == "0  ()"

    passed = target.keydowns().count(F5)
    target.focus()
    learn_trigger(ctx, app, "F5")
    assert app.text(IDC_EDITKEYBOARDNAME) == "Kbd1"
    assert app.text(IDC_EDITSCANCODE) == "116  ()"
    # The capturing press binds the macro without firing it, and does not reach the target.
    ctx.key("F5")
    target.wait_chars("abc")
    ctx.key("F5")
    target.wait_chars("abcabc")
    assert target.keydowns().count(F5) == passed

    app.ask(f"tool {IDA_DELETEMACRO}")
    app.wait(lambda: app.ask(f"list {IDC_MACROSLB}") == "0", what="the list to empty")
    assert app.ask(f"enabled {IDC_NAMEEDIT}") == "0"
    target.focus()
    ctx.key("F5")
    wait_until(lambda: F5 in target.keydowns(), what="F5 to pass once the macro is gone")

    app.ask(f"tool {IDA_NEWMACRO}")
    app.wait(lambda: app.ask(f"list {IDC_MACROSLB}") == "1|New Macro", what="the second macro")
    app.ask(f"settext {IDC_SEQUENCEEDIT} xyz")
    learn_trigger(ctx, app, "F6")
    app.close()
    app.wait_exit()
    assert "Sequence=xyz" in app.ini_text() and "KeyCode=117" in app.ini_text()

    again = ctx.start_tavrel(folder=app.folder)
    assert again.ask(f"list {IDC_MACROSLB}") == "1|New Macro"
    # Under Wine a global hook reaches only programs started after it: a new target.
    target = ctx.start_target()
    ctx.key("F6")
    target.wait_chars("xyz")
