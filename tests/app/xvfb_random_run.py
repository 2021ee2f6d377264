#!/usr/bin/env python3
"""A seeded random run of the writer's gestures on the real window.

Usage: xvfb_random_run.py <socket-name> <window-x> <window-y> <seed> <actions>

The application runs with its touch hook on the socket (a touchscreen of its
own, so the editor takes the Android style). Keys and clicks go through the
X server (xdotool), touches through the hook. After every step the run waits
on the application's state through the hook ("sync": the input sent so far
has been handled), never on a clock. Printed at the end: the count of each
kind of action. Exits 1 when the application stops answering.
"""
import os
import random
import socket
import subprocess
import sys
import tempfile
import time

# The dialog's key names in xdotool's words; letters go lower case.
KEY_NAMES = {"Ctrl": "ctrl", "Shift": "shift", "Alt": "alt", "Esc": "Escape", "Enter": "Return", "Space": "space",
             "/": "slash", "Arrow keys": "Down", "Arrow Up": "Up", "Arrow Down": "Down", "Arrow Left": "Left",
             "Arrow Right": "Right"}


def xdotool_keys(combination):
    """ "Ctrl+Shift+Z" -> "ctrl+shift+z"; "Ctrl+/" -> "ctrl+slash". """
    keys = combination.split("+")
    if combination.endswith("+/"):
        keys = combination[:-2].split("+") + ["/"]
    words = []
    for key in keys:
        key = key.strip()
        words.append(KEY_NAMES.get(key, key.lower() if len(key) == 1 else key))
    return "+".join(words)


TOOLBAR = "document_mobile_toolbar"
HANDLES = ["document_upstream_handle", "document_downstream_handle", "document_android_caret_handle"]


class Gone(Exception):
    pass


class Hook:
    def __init__(self, name):
        path = os.path.join(tempfile.gettempdir(), name)
        for _ in range(300):
            try:
                self.s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.s.connect(path)
                break
            except OSError:
                time.sleep(0.1)
        else:
            raise Gone("no touch hook at " + path)
        self.reader = self.s.makefile("r")

    def ask(self, line):
        try:
            self.s.sendall((line + "\n").encode())
            answer = self.reader.readline()
        except OSError as e:
            raise Gone("the application stopped answering (%s)" % e)
        if not answer:
            raise Gone("the application stopped answering after: " + line)
        return answer.rstrip("\n")

    def touch(self, kind, x, y):
        answer = self.ask("%s 1 %d %d" % (kind, x, y))
        if answer != "ok":
            raise Gone("the touch was refused: " + answer)

    def sync(self):
        if self.ask("sync") != "ok":
            raise Gone("no sync")

    def state(self):
        fields = dict(p.split("=", 1) for p in self.ask("state").split()[1:])
        x, y, w, h = (int(v) for v in fields["viewport"].split(","))
        return fields, (x, y, w, h)

    def widget(self, name):
        answer = self.ask("widget " + name).split()
        return tuple(int(v) for v in answer[1:5]) if answer[0] == "widget" else None

    def listing(self, line):
        entries = []
        for entry in self.ask(line).split("\t")[1:]:
            x, y, label = (entry.split(" ", 2) + [""])[:3]
            entries.append((int(x), int(y), label))
        return entries

    def until(self, test, tries=100):
        # Polls the application's state, each poll a round trip to its loop.
        for _ in range(tries):
            self.sync()
            if test():
                return True
            time.sleep(0.03)
        return False


