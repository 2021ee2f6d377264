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


def load_validator(schema_dir, name):
    with open(os.path.join(schema_dir, name + ".schema.json"), encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def entity_validators(schema_dir):
    return {name: load_validator(schema_dir, name) for name in FIXED | {"compendium"}}


def check_json(label, raw, validator):
    """The failures of one JSON file: its re-dump, then its schema."""
    failures = []
    value = json.loads(raw.decode("utf-8"))
    if json.dumps(value, indent=2, ensure_ascii=False).encode("utf-8") != raw:
        failures.append(f"{label}: the re-dump differs")
    for error in validator.iter_errors(value):
        failures.append(f"{label}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
    return failures


def entity_validator(validators, raw):
    value = json.loads(raw.decode("utf-8"))
    kind = value.get("type") if isinstance(value, dict) else None
    return validators[kind if kind in FIXED else "compendium"]


def main():
    schema_dir, files = sys.argv[1], sys.argv[2:]
    validators = entity_validators(schema_dir)
    failures = []
    for path in files:
        with open(path, "rb") as f:
            raw = f.read()
        failures += check_json(path, raw, entity_validator(validators, raw))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
