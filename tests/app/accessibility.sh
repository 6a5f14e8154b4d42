#!/bin/sh
# accessibility.sh PROGRAM: the mouse page over AT-SPI (accessibility-mouse-page.py) on
# a display and a session bus of its own. Exit 77 (skipped) without the tools.
set -u
here=$(dirname "$0")
for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool not installed (tools/deps.sh: xvfb, dbus, at-spi2-core)"
        exit 77
    fi
done
# Debian's pyatspi is for Debian's python, whatever python3 is first on the path.
if ! /usr/bin/python3 -c "import pyatspi" 2>/dev/null; then
    echo "skipped: python3-pyatspi not installed (tools/deps.sh)"
    exit 77
fi
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
    /usr/bin/python3 "$here/accessibility-mouse-page.py" "$1"
