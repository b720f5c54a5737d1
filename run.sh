#!/usr/bin/env bash
# Installs what is missing, builds the Release flavour and starts Corvana on its
# built-in default: the simulated receiver and the demo data folder.
#   ./run.sh [file]     the file is opened at start (or handed to a running Corvana)
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display to show Corvana on (DISPLAY is not set); start it in a desktop session or under xvfb-run." >&2
    exit 1
fi

# Settings and documents of this tree's runs stay in the tree unless the
# caller points elsewhere.
export ProgramData="${ProgramData:-$root/.run/ProgramData}"
export PUBLIC="${PUBLIC:-$root/.run/Public}"
mkdir -p "$ProgramData"

# The data folder: the one the settings name, else the default under PUBLIC.
settings="$ProgramData/Brenmark/Corvana/Corvana.ini"
data=""
if [ -f "$settings" ]; then
    data="$(iconv -f UTF-16 -t UTF-8 "$settings" 2>/dev/null | tr -d '\r' \
            | awk -F= '/^\[/{s=$0} s=="[Options]" && $1=="Data Folder"{print substr($0, index($0, "=")+1)}' | tail -n1)"
fi
[ -n "$data" ] || data="$PUBLIC/Documents/Brenmark/Corvana/Data"
mkdir -p "$data"
# Missing demo files are copied; files the user changed stay as they are.
cp -rn build/release/demo-data/. "$data/" 2>/dev/null || true

# Without receiver keys in the settings the data component serves the
# simulated test receiver.
file="${1:-}"
if [ -n "$file" ] && [ -e "$file" ]; then
    file="$(cd "$(dirname "$file")" && pwd)/$(basename "$file")"
fi
exec build/release/bin/corvana ${file:+"$file"}
