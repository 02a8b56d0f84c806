#!/usr/bin/env bash
# Installs what the tests need, builds (warnings as errors, and once more
# with the address and undefined-behaviour sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
# chromium: the wall's HTML page is checked in a real headless browser.
# clang and its runtimes: the fuzz targets.
# inetutils-telnet: a real telnet client is the caller of the telnet line.
# faketime: the door run across a change of daylight saving time.
# git: the package's version; lintian: the package is checked with it.
# crashmail and binkd: the network wall's message base is tossed and scanned by a real tosser, and
# its packets carried between three sites by a real mailer.
# systemd (systemd-socket-activate) and socat: the recipes' start-up files run as the guide says.
# strace: the system calls of a typed key and of the title are counted.
for pkg in cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev python3 python3-pyte tmux \
  clang-format chromium clang libclang-rt-14-dev inetutils-telnet faketime git lintian crashmail binkd systemd socat \
  strace; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  # As root, or through sudo (which asks for the password if it needs it).
  apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
  if [ "$(id -u)" -ne 0 ]; then
    apt=(sudo apt-get)
    command -v sudo >/dev/null || apt=(false)
  fi
  if ! "${apt[@]}" update -qq || ! "${apt[@]}" install -y -qq "${need[@]}" >/dev/null; then
    echo "test.sh: could not install the packages the tests need; as root:" >&2
    echo "  apt-get install ${need[*]}" >&2
    exit 1
  fi
fi

# The tests' scratch files, the terminals' sockets and any door's default
# run directory go into one directory of this run, removed at its end. Run
# as root in a tree that belongs to someone else, what the run made in the
# tree is given back to the tree's owner, so that their builds (and
# scripts/try-local.sh) go on working.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tackwall-test.XXXXXX")
owner=$(stat -c %u:%g .)
finish() {
  rm -rf "$scratch"
  if [ "$(id -u)" -eq 0 ] && [ "${owner%%:*}" != 0 ]; then
    find . -xdev -user 0 -exec chown -h "$owner" {} +
  fi
}
trap finish EXIT
# The temporary directory is what /tmp is (everyone may pass and make files
# there, each keeps their own): tests that run a step as another user reach
# their files in it, as they would in /tmp.
chmod 0755 "$scratch"
mkdir -m 1777 "$scratch/tmp"
mkdir -m 0700 "$scratch/xdg"
export TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/xdg
unset TACKWALL_RUN

jobs=$(nproc)
# The sources git knows of; without git (or one that will not read a tree
# of another user), those on disk.
if ! files=$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp' 2>/dev/null); then
  files=$(find src tests bench fuzz -name '*.cpp' -o -name '*.h')
fi
if [ -n "$files" ]; then
  clang-format --dry-run --Werror $files
fi

# ctest's count for each build, for the one line at the end.
summary=""
run_tests() {
  local dir=$1 log rc=0
  log=$(mktemp)
  # Every test has a time-out of its own; --timeout is for any that lacks one.
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300) | tee "$log" || rc=1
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

# The fuzz targets, with the libraries they exercise instrumented: every
# seed of every corpus replayed, then each target fuzzed for a while (its
# finds kept in a scratch directory, the committed corpus left as it is).
# A crash, a sanitizer report or a failed check fails the run.
fuzz_seconds=${TACKWALL_FUZZ_SECONDS:-20}
if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTACKWALL_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j"$jobs"
  fuzz_failed=()
  pids=()
  names=()
  # A crash's input is kept in build-fuzz/crashes, never in the source tree.
  rm -rf build-fuzz/crashes && mkdir -p build-fuzz/crashes
  for target in build-fuzz/fuzz/fuzz_*; do
    name=${target##*/fuzz_}
    seeds=fuzz/corpus/$name
    found=build-fuzz/found/$name
    rm -rf "$found" && mkdir -p "$found"
    (
      "$target" -runs=0 -artifact_prefix="build-fuzz/crashes/$name-" "$seeds" >"build-fuzz/$name.replay.log" 2>&1 &&
        "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
          -artifact_prefix="build-fuzz/crashes/$name-" "$found" "$seeds" >"build-fuzz/$name.log" 2>&1
    ) &
    pids+=($!)
    names+=("$name")
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      fuzz_failed+=("${names[$i]}")
      tail -n 40 "build-fuzz/${names[$i]}.replay.log" "build-fuzz/${names[$i]}.log" 2>/dev/null || true
    fi
  done
  execs=$(cat build-fuzz/*.log 2>/dev/null | grep -h "stat::number_of_executed_units" | awk '{s+=$2} END {print s+0}')
  if [ ${#fuzz_failed[@]} -gt 0 ]; then
    summary+="; fuzz: ${#names[@]} targets, failed: ${fuzz_failed[*]}"
    failed=1
  else
    summary+="; fuzz: ${#names[@]} targets, ${execs} runs, no crash"
  fi
else
  summary+="; fuzz: skipped (no clang++)"
fi

# No test may serve a node's screen from the default run directory, which
# is the running nodes' own.
if [ -e "$XDG_RUNTIME_DIR/tackwall" ]; then
  echo "test.sh: a test left the default run directory: $(ls -A "$XDG_RUNTIME_DIR/tackwall")" >&2
  summary+="; a test used the default run directory"
  failed=1
fi

echo "test.sh: $summary"
exit $failed
