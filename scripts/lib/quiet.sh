# shellcheck shell=bash
# Long steps write to a log; a failure shows the part of it that matters and names the log.
# Safe under set -e: no function here fails because a search found nothing.

# Runs the command with all its output appended to the log.
logged() {
    local log="$1"
    shift
    "$@" >>"$log" 2>&1
}

# The tests write GBK; a UTF-8 terminal gets it converted.
to_terminal() {
    case "$(locale charmap 2>/dev/null)" in
        UTF-8 | utf8) iconv -c -f GBK -t UTF-8 || true ;;
        *) cat ;;
    esac
}

# The part of a failed step's log a reader needs: the output of each failed test, else the
# compiler's or CMake's message, else the last lines.
failure_excerpt() {
    local log="$1" shown at
    # A GoogleTest case from its start to its failure, as ctest --output-on-failure prints it;
    # a case cut short (a time-out, a crash) ends where ctest goes on or the log ends.
    shown=$(tr -d '\r' <"$log" | awk '
        function flush() { if (running) printf "%s", buf; running = 0 }
        /\*\*\*(Timeout|Exception)/ { print; next }
        /^ +Start +[0-9]+: |^ *[0-9]+\/[0-9]+ Test +#|^[0-9]+% tests passed/ { flush(); next }
        /^\[ RUN      \] / { buf = ""; running = 1 }
        running { buf = buf $0 "\n" }
        /^\[       OK \] / { running = 0 }
        /^\[  FAILED  \] .*\([0-9]+ ms\)$/ { flush() }
        END { flush() }' | head -n 200 | to_terminal)
    if [ -z "$shown" ]; then
        at=$(grep -n -m1 -E '^FAILED: |CMake Error|^E: |Sanitizer reports:|failed; the input' \
             "$log" | cut -d: -f1 || true)
        if [ -n "$at" ]; then
            shown=$(tail -n "+$at" "$log" | head -n 80)
        else
            shown=$(tail -n 30 "$log")
        fi
    fi
    printf '%s\n' "$shown"
}
