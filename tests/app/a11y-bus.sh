#!/bin/sh
# Starts a virtual screen and a private session bus with the accessibility bus, then reads the program's windows
# over it: the tab bars (a11y_tabs.py, the default), or what the script given third reads (a path, or a script of this
# folder such as a11y_plan.py). Fails, never skips, when a piece is missing.
set -eu
host="$1"
demo="$2"
script="${3:-a11y_tabs.py}"
[ -f "$script" ] || script="$(dirname "$0")/$script"
for tool in Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || { echo "a11y-bus: $tool is missing (scripts/install-deps)"; exit 1; }
done
/usr/bin/python3 -c "import pyatspi" || { echo "a11y-bus: python3-pyatspi is missing (scripts/install-deps)"; exit 1; }
unset QT_QPA_PLATFORM
export NO_AT_BRIDGE=0
# The virtual screen picks a free display itself and says which once it is ready: two screens started at the same
# moment (tests side by side, other work on the machine) never take the same number, as "xvfb-run -a" may.
work="$(mktemp -d)"
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
number=""
read -r number <"$work/display" || true
[ -n "$number" ] || { echo "a11y-bus: the virtual screen did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$number"
dbus-run-session -- /usr/bin/python3 "$script" "$host" "$demo"
