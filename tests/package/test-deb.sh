#!/bin/sh
# The Debian package of this build: its control data against the libraries the program really loads, its files,
# the menu entry and the AppStream data validated, lintian, apt's resolution of its dependencies as on a machine
# with nothing installed, dpkg's dry run, and the program started from a scratch root, keeping its data in the
# user's folder. Usage: test-deb.sh BUILD-FOLDER. Fails, never skips, when a tool is missing.
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
program=""
trap '[ -z "$program" ] || kill "$program" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli apt-get objdump; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/out/rendo2_*.deb) || fail "no rendo2_*.deb"
dpkg-deb -I "$deb" >"$work/info"
[ "$(dpkg-deb -f "$deb" Package)" = rendo2 ] || fail "the package is not named rendo2"
depends=" $(dpkg-deb -f "$deb" Depends | sed 's/ ([^)]*)//g; s/,/ /g') "

# Every library the program and its modules link, and those it loads itself, comes from a package it depends on
# (or from one those bring: the C and C++ runtimes).
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -c "$deb" >"$work/contents"
libdir=$(cd "$work/root" && ls -d usr/lib/*/rendo2 usr/lib/rendo2 2>/dev/null | head -1)
[ -n "$libdir" ] || fail "no program folder below usr/lib"
# dpkg knows a file by the path its package gave, /lib or /usr/lib.
owner() {
    real=$(readlink -f "$1")
    { dpkg -S "$real" 2>/dev/null || dpkg -S "${real#/usr}" 2>/dev/null; } | sed -n '1s/:.*//p'
}
needed=""
for elf in "$work/root/$libdir"/*; do
    for lib in $(objdump -p "$elf" | sed -n 's/^ *NEEDED *//p'); do
        path=$(/sbin/ldconfig -p | sed -n "s/^\t$lib (libc6,x86-64) => //p" | head -1)
        [ -n "$path" ] || fail "$(basename "$elf") needs $lib, which is nowhere on this system"
        needed="$needed $(owner "$path")"
    done
done
# Loaded at run time, by name: the archive and workbook libraries, Qt's SQLite driver and SVG support.
for path in /usr/lib/x86_64-linux-gnu/libzip.so.4 /usr/lib/x86_64-linux-gnu/libxlsxwriter.so.4 \
    /usr/lib/x86_64-linux-gnu/qt6/plugins/sqldrivers/libqsqlite.so \
    /usr/lib/x86_64-linux-gnu/qt6/plugins/imageformats/libqsvg.so /usr/lib/qt6/libexec/QtWebEngineProcess; do
    needed="$needed $(owner "$path")"
done
for package in $(printf '%s\n' $needed | sort -u); do
    case $package in libc6 | libgcc-s1 | libstdc++6) ;; *)
        case "$depends" in *" $package "*) ;; *) fail "the package does not depend on $package";; esac ;;
    esac
done
for package in libqt6printsupport6 libsodium23 libical3 libpq5 libzip4 libxlsxwriter4 libqt6sql6-sqlite \
    qt6-translations-l10n; do
    case "$depends" in *" $package "*) ;; *) fail "Depends lacks $package: $depends";; esac
done

# The files: a command, the program with its modules, the menu entry, the AppStream data, the icon, the docs.
for f in "usr/bin/rendo2 -> ../${libdir#usr/}/Rendo2" "$libdir/librendo_pg.so" "$libdir/librendo_browser.so" \
    usr/share/applications/rendo2- usr/share/metainfo/ usr/share/icons/hicolor/scalable/apps/rendo2.svg \
    usr/share/doc/rendo2/copyright usr/share/doc/rendo2/changelog.gz usr/share/man/man1/rendo2.1.gz; do
    grep -qF "./$f" "$work/contents" || fail "the package lacks $f"
done
entry=$(ls "$work"/root/usr/share/applications/rendo2-*.desktop)
desktop-file-validate "$entry" || fail "the menu entry is not valid"
grep -qx "Exec=rendo2" "$entry" || fail "the menu entry does not start rendo2"
grep -qx "StartupWMClass=Rendo2" "$entry" || fail "no window class"
metainfo=$(ls "$work"/root/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" >"$work/appstream" 2>&1 || { cat "$work/appstream"; fail "AppStream data"; }
grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
    fail "the AppStream data do not name the menu entry"
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
if grep -q '^E:' "$work/lintian"; then cat "$work/lintian"; fail "lintian reports errors"; fi

# apt resolves the dependencies from the system's package lists as if nothing were installed; dpkg's dry run.
[ -n "$(ls /var/lib/apt/lists/*_Packages* 2>/dev/null)" ] || fail "apt has no package lists (apt-get update)"
: >"$work/nothing-installed"
apt-get install -s -o Dir::State::Status="$work/nothing-installed" "$deb" >"$work/apt" 2>&1 ||
    { tail -20 "$work/apt"; fail "apt cannot resolve the package's dependencies"; }
grep -q '^Inst rendo2 ' "$work/apt" || { tail -20 "$work/apt"; fail "apt would not install rendo2"; }
if [ "$(id -u)" -eq 0 ]; then
    dpkg --dry-run -i "$deb" >"$work/dpkg" 2>&1 || { cat "$work/dpkg"; fail "dpkg --dry-run -i"; }
fi

# Started from the scratch root as a user would start it: its data go to the user's folder, none beside it.
export HOME="$work/home" QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
unset XDG_DATA_HOME
mkdir -p "$HOME"
slug=$(basename "$entry" .desktop | sed 's/^rendo2-//')
data="$HOME/.local/share/Rendo2/$slug"
told=$(cd "$HOME" && "$work/root/usr/bin/rendo2" --przenies-na-serwer 2>&1) && fail "a move without settings succeeded"
case "$told" in *"„$data/"*) ;; *) fail "the move did not look in the user's folder: $told";; esac
(cd "$HOME" && exec "$work/root/usr/bin/rendo2" >"$work/program.log" 2>&1) &
program=$!
tries=0
until [ -s "$data/deklaracje.db" ] && [ -s "$data/auta.db" ]; do
    kill -0 "$program" 2>/dev/null || { cat "$work/program.log"; fail "the installed program ended"; }
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { cat "$work/program.log"; fail "the installed program made no data in $data"; }
    sleep 0.2
done
kill -0 "$program" 2>/dev/null || fail "the installed program ended after its start"
kill "$program"
wait "$program" 2>/dev/null || true
program=""
[ -z "$(find "$work/root/usr" -name '*.db')" ] || fail "the program wrote data beside itself"
echo "1 passed, 0 failed"
