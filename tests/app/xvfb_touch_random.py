#!/usr/bin/env python3
"""A seeded run of random touches on the real binary, through a touchscreen
device (TUIO frames to 127.0.0.1 that Qt's own input plugin reads), asking
the application's query hook (TELLWICK_TEST_QUERY_SOCKET) where its controls
stand and, after every gesture, whether it still answers.

A second device on <tuio-port> + 1 gives the two-finger drags whose fingers
come one an event, as an X11 touchscreen reports them: each of the two
devices' events carries its one finger alone. The run starts with one such
drag, and in the iOS profile every one of them must start the floating cursor.

Usage: xvfb_touch_random.py <hook-socket> <tuio-port> <profile> <seed> <count>
  profile  "android" or "iOS": which gestures and controls there are
Prints the gestures' counts by kind; exits 1 when the application stops
answering, a two-finger drag of single-finger events starts no floating cursor,
or a long press's toolbar stays after another document opened.
"""
import os
import random
import socket
import sys
import tempfile
import time
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_tuio import Device  # noqa: E402

WIDTH, HEIGHT = 1280, 800
# The editor's text in the 1280 x 800 window, right of the binder.
TEXT = (460, 190, 1150, 720)


class Hook:
    def __init__(self, name):
        path = os.path.join(tempfile.gettempdir(), name)
        for _ in range(100):
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except OSError:
                time.sleep(0.1)
        else:
            sys.exit("no query hook at " + path)
        self.sock.settimeout(30)
        self.reader = self.sock.makefile("r")

    def ask(self, line):
        self.sock.sendall((line + "\n").encode())
        answer = self.reader.readline().strip()
        if not answer:
            raise ConnectionError("the application stopped answering")
        return answer


class Stuck(Exception):
    """What the gesture should have done, it did not."""


