#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Any report, in a test or in the program the end-to-end tests start, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/deps.sh
. scripts/lib/counts.sh
need_packages g++ cmake ninja-build libssl-dev libgtest-dev

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build build-asan

# Reports go to files, so that one from a child whose exit status a test ignores is seen too.
reports="$(pwd)/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
status=0
ctest_xml="$(pwd)/build-asan/ctest.xml"
rm -f "$ctest_xml"
ctest --test-dir build-asan --output-on-failure -j2 --output-junit "$ctest_xml" || status=1
read -r passed failed skipped < <(xml_counts "$ctest_xml")
if [ -n "$(ls -A "$reports")" ]; then
    echo "Sanitizer reports:"
    for f in "$reports"/*; do echo "== $f"; head -c 20000 "$f"; done
    # A report from a program whose test passed still fails the run.
    failed=$((${failed:-0} + 1))
fi
[ "$status" -eq 0 ] || [ "${failed:-0}" -gt 0 ] || failed=1
summary_line "${passed:-0}" "${failed:-0}" "${skipped:-0}"
[ "${failed:-0}" -eq 0 ]
