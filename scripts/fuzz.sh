#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan) into
# build-fuzz/ and runs one target, or every target in turn, for the given
# seconds each (default 60), starting from its seeds in tests/fuzz/corpus/.
# New inputs collect in build-fuzz/corpus/, a finding in build-fuzz/findings/;
# replay one with build-fuzz/tests/fuzz/fuzz_<target> <file>, and keep it as a
# regression test by adding it to tests/fuzz/corpus/<target>/.
#     sh scripts/fuzz.sh [target] [seconds]
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh clang libclang-rt-dev llvm
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVOMEX_FUZZ=ON >/dev/null
cmake --build "$BUILD_DIR"

TARGET="${1:-all}"
SECONDS_EACH="${2:-60}"
if [ "$TARGET" = all ]; then
    TARGETS=$(sed -n 's/^tarvomex_fuzz_target(\(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
else
    TARGETS="${TARGET#fuzz_}"
fi
mkdir -p "$BUILD_DIR/findings"
export QT_QPA_PLATFORM=offscreen
status=0
for t in $TARGETS; do
    mkdir -p "$BUILD_DIR/corpus/$t"
    echo "== fuzz_$t for $SECONDS_EACH s"
    "$BUILD_DIR/tests/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$BUILD_DIR/findings/$t-" \
        "$BUILD_DIR/corpus/$t" "tests/fuzz/corpus/$t" 2>&1 |
        grep -E "stat::number_of_executed_units|ERROR|SUMMARY|invariant broken|Test unit written|^#[0-9]+ +DONE" || true
    ls "$BUILD_DIR/findings/$t-"* >/dev/null 2>&1 && status=1
done
exit $status
