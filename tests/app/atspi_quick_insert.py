"""Finds controls of the running tellwick by their accessible names.

Usage: /usr/bin/python3 tests/app/atspi_quick_insert.py names NAME...
       /usr/bin/python3 tests/app/atspi_quick_insert.py press NAME
"names" waits for a showing element of each name; "press" performs the
named button's "Press" action. Exits 1 when an element is missing.
"""
import sys
import time

import pyatspi


def find(node, name, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), name, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # a node that went away while walking
        return None
    return None


def lookup(name):
    # The tree fills in while the window is up: look for at most 15 s.
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "tellwick":
                hit = find(app, name)
                if hit is not None:
                    return hit
        time.sleep(0.3)
    return None


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("names", "press"):
        print(__doc__)
        return 2
    if sys.argv[1] == "press":
        hit = lookup(sys.argv[2])
        if hit is None:
            print("no element named %r" % sys.argv[2])
            return 1
        action = hit.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            print("no Press among %r" % names)
            return 1
        action.doAction(names.index("Press"))
        return 0
    for name in sys.argv[2:]:
        if lookup(name) is None:
            print("no element named %r" % name)
            return 1
        print("found %r" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
