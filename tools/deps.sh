#!/bin/sh
# Installs the Debian packages the build, the program and the tests need; only those missing.
# `tools/deps.sh fuzz` adds clang with libFuzzer's runtime, for `make fuzz` only.
set -eu
PKGS="build-essential cmake ninja-build pkg-config clang-format ccache mold
qt6-base-dev qt6-base-dev-tools libqt6svg6-dev libgl-dev
libjsoncpp-dev libgtest-dev libgmock-dev libbenchmark-dev libasound2-dev
dbus dbus-daemon fonts-noto-cjk xauth
libglib2.0-dev gsettings-desktop-schemas libx11-dev libxcb1-dev
xvfb jq
librsvg2-bin desktop-file-utils appstream lintian file fakeroot python3
at-spi2-core python3-pyatspi
libcurl4-openssl-dev libcpp-httplib-dev openssl"
if [ "${1:-}" = fuzz ]; then
  PKGS="$PKGS clang libclang-rt-14-dev"
fi
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
