#!/bin/sh
# Builds the program for release into build-package/ (or $PACKAGE_BUILD_DIR),
# makes the Debian package tarvomex_<version>_<arch>.deb with CPack in the
# repository's folder (or $PACKAGE_OUT_DIR) and checks it with lintian, whose
# errors fail the script. The package's path is the last line printed.
set -e
cd "$(dirname "$0")/.."
sh scripts/setup.sh dpkg-dev lintian
BUILD_DIR="${PACKAGE_BUILD_DIR:-build-package}"
OUT_DIR="${PACKAGE_OUT_DIR:-$(pwd)}"

# Debian's hardening flags; no debugging information, as the package carries
# the program stripped.
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOMEX_TESTS=OFF -DTARVOMEX_TOOLS=OFF \
    -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$BUILD_DIR"

rm -f "$BUILD_DIR"/tarvomex_*.deb
(cd "$BUILD_DIR" && cpack -G DEB) >"$BUILD_DIR/cpack.log" 2>&1 || {
    cat "$BUILD_DIR/cpack.log"
    exit 1
}
built=$(ls "$BUILD_DIR"/tarvomex_*.deb)
mkdir -p "$OUT_DIR"
package="$(cd "$OUT_DIR" && pwd)/$(basename "$built")"
cp "$built" "$package"
case "$package" in
*.dirty_*) echo "Note: built from files that differ from the commit (.dirty in the version)." ;;
esac
echo "== lintian $package"
lintian --fail-on error "$package"
echo "$package"
