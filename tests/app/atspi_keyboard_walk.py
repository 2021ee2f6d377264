"""Walks the running tellwick by the keyboard, through its accessible tree.

Usage: /usr/bin/python3 tests/app/atspi_keyboard_walk.py walk LABEL LIMIT [COVER]
       /usr/bin/python3 tests/app/atspi_keyboard_walk.py tab-to NAME LIMIT
       /usr/bin/python3 tests/app/atspi_keyboard_walk.py key KEY [NAME|ROLE:role]
       /usr/bin/python3 tests/app/atspi_keyboard_walk.py shows NAME
       /usr/bin/python3 tests/app/atspi_keyboard_walk.py stays KEY NAME
       /usr/bin/python3 tests/app/atspi_keyboard_walk.py focused
       /usr/bin/python3 tests/app/atspi_keyboard_walk.py combos COVER
       /usr/bin/python3 tests/app/atspi_keyboard_walk.py announces NAME
"walk" presses Tab until the focus comes round to a control it met before
(at most LIMIT times) and fails when a focused control has no accessible
name, when the focus lands outside the showing element named COVER (a page
or dialog over the others), when a visible control of the window (of
COVER, when given) was never reached, or when an element on screen takes the
focus without a name or a combo box has no label naming it or is named by
what it shows or one of its choices, when two controls on screen share one
name, or when more than one element at a time says it has the focus; a control scrolled out of its strip
or list is not visible (Tab brings it into view when it comes). A text that keeps Tab for itself (the
manuscript's) is stepped over to the next control, as a writer would leave it
by the mouse. "tab-to" presses Tab until the focused control is named NAME.
"key" presses KEY (xdotool's names) and waits until the focus lands on a
control named NAME, of role ROLE ("ROLE:text"), or on an editable text
("EDITABLE"); with neither, on any. "shows" fails unless the focused control
is named NAME, is on screen, and draws its focus: its pixels change once Tab
takes the focus away (Shift+Tab then gives it back). "stays" presses KEY and
fails unless the focus stays on the control named NAME, moving nowhere even
for a moment. "focused" prints the focused control's name. "combos" fails
unless combo boxes show inside the element named COVER (a dialog) and each is
named, and not by what it shows or one of its choices. "announces" presses
Down on the focused combo box named NAME and fails unless its choice changes,
a reader is told, and its name stays.
Each prints the stops it met, one a line; exits 1 on a failure.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# The roles a writer acts on; whatever shows of these must be reachable.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_LINK,
}
# Whose children are reached through them (arrow keys, not Tab).
COMPOSITE_ROLES = {
    pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_MENU,
    pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_PAGE_TAB_LIST,
    pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_SPIN_BUTTON,
}

events = []


def on_focus(event):
    if event.detail1 == 1:
        events.append(event.source)


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
context = GLib.MainContext.default()


def pump(seconds):
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.02)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        node = desktop.getChildAtIndex(i)
        if node is not None and node.name == "tellwick":
            return node
    return None


def safe(call, default=None):
    try:
        return call()
    except Exception:  # a node that went away
        return default


def extents(node):
    return safe(lambda: node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))


def key_of(node):
    # The node's place in the tree: a scroll area puts each control it scrolls to
    # at the same spot on screen, so two alike buttons can share their extents.
    path = []
    at = node
    for _ in range(64):
        index = safe(lambda: at.getIndexInParent(), -1)
        parent = safe(lambda: at.parent)
        if parent is None or index is None or index < 0:
            break
        path.append(index)
        at = parent
    return (safe(lambda: node.name, ""), safe(lambda: node.getRoleName(), ""), tuple(reversed(path)))


def describe(node):
    return "%s [%s]" % (safe(lambda: node.name, "?") or "(no name)", safe(lambda: node.getRoleName(), "?"))


def states(node):
    return safe(lambda: node.getState(), None)


def showing(node):
    s = states(node)
    e = extents(node)
    return s is not None and s.contains(pyatspi.STATE_SHOWING) and e is not None and e.width > 0 and e.height > 0


def focused_now():
    """The focused element, looked up in the tree (no event needed)."""
    root = app()
    found = []

    def visit(node, depth):
        if node is None or depth > 60 or found:
            return
        s = states(node)
        if s is None or not s.contains(pyatspi.STATE_SHOWING) and depth > 1:
            return
        if s.contains(pyatspi.STATE_FOCUSED) and safe(lambda: node.name):
            found.append(node)
        for i in range(safe(lambda: node.childCount, 0)):
            visit(safe(lambda: node.getChildAtIndex(i)), depth + 1)

    visit(root, 0)
    return found[-1] if found else None


def press(key, settle=1.5):
    """Presses `key` and answers the element the focus then lands on, or None."""
    events.clear()
    subprocess.call(["xdotool", "key", "--clearmodifiers", key])
    deadline = time.monotonic() + settle
    while time.monotonic() < deadline and not events:
        pump(0.05)
    if not events:
        return None
    pump(0.15)  # a control that hands its focus on at once
    return events[-1]


def within(node, ancestor):
    wanted = key_of(ancestor)
    at = node
    for _ in range(80):
        if at is None:
            return False
        if at == ancestor or key_of(at) == wanted:
            return True
        at = safe(lambda: at.parent)
    return False


def find_named(name, root=None):
    root = root or app()
    hits = []

    def visit(node, depth):
        if node is None or depth > 60:
            return
        if safe(lambda: node.name) == name and showing(node):
            hits.append(node)
        for i in range(safe(lambda: node.childCount, 0)):
            visit(safe(lambda: node.getChildAtIndex(i)), depth + 1)

    visit(root, 0)
    if not hits:
        return None

    def area(node):
        e = extents(node)
        return e.width * e.height if e else 0

    # A page and its heading share the name: the page is the larger.
    return max(hits, key=area)


def controls(root, frame):
    """Showing, focusable controls under `root`, in tree order, with whether
    each sits inside a composite control."""
    out = []

    def visit(node, depth, inside):
        if node is None or depth > 60:
            return
        s = states(node)
        if s is None or not s.contains(pyatspi.STATE_SHOWING):
            return
        role = safe(lambda: node.getRole())
        e = extents(node)
        on_screen = e is not None and e.width > 0 and e.height > 0 and frame is not None and \
            e.x + e.width / 2 >= frame.x and e.x + e.width / 2 < frame.x + frame.width and \
            e.y + e.height / 2 >= frame.y and e.y + e.height / 2 < frame.y + frame.height
        if on_screen and s.contains(pyatspi.STATE_FOCUSABLE) and s.contains(pyatspi.STATE_ENABLED):
            out.append((node, role, inside))
        for i in range(safe(lambda: node.childCount, 0)):
            visit(safe(lambda: node.getChildAtIndex(i)), depth + 1, inside or role in COMPOSITE_ROLES)

    visit(root, 0, False)
    return out


def in_sight(node):
    """Whether most of the control shows through every element around it (a
    row scrolled out of its strip does not; Tab brings it into view)."""
    e = extents(node)
    if e is None or e.width <= 0 or e.height <= 0:
        return False
    left, top, right, bottom = e.x, e.y, e.x + e.width, e.y + e.height
    at = safe(lambda: node.parent)
    for _ in range(60):
        if at is None or safe(lambda: at.getRole()) in (pyatspi.ROLE_APPLICATION, pyatspi.ROLE_FRAME):
            break
        a = extents(at)
        if a is not None and a.width > 0 and a.height > 0:
            left, top = max(left, a.x), max(top, a.y)
            right, bottom = min(right, a.x + a.width), min(bottom, a.y + a.height)
        at = safe(lambda: at.parent)
    shown = max(0, right - left) * max(0, bottom - top)
    return shown * 2 >= e.width * e.height


def keeps_tab(node):
    s = states(node)
    if s is not None and s.contains(pyatspi.STATE_EDITABLE) and s.contains(pyatspi.STATE_MULTI_LINE):
        return True
    return safe(lambda: node.name) == "Document text"  # the manuscript


def walk(label, limit, cover_name):
    cover = None
    if cover_name:
        deadline = time.monotonic() + 15
        while cover is None and time.monotonic() < deadline:
            cover = find_named(cover_name)
            if cover is None:
                time.sleep(0.3)
        if cover is None:
            print("%s: nothing named %r shows" % (label, cover_name), file=sys.stderr)
            return 1
    window = None
    root = app()
    for i in range(safe(lambda: root.childCount, 0)):
        child = safe(lambda: root.getChildAtIndex(i))
        if child is not None and showing(child):
            window = child
    frame = extents(cover or window)
    failures = []
    seen = []
    seen_keys = set()
    order = [c for c, role, inside in controls(cover or window, frame) if not inside]
    keys = [key_of(c) for c in order]

    def step_over(after):
        # The manuscript keeps Tab: on to the next control after it in the tree.
        at = keys.index(key_of(after)) if after is not None and key_of(after) in keys else -1
        if at + 1 >= len(order):
            return None
        events.clear()
        safe(lambda: order[at + 1].queryComponent().grabFocus())
        pump(0.5)
        return events[-1] if events else order[at + 1]

    current = focused_now()
    if current is not None and keeps_tab(current):
        current = step_over(current)
    for step in range(limit):
        node = press("Tab")
        if node is None and current is not None and keeps_tab(current):
            print("%s: stepped over the text %s" % (label, describe(current)))
            node = step_over(current)
        if node is None:
            failures.append("Tab moved the focus nowhere from %s" % (describe(current) if current else "nothing"))
            break
        current = node
        key = key_of(node)
        if key in seen_keys:
            break
        seen_keys.add(key)
        seen.append(node)
        print("%s: %s" % (label, describe(node)))
        if not (safe(lambda: node.name, "") or "").strip():
            e = extents(node)
            failures.append("a focused control has no name: %s at step %d, at %s" % (
                describe(node), step + 1, "%d,%d %dx%d" % (e.x, e.y, e.width, e.height) if e else "?"))
        if cover is not None and not within(node, cover):
            failures.append("the focus went behind %r: %s" % (cover_name, describe(node)))
    reached = set(key_of(n) for n in seen)
    reached_nodes = list(seen)
    for node, role, inside in controls(cover or window, frame):
        if inside or role not in CONTROL_ROLES or key_of(node) in reached or not in_sight(node):
            continue
        if any(within(node, r) for r in reached_nodes):
            continue
        failures.append("never reached by Tab: %s" % describe(node))
    failures += unnamed_or_unlabelled(cover or window)
    failures += shared_names(cover or window, frame)
    failures += focused_apart(cover or window)
    for failure in failures:
        print("%s: FAIL %s" % (label, failure), file=sys.stderr)
    print("%s: %d stops" % (label, len(seen)))
    return 1 if failures else 0


def shared_names(root, frame):
    """Two controls on screen with one name: a reader cannot tell them apart."""
    named = {}
    for node, role, inside in controls(root, frame):
        name = (safe(lambda: node.name, "") or "").strip()
        if not inside and name:
            named.setdefault(name, []).append(node)
    return ["%d controls share the name %r: %s" % (len(nodes), name, ", ".join(describe(n) for n in nodes))
            for name, nodes in named.items() if len(nodes) > 1]


def focused_apart(root):
    """More than one element that says it has the focus, other than a row
    inside the focused list."""
    found = []

    def visit(node, depth):
        if node is None or depth > 60:
            return
        s = states(node)
        if s is None or not s.contains(pyatspi.STATE_SHOWING) and depth > 1:
            return
        if s.contains(pyatspi.STATE_FOCUSED):
            found.append(node)
        for i in range(safe(lambda: node.childCount, 0)):
            visit(safe(lambda: node.getChildAtIndex(i)), depth + 1)

    visit(root, 0)
    apart = [n for n in found if not any(o is not n and within(n, o) for o in found)]
    if len(apart) < 2:
        return []
    return ["%d elements are focused at once: %s" % (len(apart), ", ".join(describe(n) for n in apart))]


def unnamed_or_unlabelled(root):
    """A focusable element on screen without a name, and a combo box no label
    names (the bridge names a combo by its value; its label comes by the
    "labelled by" relation)."""
    found = []

    def visit(node, depth):
        if node is None or depth > 60:
            return
        s = states(node)
        if s is None or not s.contains(pyatspi.STATE_SHOWING):
            return
        role = safe(lambda: node.getRole())
        if s.contains(pyatspi.STATE_FOCUSABLE) and not (safe(lambda: node.name, "") or "").strip():
            found.append("a focusable element has no name: %s" % describe(node))
        if role == pyatspi.ROLE_COMBO_BOX:
            labelled = [r for r in safe(lambda: node.getRelationSet(), []) or []
                        if r.getRelationType() == pyatspi.RELATION_LABELLED_BY and r.getNTargets() > 0]
            if not labelled:
                found.append("a combo box no label names: %s" % describe(node))
            found.extend(named_by_value(node))
        if role in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE):
            return  # their rows and pop-ups are theirs
        for i in range(safe(lambda: node.childCount, 0)):
            visit(safe(lambda: node.getChildAtIndex(i)), depth + 1)

    visit(root, 0)
    return found


def combo_value(node):
    """What the combo shows, from its text."""
    text = safe(lambda: node.queryText())
    return safe(lambda: text.getText(0, text.characterCount)) if text is not None else None


def combo_items(node):
    """The names of the rows of the combo's list."""
    items = set()
    for i in range(safe(lambda: node.childCount, 0)):
        child = safe(lambda: node.getChildAtIndex(i))
        if child is None or safe(lambda: child.getRole()) not in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE):
            continue
        for j in range(min(safe(lambda: child.childCount, 0), 200)):
            items.add((safe(lambda: child.getChildAtIndex(j).name, "") or "").strip())
    return items


