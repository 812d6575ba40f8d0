"""Facts about the one keyboard Wine lists (see DESIGN.md, Wine facts)."""
HANDLE = 2
SYSTEM_ID = "\\\\?\\HID#VID_845E&PID_0002#0&0000&0&0#{884B96C3-56EF-11D1-BC8C-00A0C91405DD}"


def ini_with_macros(keyboard_name, macros, extra=""):
    """A tavrel.ini naming Wine's keyboard `keyboard_name`, with macros given as dicts."""
    out = [f"[Keyboard.0]", f"Name={keyboard_name}", f"SystemID={SYSTEM_ID}", ""]
    for i, m in enumerate(macros):
        out.append(f"[Macro.{i}]")
        for key in ("Keyboard", "Name", "KeyCode", "Action", "Sequence", "SCEvent", "SCEventData"):
            if key in m:
                out.append(f"{key}={m[key]}")
        out.append("")
    return "\r\n".join(out) + extra
