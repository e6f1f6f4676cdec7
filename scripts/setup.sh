#!/bin/sh
# Installs the Debian packages the build and the tests need (Debian 12, as root),
# and those named as arguments (scripts/fuzz.sh adds clang, scripts/package.sh
# dpkg-dev and lintian). Does nothing when they are already present.
set -e
PACKAGES="cmake ninja-build g++ ccache pkg-config qt6-base-dev qt6-serialport-dev \
libzip-dev zlib1g-dev libpugixml-dev libgtest-dev libgmock-dev libbenchmark-dev \
fonts-dejavu-core fonts-liberation poppler-utils python3 qt6-translations-l10n \
libreoffice-calc-nogui python3-openpyxl python3-xlrd \
qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
gir1.2-gst-rtsp-server-1.0 python3-gi \
libqt6sql6-odbc libqt6sql6-sqlite unixodbc odbc-postgresql libsqliteodbc postgresql \
mariadb-server odbc-mariadb chromium $*"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
