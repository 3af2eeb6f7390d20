#!/usr/bin/env bash
# The run command's choice of a GBK converter, with stub commands on PATH in place of luit,
# screen and the package manager. Every case checks the choice, and that the package manager
# was never asked for anything that removes a package.
set -uo pipefail
project="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The real tools the scripts use; nothing else of the system is on PATH.
tools=(bash sh env cat grep tr timeout script iconv printf id mkdir rm chmod sed)

# A screen converts only when its settings file names GBK as the encoding of its windows.
screen_check='[ "$1" = -U ] && ! grep -qx "defencoding GBK" "$3" && exit 1'

# A converter stub that shows GBK the way a working one does.
working_stub() {  # FILE ARGS-BEFORE-COMMAND
    cat >"$1" <<STUB
#!/bin/bash
$screen_check
shift $2
exec "\$@" | iconv -f GBK -t UTF-8
STUB
    chmod +x "$1"
}

# The package manager: "install" records its arguments and adds a working converter, unless the
# package is named in NEEDS_REMOVAL; without --no-remove it would remove what that names.
apt_stub() {
    cat >"$1/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $*" >>"$STUB_LOG"
[ "$1" = update ] && exit 0
[ "$1" = install ] || { echo "REFUSED: $1" >>"$STUB_LOG"; exit 1; }
for p in "$@"; do case "$p" in -*) ;; install) ;; *) pkg=$p ;; esac; done
case " $NEEDS_REMOVAL " in
    *" $pkg "*)
        case " $* " in
            *" --no-remove "*) echo "E: Packages need to be removed but remove is disabled."; exit 100 ;;
            *) echo "REMOVED for $pkg" >>"$STUB_LOG" ;;
        esac ;;
esac
case "$pkg" in
    luit) skip=3 ;;    # luit -encoding GBK --
    screen) skip=3 ;;  # screen -U -c RC
    *) exit 0 ;;
esac
printf '#!/bin/bash\n%s\nshift %s\nexec "$@" | iconv -f GBK -t UTF-8\n' "$SCREEN_CHECK" "$skip" \
    >"$STUB_BIN/$pkg"
chmod +x "$STUB_BIN/$pkg"
STUB
    chmod +x "$1/apt-get"
    printf '#!/bin/sh\nexit 1\n' >"$1/dpkg-query"  # nothing counts as installed
    chmod +x "$1/dpkg-query"
}

failures=0
# CASE NAME, the stubs on PATH (luit=working|broken, screen=working), packages needing
# removals, the expected converter (first word or "none").
check() {
    local name="$1" stubs="$2" removal="$3" expected="$4"
    local bin="$scratch/$name/bin" dir="$scratch/$name"
    mkdir -p "$bin"
    local t
    for t in "${tools[@]}"; do ln -s "$(type -P "$t")" "$bin/$t"; done
    apt_stub "$bin"
    local s
    for s in $stubs; do
        case "$s" in
            luit=working) working_stub "$bin/luit" 3 ;;
            luit=broken) printf '#!/bin/bash\nkill -SEGV $$\n' >"$bin/luit"; chmod +x "$bin/luit" ;;
            screen=working) working_stub "$bin/screen" 3 ;;
        esac
    done
    local out
    out=$(cd "$dir" && PATH="$bin" STUB_LOG="$dir/apt.log" STUB_BIN="$bin" SCREEN_CHECK="$screen_check" \
        NEEDS_REMOVAL="$removal" bash -c '
            . "$0/scripts/lib/deps.sh"; . "$0/scripts/lib/converter.sh"
            choose_converter "$PWD"
            echo "chosen: ${CONVERTER[0]:-none}"' "$project" 2>&1)
    local chosen problems=""
    chosen=$(sed -n 's/^chosen: //p' <<<"$out")
    [ "$chosen" = "$expected" ] || problems+=" chose '$chosen', not '$expected';"
    if grep -q "REMOVED\|REFUSED" "$dir/apt.log" 2>/dev/null; then
        problems+=" package manager: $(grep "REMOVED\|REFUSED" "$dir/apt.log" | tr '\n' ' ');"
    fi
    if [ "$expected" = none ]; then
        [ "$(grep -c "Chinese text will not show" <<<"$out")" = 1 ] || problems+=" no advice;"
    fi
    if [ -n "$problems" ]; then
        echo "FAILED $name:$problems"
        sed 's/^/    /' <<<"$out"
        failures=$((failures + 1))
    else
        echo "ok     $name"
    fi
}

check working-luit-on-path "luit=working" "" luit
check working-screen-on-path "screen=working" "" screen
check old-luit-new-one-installs "luit=broken" "" luit
check old-luit-new-one-would-remove "luit=broken" "luit" screen
check nothing-installs-cleanly "luit=broken" "luit screen" none
check no-converter-at-all "" "luit" screen

[ "$failures" -eq 0 ]
