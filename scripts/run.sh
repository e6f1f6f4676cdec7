#!/bin/sh
# Builds the program and starts it in the working directory run/ (or $TARVOMEX_WORKDIR),
# which is prepared from data/dane/ on first use. Extra arguments go to the program
# (two of them log an operator in: name and password).
set -e
cd "$(dirname "$0")/.."
sh scripts/build.sh
WORKDIR="${TARVOMEX_WORKDIR:-run}"
if [ ! -d "$WORKDIR/dane" ]; then
    mkdir -p "$WORKDIR"
    cp -r data/dane "$WORKDIR/dane"
fi
BIN="$(pwd)/${BUILD_DIR:-build}/tarvomex"
cd "$WORKDIR"
exec "$BIN" "$@"
