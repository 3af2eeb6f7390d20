#!/usr/bin/env bash
# The database tests of the Windows build under Wine, against the throwaway server, over TCP
# with a password as a Windows office connects:
#
#     tests/pg/with-server.sh scripts/test-windows-database.sh [LINUX_BUILD_DIR]
#
# Runs after scripts/test-windows.sh, whose build-windows/ (brevinor.exe, the wine-gbk wrapper
# and the Wine prefix) it uses. The password role's line goes into the prefix's
# %APPDATA%\postgresql\pgpass.conf, the only place the .exe finds it; the end-to-end tests of
# the Linux build then run the .exe in the TCP mode (BREVINOR_TEST_PGTCP=1), beside the Linux
# program on the same server: the both-stores sessions, the two builds racing on one database,
# and the connections refused (TLS, a password in brevinor.conf, a server that is down).
set -euo pipefail
cd "$(dirname "$0")/.."
project="$PWD"
linux_build="${1:-build}"
. scripts/lib/counts.sh

out="$project/build-windows"
if [ -z "${BREVINOR_TEST_PGTCPUSER:-}" ] || [ -z "${BREVINOR_TEST_PGPASSFILE:-}" ]; then
    echo "No test server: run this under tests/pg/with-server.sh." >&2
    exit 1
fi
if [ ! -x "$out/wine-gbk" ] || [ ! -f "$out/brevinor.exe" ]; then
    echo "No Windows build: scripts/test-windows.sh makes build-windows/ first." >&2
    exit 1
fi
if [ ! -f "$out/libpq.dll" ]; then
    echo "The Windows build has no database store: scripts/test-windows.sh builds it with" \
        "BREVINOR_LIBPQ (scripts/build-mingw-libpq.sh)." >&2
    exit 1
fi

export WINEPREFIX="$out/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
if ! wineserver -p || ! wineboot -i >/dev/null 2>&1; then
    echo "Wine cannot start here." >&2
    exit 1
fi
# shellcheck disable=SC2317  # called by the trap
stop_wine() { wineserver -k || true; }
trap stop_wine EXIT

# Where libpq for Windows looks: %APPDATA%\postgresql\pgpass.conf, as Wine names it on disk.
appdata=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
appdata_unix=$(winepath -u "$appdata" 2>/dev/null)
if [ -z "$appdata" ] || [ ! -d "$appdata_unix" ]; then
    echo "Wine names no %APPDATA% folder (got \"$appdata\")." >&2
    exit 1
fi
mkdir -p "$appdata_unix/postgresql"
pgpass="$appdata_unix/postgresql/pgpass.conf"
cp "$BREVINOR_TEST_PGPASSFILE" "$pgpass"
# Gone again with the server whose password it holds.
# shellcheck disable=SC2317  # called by the trap
remove_pgpass() {
    rm -f "$pgpass" "$pgpass.away"
    stop_wine
}
trap remove_pgpass EXIT

passed=0
failed=0
skipped=0

# The races run two and four programs at a time, half of them the Linux build's; eight starts
# of Wine at once add minutes and no new order.
filter='*BothStores.*:SameBytesFromBothStores.*:*DatabaseRace*:DatabaseByTcp.*'
filter+='-Runs/DatabaseRace.*/8Runs'
e2e() {  # XML, then GoogleTest's arguments
    local xml=$1
    shift
    rm -f "$xml"
    GTEST_OUTPUT="xml:$xml" BREVINOR_EXE="$out/brevinor.exe" BREVINOR_WRAPPER="$out/wine-gbk" \
        BREVINOR_WINDOWS=1 BREVINOR_WINDOWS_DATABASE=1 BREVINOR_TEST_PGTCP=1 \
        BREVINOR_TEST_WINE_PGPASS="$pgpass" \
        "$project/$linux_build/tests/e2e_tests" "$@"
}
xml="$out/database.xml"
if e2e "$xml" --gtest_filter="$filter"; then
    count "$xml"
else
    # As in scripts/test-windows.sh: a start of the program under Wine now and then fails by
    # itself, so a failed test is run once more, and one that fails again fails the run.
    failed_tests=$(xml_failed_filter "$xml")
    if [ -z "$failed_tests" ]; then
        count "$xml"
        [ "$failed" -gt 0 ] || failed=1
    else
        read -r first_passed _ first_skipped < <(xml_counts "$xml")
        passed=$((passed + first_passed))
        skipped=$((skipped + first_skipped))
        echo "Running once more under Wine: $failed_tests"
        e2e "$out/database-rerun.xml" --gtest_filter="$failed_tests" || true
        count "$out/database-rerun.xml"
    fi
fi
summary_line "$passed" "$failed" "$skipped"
[ "$failed" -eq 0 ]
