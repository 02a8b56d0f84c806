#!/usr/bin/env bash
# Builds the door and runs a local session on the bundled example data. The
# session runs in build/try, a copy of examples/, so the wall it builds up
# stays there between tries and the source tree stays clean.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# A first configuration builds the door alone, so that the try-out needs no
# test libraries; a build directory the tests configured stays as it is.
if [ -f "$root/build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build" >/dev/null
else
  cmake -S "$root" -B "$root/build" -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$root/build" -j"$(nproc)" --target tackwall
mkdir -p "$root/build/try"
for f in "$root"/examples/*; do
  cp -n "$f" "$root/build/try/" 2>/dev/null || true
done
cd "$root/build/try"
exec "$root/build/tackwall" LOCAL
