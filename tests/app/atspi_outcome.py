"""What the running tellwick shows, read through its accessible tree, so a
check asserts the outcome of a step rather than a count of changed pixels.

Usage: /usr/bin/python3 tests/app/atspi_outcome.py shows TEXT...
       /usr/bin/python3 tests/app/atspi_outcome.py absent TEXT...
       /usr/bin/python3 tests/app/atspi_outcome.py text NAME
       /usr/bin/python3 tests/app/atspi_outcome.py rows NAME
       /usr/bin/python3 tests/app/atspi_outcome.py dump
"shows" waits (up to TELLWICK_ATSPI_SECONDS, default 15) until an element on
screen is named TEXT or holds TEXT as its text, for each TEXT (a TEXT ending
in "*" matches what begins with the rest; "ROLE::TEXT" only an element of that
role, as "dump" names it, such as "label::Compendium"; a TEXT ending in
" [selected]" only an element in the selected state); "absent"
waits as long until none is; "text" prints the text of the element on screen
named NAME; "rows" prints the row count of the table on screen named NAME;
"dump" prints every element on screen with its role, name and text (to find
the names a check can use). Exits 1 when an element is missing (or, for
"absent", stays).
"""
import os
import sys
import time

import pyatspi

TEXT_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PARAGRAPH, pyatspi.ROLE_LABEL, pyatspi.ROLE_COMBO_BOX,
              pyatspi.ROLE_PASSWORD_TEXT}


def on_screen(node):
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            return False
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.width > 0 and extents.height > 0
    except Exception:  # a node that went away while walking
        return False


def text_of(node):
    try:
        if node.getRole() not in TEXT_ROLES:
            return None
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:  # no text interface, or gone
        return None


def walk(node, depth=0):
    """Every element on screen under `node` (a hidden one hides its children)."""
    if node is None or depth > 40:
        return
    if depth > 0 and not on_screen(node):
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def apps():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "tellwick":
            yield app


def same(found, wanted):
    if found is None:
        return False
    if wanted.endswith("*"):
        return found.startswith(wanted[:-1])
    return found == wanted


def matches(node, wanted):
    if wanted.endswith(" [selected]"):
        wanted = wanted[:-len(" [selected]")]
        try:
            if not node.getState().contains(pyatspi.STATE_SELECTED):
                return False
        except Exception:
            return False
    if "::" in wanted:
        role, wanted = wanted.split("::", 1)
        try:
            if node.getRoleName() != role:
                return False
        except Exception:
            return False
    try:
        if same(node.name, wanted):
            return True
    except Exception:
        return False
    return same(text_of(node), wanted)


def find(wanted, predicate=lambda node: True):
    for app in apps():
        for node in walk(app):
            if matches(node, wanted) and predicate(node):
                return node
    return None


def wait_for(check, seconds):
    deadline = time.monotonic() + seconds
    while True:
        if check():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.3)


def main():
    seconds = float(os.environ.get("TELLWICK_ATSPI_SECONDS", "15"))
    if len(sys.argv) < 2 or sys.argv[1] not in ("shows", "absent", "text", "rows", "dump"):
        print(__doc__)
        return 2
    command, args = sys.argv[1], sys.argv[2:]
    if command == "dump":
        for app in apps():
            for node in walk(app):
                try:
                    print("%s | %r | %r" % (node.getRoleName(), node.name, text_of(node)))
                except Exception:
                    pass
        return 0
    if command == "shows":
        for wanted in args:
            if not wait_for(lambda: find(wanted) is not None, seconds):
                print("nothing on screen shows %r" % wanted, file=sys.stderr)
                return 1
            print("shows %r" % wanted)
        return 0
    if command == "absent":
        for wanted in args:
            if not wait_for(lambda: find(wanted) is None, seconds):
                print("%r still shows" % wanted, file=sys.stderr)
                return 1
        return 0
    if command == "rows":
        found = []

        def table():
            hit = find(args[0], lambda node: node.getRole() == pyatspi.ROLE_TABLE)
            if hit is not None:
                found.append(hit)
            return hit is not None

        if not wait_for(table, seconds):
            print("no table named %r on screen" % args[0], file=sys.stderr)
            return 1
        print(found[0].queryTable().nRows)
        return 0
    found = []

    def named():
        for app in apps():
            for node in walk(app):
                try:
                    if node.name == args[0] and text_of(node) is not None:
                        found.append(node)
                        return True
                except Exception:
                    continue
        return False

    if not wait_for(named, seconds):
        print("no text named %r on screen" % args[0], file=sys.stderr)
        return 1
    print(text_of(found[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
