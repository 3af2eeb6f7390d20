#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# Any report, in a test or in the program the end-to-end tests start, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/deps.sh
. scripts/lib/counts.sh
. scripts/lib/builds.sh
need_packages g++ cmake ninja-build libssl-dev libgtest-dev

configure_sanitizer_build
cmake --build build-asan

# Reports go to files, so that one from a child whose exit status a test ignores is seen too.
reports="$(pwd)/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# A login derives its key with 600,000 rounds of OpenSSL's HMAC, which allocate and free 2.4
# million small blocks, 256 MB with their red zones: the whole of the default quarantine, so
# every block of a login is put on fresh memory (2.2 s of processor time and 460 MB against
# 0.15 s unsanitized; 1.0 s and 130 MB with 64 MB), and the end-to-end tests log in thousands
# of times. A block used after it was freed is still caught until 64 MB more have been freed
# after it; across a login it was not caught with 256 MB either.
export ASAN_OPTIONS="log_path=$reports/asan:abort_on_error=0:detect_leaks=1:quarantine_size_mb=64"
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
