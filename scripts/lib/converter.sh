# shellcheck shell=bash
# How the program's GBK texts reach a UTF-8 terminal: through a converter that is seen to work,
# never through one trusted by its name (an older luit cannot show GBK and even crashes on it).
# Needs deps.sh. The tests run it with stub commands on PATH.

# True when the converter (its words, followed by the command it runs) turns the GBK bytes of
# "证书" into their UTF-8 form. It runs on a pseudo-terminal of its own, as it will for real.
gbk_shown() {
    command -v "$1" >/dev/null 2>&1 || return 1
    local command out
    command="$(printf '%q ' "$@") printf '\\326\\244\\312\\351'"
    out=$(timeout 10 script -q -e -c "$command" /dev/null </dev/null 2>/dev/null) || true
    [[ "$out" == *$'\xe8\xaf\x81\xe4\xb9\xa6'* ]]
}

add_converter() {
    need_packages "$1" && return 0
    echo "Not installed: $1 (it would remove other packages, or cannot be had here)."
    return 1
}

# Sets CONVERTER to the words that run a command under luit or screen (NAME), converting GBK;
# DIR keeps screen's settings file. screen draws on the terminal's own screen, not on a
# separate one that is taken away when it ends (ti@:te@): the program's last lines stay, and
# lines that scroll off reach the terminal's scrollback.
converter_words() {
    local name="$1" dir="$2"
    if [ "$name" = luit ]; then CONVERTER=(luit -encoding GBK --); return 0; fi
    local rc="$dir/screen-gbk.rc"
    printf 'startup_message off\ndefencoding GBK\ntermcapinfo * ti@:te@\n' >"$rc"
    CONVERTER=(screen -U -c "$rc")
}

# Runs a command under CONVERTER (directly when that is empty) and returns the command's own
# exit status. screen ends with 0 whatever its command did, so the command leaves its status
# in a file.
run_converted() {
    if [ ${#CONVERTER[@]} -eq 0 ]; then
        "$@"
        return
    fi
    local status_file status
    status_file=$(mktemp "${TMPDIR:-/tmp}/brevinor-status.XXXXXX")
    # The inner shell expands $@ and $?, so they stay in single quotes.
    # shellcheck disable=SC2016
    "${CONVERTER[@]}" sh -c '"$@"; echo $? >"$0"' "$status_file" "$@" || true
    status=$(cat "$status_file" 2>/dev/null || true)
    rm -f "$status_file"
    return "${status:-1}"
}

# Sets CONVERTER to the words that run a command under a working converter: one already on
# PATH, else luit or screen installed from Debian's packages as long as nothing has to be
# removed for it. Empty when none can be had; then one line of advice is printed. DIR keeps
# the converter's settings file.
choose_converter() {
    local dir="$1"
    local -a luit=() screen=()
    converter_words luit "$dir" && luit=("${CONVERTER[@]}")
    converter_words screen "$dir" && screen=("${CONVERTER[@]}")
    CONVERTER=()
    if gbk_shown "${luit[@]}"; then CONVERTER=("${luit[@]}"); return 0; fi
    if gbk_shown "${screen[@]}"; then CONVERTER=("${screen[@]}"); return 0; fi
    if add_converter luit && gbk_shown "${luit[@]}"; then CONVERTER=("${luit[@]}"); return 0; fi
    if add_converter screen && gbk_shown "${screen[@]}"; then
        CONVERTER=("${screen[@]}")
        return 0
    fi
    echo "Chinese text will not show correctly: no GBK converter works here and none could be" \
        "installed without removing packages. Install luit 2 or screen, or use a GBK terminal."
    return 0
}
