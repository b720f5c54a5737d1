#!/usr/bin/env bash
# Runs a program test under its own X server (Xvfb), for what the offscreen
# platform cannot show: key auto-repeat as X delivers it, a real pointer
# grab, window frames.  CTest uses it for app/tests/*XvfbTest.cpp.
set -euo pipefail
if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-test.sh: xvfb-run is missing (Debian package xvfb, see .ci/packages)" >&2
    exit 1
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$@"
