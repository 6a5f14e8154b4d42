#!/bin/sh
# translations-case.sh CHECKER FIXTURE FILE SED_EXPRESSION: the check on a copy of
# FIXTURE whose FILE (relative to it) was changed by sed, e.g. a key removed.
set -eu
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$2"/. "$copy"
sed -i "$4" "$copy/$3"
exec python3 "$1" "$copy"
