#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, fuzz/) and runs each on its committed seed corpus.
#   scripts/test-fuzz.sh               a short fixed number of runs per target (the test command)
#   scripts/test-fuzz.sh --seconds N   N seconds per target
# The session target drives the sanitizer build of the program (build-asan/brevinor).
# A crash, hang, sanitizer report or broken round trip stops the run with the input saved in
# build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/deps.sh
. scripts/lib/counts.sh
. scripts/lib/builds.sh
need_packages g++ clang libclang-rt-14-dev cmake ninja-build libssl-dev libgtest-dev

seconds=""
if [ "${1:-}" = "--seconds" ]; then
    seconds="${2:?--seconds needs a number}"
fi

configure_sanitizer_build
cmake --build build-asan --target brevinor >/dev/null
set_launcher
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-fuzz >/dev/null

BREVINOR_FUZZ_EXE="$(pwd)/build-asan/brevinor"
export BREVINOR_FUZZ_EXE
# A report in the program makes it exit non-zero, which the session target treats as a crash.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
findings="$(pwd)/build-fuzz/findings"
mkdir -p "$findings"

passed=0
failed=0
for target in date_parse str_to_int crew_loader account_loader session; do
    # A session starts the program; the other targets work in memory.
    case "$target" in
        date_parse | str_to_int | crew_loader | account_loader) runs=50000 ;;
        session) runs=60 ;;
    esac
    extra=()
    [ "$target" = session ] && extra=(-dict=fuzz/session.dict)
    if [ -n "$seconds" ]; then limit=(-max_total_time="$seconds"); else limit=(-runs="$runs"); fi
    # New inputs go to a scratch directory, so the committed seeds stay as they are.
    scratch="build-fuzz/corpus/$target"
    mkdir -p "$scratch"
    echo "== fuzz_$target ${limit[*]}"
    log="build-fuzz/fuzz_$target.log"
    status=0
    build-fuzz/fuzz_"$target" "${limit[@]}" -timeout=60 -max_len=4096 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/$target-" -print_final_stats=1 "${extra[@]}" \
        "$scratch" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    grep -E "stat::number_of_executed_units|^Done" "$log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "fuzz_$target failed; the input is in $findings"
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
done
# Each target counts as one test.
summary_line "$passed" "$failed"
[ "$failed" -eq 0 ]
