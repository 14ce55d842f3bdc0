#!/usr/bin/env python3
"""Each object of db/schema is made once, in its area's file: no object is created twice, a
table is altered only in the file that creates it, a later file gives a procedure its body only
where the earlier one declares it ahead of the tables it reads, and no two files share a number.
Usage: test_schema_once.py [SCHEMA_DIR]; prints each fault and fails on any."""
import collections
import os
import re
import sys

# Procedures declared ahead (an empty body) because the tables their body reads come in a later
# file, which gives them that body: the object, the declaring file and the completing file.
DECLARED_AHEAD = {
    ("procedure", "CAGENT_IN_GROUP"): ("310_sale.sql", "614_shop_refs.sql"),
    ("procedure", "OUTDOC_LINE_PRICES"): ("280_outdocs.sql", "420_outchecks.sql"),
}

KIND = r"(table|view|procedure|trigger|generator|sequence|domain|exception|index|function|package)"
CREATE = re.compile(
    r"^\s*(create\s+or\s+alter|recreate|create)\s+(?:unique\s+)?(?:(?:asc|desc)\w*\s+)?" + KIND +
    r"\s+\"?([\w$]+)\"?", re.I | re.M)
ALTER = re.compile(r"^\s*alter\s+" + KIND + r"\s+\"?([\w$]+)\"?", re.I | re.M)


def statements(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"--[^\n]*", " ", text)
    # Quoted texts may hold anything, a "create" of a message included.
    return re.sub(r"'(?:[^']|'')*'", "''", text)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    schema = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "db", "schema")
    files = sorted(f for f in os.listdir(schema) if f.endswith(".sql"))
    faults = []
    numbers = collections.defaultdict(list)
    for f in files:
        numbers[f.split("_", 1)[0]].append(f)
    for number, named in sorted(numbers.items()):
        if len(named) > 1:
            faults.append("files share the number %s: %s" % (number, ", ".join(named)))
    made = collections.defaultdict(list)
    altered = []
    for f in files:
        with open(os.path.join(schema, f), encoding="utf-8") as handle:
            text = statements(handle.read())
        for m in CREATE.finditer(text):
            made[(m.group(2).lower(), m.group(3).upper())].append(f)
        for m in ALTER.finditer(text):
            altered.append(((m.group(1).lower(), m.group(2).upper()), f))
    for key, where in sorted(made.items()):
        if len(where) > 1:
            faults.append("%s %s is created in %s" % (key[0], key[1], ", ".join(where)))
    for key, f in altered:
        home = made.get(key, ["(nowhere)"])[0]
        if f == home:
            continue
        if DECLARED_AHEAD.get(key) == (home, f):
            continue
        faults.append("%s %s, created in %s, is altered in %s" % (key[0], key[1], home, f))
    for key, (home, later) in sorted(DECLARED_AHEAD.items()):
        if (key, later) not in altered or made.get(key) != [home]:
            faults.append("%s %s is no longer declared in %s and completed in %s: drop it from "
                          "DECLARED_AHEAD" % (key[0], key[1], home, later))
    for fault in faults:
        print("db/schema: " + fault, file=sys.stderr)
    if not made:
        print("db/schema: no object found in " + schema, file=sys.stderr)
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
