#!/usr/bin/env python3
"""Touches the real binary through its touch test hook (TELLWICK_TEST_TOUCH_SOCKET).

Usage: xvfb_touch.py <socket-name> [script-file]   (the script on stdin without a file)

Script lines, window logical pixels:
  press <id> <x> <y> | move <id> <x> <y> | release <id> <x> <y>   sent as they stand
  drag <id> <x1> <y1> <x2> <y2> [steps]   a press, steps moves (default 10) and a release
  wait <ms>                               a pause (a long press is a press, a wait, a release)
  scroll                                  prints the document view's scroll offset
Every answer that is not "ok" is printed; an "error" answer ends the run with status 1.
"""
import os
import socket
import sys
import tempfile
import time


def connect(name):
    path = os.path.join(tempfile.gettempdir(), name)
    for _ in range(100):
        try:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(path)
            return s
        except OSError:
            time.sleep(0.1)
    sys.exit("no touch hook at " + path)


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
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    script = open(sys.argv[2]).read() if len(sys.argv) > 2 else sys.stdin.read()
    s = connect(sys.argv[1])
    reader = s.makefile("r")
    for raw in script.splitlines():
        for line in expand(raw.split("#", 1)[0]):
            if line.startswith("wait "):
                time.sleep(int(line.split()[1]) / 1000.0)
                continue
            s.sendall((line + "\n").encode())
            answer = reader.readline().strip()
            if answer.startswith("error"):
                print(answer, file=sys.stderr)
                sys.exit(1)
            if answer != "ok":
                print(answer)
    s.close()


if __name__ == "__main__":
    main()
