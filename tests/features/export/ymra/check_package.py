#!/usr/bin/python3
"""Checks a module package with tools that are not ours: unzip -t, zipinfo
(deflate for every entry, no directory entry, the package's group order),
bsdtar unpacking without a word on standard error, Python's zipfile -t, and
every JSON entry re-dumped by Python to its own bytes and accepted by our
schemas. Prints the entry names, one a line, then any failure prefixed
"FAIL: ". Usage: check_package.py SCHEMA_DIR PACKAGE"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_entity_files  # noqa: E402

# The package's groups, in the order they must come.
GROUPS = [
    re.compile(r"^manifest\.json$"),
    re.compile(r"^content/[^/]+\.md$"),
    re.compile(r"^entities/registry\.json$"),
    re.compile(r"^entities/[A-Za-z0-9_]+/[A-Za-z0-9_.]+\.json$"),
    re.compile(r"^maps/index\.json$"),
    re.compile(r"^maps/[^/]+$"),
    re.compile(r"^world/calendar\.json$"),
    re.compile(r"^styles/theme\.json$"),
    re.compile(r"^assets/avatars/[A-Za-z0-9_.]+\.[A-Za-z0-9]+$"),
]
SCHEMAS = {"manifest.json": "manifest", "entities/registry.json": "registry", "maps/index.json": "map_index",
           "world/calendar.json": "calendar", "styles/theme.json": "theme"}


def run(args):
    return subprocess.run(args, capture_output=True, timeout=120)


def main():
    schema_dir, package = sys.argv[1], sys.argv[2]
    failures = []

    tested = run(["unzip", "-t", package])
    if tested.returncode != 0 or b"No errors detected" not in tested.stdout:
        failures.append("unzip -t: " + tested.stdout.decode(errors="replace")[-400:])

    names = run(["zipinfo", "-1", package]).stdout.decode("utf-8").splitlines()
    for name in names:
        print(name)
    if len(set(names)) != len(names):
        failures.append("zipinfo: a path occurs twice")
    last = 0
    for name in names:
        if name.endswith("/"):
            failures.append(f"zipinfo: directory entry {name}")
            continue
        group = next((i for i, pattern in enumerate(GROUPS) if pattern.match(name)), None)
        if group is None:
            failures.append(f"zipinfo: {name} belongs to no group of the package")
        elif group < last:
            failures.append(f"zipinfo: {name} comes after a later group")
        else:
            last = group
    for required in ("manifest.json", "entities/registry.json", "maps/index.json", "styles/theme.json"):
        if required not in names:
            failures.append(f"zipinfo: {required} is missing")
    verbose = run(["zipinfo", "-v", package]).stdout.decode("utf-8", errors="replace")
    methods = re.findall(r"compression method:\s+(\S+)", verbose)
    if len(methods) != len(names) or any(m != "deflated" for m in methods):
        failures.append(f"zipinfo -v: methods {sorted(set(methods))} for {len(methods)} of {len(names)} entries")

    with tempfile.TemporaryDirectory() as folder:
        unpacked = run(["bsdtar", "-xf", package, "-C", folder])
        if unpacked.returncode != 0 or unpacked.stderr:
            failures.append("bsdtar: " + unpacked.stderr.decode(errors="replace"))

    python = run([sys.executable, "-m", "zipfile", "-t", package])
    if python.returncode != 0:
        failures.append("python zipfile -t: " + python.stderr.decode(errors="replace"))

    validators = check_entity_files.entity_validators(schema_dir)
    with zipfile.ZipFile(package) as archive:
        for name in names:
            if not name.endswith(".json"):
                continue
            raw = archive.read(name)
            if name in SCHEMAS:
                validator = check_entity_files.load_validator(schema_dir, SCHEMAS[name])
            else:
                validator = check_entity_files.entity_validator(validators, raw)
            failures += check_entity_files.check_json(name, raw, validator)

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
