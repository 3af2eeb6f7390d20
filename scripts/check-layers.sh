#!/usr/bin/env bash
# Fails when a source file includes from a room it may not use, and prints each such include.
#   scripts/check-layers.sh [SRC]    SRC: the sources' folder, src/ of this clone by default
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

# The rooms from the ground up and what each may use besides itself. app/ may use any room,
# and nothing but main.cpp (at the top, in no room) may use app/.
declare -A uses=(
    [platform]=""
    [text]="platform"
    [console]="platform text"
    [model]="platform text"
    [auth]="model console platform text"
    [storage]="model auth platform text"
    [transfer]="model platform text"
    [screens]="model auth console platform text"
    [report]="model console platform text transfer storage"
    [app]="*"
)

bad=0
while IFS= read -r hit; do
    file=${hit%%:*}
    file=${file#"$src"/}
    included=${hit#*#include \"}
    included=${included%%\"*}
    target=${included%%/*}
    [ -d "$src/$target" ] || continue  # not one of our rooms
    room=${file%%/*}
    [ "$room" != "$file" ] || continue  # main.cpp and its like, at the top, use any room
    [ "$room" != "$target" ] || continue
    allowed=${uses[$room]-}
    if [ -z "${uses[$room]+set}" ]; then
        allowed=""  # a room the list above does not name may use nothing
    fi
    if [ "$allowed" = "*" ] || [[ " $allowed " == *" $target "* ]]; then
        continue
    fi
    echo "$file: $room/ may not include \"$included\""
    bad=1
done < <(grep -rE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$src" |
    sed -E 's/#[[:space:]]*include[[:space:]]*"/#include "/')
exit "$bad"
