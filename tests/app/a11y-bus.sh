#!/bin/sh
# Starts a virtual screen and a private session bus with the accessibility bus, then reads the program over it
# with a script of this folder: the tab bars (a11y_tabs.py, the default) or the leave plan (a11y_plan.py). Fails,
# never skips, when a piece is missing.
set -eu
host="$1"
demo="$2"
script="$(dirname "$0")/${3:-a11y_tabs.py}"
for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || { echo "a11y-bus: $tool is missing (scripts/install-deps)"; exit 1; }
done
/usr/bin/python3 -c "import pyatspi" || { echo "a11y-bus: python3-pyatspi is missing (scripts/install-deps)"; exit 1; }
unset QT_QPA_PLATFORM
export NO_AT_BRIDGE=0
exec xvfb-run -a -s "-screen 0 1366x768x24" dbus-run-session -- /usr/bin/python3 "$script" "$host" "$demo"