class Run:
    def __init__(self, hook, wx, wy, rng):
        self.hook, self.wx, self.wy, self.rng = hook, wx, wy, rng
        self.counts = {}

    def count(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def click(self, x, y):
        self.xdo("mousemove", str(self.wx + x), str(self.wy + y), "click", "1")
        self.hook.sync()

    def key(self, combo):
        self.xdo("key", "--clearmodifiers", combo)
        self.hook.sync()

    def in_window(self, entries):
        return [e for e in entries if 0 < e[0] < 1270 and 0 < e[1] < 790]

    # Back to an editor with the keys, nothing over it.
    def settle(self):
        for attempt in range(12):
            fields, viewport = self.hook.state()
            if fields["modal"] == "1" or fields["popup"] == "1":
                self.key("Escape")
                continue
            if fields["editor"] == "1":
                if fields["focus"] != "1":
                    x, y, w, h = viewport
                    self.click(x + w // 2, y + min(h // 3, 200))
                    continue
                return viewport
            rows = self.in_window(self.hook.listing("binder"))
            if rows:
                x, y, _ = self.rng.choice(rows)
                self.click(x, y)
                continue
            # The sidebar's "Editor", the workspace's "Write" tab (the compile
            # studio and the design workspace), or a page's "Back".
            shown = self.hook.listing("buttons *")
            sidebar = [b for b in self.in_window(self.hook.listing("buttons projectSidebar")) if b[2] == "Editor"]
            write = [b for b in shown if b[2] == "Write" and b[1] < 100]
            back = [b for b in shown if b[2] == "Back"]
            way = (sidebar or write or back or [None])[0]
            if way:
                self.click(way[0], way[1])
            else:
                self.key("Escape")
            self.hook.until(lambda: self.hook.state()[0]["editor"] == "1", 15)
        self.count("unsettled")
        print("unsettled: %s" % self.hook.ask("state"), file=sys.stderr, flush=True)
        return None

    def long_press(self, x, y):
        # Held until the selection's toolbar shows (at most ~3 s of polls).
        self.hook.touch("press", x, y)
        shown = self.hook.until(lambda: self.hook.widget(TOOLBAR) is not None)
        self.hook.touch("release", x, y)
        self.hook.sync()
        return shown or self.hook.widget(TOOLBAR) is not None

    def text_point(self, viewport):
        x, y, w, h = viewport
        return x + self.rng.randint(w // 8, w * 7 // 8), y + self.rng.randint(20, max(21, min(h - 20, 500)))

    # ---- the actions ----

    def act_key(self, combo):
        self.settle()
        self.key(combo)
        self.count("shortcut " + combo if combo not in ("ctrl+Tab", "ctrl+shift+Tab") else combo)

    def act_type(self):
        self.settle()
        self.xdo("type", "--delay", "1", self.rng.choice(["and then ", "the sea ", "Mara said "]))
        self.hook.sync()
        self.count("typing")

    def act_binder(self):
        self.settle()
        rows = self.in_window(self.hook.listing("binder"))
        if rows:
            x, y, _ = self.rng.choice(rows)
            self.click(x, y)
            self.count("binder click")

    def act_sidebar(self):
        self.settle()
        items = self.in_window(self.hook.listing("buttons projectSidebar"))
        if items:
            x, y, _ = self.rng.choice(items)
            self.click(x, y)
            self.count("sidebar click")

    def act_long_press_switch_tap(self):
        viewport = self.settle()
        if not viewport:
            return
        x, y = self.text_point(viewport)
        if not self.long_press(x, y):
            self.count("long press without toolbar")
            return
        buttons = self.hook.listing("buttons " + TOOLBAR)
        handles = [self.hook.widget(name) for name in HANDLES]
        rows = self.in_window(self.hook.listing("binder"))
        if not buttons or len(rows) < 2:
            return
        x, y, _ = self.rng.choice(rows)
        self.click(x, y)
        self.count("long press, switch")
        # A tap where the first view's toolbar (or one of its handles) was.
        if self.rng.random() < 0.7:
            tx, ty, _ = self.rng.choice(buttons)
        else:
            shown = [h for h in handles if h]
            if not shown:
                tx, ty, _ = self.rng.choice(buttons)
            else:
                hx, hy, hw, hh = self.rng.choice(shown)
                tx, ty = hx + hw // 2, hy + hh // 2
        self.hook.touch("press", tx, ty)
        self.hook.touch("release", tx, ty)
        self.hook.sync()
        self.count("tap where the old overlay was")

    def act_drag(self):
        viewport = self.settle()
        if not viewport:
            return
        x1, y1 = self.text_point(viewport)
        x2, y2 = self.text_point(viewport)
        self.hook.touch("press", x1, y1)
        for i in range(1, 9):
            self.hook.touch("move", x1 + (x2 - x1) * i // 8, y1 + (y2 - y1) * i // 8)
            self.hook.sync()
        self.hook.touch("release", x2, y2)
        self.hook.sync()
        self.count("drag")

    def act_overlay(self):
        # Whatever overlay shows: a toolbar button tapped, or a handle dragged.
        viewport = self.settle()
        if not viewport:
            return
        if self.hook.widget(TOOLBAR) is None and not any(self.hook.widget(h) for h in HANDLES):
            x, y = self.text_point(viewport)
            if self.rng.random() < 0.5:
                self.long_press(x, y)
            else:
                self.hook.touch("press", x, y)
                self.hook.touch("release", x, y)
                self.hook.sync()
        buttons = self.hook.listing("buttons " + TOOLBAR)
        handles = [h for h in (self.hook.widget(name) for name in HANDLES) if h]
        if buttons and (not handles or self.rng.random() < 0.5):
            x, y, label = self.rng.choice(buttons)
            self.hook.touch("press", x, y)
            self.hook.touch("release", x, y)
            self.hook.sync()
            self.count("overlay tap")
        elif handles:
            hx, hy, hw, hh = self.rng.choice(handles)
            x, y = hx + hw // 2, hy + hh // 2
            dx = self.rng.choice([-90, -40, 40, 90])
            self.hook.touch("press", x, y)
            for i in range(1, 7):
                self.hook.touch("move", x + dx * i // 6, y + self.rng.choice([0, 0, 20]))
                self.hook.sync()
            self.hook.touch("release", x + dx, y)
            self.hook.sync()
            self.count("handle drag")

    def act_settings(self):
        self.settle()
        gear = self.hook.widget("settingsButton")
        if not gear:
            return
        self.click(gear[0] + gear[2] // 2, gear[1] + gear[3] // 2)

        def tile():
            return [b for b in self.hook.listing("buttons *") if b[2] == "AI Provider Settings"]

        if not self.hook.until(lambda: tile()):
            self.count("settings did not open")
            return
        self.count("settings open")
        if self.rng.random() < 0.6:
            # The tile in view first: wheel notches over the page.
            for _ in range(10):
                if tile()[0][1] < 760:
                    break
                self.xdo("mousemove", str(self.wx + 640), str(self.wy + 400), "click", "5")
                self.hook.sync()
            x, y, _ = tile()[0]
            self.click(x, y)
            if self.hook.until(lambda: not tile() and self.hook.listing("buttons *")):
                self.count("AI settings open")
                back = [b for b in self.hook.listing("buttons *") if b[2] == "Back"]
                if back:
                    self.click(back[0][0], back[0][1])
                    self.hook.until(lambda: tile())
        back = [b for b in self.hook.listing("buttons *") if b[2] == "Back"]
        if back:
            self.click(back[0][0], back[0][1])
            self.count("settings closed")


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    name, wx, wy, seed, total = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    rng = random.Random(seed)
    hook = Hook(name)
    # Every shortcut the Keyboard Shortcuts dialog lists, read from the application.
    SHORTCUTS = sorted({xdotool_keys(k) for k in hook.ask("shortcuts").split("\t")[1:]})
    if not SHORTCUTS:
        sys.exit("the application listed no shortcuts")
    run = Run(hook, wx, wy, rng)
    # What every run holds at least, then random picks up to the total, in a seeded order.
    plan = [("key", "ctrl+Tab")] * 20 + [("key", "ctrl+shift+Tab")] * 20
    plan += [("key", k) for k in SHORTCUTS]
    plan += [("long",)] * 12 + [("settings",)] * 3
    kinds = [("binder",), ("sidebar",), ("long",), ("drag",), ("overlay",), ("overlay",), ("type",),
             ("key", "ctrl+Tab"), ("key", "ctrl+shift+Tab"), ("settings",)]
    while len(plan) < total:
        pick = rng.choice(kinds + [("key", k) for k in rng.sample(SHORTCUTS, 2)])
        plan.append(pick)
    rng.shuffle(plan)
    try:
        for number, step in enumerate(plan, 1):
            # The steps on standard error, for the log of a run that fails.
            print("%d %s %.1f" % (number, " ".join(step), time.monotonic()), file=sys.stderr, flush=True)
            if step[0] == "key":
                run.act_key(step[1])
            elif step[0] == "binder":
                run.act_binder()
            elif step[0] == "sidebar":
                run.act_sidebar()
            elif step[0] == "long":
                run.act_long_press_switch_tap()
            elif step[0] == "drag":
                run.act_drag()
            elif step[0] == "overlay":
                run.act_overlay()
            elif step[0] == "type":
                run.act_type()
            elif step[0] == "settings":
                run.act_settings()
        run.settle()
    except Gone as e:
        print("FAIL: %s" % e, file=sys.stderr)
        for kind in sorted(run.counts):
            print("%6d  %s" % (run.counts[kind], kind))
        sys.exit(1)
    for kind in sorted(run.counts):
        print("%6d  %s" % (run.counts[kind], kind))


if __name__ == "__main__":
    main()
