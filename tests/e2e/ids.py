"""Control and action ids of the main window, read from src/app/win/ControlIds.h so they are kept
in one place."""
import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "app", "win",
                       "ControlIds.h")

with open(_HEADER) as _f:
    for _name, _value in re.findall(r"^\s*(ID[CA]_\w+)\s*=\s*(\d+)", _f.read(), re.M):
        globals()[_name] = int(_value)
