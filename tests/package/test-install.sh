#!/bin/sh
# The package of this build, installed as a user would: into a temporary HOME, validated, upgraded over changed
# data, and uninstalled. Usage: test-install.sh BUILD-FOLDER
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
archive=$(ls "$work"/out/Rendo2-*-linux-x86_64.tar.gz) || fail "no package"
mkdir "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked"
folder=$(ls -d "$work"/unpacked/Rendo2-*)
for f in Rendo2 librendo_browser.so librendo_pg.so install.sh README.txt rendo2.svg dodatki; do [ -e "$folder/$f" ] || fail "package lacks $f"; done
[ -x "$folder/Rendo2" ] && [ -x "$folder/install.sh" ] || fail "not executable"

export HOME="$work/home"
unset XDG_DATA_HOME
mkdir -p "$HOME"
sh "$folder/install.sh" >/dev/null
target=$(ls -d "$HOME"/.local/share/Rendo2/*)
[ "$(stat -c %a "$target")" = 700 ] || fail "the installation's folder is $(stat -c %a "$target"), not 700"
entry=$(ls "$HOME"/.local/share/applications/rendo2-*.desktop)
for f in Rendo2 librendo_browser.so librendo_pg.so rendo2.svg dodatki; do [ -e "$target/$f" ] || fail "installation lacks $f"; done
desktop-file-validate "$entry" || fail "desktop entry invalid"
grep -qx "Exec=\"$target/Rendo2\"" "$entry" || fail "Exec is not the absolute path: $(grep Exec "$entry")"
grep -qx "Categories=Office;" "$entry" || fail "no Office category"
grep -qx "StartupWMClass=Rendo2" "$entry" || fail "no window class"

# The user's data survives an upgrade, the program is replaced.
printf 'dane użytkownika' > "$target/halvik.db"
printf 'stary' > "$target/Rendo2"
sh "$folder/install.sh" >/dev/null
[ "$(cat "$target/halvik.db")" = "dane użytkownika" ] || fail "upgrade overwrote halvik.db"
cmp -s "$target/Rendo2" "$folder/Rendo2" || fail "upgrade kept the old program"

# Into a folder of the user's choice, with a space in its name.
mkdir -p "$work/Moje programy/Rendo" && chmod 755 "$work/Moje programy/Rendo"
sh "$folder/install.sh" "$work/Moje programy/Rendo" >/dev/null
[ -x "$work/Moje programy/Rendo/Rendo2" ] || fail "no installation in the chosen folder"
[ "$(stat -c %a "$work/Moje programy/Rendo")" = 755 ] || fail "the chosen folder's permissions were changed"
desktop-file-validate "$entry" || fail "desktop entry with a space invalid"
sh "$folder/install.sh" --uninstall "$work/Moje programy/Rendo" >/dev/null

# Uninstalling leaves the data unless asked.
sh "$folder/install.sh" >/dev/null
sh "$folder/install.sh" --uninstall >/dev/null
[ ! -e "$entry" ] || fail "desktop entry left behind"
[ ! -e "$target/Rendo2" ] || fail "program left behind"
[ -e "$target/halvik.db" ] || fail "uninstall removed the data"
sh "$folder/install.sh" --uninstall --purge >/dev/null
[ ! -e "$target" ] || fail "purge left the folder"
echo "1 passed, 0 failed"
