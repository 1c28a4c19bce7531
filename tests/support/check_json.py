#!/usr/bin/python3
"""Checks JSON documents against a JSON Schema (Debian's python3-jsonschema).

    check_json.py SCHEMA FILE...    every FILE holds one JSON document
Prints each violation with its file and exits 1 when there is one, 2 when a file is no JSON."""
import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    bad = 0
    for path in sys.argv[2:]:
        try:
            with open(path, encoding="utf-8") as f:
                document = json.load(f)
        except ValueError as e:
            print(f"{path}: not JSON: {e}")
            return 2
        for error in validator.iter_errors(document):
            bad += 1
            where = "/".join(str(p) for p in error.absolute_path) or "(top)"
            print(f"{path}: {where}: {error.message}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