def named_by_value(node):
    """A combo box whose name is what it shows ("Sepia" for Theme) or one of
    its choices, or that has no name."""
    name = (safe(lambda: node.name, "") or "").strip()
    value = (combo_value(node) or "").strip()
    if not name:
        return ["a combo box has no name: %s" % describe(node)]
    if value and name == value or name in combo_items(node):
        return ["a combo box is named by its value: %s" % describe(node)]
    return []


def combos(cover_name):
    """Every combo box showing inside the element named `cover_name` (a dialog)
    is named, and never by its value; there is at least one."""
    deadline = time.monotonic() + 15
    cover = find_named(cover_name)
    while cover is None and time.monotonic() < deadline:
        time.sleep(0.3)
        cover = find_named(cover_name)
    if cover is None:
        print("nothing named %r shows" % cover_name, file=sys.stderr)
        return 1
    found, failures = [], []

    def visit(node, depth):
        if node is None or depth > 60 or not showing(node):
            return
        if safe(lambda: node.getRole()) == pyatspi.ROLE_COMBO_BOX:
            found.append(node)
            failures.extend(named_by_value(node))
            return
        for i in range(safe(lambda: node.childCount, 0)):
            visit(safe(lambda: node.getChildAtIndex(i)), depth + 1)

    visit(cover, 0)
    for node in found:
        print("combo: %s = %r" % (describe(node), combo_value(node)))
    if not found:
        failures.append("no combo box shows in %r" % cover_name)
    for failure in failures:
        print("%s: FAIL %s" % (cover_name, failure), file=sys.stderr)
    return 1 if failures else 0


