#!/bin/sh
# The Debian package as an office gets it: made by scripts/package.sh (lintian
# errors fail it), unpacked with dpkg-deb into a temporary root, and the
# unpacked program started offscreen from a fresh home folder. The first run
# makes ~/Tarvomex from the installed data folder; the second logs the
# operator in from the command line (the login reaches the remote log's
# queue) and keeps the user's data.
#     sh tests/package/package_test.sh [tarvomex_<version>_<arch>.deb]
# Without a package it makes one (a release build: minutes).
set -eu
repo="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
pid=""
stop_program() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
    fi
}
trap 'stop_program; rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM
fail() {
    echo "FAIL: $*" >&2
    for log in "$tmp"/run*.log; do
        [ -f "$log" ] && { echo "-- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

if [ $# -ge 1 ]; then
    deb="$1"
else
    PACKAGE_OUT_DIR="$tmp" sh "$repo/scripts/package.sh" >"$tmp/package.log" 2>&1 || {
        cat "$tmp/package.log"
        fail "scripts/package.sh failed"
    }
    sed -n '/^== lintian/,$p' "$tmp/package.log"
    deb="$(tail -n 1 "$tmp/package.log")"
fi
[ -f "$deb" ] || fail "no package at $deb"

# What the control file declares.
version="$(dpkg-deb -f "$deb" Version)"
case "$(basename "$deb")" in
"tarvomex_${version}_$(dpkg-deb -f "$deb" Architecture).deb") ;;
*) fail "file name $(basename "$deb") does not carry version $version" ;;
esac
case "$(dpkg-deb -f "$deb" Depends)" in
*libqt6widgets6*libqt6serialport6* | *libqt6serialport6*libqt6widgets6*) ;;
*) fail "Depends lacks the linked Qt libraries: $(dpkg-deb -f "$deb" Depends)" ;;
esac
case "$(dpkg-deb -f "$deb" Recommends)" in
*libreoffice-calc*) ;;
*) fail "the office suite is not recommended" ;;
esac

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/tarvomex usr/share/tarvomex/dane/konfig.ini usr/share/tarvomex/dane/vat.txt \
    usr/share/tarvomex/translations/en/tr_i_en.ini usr/share/tarvomex/translations/en/tr_m_en.ini \
    usr/share/applications/tarvomex.desktop usr/share/icons/hicolor/scalable/apps/tarvomex.svg \
    usr/share/man/man1/tarvomex.1.gz usr/share/doc/tarvomex/copyright; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done
grep -q '^Exec=tarvomex$' "$root/usr/share/applications/tarvomex.desktop" || fail "menu entry does not start tarvomex"

program="$root/usr/bin/tarvomex"
[ "$("$program" --version)" = "Tarvomex $version" ] || fail "--version says '$("$program" --version)', the package $version"
"$program" --help | grep -q "OPERATOR HASŁO" || fail "--help does not list the login arguments"

# A fresh user: nothing in the home folder, started where no konfig.ini is.
home="$tmp/home"
mkdir -p "$home"
export HOME="$home" TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
work="$home/Tarvomex"

# Waits up to 60 s for the condition while the program runs.
wait_for() {
    i=0
    until eval "$1"; do
        kill -0 "$pid" 2>/dev/null || { pid=""; fail "the program ended before: $1"; }
        i=$((i + 1))
        [ $i -le 600 ] || fail "not within 60 s: $1"
        sleep 0.1
    done
}

cd "$home"
"$program" ADMINISTRATOR 583 >"$tmp/run1.log" 2>&1 &
pid=$!
# operator.txt is written when the data folder is first read.
wait_for '[ -f "$work/dane/operator.txt" ]'
stop_program
for installed in "$root/usr/share/tarvomex/dane/"*; do
    name="$(basename "$installed")"
    cmp -s "$installed" "$work/dane/$name" || fail "dane/$name differs from the installed one"
done
[ ! -e "$work/dane.nowy" ] || fail "the copy's staging folder was left behind"

# Second run: the folder is kept, and the login reaches the remote log's
# queue (the database is not there; the event waits in dziennik/).
printf 'moje\r\n' >"$work/dane/info.txt"
printf '[dziennik]\nwlaczony=1\nodbc=DSN=tarvomex_brak\n' >"$work/konfig_net.txt"
cd "$home"
"$program" ADMINISTRATOR 583 >"$tmp/run2.log" 2>&1 &
pid=$!
# A queue line: format, id, number, kind, times, station, operator, ...
login_queued() {
    cat "$work"/dziennik/kolejka_*.txt 2>/dev/null |
        awk -F '\t' '$4 == "login" && $8 == "ADMINISTRATOR" { found = 1 } END { exit !found }'
}
wait_for login_queued
stop_program
[ "$(cat "$work/dane/info.txt")" = "$(printf 'moje\r')" ] || fail "the second run changed the user's data"
echo "package test passed: $(basename "$deb")"
