"""Reads the leave plan of the demo installation over the accessibility bus, as a screen reader does.

The plan is a table named "Plan urlopów" whose every cell says whose day it is, the date in words and what the day
is ("Nowak Anna, 12 marca 2027: urlop wypoczynkowy"); the demo's year holds each kind of day: the yearly leave, a
day on demand, a sick leave, another absence and a public holiday. The employees without a part of 14 days are
named in a text a screen reader reaches."""
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
from a11y_common import failures, fail, pump, find_app

HOST, DEMO = sys.argv[1], sys.argv[2]
MONTHS = ["stycznia", "lutego", "marca", "kwietnia", "maja", "czerwca", "lipca", "sierpnia", "września",
          "października", "listopada", "grudnia"]
CELL = re.compile(r"^(.+), (\d{1,2}) (" + "|".join(MONTHS) + r") (\d{4}): (.+)$")
def find(node, test, found):
    try:
        if test(node):
            found.append(node)
        for i in range(node.childCount):
            find(node.getChildAtIndex(i), test, found)
    except Exception:
        pass
    return found


env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
folder = tempfile.TemporaryDirectory(prefix="a11yplan-")
host = subprocess.Popen([HOST, "MIRVOS 2015", DEMO, folder.name, "--plan"], env=env)
try:
    app = find_app(host.pid)
    if app is None:
        fail("the program did not appear on the accessibility bus")
    else:
        pump(1.0)
        tables = find(app, lambda n: n.getRole() == pyatspi.ROLE_TABLE and n.name == "Plan urlopów", [])
        if len(tables) != 1:
            fail(f"{len(tables)} tables named 'Plan urlopów' on the bus")
        else:
            table = tables[0].queryTable()
            rows, columns = table.nRows, table.nColumns
            year = time.localtime().tm_year
            days = 366 if (year % 4 == 0 and year % 100 != 0) or year % 400 == 0 else 365
            if columns != days:
                fail(f"the year's plan has {columns} columns, not {days}")
            if rows < 10:
                fail(f"the plan has {rows} rows: the demo's employees are missing")
            kinds = {}
            people = set()
            for r in range(rows):
                for c in range(columns):
                    cell = table.getAccessibleAt(r, c)
                    name = cell.name if cell is not None else ""
                    m = CELL.match(name)
                    if not m:
                        fail(f"cell {r},{c} reads {name!r}")
                        break
                    people.add(m.group(1))
                    if int(m.group(2)) == 1 and c > 0 and m.group(3) == MONTHS[0]:
                        fail(f"cell {r},{c} reads {name!r}: the days are out of order")
                    kinds.setdefault(m.group(5), name)
            for wanted in ["urlop wypoczynkowy", "urlop na żądanie", "zwolnienie lekarskie (L4)", "urlop bezpłatny",
                           "kwarantanna", "urlop macierzyński", "dzień pracy", "sobota, dzień wolny",
                           "niedziela, dzień wolny"]:
                if wanted not in kinds:
                    fail(f"no cell reads {wanted!r}; read: {sorted(kinds)}")
            holidays = [k for k in kinds if k.startswith("święto – ")]
            if not any(k == "święto – Nowy Rok" for k in holidays):
                fail(f"1 January is not read as a holiday: {holidays}")
            print(f"{rows} rows × {columns} days read, {len(people)} people; for example: " +
                  "; ".join(kinds[k] for k in ["urlop wypoczynkowy", "zwolnienie lekarskie (L4)"] if k in kinds),
                  flush=True)
        warnings = find(app, lambda n: n.getRole() == pyatspi.ROLE_LABEL and "art. 162" in (n.name or ""), [])
        if not warnings:
            fail("the employees without a part of 14 days are not named on the bus")
        else:
            print("named: " + warnings[0].name, flush=True)
finally:
    host.kill()
    host.wait()
    folder.cleanup()

if failures:
    print(f"{len(failures)} failures", flush=True)
    sys.exit(1)
print("every cell of the plan reads whose day, which day and what it is", flush=True)
