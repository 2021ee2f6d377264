"""Finds controls of the running tellwick by their accessible names.

Usage: /usr/bin/python3 tests/app/atspi_quick_insert.py names NAME...
       /usr/bin/python3 tests/app/atspi_quick_insert.py press NAME [SHOWN...]
       /usr/bin/python3 tests/app/atspi_quick_insert.py focus NAME
       /usr/bin/python3 tests/app/atspi_quick_insert.py centre NAME [SECONDS]
       /usr/bin/python3 tests/app/atspi_quick_insert.py click-entry NAME
       /usr/bin/python3 tests/app/atspi_quick_insert.py gone NAME [SECONDS]
A NAME may be "ROLE::NAME", an element of that role only ("push button::Export").
"names" waits for a showing element of each name; "press" performs the
named button's "Press" action and then waits for each SHOWN name (a message
that shows for a moment is looked for without a new process's start; exits 3
when one never shows); "focus" gives the named control the
keyboard focus; "centre" prints the screen centre "x y" of the showing
element of that name (waiting up to SECONDS, default 15); "gone" waits
until no element of that name shows; "click-entry" clicks the open pop-up
menu's entry of that name with the pointer and waits until the menu has
closed. Exits 1 when an element is missing (or, for "gone", stays; for
"click-entry", the menu stays open).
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
    # "ROLE::NAME" names only an element of that role ("push button::Export").
    role, _, bare = name.rpartition("::")
    try:
        if (node.name == bare and (not role or node.getRoleName() == role) and
                node.getState().contains(pyatspi.STATE_SHOWING) and wanted(node)):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), name, wanted, depth + 1)
            if hit is not None:
                return hit
    except Exception:  # a node that went away while walking
        return None
    return None


def on_screen(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.width > 0 and extents.height > 0


def lookup(name, wanted=lambda node: True, seconds=15):
    # The tree fills in while the window is up: look for at most 15 s.
    deadline = time.monotonic() + seconds
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "tellwick":
                hit = find(app, name, wanted)
                if hit is not None:
                    return hit
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.3)


def print_centre(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print(extents.x + extents.width // 2, extents.y + extents.height // 2)


def open_menu(seconds=20):
    """The open pop-up menu. The application's tree leaves pop-ups out, so it
    is reached through the focus event of its first entry, which Down makes
    current (again while no event comes)."""
    found = []

    def focused(event):
        node = event.source
        try:
            while node is not None and node.getRole() != pyatspi.ROLE_POPUP_MENU:
                node = node.parent
        except Exception:  # a node that went away
            return
        if node is not None and not found:
            found.append(node)
            pyatspi.Registry.stop()

    def down():
        if found:
            return False
        subprocess.call(["xdotool", "key", "Down"])
        return True

    def give_up():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
    GLib.timeout_add(300, lambda: down() and False)
    GLib.timeout_add(3000, down)
    GLib.timeout_add(int(seconds * 1000), give_up)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(focused, "object:state-changed:focused")
    return found[0] if found else None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING) and on_screen(node)
    except Exception:  # gone with its menu
        return False


def click_entry(name):
    menu = open_menu()
    if menu is None:
        print("no open menu", file=sys.stderr)
        return 1
    entry = None
    for i in range(menu.childCount):
        child = menu.getChildAtIndex(i)
        if child is not None and child.name == name and child.getRole() == pyatspi.ROLE_MENU_ITEM and on_screen(child):
            entry = child
    if entry is None:
        print("the menu has no entry %r" % name, file=sys.stderr)
        return 1
    extents = entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    # The pointer onto the entry (its row highlights), then the click.
    subprocess.call(["xdotool", "mousemove", str(x), str(y)])
    time.sleep(0.5)
    subprocess.call(["xdotool", "click", "1"])
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if not showing(menu):
            return 0
        time.sleep(0.3)
    print("the menu stayed open after %r" % name, file=sys.stderr)
    return 1


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("names", "press", "focus", "centre", "gone", "click-entry"):
        print(__doc__)
        return 2
    seconds = float(sys.argv[3]) if sys.argv[1] in ("centre", "gone") and len(sys.argv) > 3 else 15
    if sys.argv[1] == "centre":
        # Laid out, not only made: a control of no size is not there yet.
        hit = lookup(sys.argv[2], on_screen, seconds)
        if hit is None:
            print("no element named %r on screen" % sys.argv[2], file=sys.stderr)
            return 1
        print_centre(hit)
        return 0
    if sys.argv[1] == "click-entry":
        return click_entry(sys.argv[2])
    if sys.argv[1] == "gone":
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if lookup(sys.argv[2], on_screen, 0) is None:
                return 0
            time.sleep(0.3)
        print("%r still shows" % sys.argv[2], file=sys.stderr)
        return 1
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
        for name in sys.argv[3:]:
            if lookup(name) is None:
                print("no element named %r after the press" % name)
                return 3
        return 0
    for name in sys.argv[2:]:
        if lookup(name) is None:
            print("no element named %r" % name)
            return 1
        print("found %r" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
