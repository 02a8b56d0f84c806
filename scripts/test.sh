#!/usr/bin/env bash
# Installs what the tests need, builds (warnings as errors, and once more
# with the address and undefined-behaviour sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
# chromium: the wall's HTML page is checked in a real headless browser.
for pkg in cmake g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev python3 python3-pyte tmux clang-format \
  chromium; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi

jobs=$(nproc)
files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp' 2>/dev/null || true)
if [ -n "$files" ]; then
  clang-format --dry-run --Werror $files
fi

cmake -S . -B build -DTACKWALL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DTACKWALL_WERROR=ON -DTACKWALL_SANITIZE=ON -DTACKWALL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
# The end-to-end tests run the sanitized door too: faults that show only in
# the real program (its machine, its exit) are caught there.
(cd build-asan && ctest --output-on-failure -j"$jobs")