def announces(name):
    """Down on the focused combo box named `name` picks its next choice and the
    combo tells a listening reader so, keeping its name."""
    node = focused_now()
    if node is None or safe(lambda: node.name) != name or safe(lambda: node.getRole()) != pyatspi.ROLE_COMBO_BOX:
        print("the focus is on %s, not the combo box %s" % (describe(node) if node else "nothing", name),
              file=sys.stderr)
        return 1
    before = combo_value(node)
    told = []

    def on_change(event):
        if safe(lambda: event.source.name) == name and safe(lambda: event.source.getRole()) == pyatspi.ROLE_COMBO_BOX:
            told.append(event.type)

    # As a screen reader listens: the toolkit sends a combo's news only to a value listener.
    kinds = ("object:value-changed", "object:selection-changed", "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(on_change, *kinds)
    pump(1.5)  # the application hears of a new listener by the bus before it sends to it
    subprocess.call(["xdotool", "key", "--clearmodifiers", "Down"])
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and not told:
        pump(0.05)
    pyatspi.Registry.deregisterEventListener(on_change, *kinds)
    after = combo_value(node)
    print("announced: %s %r -> %r (%s)" % (describe(node), before, after, ", ".join(sorted(set(told)))))
    if not told:
        print("Down on %s told a reader nothing" % name, file=sys.stderr)
        return 1
    if after == before or safe(lambda: node.name) != name:
        print("Down on %s left %r, named %r" % (name, after, safe(lambda: node.name)), file=sys.stderr)
        return 1
    return 0


def tab_to(name, limit):
    for _ in range(limit):
        node = press("Tab")
        if node is None:
            break
        print("tab: %s" % describe(node))
        if safe(lambda: node.name) == name:
            return 0
    print("Tab never reached %r" % name, file=sys.stderr)
    return 1


def key(which, wanted):
    node = press(which, 10)
    if node is None:
        node = focused_now()
    if node is None:
        print("after %s nothing has the focus" % which, file=sys.stderr)
        return 1
    print("focus: %s" % describe(node))
    if not wanted:
        return 0
    if wanted == "EDITABLE":
        s = states(node)
        if s is not None and s.contains(pyatspi.STATE_EDITABLE):
            return 0
    elif wanted.startswith("ROLE:"):
        if safe(lambda: node.getRoleName()) == wanted[5:]:
            return 0
    elif safe(lambda: node.name) == wanted:
        return 0
    print("after %s the focus is on %s, not %s" % (which, describe(node), wanted), file=sys.stderr)
    return 1


def pixels(e):
    """The screen's bytes inside extents `e` (four a pixel), or None."""
    sys.path.insert(0, __file__.rsplit("/", 1)[0])
    import ctypes
    import xvfb_grab as g
    display = g.x11.XOpenDisplay(None)
    if not display:
        return None
    g.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    root = g.x11.XDefaultRootWindow(display)
    # Only what lies on the screen: a rectangle beyond its edge is an X error.
    x, y = max(0, e.x), max(0, e.y)
    w, h = e.width - (x - e.x), e.height - (y - e.y)
    if w <= 0 or h <= 0:
        return None
    image = g.x11.XGetImage(display, root, x, y, w, h, g.ALL_PLANES, g.Z_PIXMAP)
    if not image:
        return None
    fields = image.contents
    raw = ctypes.string_at(fields.data, fields.bytes_per_line * fields.height)
    g.x11.XFree(fields.data)
    g.x11.XFree(image)
    g.x11.XCloseDisplay(display)
    return raw


def shows(name):
    node = focused_now()
    if node is None or safe(lambda: node.name) != name:
        print("the focus is on %s, not %s" % (describe(node) if node else "nothing", name), file=sys.stderr)
        return 1
    e = extents(node)
    if not showing(node) or e is None:
        print("%s has the focus but is not on screen" % name, file=sys.stderr)
        return 1
    pump(0.3)
    focused = pixels(e)
    if press("Tab") is None:
        print("Tab did not move the focus from %s" % name, file=sys.stderr)
        return 1
    pump(0.3)
    unfocused = pixels(e)
    back = press("shift+Tab")
    if back is None or safe(lambda: back.name) != name:
        print("Shift+Tab did not give the focus back to %s" % name, file=sys.stderr)
        return 1
    if focused is None or focused == unfocused:
        print("%s has the focus but draws no mark of it" % name, file=sys.stderr)
        return 1
    print("shows: %s" % describe(node))
    return 0


def stays(which, name):
    moved = press(which, 1.0)
    now = focused_now()
    if moved is not None and safe(lambda: moved.name) != name:
        print("after %s the focus went to %s" % (which, describe(moved)), file=sys.stderr)
        return 1
    if now is None or safe(lambda: now.name) != name:
        print("after %s the focus is on %s, not %s" % (which, describe(now) if now else "nothing", name),
              file=sys.stderr)
        return 1
    return 0


def main():
    args = sys.argv[1:]
    if len(args) >= 3 and args[0] == "walk":
        return walk(args[1], int(args[2]), args[3] if len(args) > 3 else None)
    if len(args) == 2 and args[0] == "announces":
        return announces(args[1])
    if len(args) == 2 and args[0] == "combos":
        return combos(args[1])
    if len(args) == 3 and args[0] == "tab-to":
        return tab_to(args[1], int(args[2]))
    if len(args) == 3 and args[0] == "stays":
        return stays(args[1], args[2])
    if len(args) == 1 and args[0] == "focused":
        node = focused_now()
        print(safe(lambda: node.name, "") if node else "")
        return 0 if node else 1
    if len(args) == 2 and args[0] == "shows":
        return shows(args[1])
    if len(args) in (2, 3) and args[0] == "key":
        return key(args[1], args[2] if len(args) == 3 else None)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
