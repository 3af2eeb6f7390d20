#!/usr/bin/env bash
# Cross-builds the program and its unit tests for Windows with MinGW-w64 and runs them under
# Wine: the unit tests, then the end-to-end tests of the Linux build (BUILD, default build/)
# against the .exe, including the Linux <-> Windows data exchange. With BREVINOR_LIBPQ naming
# a libpq built for Windows (scripts/build-mingw-libpq.sh prints its folder), the build has the
# database store; without it, the build refuses brevinor.conf's database.
set -euo pipefail
cd "$(dirname "$0")/.."
project="$PWD"
linux_build="${1:-build}"
. scripts/lib/deps.sh
. scripts/lib/counts.sh
. scripts/lib/builds.sh
need_packages g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine wine64 locales googletest

out="$project/build-windows"
set_launcher
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DBREVINOR_BENCH=OFF -DBREVINOR_GTEST_SOURCE=/usr/src/googletest \
    -DBREVINOR_LIBPQ="${BREVINOR_LIBPQ:-}"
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

# Counts are summed over the unit tests and the end-to-end tests, from the XML GoogleTest
# writes for each run; the last line gives them.
passed=0
failed=0
skipped=0

# Each test program runs in two shards side by side (GoogleTest's GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX, each shard with its own XML and log), and then the tests of
# tests/run_alone.txt run one after another with nothing beside them. The shards' output
# follows in the stage's log once they have ended.
shards=2
alone=$(grep -v '^#' tests/run_alone.txt | paste -sd: -)

# run_split NAME LEFT_OUT COMMAND...: the tests of COMMAND, but those the GoogleTest patterns
# LEFT_OUT name; their XML files are $out/NAME-*.xml. Fails when any run failed. COMMAND writes
# its XML where $xml_name says, given the file's name ($out/...).
run_split() {
    local name=$1 left_out=$2
    shift 2
    rm -f "$out/$name"-*.xml "$out/$name"-*.log
    local i pids=() status=0
    for ((i = 0; i < shards; i++)); do
        GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
            GTEST_OUTPUT="xml:$($xml_name "$out/$name-$i.xml")" \
            "$@" --gtest_filter="-${left_out:+$left_out:}$alone" >"$out/$name-$i.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || status=1
        cat "$out/$name-$i.log"
    done
    GTEST_OUTPUT="xml:$($xml_name "$out/$name-alone.xml")" \
        "$@" --gtest_filter="$alone${left_out:+-$left_out}" || status=1
    return "$status"
}

# The .exe writes its XML through Wine, which needs the Windows form of the name.
windows_name() { winepath -w "$1" 2>/dev/null; }
xml_name=windows_name
run_split unit "" "$out/wine-gbk" "$out/tests/unit_tests.exe" || true
count "$out"/unit-*.xml

# Left out: the terminal tests drive a POSIX pseudo-terminal, which Wine does not present as a
# Windows console, and the crash test kills a Linux helper that saves, not the .exe.
left_out='Terminal.*:TerminalUtf8.*:CrashSafety.*'
windows_database=0
[ -n "${BREVINOR_LIBPQ:-}" ] && windows_database=1
e2e() {
    BREVINOR_EXE="$out/brevinor.exe" BREVINOR_WRAPPER="$out/wine-gbk" BREVINOR_WINDOWS=1 \
        BREVINOR_WINDOWS_DATABASE="$windows_database" "$project/$linux_build/tests/e2e_tests" "$@"
}
linux_name() { echo "$1"; }
xml_name=linux_name
if run_split e2e "$left_out" e2e; then
    count "$out"/e2e-*.xml
else
    # Now and then a start of the program under Wine fails by itself (seen once: exit status 1
    # with nothing shown, in a test that passes on every other run). A failed test is run once
    # more; one that fails again fails the whole run.
    failed_tests=$(xml_failed_filter "$out"/e2e-*.xml)
    if [ -z "$failed_tests" ]; then
        count "$out"/e2e-*.xml
        [ "$failed" -gt 0 ] || failed=1
    else
        read -r first_passed _ first_skipped < <(xml_counts "$out"/e2e-*.xml)
        passed=$((passed + first_passed))
        skipped=$((skipped + first_skipped))
        echo "Running once more under Wine: $failed_tests"
        rerun_xml="$out/rerun.xml"
        rm -f "$rerun_xml"
        GTEST_OUTPUT="xml:$rerun_xml" e2e --gtest_filter="$failed_tests" || true
        count "$rerun_xml"
    fi
fi
wineserver -k || true
summary_line "$passed" "$failed" "$skipped"
[ "$failed" -eq 0 ]
