#!/usr/bin/env python3
"""Touches the real binary as a touchscreen device does: TUIO cursor frames
over UDP to 127.0.0.1, which Qt's own TUIO input plugin (started with
QT_QPA_GENERIC_PLUGINS=tuiotouch:udp=<port>) turns into the touch events of
a touchscreen. Every frame carries every finger down, the ones that did not
move as they stand; Qt marks those stationary.

Usage: xvfb_tuio.py <port> <width> <height> <state-file>   (the script on stdin)
The fingers down and the frame count stay in <state-file> from one run to
the next, so a check can ask the application between the frames of a gesture.

Script lines, in window logical pixels of a <width> x <height> window:
  press <id> <x> <y> | move <id> <x> <y> | release <id> <x> <y>   one frame each
  drag <id> <x1> <y1> <x2> <y2> [steps]   a press, steps moves (default 10) and a release
  wait <ms>                               a pause between frames (a hold is a press, a wait, a release)
"""
import json
import os
import socket
import struct
import sys
import time


def osc_string(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def osc_message(address, *args):
    tags = ","
    body = b""
    for arg in args:
        if isinstance(arg, float):
            tags += "f"
            body += struct.pack(">f", arg)
        elif isinstance(arg, int):
            tags += "i"
            body += struct.pack(">i", arg)
        else:
            tags += "s"
            body += osc_string(arg)
    return osc_string(address) + osc_string(tags) + body


def osc_bundle(messages):
    out = osc_string("#bundle") + struct.pack(">Q", 1)
    for message in messages:
        out += struct.pack(">i", len(message)) + message
    return out


class Device:
    def __init__(self, port, width, height, state):
        self.target = ("127.0.0.1", port)
        self.width = width
        self.height = height
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.state = state
        kept = {}
        if os.path.exists(state):
            with open(state) as f:
                kept = json.load(f)
        self.down = {int(k): tuple(v) for k, v in kept.get("down", {}).items()}
        self.session = {int(k): v for k, v in kept.get("session", {}).items()}
        self.frame = kept.get("frame", 0)
        self.next_session = kept.get("next_session", 1)

    def keep(self):
        with open(self.state, "w") as f:
            json.dump({"down": self.down, "session": self.session, "frame": self.frame, "next_session": self.next_session}, f)

    def send(self, kind, finger, x, y):
        if kind == "press":
            self.session[finger] = self.next_session
            self.next_session += 1
        if finger not in self.session:
            sys.exit("finger %d is not down" % finger)
        if kind == "release":
            self.down.pop(finger, None)
        else:
            self.down[finger] = (x / self.width, y / self.height)
        self.frame += 1
        alive = [self.session[f] for f in self.down]
        messages = [osc_message("/tuio/2Dcur", "source", "tellwick-check"), osc_message("/tuio/2Dcur", "alive", *alive)]
        for f, (nx, ny) in self.down.items():
            messages.append(osc_message("/tuio/2Dcur", "set", self.session[f], float(nx), float(ny), 0.0, 0.0, 0.0))
        messages.append(osc_message("/tuio/2Dcur", "fseq", self.frame))
        self.sock.sendto(osc_bundle(messages), self.target)
        if kind == "release":
            del self.session[finger]


def expand(line):
    parts = line.split()
    if not parts:
        return []
    if parts[0] == "drag":
        pid, x1, y1, x2, y2 = (int(p) for p in parts[1:6])
        steps = int(parts[6]) if len(parts) > 6 else 10
        out = ["press %d %d %d" % (pid, x1, y1)]
        for i in range(1, steps + 1):
            out.append("wait 16")
            out.append("move %d %d %d" % (pid, x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps))
        out.append("release %d %d %d" % (pid, x2, y2))
        return out
    return [" ".join(parts)]


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    device = Device(int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4])
    try:
        run(device, sys.stdin.read())
    finally:
        device.keep()


def run(device, script):
    for raw in script.splitlines():
        for line in expand(raw.split("#", 1)[0]):
            parts = line.split()
            if parts[0] == "wait":
                time.sleep(int(parts[1]) / 1000.0)
            elif parts[0] in ("press", "move", "release"):
                device.send(parts[0], int(parts[1]), int(parts[2]), int(parts[3]))
            else:
                sys.exit("unknown line: " + line)


if __name__ == "__main__":
    main()
