#!/usr/bin/env bash
# Builds the door and runs a local session on the bundled example data.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tackwall
cd "$root/examples"
exec "$root/build/tackwall" LOCAL
