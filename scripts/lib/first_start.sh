# shellcheck shell=bash
# The run command's first start in a folder: the program's own `init` makes the register, with
# or without the demo register, in the folder or in the database that brevinor.conf names. No
# file of the register is ever written here.

# True when the folder holds no register yet: none of its text files and, in a database folder,
# a database that init, given no answers, does not find a register in (it then changes nothing).
needs_first_start() {  # PROGRAM
    local file
    for file in user.txt crew.txt cert.txt journal.txt; do
        [ -e "$file" ] && return 1
    done
    [ -e brevinor.conf ] || return 0
    local said there
    said=$(LC_ALL=C "$1" init </dev/null 2>&1)
    there=$(printf '此处已有登记册' | iconv -f UTF-8 -t GBK)
    ! LC_ALL=C grep -qF -- "$there" <<<"$said"
}

# Asks whether to add the demo register, then runs init until it has made the register: at a
# terminal three tries, so that a mistyped password is asked again. False when it was not made.
first_start() {  # PROGRAM
    local demo args=(init) _
    read -r -p "No register here yet: add a small demo register to try the program with? [y/N] " demo
    case "$demo" in y | Y) args+=(--demo) ;; esac
    for _ in 1 2 3; do
        "$1" "${args[@]}" && return 0
        [ -t 0 ] || break  # answers from a file or a pipe are not given twice
    done
    return 1
}
