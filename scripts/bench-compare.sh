#!/usr/bin/env bash
# Times two builds of the program against each other on one synthetic register: start-up, the
# alert screen's choice 4, one change saved, and the import of the whole certificate file.
#   scripts/bench-compare.sh BUILD_A BUILD_B [CREW [CERTS [ROUNDS]]]
#                                           defaults: 100000 1000000 3
# Each BUILD is a build directory holding brevinor (BUILD_A also bench/make_register, which
# writes the register both builds read). A round runs every action once with A, then once with
# B; the rounds follow one another, so both builds see the same spells of a busy machine. The
# figures are processor time (user and system) of whole runs, as scripts/bench.sh measures them:
# start-up is a start-and-leave less the same on an empty register (the login's password hash
# cancels out), alert 4 and the change are their runs less the start-up on the same register,
# and the import is the command less the same command given only the file's header on an empty
# register. Each row is the median of the rounds; the last column is B against A in percent.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
    echo "Usage: scripts/bench-compare.sh BUILD_A BUILD_B [CREW [CERTS [ROUNDS]]]" >&2
    exit 2
fi
builds=("$(realpath "$1")" "$(realpath "$2")")
crew=${3:-100000}
certs=${4:-1000000}
rounds=${5:-3}
for b in "${builds[@]}"; do
    [ -x "$b/brevinor" ] || {
        echo "bench-compare: no program in $b" >&2
        exit 2
    }
done
make_register="${builds[0]}/bench/make_register"
[ -x "$make_register" ] || {
    echo "bench-compare: no bench/make_register in ${builds[0]}" >&2
    exit 2
}

data=$(mktemp -d /tmp/brevinor-compare.XXXXXX)
trap 'rm -rf "$data"' EXIT
mkdir "$data/register"
"$make_register" "$data/register" "$crew" "$certs" >/dev/null
mkdir "$data/empty" "$data/inputs"
: >"$data/empty/crew.txt"
: >"$data/empty/cert.txt"

staff=$(tail -n 1 "$data/register/crew.txt" | cut -f 1)
from=$(date -d '-10 days' +%F)
until=$(date -d '+700 days' +%F)
login=$'bench\nbenchpw\n'
printf '%s' "$login" >"$data/inputs/login.in"
printf '%s0\n' "$login" >"$data/inputs/start.in"
# As in bench_driver, a run repeats its action four times, so that the action stands out from
# the start-up, whose own time varies by more than a short action takes.
repeats=4
{
    printf '%s3\n' "$login"
    for ((n = 1; n <= repeats; n++)); do printf '4\n'; done
    printf '0\n0\n'
} >"$data/inputs/alert4.in"
# Each addition is a training certificate of the last crew member, valid today; the issuer and
# the course name are typed in GBK.
issuer=$(printf '上海海事局' | iconv -f UTF-8 -t GBK)
course=$(printf '基本安全' | iconv -f UTF-8 -t GBK)
{
    printf '%s2\n' "$login"
    for ((n = 1; n <= repeats; n++)); do
        printf '2\n%s\n3\nBENCH000%d\n\n%s\n%s\n%s\n%s\n' "$staff" "$n" "$from" "$until" \
            "$issuer" "$course"
    done
    printf '0\n0\n'
} >"$data/inputs/change.in"

# A working folder with a fresh copy of the register (a login renews the account's token, a
# change and an import write the files), or of its crew members alone.
fresh() {  # SOURCE WORK [crew-only]
    rm -rf "$2"
    mkdir "$2"
    cp "$1/crew.txt" "$1/user.txt" "$2/"
    if [ "${3:-}" = crew-only ]; then : >"$2/cert.txt"; else cp "$1/cert.txt" "$2/"; fi
}

# Prints the processor seconds of one run of a command in WORK with INPUT on standard input.
cpu() {  # WORK INPUT COMMAND [ARGS...]
    local work=$1 input=$2
    shift 2
    local TIMEFORMAT='%3U %3S' times
    # Nothing timed here lists or refuses rows, so any status but 0 is a failure.
    if ! times=$({ time (cd "$work" && "$@" <"$input" >/dev/null 2>&1); } 2>&1); then
        echo "bench-compare: $* in $work failed" >&2
        return 1
    fi
    awk '{ printf "%.3f\n", $1 + $2 }' <<<"$times"
}

# The certificate file every import reads, written once by build A's export, and its header.
fresh "$data/register" "$data/work"
(cd "$data/work" && "${builds[0]}/brevinor" export certs "$data/certs.csv" </dev/null >/dev/null)
head -n 1 "$data/certs.csv" >"$data/header.csv"

actions=(start-up alert4 change import)
declare -A sample
for ((r = 1; r <= rounds; r++)); do
    for i in 0 1; do
        program="${builds[$i]}/brevinor"
        cp "$data/register/user.txt" "$data/empty/user.txt"
        rm -f "$data/empty/journal.txt"
        empty=$(cpu "$data/empty" "$data/inputs/start.in" "$program")
        fresh "$data/register" "$data/work"
        start=$(cpu "$data/work" "$data/inputs/start.in" "$program")
        fresh "$data/register" "$data/work"
        alert=$(cpu "$data/work" "$data/inputs/alert4.in" "$program")
        fresh "$data/register" "$data/work"
        change=$(cpu "$data/work" "$data/inputs/change.in" "$program")
        [ "$(wc -l <"$data/work/cert.txt")" -eq $(($(wc -l <"$data/register/cert.txt") + repeats)) ] || {
            echo "bench-compare: the change of ${builds[$i]} did not add its certificates" >&2
            exit 1
        }
        cp "$data/register/user.txt" "$data/empty/user.txt"
        rm -f "$data/empty/journal.txt"
        import_empty=$(cpu "$data/empty" "$data/inputs/login.in" "$program" import certs \
            "$data/header.csv")
        fresh "$data/register" "$data/work" crew-only
        import=$(cpu "$data/work" "$data/inputs/login.in" "$program" import certs "$data/certs.csv")
        [ "$(wc -l <"$data/work/cert.txt")" -eq "$(wc -l <"$data/register/cert.txt")" ] || {
            echo "bench-compare: the import of ${builds[$i]} did not add every certificate" >&2
            exit 1
        }
        read -r s a c m < <(awk -v e="$empty" -v s="$start" -v a="$alert" -v c="$change" \
            -v ie="$import_empty" -v i="$import" \
            -v n="$repeats" \
            'BEGIN { printf "%.3f %.3f %.3f %.3f\n", s - e, (a - s) / n, (c - s) / n, i - ie }')
        sample[start-up,$i]+="$s "
        sample[alert4,$i]+="$a "
        sample[change,$i]+="$c "
        sample[import,$i]+="$m "
        echo "round $r, ${builds[$i]}: start-up $s s, alert 4 $a s, change $c s, import $m s" >&2
    done
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo
echo "$certs certificates, $crew crew members; processor seconds, median of $rounds rounds"
echo "A: ${builds[0]}"
echo "B: ${builds[1]}"
printf '%-24s %10s %10s %9s\n' action "A s" "B s" "B vs A"
for action in "${actions[@]}"; do
    a=$(median "${sample[$action,0]}")
    b=$(median "${sample[$action,1]}")
    case "$action" in
        start-up) name="start-up and leave" ;;
        alert4) name="alert 4 all by days" ;;
        change) name="add one certificate" ;;
        import) name="import certs" ;;
    esac
    awk -v n="$name" -v a="$a" -v b="$b" \
        'BEGIN { printf "%-24s %10.3f %10.3f %+8.1f%%\n", n, a, b, (a > 0 ? (b - a) * 100 / a : 0) }'
done
