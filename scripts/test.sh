#!/usr/bin/env bash
# Builds everything and runs every test: Linux, Windows under Wine, sanitizers, fuzzing, and a
# check of scripts/ by shellcheck.
#   scripts/test.sh           everything (what .ci/run runs)
#   scripts/test.sh --quick   the Linux build and its tests only, for the inner loop
# One line per stage; what the builds, the package manager and the tests print goes to
# build-logs/. A failed stage shows the failing tests' output and names its log. The last line
# sums up every stage: "N passed, M failed". Exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
project="$PWD"
. scripts/lib/deps.sh
. scripts/lib/quiet.sh
. scripts/lib/counts.sh
. scripts/lib/builds.sh

quick=false
case "${1:-}" in
    "") ;;
    --quick) quick=true ;;
    *)
        echo "Usage: scripts/test.sh [--quick]" >&2
        exit 2
        ;;
esac

logs="$project/build-logs"
rm -rf "$logs"
mkdir -p "$logs"
echo "Building and testing; the output of every stage is in build-logs/."

passed=0
failed=0
skipped=0

elapsed() {
    local s=$1
    if [ "$s" -ge 60 ]; then printf '%dm%02ds' $((s / 60)) $((s % 60)); else printf '%ds' "$s"; fi
}

# stage NAME LOG-NAME COUNTING COMMAND...: runs the command with its output in the stage's log
# and prints the stage's line. COUNTING tells where its test counts come from: "ctest" (the
# JUnit XML that the command, a ctest run, writes to build-logs/LOG-NAME.xml), "own" (the counts
# the command, one of the test scripts, leaves in build-logs/LOG-NAME.counts) or "none" (a
# build, a check).
stage() {
    local name="$1" log="$logs/$2.log" xml="$logs/$2.xml" counts="$logs/$2.counts" counting="$3"
    shift 3
    local start=$SECONDS status=0
    # The package manager's output joins the stage's log (DEPS_LOG names it, nothing reads it).
    # shellcheck disable=SC2094
    DEPS_LOG="$log" TEST_COUNTS="$counts" "$@" >"$log" 2>&1 || status=$?
    local p=0 f=0 s=0
    case "$counting" in
        ctest) read -r p f s < <(xml_counts "$xml") ;;
        own) [ -f "$counts" ] && read -r p f s <"$counts" ;;
    esac
    p=${p:-0} f=${f:-0} s=${s:-0}
    # A stage that failed without a failed test (a build, a crash, a sanitizer report) counts
    # as one failure itself.
    [ "$status" -ne 0 ] && [ "$f" -eq 0 ] && f=1
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + s))

    local what=""
    if [ "$counting" != none ]; then
        if [ "$status" -eq 0 ] && [ "$f" -eq 0 ]; then what="$p tests"; else what="$f of $((p + f)) failed"; fi
        [ "$s" -gt 0 ] && what+=", $s skipped"
    fi
    local word=ok
    [ "$status" -ne 0 ] || [ "$f" -gt 0 ] && word=FAILED
    printf '%-7s %-26s %-22s %s\n' "$word" "$name" "$what" "$(elapsed $((SECONDS - start)))"
    if [ "$word" = FAILED ]; then
        failure_excerpt "$log" | sed 's/^/    /'
        echo "    Log: $log"
    fi
}

# A warning fails this build (the README's build for an installation only shows it).
linux_build() {
    local launcher
    set_launcher
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON && cmake --build build
}

# Installing Debian's postgresql creates a cluster of its own ("main", port 5432) and may start
# it. The tests open no port: postgresql-common goes in first and is told to create no cluster,
# and only then the server and libpq. The tests' own server is tests/pg/with-server.sh's.
database_packages() {
    need_packages postgresql-common || return
    local conf=/etc/postgresql-common/createcluster.conf setting="create_main_cluster = false"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # The package writes the file from debconf and may leave it out: then it is made here.
    if ! grep -Eqs '^[[:space:]]*create_main_cluster[[:space:]]*=[[:space:]]*false[[:space:]]*$' "$conf"; then
        if [ -f "$conf" ]; then
            $sudo sed -i -E "s/^[#[:space:]]*create_main_cluster[[:space:]]*=.*/$setting/" "$conf" || return
        fi
        grep -qsx "$setting" "$conf" || echo "$setting" | $sudo tee -a "$conf" >/dev/null || return
    fi
    need_packages postgresql libpq-dev
}

linux_packages() {
    need_packages g++ cmake ninja-build libssl-dev libgtest-dev googletest locales dpkg-dev \
        man-db tmux screen time &&
        database_packages
}

packages() {
    linux_packages &&
        need_packages g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine wine64 clang \
            libclang-rt-14-dev shellcheck
}

# The commands and the libraries they source; -x follows each "." into scripts/lib/.
script_checks() {
    shellcheck -x scripts/*.sh scripts/lib/*.sh
}

linux_tests() {
    tests/pg/with-server.sh ctest --test-dir build --output-on-failure -j2 \
        --output-junit "$logs/linux-tests.xml"
}

if $quick; then
    stage "Packages" packages none linux_packages
else
    stage "Packages" packages none packages
    stage "Script checks" script-checks none script_checks
fi
stage "Linux build" linux-build none linux_build
stage "Linux tests" linux-tests ctest linux_tests
if ! $quick; then
    stage "Windows tests under Wine" windows own scripts/test-windows.sh build
    stage "Windows database tests" windows-database own \
        tests/pg/with-server.sh scripts/test-windows-database.sh build
    stage "Sanitizer tests" sanitizers own scripts/test-sanitize.sh
    stage "Fuzzing" fuzz own scripts/test-fuzz.sh
fi

summary_line "$passed" "$failed" "$skipped"
[ "$failed" -eq 0 ]
