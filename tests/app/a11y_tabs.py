"""Reads the program's tab bars over the accessibility bus, as a screen reader does, in every edition.

Each list of page tabs has exactly one selected tab, the current one; choosing another tab moves the selected
state to it alone, and the bus announces the change."""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from a11y_common import failures, fail, pump, find_app

HOST, DEMO = sys.argv[1], sys.argv[2]
EDITIONS = sys.argv[3:] or ["MIRVOS 2015 - CENTRUM DOKUMENTACJI", "MIRVOS 2015 - PRZETARGI", "MIRVOS 2015-DEKLARACJE",
            "MIRVOS 2015 - TRANSPORT", "MIRVOS 2015 - WYCENY I KOSZTORYSY", "MIRVOS 2015 - DODATKI", "MIRVOS 2015",
            "Rendo QZ", "Halvik QZ"]
def window_of(node):
    while node.parent is not None and node.parent.getRole() != pyatspi.ROLE_APPLICATION:
        node = node.parent
    return node.name


def tab_lists(node, found):
    try:
        role = node.getRole()
        count = node.childCount
    except Exception:
        return found
    if role == pyatspi.ROLE_PAGE_TAB_LIST and node.getState().contains(pyatspi.STATE_SHOWING):
        found.append(node)
    for i in range(count):
        tab_lists(node.getChildAtIndex(i), found)
    return found


def tabs_of(tab_list):
    return [tab_list.getChildAtIndex(i) for i in range(tab_list.childCount)]


def selected(tab_list):
    return [t.name for t in tabs_of(tab_list) if t.getState().contains(pyatspi.STATE_SELECTED)]


announced = []


def on_selected(event):
    if event.detail1 == 1:
        announced.append(event.source.name)


pyatspi.Registry.registerEventListener(on_selected, "object:state-changed:selected")

for edition in EDITIONS:
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    # The host is killed, so the folder it works in is ours to remove.
    folder = tempfile.TemporaryDirectory(prefix="a11yhost-")
    host = subprocess.Popen([HOST, edition, DEMO, folder.name], env=env)
    try:
        app = find_app(host.pid)
        if app is None:
            fail(f"{edition}: the program did not appear on the accessibility bus")
            continue
        pump(1.0)
        lists = tab_lists(app, [])
        names = [l.name or (window_of(l) + ": " + "/".join(t.name for t in tabs_of(l))) for l in lists]
        # The ribbon, the absence lists, the personnel file's pages (and its education pages), the vehicle card.
        for wanted in ["Strony wstążki"]:
            if wanted not in names:
                fail(f"{edition}: no tab list named {wanted!r} among {names}")
        if len(lists) < 4:
            fail(f"{edition}: only {len(lists)} tab lists are showing: {names}")
        for tab_list in lists:
            where = f"{edition} / {tab_list.name or tab_list.parent.name}"
            tabs = [t for t in tabs_of(tab_list) if t.getState().contains(pyatspi.STATE_SHOWING)]
            now = selected(tab_list)
            if len(now) != 1:
                fail(f"{where}: selected tabs {now}, expected exactly one")
                continue
            for tab in tabs:
                if not tab.getState().contains(pyatspi.STATE_SELECTABLE):
                    fail(f"{where}: tab {tab.name!r} is not selectable")
            others = [t for t in tabs if t.name != now[0]]
            if not others:
                continue
            target = others[-1]
            announced.clear()
            action = target.queryAction()
            action.doAction(0)
            pump(0.5)
            after = selected(tab_list)
            if after != [target.name]:
                fail(f"{where}: after choosing {target.name!r} the selected tabs are {after}")
            if target.name not in announced:
                fail(f"{where}: choosing {target.name!r} was not announced (announced: {announced})")
        print(f"{edition}: {len(lists)} tab lists checked", flush=True)
    finally:
        host.kill()
        host.wait()
        folder.cleanup()

if failures:
    print(f"{len(failures)} failures", flush=True)
    sys.exit(1)
print("every tab list reports its current tab as the only selected one", flush=True)
