"""Finds controls of the running tellwick by their accessible names.

Usage: /usr/bin/python3 tests/app/atspi_quick_insert.py names NAME...
       /usr/bin/python3 tests/app/atspi_quick_insert.py press NAME
       /usr/bin/python3 tests/app/atspi_quick_insert.py choose NAME
       /usr/bin/python3 tests/app/atspi_quick_insert.py focus NAME
       /usr/bin/python3 tests/app/atspi_quick_insert.py gone NAME
"names" waits for a showing element of each name; "press" performs the
named button's "Press" action; "choose" walks the open menu with the Down key
until its entry of that name is the current one and takes it with Return (a
menu window is not in the application's tree, but its current entry is
announced); "focus" gives the named control the keyboard focus; "gone" waits
until no element of the name shows. Exits 1 when an element is missing (or,
for "gone", still there).
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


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


def lookup(name, wanted=lambda node: True, seconds=15):
    # The tree fills in while the window is up: look for at most 15 s.
    deadline = time.monotonic() + seconds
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


def choose(name):
    announced = []

    def on_focus(event):
        if event.detail1 == 1:
            try:
                announced.append(event.source.name)
            except Exception:  # an entry that went away
                announced.append(None)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    context = GLib.MainContext.default()
    time.sleep(0.5)  # the menu that was just opened shows
    for _ in range(80):
        before = len(announced)
        subprocess.run(["xdotool", "key", "Down"], check=True)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline and len(announced) == before:
            context.iteration(False)
            time.sleep(0.01)
        if len(announced) == before:
            print("the menu announced no current entry")
            return 1
        if announced[-1] == name:
            subprocess.run(["xdotool", "key", "Return"], check=True)
            return 0
        if len(announced) > 1 and announced[-1] == announced[0]:
            break  # round once: the entry is not there
    print("the menu has no entry named %r" % name)
    return 1


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("names", "press", "choose", "focus", "gone"):
        print(__doc__)
        return 2
    if sys.argv[1] == "focus":
        # A field's label carries its name too: the control is the one that can take the focus.
        hit = lookup(sys.argv[2], lambda node: "SetFocus" in actions(node))
        if hit is None or not hit.queryComponent().grabFocus():
            print("cannot focus %r" % sys.argv[2])
            return 1
        return 0
    if sys.argv[1] == "gone":
        deadline = time.monotonic() + 15
        while lookup(sys.argv[2], seconds=0.5) is not None:
            if time.monotonic() > deadline:
                print("%r still shows" % sys.argv[2])
                return 1
            time.sleep(0.3)
        return 0
    if sys.argv[1] == "choose":
        return choose(sys.argv[2])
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
