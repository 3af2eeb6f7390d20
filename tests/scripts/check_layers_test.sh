#!/usr/bin/env bash
# The layering check passes on the sources as they are, and fails, naming the include, on a
# copy with one include from a room the file may not use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
check="$root/scripts/check-layers.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$check" "$root/src" >"$tmp/out" || fail "the sources break the layering: $(cat "$tmp/out")"

# file to plant in | include planted | why it may not be there
cases=(
    "model/date.cpp|screens/crew_list.h|model/ below the screens"
    "text/text.cpp|console/console.h|text/ below the console"
    "platform/clock.cpp|text/gbk.h|platform/ uses nothing of ours"
    "report/reports.h|app/command_line.h|only main uses app/"
    "storage/own_files.cpp|report/exporter.h|storage/ below the reports"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file include why <<<"$entry"
    rm -rf "$tmp/src"
    cp -r "$root/src" "$tmp/src"
    printf '#include "%s"\n' "$include" >>"$tmp/src/$file"
    if "$check" "$tmp/src" >"$tmp/out"; then
        fail "$file including $include passed ($why)"
    fi
    if ! grep -qF "$file: " "$tmp/out" || ! grep -qF "\"$include\"" "$tmp/out"; then
        fail "$file including $include: the include is not named: $(cat "$tmp/out")"
    fi
    [ "$(wc -l <"$tmp/out")" -eq 1 ] || fail "more than the planted include named: $(cat "$tmp/out")"
done
echo "layering check: passes on src/, fails on each of ${#cases[@]} planted includes"
