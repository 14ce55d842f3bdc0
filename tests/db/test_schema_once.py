#!/usr/bin/env python3
"""Each object of db/schema is made once, in its area's file: no object is created twice, a
table is altered only in the file that creates it, a later file gives a procedure its body only
where the earlier one declares it ahead of the tables it reads, no two files share a number, and a
refusal text is written out once: a text raised in more than one place is kept in REFUSAL_TEXT
and raised by its name there (the DDL an EXECUTE STATEMENT builds raises by name too), and every
name raised is one REFUSAL_TEXT knows. Indexes are named IX_<table>_... (UX_ where unique), every
key and check has a name, PK_, UQ_, CK_ or FK_<table>_... by its kind (the server's own names
change from one database to the next), and a trigger gives a new row its id in one form:
IF (NEW.ID IS NULL OR NEW.ID = 0) THEN NEW.ID = GEN_ID(..).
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


TOKEN = re.compile(r"'(?:[^']|'')*'|--[^\n]*|/\*.*?\*/", re.S)
RAISE = re.compile(r"\bexception\s+e_user\b", re.I)
# 'KEY' || CR LF || text, the line break as ASCII_CHAR(13) || ASCII_CHAR(10) or a variable.
WRITTEN = re.compile(r"^'(ERROR_\w+)'\s*\|\|\s*(?:ascii_char\(13\)\s*\|\|\s*ascii_char\(10\)"
                     r"|\w+)\s*\|\|\s*(.+)$", re.I | re.S)
BY_NAME = re.compile(r"^refusal_text\s*\(\s*'([\w.]+)'\s*\)$", re.I)
NAMED = re.compile(r"^\s*when\s+'([\w.]+)'\s+then\s+('(?:[^']|'')*')\s*$", re.I | re.M)


def masked(text):
    """The text with comments blanked and the insides of quoted texts masked, lengths kept."""
    def blank(m):
        s = m.group(0)
        if s.startswith("'"):
            return "'" + re.sub(r"[^\n]", "x", s[1:-1]) + "'"
        return re.sub(r"[^\n]", " ", s)
    return TOKEN.sub(blank, text)


def raises(text):
    """(line, message expression) of each EXCEPTION E_USER raise outside quoted texts."""
    mask = masked(text)
    for m in RAISE.finditer(mask):
        if re.search(r"(\bwhen|,)\s*$", mask[:m.start()], re.I):
            continue  # a handler
        end = mask.find(";", m.end())
        expr = TOKEN.sub(lambda t: t.group(0) if t.group(0).startswith("'") else " ",
                         text[m.end():end])
        yield text.count("\n", 0, m.start()) + 1, " ".join(expr.split())


def dynamic_raises(text):
    """(line, what follows) of each EXCEPTION E_USER raise inside a quoted text: the DDL that an
    EXECUTE STATEMENT builds, whose refusal texts only the database shows once it is made."""
    for t in TOKEN.finditer(text):
        if not t.group(0).startswith("'"):
            continue
        inner = t.group(0)[1:-1].replace("''", "'")
        for m in RAISE.finditer(inner):
            if re.search(r"(\bwhen|,)\s*$", inner[:m.start()], re.I):
                continue
            yield text.count("\n", 0, t.start()) + 1, inner[m.end():].strip()


INDEX = re.compile(r"^\s*create\s+(unique\s+)?(?:(?:asc|desc)\w*\s+)?index\s+(\w+)\s+on\s+(\w+)",
                   re.I | re.M)
TABLE = re.compile(r"^\s*create\s+(?:global\s+temporary\s+)?table\s+(\w+)\s*\((.*?)\n\s*\)\s*"
                   r"(?:on\s+commit\s+\w+\s+rows\s*)?;", re.I | re.M | re.S)
ALTERED = re.compile(r"^\s*alter\s+table\s+(\w+)\b([^;]*);", re.I | re.M)
# A key or check, and the name given to it (CONSTRAINT name right before it), if any.
KEY = re.compile(r"(?:\bconstraint\s+(\w+)\s+)?"
                 r"\b(primary\s+key|unique|check|foreign\s+key|references)\b", re.I)
PREFIX = {"primary": "PK", "unique": "UQ", "check": "CK", "foreign": "FK", "references": "FK"}


# Triggers whose id rule differs on purpose: the trigger and why.
OWN_ID_RULE = {
    "R_GROUPS_BI": "0 is the catalogue's root, taken as given until it exists",
}
TRIGGER = re.compile(r"^\s*create\s+(?:or\s+alter\s+)?trigger\s+(\w+)(.*?)^end\^", re.I | re.M | re.S)
GIVES_ID = re.compile(r"[^\n;]*?\bnew\.id\s*=\s*gen_id\s*\(", re.I)
ID_RULE = re.compile(r"^\s*if\s*\((?:inserting\s+and\s+)?\(?new\.id\s+is\s+null\s+or\s+new\.id\s*=\s*0\)?\)"
                     r"\s*then\s+new\.id\s*=\s*gen_id\s*\($", re.I)


def id_faults(f, text):
    faults = []
    for m in TRIGGER.finditer(text):
        if m.group(1).upper() in OWN_ID_RULE:
            continue
        for g in GIVES_ID.finditer(m.group(2)):
            if not ID_RULE.match(g.group(0)):
                faults.append("%s: trigger %s gives an id as %s...: write IF (NEW.ID IS NULL OR "
                              "NEW.ID = 0) THEN NEW.ID = GEN_ID(..)" %
                              (f, m.group(1), " ".join(g.group(0).split())))
    return faults


def keys(body):
    """(name or None, kind, its words) of each key and check that a table's body or an ALTER
    TABLE declares: those outside parentheses, a FOREIGN KEY's REFERENCES left to the key."""
    found = []
    for m in KEY.finditer(body):
        before = body[:m.start()]
        if before.count("(") != before.count(")"):
            continue  # inside a check's condition or a column list
        kind = m.group(2).split()[0].lower()
        if kind == "references" and re.search(r"\bforeign\s+key\s*\([^()]*\)\s*$", before, re.I):
            continue
        found.append((m.group(1), kind, " ".join(m.group(2).split()).upper()))
    return found


