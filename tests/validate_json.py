"""Validates JSON files against a JSON Schema: validate_json.py SCHEMA FILE..."""
import json
import sys

import jsonschema


def main() -> int:
    with open(sys.argv[1], encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    failed = False
    for name in sys.argv[2:]:
        with open(name, encoding="utf-8") as instance_file:
            instance = json.load(instance_file)
        for error in validator.iter_errors(instance):
            failed = True
            print(f"{name}: {'/'.join(str(p) for p in error.absolute_path)}: {error.message}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
