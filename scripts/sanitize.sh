#!/bin/sh
# Builds the program and its tests with AddressSanitizer and UBSan into
# build-sanitize/ and runs the whole suite there; any finding fails its test.
# Extra arguments go to ctest (for example -R test_report).
set -e
cd "$(dirname "$0")/.."
export BUILD_DIR="${SANITIZE_BUILD_DIR:-build-sanitize}"
sh scripts/build.sh -DTARVOMEX_SANITIZE=ON
# Leaks are reported too, except those of the system libraries the tests load
# (fontconfig and the like keep their caches until exit).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/sanitize.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 --timeout 900 "$@"
