#!/usr/bin/env bash
# Cross-builds the program and its unit tests for Windows with MinGW-w64 and runs them under
# Wine: the unit tests, then the end-to-end tests of the Linux build (BUILD, default build/)
# against the .exe, including the Linux <-> Windows data exchange.
set -euo pipefail
cd "$(dirname "$0")/.."
project="$PWD"
linux_build="${1:-build}"
. scripts/deps.sh
. scripts/quiet.sh
need_packages g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine wine64 locales googletest

out="$project/build-windows"
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DBREVINOR_BENCH=OFF -DBREVINOR_GTEST_SOURCE=/usr/src/googletest
cmake --build "$out" --target brevinor unit_tests

# Wine takes its ANSI code page from the locale: zh_CN.GBK gives code page 936, so the GBK
# file names reach the disk as the same bytes the Linux build writes. The locale is built
# into the build directory; the system's locales stay as they are.
if [ ! -d "$out/locale/zh_CN.GBK" ]; then
    mkdir -p "$out/locale"
    localedef -i zh_CN -f GBK "$out/locale/zh_CN.GBK" || [ -d "$out/locale/zh_CN.GBK" ]
fi
cat > "$out/wine-gbk" <<WRAP
#!/bin/sh
export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH="$out/locale" LC_ALL=zh_CN.GBK
exec wine "\$@"
WRAP
chmod +x "$out/wine-gbk"

export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One server for all the runs below, so each start of the program is quick, and started here,
# outside every test: a server that a test's program started would carry that test's limits,
# such as a file-size limit, into its own writes to the prefix. It needs the prefix's folder,
# which a new prefix does not have yet; wineboot then fills the prefix through this server and
# starts Wine's own services, with their output away from the tests' pipes.
mkdir -p "$WINEPREFIX"
if ! wineserver -p || ! wineboot -i >/dev/null 2>&1; then
    echo "Wine cannot start here; the cross build above stands, its tests cannot run." >&2
    exit 1
fi

# Counts are summed over the unit tests and the end-to-end tests; the last line gives them.
passed=0
failed=0
count() {
    local p f
    read -r p f < <(gtest_counts "$1")
    passed=$((passed + p))
    failed=$((failed + f))
}

unit_log="$out/unit.log"
"$out/wine-gbk" "$out/tests/unit_tests.exe" 2>&1 | tee "$unit_log" || true
count "$unit_log"

# Left out: the terminal tests drive a POSIX pseudo-terminal, which Wine does not present as a
# Windows console, and the crash test kills a Linux helper that saves, not the .exe.
run_e2e() {
    BREVINOR_EXE="$out/brevinor.exe" BREVINOR_WRAPPER="$out/wine-gbk" BREVINOR_WINDOWS=1 \
        "$project/$linux_build/tests/e2e_tests" --gtest_filter="$1"
}
e2e_log="$out/e2e.log"
if run_e2e '-Terminal.*:CrashSafety.*' 2>&1 | tee "$e2e_log"; then
    count "$e2e_log"
else
    # Now and then a start of the program under Wine fails by itself (seen once: exit status 1
    # with nothing shown, in a test that passes on every other run). A failed test is run once
    # more; one that fails again fails the whole run.
    failed_tests=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_]*\.[A-Za-z0-9_]*\)\( .*\)\{0,1\}$/\1/p' \
                   "$e2e_log" | sort -u | paste -sd: -)
    if [ -z "$failed_tests" ]; then
        count "$e2e_log"
        [ "$failed" -gt 0 ] || failed=1
    else
        read -r first_passed _ < <(gtest_counts "$e2e_log")
        passed=$((passed + first_passed))
        echo "Running once more under Wine: $failed_tests"
        rerun_log="$out/e2e-rerun.log"
        run_e2e "$failed_tests" 2>&1 | tee "$rerun_log" || true
        count "$rerun_log"
    fi
fi
wineserver -k || true
summary_line "$passed" "$failed"
[ "$failed" -eq 0 ]
