#!/usr/bin/env bash
# Builds the program and the benchmark, writes two synthetic registers under /tmp (a tenth of
# the size and the full size) and times every action on both.
#   scripts/bench.sh [CREW [CERTS [RUNS]]]     defaults: 100000 1000000 5
# BENCH_BUILD names another build directory (default build); BENCH_ONLY=sheets times only the
# spreadsheet export and import.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/deps.sh
need_packages g++ cmake ninja-build libssl-dev libgtest-dev mawk

crew=${1:-100000}
certs=${2:-1000000}
runs=${3:-5}
build=${BENCH_BUILD:-build}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target brevinor make_register bench_driver
cmake --build "$build" --target bench_stores 2>/dev/null || true

data=$(mktemp -d /tmp/brevinor-bench.XXXXXX)
trap 'rm -rf "$data"' EXIT
mkdir "$data/small" "$data/large"
"$build/bench/make_register" "$data/small" $((crew / 10 > 0 ? crew / 10 : 1)) $((certs / 10))
"$build/bench/make_register" "$data/large" "$crew" "$certs"
"$build/bench/bench_driver" "$(realpath "$build/brevinor")" "$runs" "$data/small" "$data/large"

# The text files beside the database on the full-size register, in wall time, against a
# throwaway server (tests/pg/with-server.sh); only where the database store is built, and not
# with BENCH_ONLY=sheets.
if [ -x "$build/bench/bench_stores" ] && [ "${BENCH_ONLY:-}" != sheets ]; then
    # shellcheck disable=SC2016  # expanded by the inner shell, where with-server.sh sets them
    tests/pg/with-server.sh sh -c '"$0" "$1" "$2" "$3" "host=$BREVINOR_TEST_PGHOST port=$BREVINOR_TEST_PGPORT user=$BREVINOR_TEST_PGUSER"' \
        "$(realpath "$build/bench/bench_stores")" "$(realpath "$build/brevinor")" "$runs" "$data/large"
fi
