#!/usr/bin/python3
"""Checks module entity files: Python's own re-dump must give each file's
bytes exactly, and the file must match the schema of its "type" (npc,
creature, location, organization, lore; any other type is a compendium
entry). Usage: check_entity_files.py SCHEMA_DIR FILE..."""
import json
import os
import sys

import jsonschema

FIXED = {"npc", "creature", "location", "organization", "lore"}


def main():
    schema_dir, files = sys.argv[1], sys.argv[2:]
    schemas = {}
    for name in FIXED | {"compendium"}:
        with open(os.path.join(schema_dir, name + ".schema.json"), encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        schemas[name] = jsonschema.Draft202012Validator(schema)
    failures = []
    for path in files:
        with open(path, "rb") as f:
            raw = f.read()
        value = json.loads(raw.decode("utf-8"))
        if json.dumps(value, indent=2, ensure_ascii=False).encode("utf-8") != raw:
            failures.append(f"{path}: the re-dump differs")
        kind = value.get("type") if isinstance(value, dict) else None
        validator = schemas[kind if kind in FIXED else "compendium"]
        for error in validator.iter_errors(value):
            failures.append(f"{path}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
