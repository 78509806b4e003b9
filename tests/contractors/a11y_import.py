"""Reads the contractor import's preview over the accessibility bus, as a screen reader does.

Each column's field chooser is reachable, labelled with its column and described with its place and first value;
the button that reads "Importuj" is named so; every note of the "Uwagi" column is there whole."""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
# The helpers shared with the other scripts of the bus.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
from a11y_common import failures, fail, find_app

HOST = sys.argv[1]
HEADINGS = ["Nazwa firmy", "Ulica", "Kod pocztowy", "Miejscowość", "NIP", "REGON", "Nr rachunku", "Telefon", "Fax"]
FIRST = ["Alfa Sp. z o.o.", "ul. Długa 1", "00-001", "Warszawa", "5252248481", "123456785",
         "61 1090 1014 0000 0712 1981 2874", "22 111 11 11", "22 111 11 12"]
NOTES = ["",
         "Za mało pól (8 z 9): brak kolumny „Fax”.",
         "Za mało pól (4 z 9): brak kolumn „NIP”, „REGON”, „Nr rachunku”, „Telefon”, „Fax”.",
         "Cyfra kontrolna numeru NIP się nie zgadza: literówka lub zamienione cyfry. REGON ma 9 albo 14 cyfr, a "
         "wpisano 8 cyfr. Numer rachunku (NRB) ma 26 cyfr, a wpisano 25 cyfr."]
def walk(node, found):
    try:
        count = node.childCount
    except Exception:
        return found
    for i in range(count):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        found.append(child)
        walk(child, found)
    return found


def labels(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return names


env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
folder = tempfile.TemporaryDirectory(prefix="importa11y-")
host = subprocess.Popen([HOST, folder.name], env=env)
try:
    app = find_app(host.pid)
    if app is None:
        fail("the preview did not appear on the accessibility bus")
    else:
        time.sleep(1.0)
        nodes = walk(app, [])
        combos = [n for n in nodes if n.getRole() == pyatspi.ROLE_COMBO_BOX]
        choosers = [n for n in combos if any(l.startswith("Pole rejestru dla kolumny") for l in labels(n))]
        if len(choosers) != len(HEADINGS):
            fail(f"{len(choosers)} of {len(HEADINGS)} field choosers are labelled for their column: "
                 f"{[(c.name, labels(c)) for c in combos]}")
        for c, (chooser, heading, first) in enumerate(zip(choosers, HEADINGS, FIRST)):
            wanted = f"Pole rejestru dla kolumny „{heading}”"
            if labels(chooser) != [wanted]:
                fail(f"chooser {c + 1}: labelled {labels(chooser)}, expected {wanted!r}")
            described = f"Kolumna {c + 1} z 9 pliku, „{heading}”; w pierwszym wierszu: {first}"
            if chooser.description != described:
                fail(f"chooser {c + 1}: described {chooser.description!r}, expected {described!r}")
        for combo in combos:
            if not labels(combo):
                fail(f"a combo box showing {combo.name!r} has no label")
        buttons = [n.name for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        if "Importuj" not in buttons or "Ok" in buttons:
            fail(f"the buttons are named {buttons}; expected \"Importuj\" and no \"Ok\"")
        tables = [n for n in nodes if n.getRole() == pyatspi.ROLE_TABLE and n.name == "Podgląd pliku"]
        if len(tables) != 1:
            fail(f"{len(tables)} tables named 'Podgląd pliku'")
        else:
            table = tables[0].queryTable()
            last = table.nColumns - 1
            if table.getColumnDescription(last) != "Uwagi" and \
                    (table.getColumnHeader(last) is None or table.getColumnHeader(last).name != "Uwagi"):
                fail(f"the last column is not 'Uwagi': {table.getColumnDescription(last)!r}")
            for row, note in enumerate(NOTES):
                cell = table.getAccessibleAt(row, last)
                if cell is None or cell.name != note:
                    fail(f"note of row {row + 1}: {cell.name if cell else None!r}, expected {note!r}")
        print(f"{len(choosers)} field choosers, {len(buttons)} buttons, {len(NOTES)} notes checked", flush=True)
finally:
    host.kill()
    host.wait()
    folder.cleanup()

if failures:
    print(f"{len(failures)} failures", flush=True)
    sys.exit(1)
print("the preview reads as it shows", flush=True)
