"""Checks the assistant's tool catalogue with an outside JSON Schema validator:
every tool's "parameters" is a valid draft 2020-12 schema, and every name in
its "required" list is a key of its "properties"."""

import json
import sys

from jsonschema import Draft202012Validator
from jsonschema.exceptions import SchemaError


def main(path):
    with open(path, encoding="utf-8") as f:
        tools = json.load(f)
    faults = []
    for tool in tools:
        schema = tool["parameters"]
        try:
            Draft202012Validator.check_schema(schema)
        except SchemaError as error:
            faults.append(f'{tool["name"]}: {error.message}')
        missing = [name for name in schema.get("required", []) if name not in schema.get("properties", {})]
        if missing:
            faults.append(f'{tool["name"]}: required but not declared: {", ".join(missing)}')
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
