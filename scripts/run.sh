#!/usr/bin/env bash
# Builds the program and starts it in a working directory (default: run/ in the project).
# On a first start (a folder without a register, or holding only brevinor.conf) the program's
# `init` makes the register and its first administrator, with a small demo register if wished.
set -euo pipefail
project="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/lib/deps.sh
. "$project/scripts/lib/deps.sh"
# shellcheck source=scripts/lib/quiet.sh
. "$project/scripts/lib/quiet.sh"
# shellcheck source=scripts/lib/first_start.sh
. "$project/scripts/lib/first_start.sh"

mkdir -p "$project/build"
log="$project/build/run.log"
: >"$log"
export DEPS_LOG="$log"
# libpq-dev: the database store is built only where libpq is found; libgtest-dev: the build
# folder is the test command's too, whose configuration asks for GoogleTest.
if ! need_packages g++ cmake ninja-build libssl-dev libpq-dev libgtest-dev; then
    failure_excerpt "$log" >&2
    echo "The build tools could not be installed; the whole output is in $log" >&2
    exit 1
fi
# The build's progress, from ninja's "[N/M]" lines in the log, on one line of the terminal.
build_with_progress() {
    logged "$log" cmake --build "$project/build" --target brevinor &
    local build=$! step
    if [ -t 1 ]; then
        while kill -0 "$build" 2>/dev/null; do
            step=$(grep -ao '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 | tr -d '[]')
            [ -n "$step" ] && printf '\r  compiled %s files' "$step"
            sleep 1
        done
        printf '\r\033[K'
    fi
    wait "$build"
}

echo "Building brevinor in $project/build: the first build compiles about 70 files, several"
echo "minutes on two cores; later starts rebuild only what changed."
if ! logged "$log" cmake -S "$project" -B "$project/build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
    ! build_with_progress; then
    failure_excerpt "$log" >&2
    echo "The build failed; the whole output is in $log" >&2
    exit 1
fi

workdir="${1:-$project/run}"
mkdir -p "$workdir"
cd "$workdir"

exe="$project/build/brevinor"
if needs_first_start "$exe"; then
    echo "No register in $workdir: the program makes one and its first administrator."
    first_start "$exe" || exit 1
fi

# The program speaks the terminal's encoding itself: no converter in between.
exec "$exe"
