"""Finds the board pin "Idea board pin: <caption>" in the running tellwick's
accessible tree, checks its eight actions and performs "Move right".

Usage: /usr/bin/python3 tests/app/atspi_board_pin.py CAPTION
Prints the pin's action names; exits 1 when the pin or an action is missing.
"""
import sys
import time

import pyatspi

ACTIONS = ["Move left", "Move right", "Move up", "Move down",
           "Increase width", "Decrease width", "Increase height", "Decrease height"]


def find(node, name, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.name == name:
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), name, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # a node that went away while walking
        return None
    return None


def main():
    wanted = "Idea board pin: " + sys.argv[1]
    pin = None
    # The tree fills in while the window is up: look for at most 15 s.
    deadline = time.monotonic() + 15
    while pin is None and time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "tellwick":
                pin = find(app, wanted)
        if pin is None:
            time.sleep(0.3)
    if pin is None:
        print("no element named %r" % wanted)
        return 1
    action = pin.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    print("actions: " + ", ".join(names))
    missing = [n for n in ACTIONS if n not in names]
    if missing:
        print("missing actions: " + ", ".join(missing))
        return 1
    action.doAction(names.index("Move right"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
