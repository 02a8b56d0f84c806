#!/usr/bin/env bash
# Installs what the tests need, builds (warnings as errors, and once more
# with the address and undefined-behaviour sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
# chromium: the wall's HTML page is checked in a real headless browser;
# inetutils-telnet: a real telnet client is the caller of the telnet line.
for pkg in cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev python3 python3-pyte tmux \
  clang-format chromium inetutils-telnet; do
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

# ctest's count for each build, for the one line at the end.
summary=""
run_tests() {
  local dir=$1 log rc=0
  log=$(mktemp)
  (cd "$dir" && ctest --output-on-failure -j"$jobs") | tee "$log" || rc=1
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    summary+="${summary:+; }$dir: $((BASH_REMATCH[2] - BASH_REMATCH[1])) passed, ${BASH_REMATCH[1]} failed"
  else
    summary+="${summary:+; }$dir: no test results"
    rc=1
  fi
  return $rc
}

failed=0
cmake -S . -B build -DTACKWALL_WERROR=ON -DBUILD_TESTING=ON -DTACKWALL_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
run_tests build || failed=1

cmake -S . -B build-asan -DTACKWALL_WERROR=ON -DTACKWALL_SANITIZE=ON -DBUILD_TESTING=ON -DTACKWALL_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
# The end-to-end tests run the sanitized door too: faults that show only in
# the real program (its machine, its exit) are caught there.
run_tests build-asan || failed=1

echo "test.sh: $summary"
exit $failed
