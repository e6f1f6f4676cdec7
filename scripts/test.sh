#!/bin/sh
# Builds everything and runs the whole test suite offscreen.
set -e
cd "$(dirname "$0")/.."
sh scripts/build.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 --timeout 300