def naming_faults(f, text):
    faults = []
    for m in INDEX.finditer(text):
        prefix = "UX" if m.group(1) else "IX"
        if not re.match(r"%s_%s(_\w+)?$" % (prefix, m.group(3)), m.group(2), re.I):
            faults.append("%s: index %s on %s is not named %s_%s_..." %
                          (f, m.group(2), m.group(3), prefix, m.group(3).upper()))
    declared = [(m.group(1), k) for m in TABLE.finditer(text) for k in keys(m.group(2))]
    declared += [(m.group(1), k) for m in ALTERED.finditer(text) for k in keys(m.group(2))]
    for table, (constraint, kind, said) in declared:
        prefix = PREFIX[kind]
        if not constraint:
            faults.append("%s: a %s of %s has no name: write CONSTRAINT %s_%s_... before it" %
                          (f, said, table, prefix, table.upper()))
        elif not re.match(r"%s_%s(_\w+)?$" % (prefix, table), constraint, re.I):
            faults.append("%s: constraint %s of %s is not named %s_%s_..." %
                          (f, constraint, table, prefix, table.upper()))
    return faults


def refusal_faults(schema, files):
    texts = {}  # name -> the text REFUSAL_TEXT gives
    home = None
    faults = []
    for f in files:
        with open(os.path.join(schema, f), encoding="utf-8") as handle:
            text = handle.read()
        m = re.search(r"^create\s+function\s+refusal_text\b(.*?)^end\^", text, re.I | re.M | re.S)
        if m:
            home = f
            for name, said in NAMED.findall(m.group(1)):
                key = name.split(".", 1)[0]
                if name in texts:
                    faults.append("REFUSAL_TEXT names %s twice" % name)
                elif (key, said) in {(n.split(".", 1)[0], s) for n, s in texts.items()}:
                    faults.append("REFUSAL_TEXT gives %s the text of another name" % name)
                texts[name] = said
    spelled = {(n.split(".", 1)[0], s): n for n, s in texts.items()}
    written = collections.defaultdict(list)
    for f in files:
        with open(os.path.join(schema, f), encoding="utf-8") as handle:
            text = handle.read()
        for line, after in dynamic_raises(text):
            where = "%s:%d" % (f, line)
            if not re.match(r"refusal_text\s*\(", after, re.I):
                faults.append("%s builds a refusal text into dynamic SQL, where this check cannot "
                              "read it: raise it as REFUSAL_TEXT('NAME') there" % where)
                continue
            by_name = re.match(r"refusal_text\s*\(\s*'([\w.]+)'\s*\)", after, re.I)
            if by_name and by_name.group(1) not in texts:
                faults.append("%s raises REFUSAL_TEXT('%s'), which has no text" %
                              (where, by_name.group(1)))
        for line, expr in raises(text):
            where = "%s:%d" % (f, line)
            by_name = BY_NAME.match(expr)
            if by_name:
                if by_name.group(1) not in texts:
                    faults.append("%s raises REFUSAL_TEXT('%s'), which has no text" %
                                  (where, by_name.group(1)))
                continue
            w = WRITTEN.match(expr)
            if not w:
                continue  # the two-line form itself is test_schema's check
            key, said = w.group(1), " ".join(w.group(2).split())
            name = spelled.get((key, said))
            if name:
                faults.append("%s writes out the text of REFUSAL_TEXT('%s'): raise it by name" %
                              (where, name))
            else:
                written[(key, said)].append(where)
    for (key, said), where in sorted(written.items()):
        if len(where) > 1:
            faults.append("the refusal %s %s is written out in %s: give it a name in REFUSAL_TEXT%s"
                          % (key, said, ", ".join(where), " (%s)" % home if home else ""))
    return faults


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
        faults += naming_faults(f, text) + id_faults(f, text)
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
    for trigger in sorted(OWN_ID_RULE):
        if not any(re.search(r"(?im)^\s*create\s+trigger\s+%s\b" % trigger, statements(
                open(os.path.join(schema, f), encoding="utf-8").read())) for f in files):
            faults.append("trigger %s is gone: drop it from OWN_ID_RULE" % trigger)
    for key, (home, later) in sorted(DECLARED_AHEAD.items()):
        if (key, later) not in altered or made.get(key) != [home]:
            faults.append("%s %s is no longer declared in %s and completed in %s: drop it from "
                          "DECLARED_AHEAD" % (key[0], key[1], home, later))
    faults += refusal_faults(schema, files)
    for fault in faults:
        print("db/schema: " + fault, file=sys.stderr)
    if not made:
        print("db/schema: no object found in " + schema, file=sys.stderr)
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