class Run:
    def __init__(self, hook, device, second, profile, rng):
        self.hook = hook
        self.device = device
        self.second = second
        self.profile = profile
        self.rng = rng
        self.counts = Counter()

    def frame(self, kind, finger, x, y, pause_ms=16, device=None):
        (device or self.device).send(kind, finger, int(x), int(y))
        time.sleep(pause_ms / 1000.0)

    def split_drag(self, x, y, dx):
        """Two fingers, each on a device of its own, moving in turn: no event holds both."""
        # A tap first, so no control of an earlier gesture stands under the fingers.
        self.tap(x, y)
        # The floating cursor moves a caret in text: a tap on a block (a
        # footnote, a card) leaves none to move.
        caret = self.hook.ask("selection").split()
        in_text = len(caret) == 5 and caret[2] != "-1" and caret[4] != "-1"
        self.frame("press", 1, x, y, 30)
        self.frame("press", 2, x + 60, y, 30, self.second)
        started = False
        for i in range(1, 7):
            self.frame("move", 1, x + dx * i / 6, y)
            self.frame("move", 2, x + 60 + dx * i / 6, y, device=self.second)
        if self.profile == "iOS" and in_text:
            # The fingers still down: the floating cursor shows once the events are handled.
            for _ in range(100):
                if self.hook.ask("floating") != "none":
                    started = True
                    break
                time.sleep(0.02)
        self.frame("release", 1, x + dx, y)
        self.frame("release", 2, x + 60 + dx, y, 300, self.second)
        if self.profile == "iOS" and in_text and not started:
            raise Stuck("two fingers that came one an event at %d,%d started no floating cursor (%s; %s)"
                        % (x, y, self.hook.ask("state"), self.hook.ask("selection")))
        return in_text

    def point(self):
        return self.rng.randint(TEXT[0], TEXT[2]), self.rng.randint(TEXT[1], TEXT[3])

    def tap(self, x, y, taps=1):
        for i in range(taps):
            self.frame("press", 1, x, y, 30)
            self.frame("release", 1, x, y, 60 if i + 1 < taps else 350)

    def drag(self, x1, y1, x2, y2, hold_ms=0, steps=8):
        self.frame("press", 1, x1, y1, hold_ms or 16)
        for i in range(1, steps + 1):
            self.frame("move", 1, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps)
        self.frame("release", 1, x2, y2, 300)

    def shown(self, query):
        answer = self.hook.ask(query)
        return None if answer == "none" else answer.split()[1:]

    def open_row(self, row, before, patient):
        """Taps a binder row; true once the editor's selection stands in another
        node than `before` (another document opened). Only a patient call waits."""
        self.tap(int(row[0]), int(row[1]))
        for _ in range(100 if patient else 1):
            now = self.hook.ask("selection").split()
            if now[0] == "selection" and now[1:2] != before:
                return True
            time.sleep(0.02)
        return False

    def act(self, kind=None):
        kinds = ["tap", "double tap", "triple tap", "long press and drag", "plain drag", "two-finger drag",
                 "two-finger drag, a finger an event", "handle drag", "toolbar tap", "document switch"]
        kind = kind or self.rng.choices(kinds, weights=[16, 8, 4, 14, 10, 6, 4, 10, 14, 10])[0]
        x, y = self.point()
        if kind == "tap":
            self.tap(x, y)
        elif kind == "double tap":
            self.tap(x, y, 2)
        elif kind == "triple tap":
            self.tap(x, y, 3)
        elif kind == "long press and drag":
            self.drag(x, y, x + self.rng.randint(-200, 200), y + self.rng.randint(-60, 60), hold_ms=650)
        elif kind == "plain drag":
            self.drag(x, y, x + self.rng.randint(-20, 20), y + self.rng.choice([-1, 1]) * self.rng.randint(80, 300))
        elif kind == "two-finger drag":
            dx = self.rng.randint(-150, 150)
            self.frame("press", 1, x, y, 30)
            self.frame("press", 2, x + 60, y, 30)
            for i in range(1, 7):
                self.frame("move", 1, x + dx * i / 6, y)
                self.frame("move", 2, x + 60 + dx * i / 6, y)
            self.frame("release", 1, x + dx, y)
            self.frame("release", 2, x + 60 + dx, y, 300)
        elif kind == "two-finger drag, a finger an event":
            if not self.split_drag(min(x, TEXT[2] - 60), y, self.rng.choice([-1, 1]) * self.rng.randint(60, 150)):
                kind += " (no caret in text)"
        elif kind == "handle drag":
            names = ["document_downstream_handle", "document_upstream_handle", "document_android_caret_handle"]
            handle = None
            if self.profile == "android":
                for name in self.rng.sample(names, len(names)):
                    handle = self.shown("widget " + name)
                    if handle:
                        break
            if not handle:
                # First a word and its handles, held and lifted.
                self.tap(x, y, 2)
                kind = "handle drag (after a double tap)"
                handle = self.shown("widget document_downstream_handle") if self.profile == "android" else None
            if handle:
                hx, hy, hw, hh = (int(v) for v in handle)
                cx, cy = hx + hw // 2, hy + hh // 2
                self.drag(cx, cy, cx + self.rng.randint(-150, 150), cy + self.rng.randint(-40, 40))
        elif kind == "toolbar tap":
            labels = ["Cut", "Copy", "Paste", "Select All"]
            button = None
            for label in self.rng.sample(labels, len(labels)):
                button = self.shown("button " + label)
                if button:
                    kind = "toolbar tap: " + label
                    break
            if not button:
                self.drag(x, y, x, y, hold_ms=650, steps=1)
                kind = "toolbar tap after a long press"
                button = self.shown("button Copy")
            if button:
                self.tap(int(button[0]), int(button[1]))
        elif kind == "document switch":
            # Often with the controls of a long press showing: a tap where
            # the old toolbar stood afterwards must do nothing of it.
            toolbar = None
            if self.rng.random() < 0.6:
                self.drag(x, y, x, y, hold_ms=650, steps=1)
                toolbar = self.shown("widget document_mobile_toolbar")
            before = self.hook.ask("selection").split()[1:2]
            n = self.rng.randint(0, 40)
            row = self.shown("binderrow %d" % n)
            if row:
                switched = self.open_row(row, before, toolbar)
                if toolbar and not switched:
                    # That row was the open document's: the next one is another's.
                    row = self.shown("binderrow %d" % (n + 1))
                    switched = bool(row) and self.open_row(row, before, toolbar)
                # The controls go with their view: none of the first document's stays shown.
                if toolbar and switched and self.shown("widget document_mobile_toolbar"):
                    raise Stuck("the first document's toolbar stayed after another document opened")
                if toolbar:
                    tx, ty, tw, th = (int(v) for v in toolbar)
                    self.tap(tx + tw // 4, ty + th // 2)
                    kind = "document switch, then a tap where the toolbar was"
        self.counts[kind] += 1
        # Alive: the application answers after the gesture.
        self.hook.ask("scroll")


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    hook = Hook(sys.argv[1])
    state = os.path.join(tempfile.gettempdir(), "tellwick-tuio-random-%d.json" % os.getpid())
    second_state = state.replace(".json", "-second.json")
    device = Device(int(sys.argv[2]), WIDTH, HEIGHT, state)
    second = Device(int(sys.argv[2]) + 1, WIDTH, HEIGHT, second_state)
    # Its fingers' ids never meet the first device's.
    second.next_session = 1001
    run = Run(hook, device, second, sys.argv[3], random.Random(int(sys.argv[4])))
    try:
        run.act("two-finger drag, a finger an event")
        for _ in range(int(sys.argv[5]) - 1):
            run.act()
    except (ConnectionError, OSError, Stuck) as error:
        print("after %d gestures: %s" % (sum(run.counts.values()), error))
        sys.exit(1)
    finally:
        for path in (state, second_state):
            if os.path.exists(path):
                os.remove(path)
        for kind, n in sorted(run.counts.items()):
            print("   %4d %s" % (n, kind))


if __name__ == "__main__":
    main()
