"""Finds controls of the running tellwick by their accessible names.

Usage: /usr/bin/python3 tests/app/atspi_quick_insert.py names NAME...
       /usr/bin/python3 tests/app/atspi_quick_insert.py press NAME
       /usr/bin/python3 tests/app/atspi_quick_insert.py focus NAME
"names" waits for a showing element of each name; "press" performs the
named button's "Press" action; "focus" gives the named control the
keyboard focus. Exits 1 when an element is missing.
"""
import sys
import time

import pyatspi


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def find(node, name, wanted, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.name == name and node.getState().contains(pyatspi.STATE_SHOWING) and wanted(node):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), name, wanted, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # a node that went away while walking
        return None
    return None


def lookup(name, wanted=lambda node: True):
    # The tree fills in while the window is up: look for at most 15 s.
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "tellwick":
                hit = find(app, name, wanted)
                if hit is not None:
                    return hit
        time.sleep(0.3)
    return None


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("names", "press", "focus"):
        print(__doc__)
        return 2
    if sys.argv[1] == "focus":
        # A field's label carries its name too: the control is the one that can take the focus.
        hit = lookup(sys.argv[2], lambda node: "SetFocus" in actions(node))
        if hit is None or not hit.queryComponent().grabFocus():
            print("cannot focus %r" % sys.argv[2])
            return 1
        return 0
    if sys.argv[1] == "press":
        hit = lookup(sys.argv[2], lambda node: "Press" in actions(node))
        if hit is None:
            print("no element named %r with a Press action" % sys.argv[2])
            return 1
        hit.queryAction().doAction(actions(hit).index("Press"))
        return 0
    for name in sys.argv[2:]:
        if lookup(name) is None:
            print("no element named %r" % name)
            return 1
        print("found %r" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
