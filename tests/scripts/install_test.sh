#!/usr/bin/env bash
# Installation as a Debian program: `cmake --install` into a temporary prefix, the installed
# program run from there, its manual page read with man -l, the .deb built by cpack and listed
# (never installed), and every command and option of --help found in the manual page.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/brevinor-install-XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Installed into a prefix of our own: the program, stripped, and its compressed page, nothing
# else.
cmake --install "$build" --strip --prefix "$work/prefix" >"$work/install.log"
installed="$(cd "$work/prefix" && find . -type f | sort | tr '\n' ' ')"
[ "$installed" = "./bin/brevinor ./share/man/man1/brevinor.1.gz " ] ||
    fail "installed files: $installed"
! readelf -S "$work/prefix/bin/brevinor" | grep -q '\.debug_info' ||
    fail "the installed program carries debug information"

# The installed program runs, from its own path, in a folder of its own.
mkdir "$work/register"
version="$(cd "$work/register" && "$work/prefix/bin/brevinor" --version)"
[ "$version" = "brevinor 1.0" ] || fail "installed --version: $version"
status=0
(cd "$work/register" && "$work/prefix/bin/brevinor" due >"$work/due.out") || status=$?
[ "$status" -eq 1 ] || fail "installed due without a register: status $status"

# The page is read as man reads any page; groff's warnings would be on standard error.
page="$work/page.txt"
MANWIDTH=100 man --warnings -l -P cat "$work/prefix/share/man/man1/brevinor.1.gz" >"$page" \
    2>"$work/man.err" || fail "man -l failed"
[ ! -s "$work/man.err" ] || fail "man -l warned: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION COMMANDS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    grep -q "^$section\$" "$page" || fail "no section $section in the page"
done
# A command in the running text stays on one line, however wide the terminal.
for width in 44 60 80 100; do
    MANWIDTH=$width man -l -P cat "$work/prefix/share/man/man1/brevinor.1.gz" 2>/dev/null |
        grep -qE 'brevinor +init,' || fail "at $width columns a command breaks across lines"
done

# Every command and option that --help names: the first word of each of its command lines
# (two spaces, then a word), the words of the usage line, and --by.
help="$(cd "$work/register" && LC_ALL=C "$work/prefix/bin/brevinor" --help)"
words="$( (grep -aoE '^  [a-z-]+' <<<"$help" | tr -d ' '
    head -n 1 <<<"$help" | grep -aoE '(^|[ |\[])-?-?[a-z]+' | tr -d ' |[') | sort -u)"
[ "$(wc -l <<<"$words")" -ge 10 ] || fail "too few words found in --help: $words"
for word in $words; do
    grep -qE "(^|[^a-z-])$word([^a-z]|\$)" "$page" || fail "--help names $word; the page does not"
done

# The Debian package, built with the build's own CPack configuration, listed but not installed.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" \
    >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
arch="$(dpkg --print-architecture)"
deb="$work/package/brevinor_1.0_${arch}.deb"
if [ -f "$deb" ]; then
    listing="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort | tr '\n' ' ')"
    [ "$listing" = "./usr/bin/brevinor ./usr/share/man/man1/brevinor.1.gz " ] ||
        fail "the package holds: $listing"
    description="$(dpkg-deb -f "$deb" Description)"
    [ "$description" = "Certificates of ships' crews: expiry alerts, reports, history
 A menu-driven console program, in Chinese (GBK), that keeps the competency, health and
 training certificates of a crewing office's seafarers and lists those expired or due." ] ||
        fail "the package's description: $description"
    depends="$(dpkg-deb -f "$deb" Depends)"
    # The libraries the program links, as dpkg-shlibdeps found them.
    grep -q 'libc6' <<<"$depends" || fail "Depends lacks libc6: $depends"
    grep -q 'libssl' <<<"$depends" || fail "Depends lacks the OpenSSL library: $depends"
    echo "package: $(basename "$deb"), Depends: $depends"
    # The package's own program, unpacked where dpkg would put it, on a UTF-8 terminal with no
    # converter: a new office starts with it alone (tmux missing: 77, nothing to show).
    dpkg-deb -x "$deb" "$work/root"
    terminal=0
    bash "$(dirname "$0")/run_command_test.sh" "$work/root/usr/bin/brevinor" \
        >"$work/terminal.log" 2>&1 || terminal=$?
    if [ "$terminal" -ne 0 ] && [ "$terminal" -ne 77 ]; then
        cat "$work/terminal.log"
        fail "the packaged program at a UTF-8 terminal"
    fi
else
    fail "no $deb; cpack made: $(ls "$work/package")"
fi

[ "$failures" -eq 0 ] && echo "installation: all checks passed"
exit "$failures"
