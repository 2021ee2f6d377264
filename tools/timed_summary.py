#!/usr/bin/env python3
"""Sums the log of tools/timed_launcher.sh: CPU minutes by kind of step, the
costliest targets and units. A step built twice counts once, with its last time.

Usage: timed_summary.py LOG [--top N] [--build DIR]
With --build, only steps whose output the build folder's ninja file still names count (a
log kept across builds whose unity files changed).
"""
import argparse
import collections
import re
import signal


def kind_of(out):
    if out.endswith(".gch"):
        return "header sets"
    if "mocs_compilation" in out or "/.rcc/" in out:
        return "moc and rcc units"
    if "/tests/fuzz/" in out or out.startswith("tests/fuzz/"):
        return "fuzz corpus runners"
    if not out.endswith(".o"):
        return "links"
    if out.startswith("tests/"):
        return "test sources"
    if out.startswith("bench/"):
        return "benchmark sources"
    return "library sources"


def target_of(out):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", out)
    return m.group(1) if m else out.rsplit("/", 1)[-1]


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quiet under head
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--top", type=int, default=15)
    parser.add_argument("--build")
    args = parser.parse_args()
    steps = {}
    with open(args.log) as f:
        for line in f:
            parts = line.split(maxsplit=2)
            if len(parts) < 3 or "exited" in line:
                continue
            try:
                seconds = float(parts[0]) + float(parts[1])
            except ValueError:
                continue
            steps[parts[2].strip()] = seconds
    if args.build:
        import subprocess
        listed = subprocess.run(["ninja", "-C", args.build, "-t", "targets", "all"], capture_output=True, text=True).stdout
        known = {line.split(": ")[0] for line in listed.splitlines()}
        steps = {o: t for o, t in steps.items() if o in known}
    kinds = collections.Counter()
    targets = collections.Counter()
    for out, seconds in steps.items():
        kinds[kind_of(out)] += seconds
        targets[target_of(out)] += seconds
    total = sum(steps.values())
    print(f"{len(steps)} steps, {total / 60:.1f} CPU-minutes")
    for kind, seconds in kinds.most_common():
        print(f"  {kind}: {seconds / 60:.1f}")
    print(f"costliest targets:")
    for target, seconds in targets.most_common(args.top):
        print(f"  {seconds:7.1f} s  {target}")
    print(f"costliest steps:")
    for out, seconds in sorted(steps.items(), key=lambda kv: -kv[1])[: args.top]:
        print(f"  {seconds:7.1f} s  {out}")


if __name__ == "__main__":
    main()
