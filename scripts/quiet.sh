# Long steps write to a log; a failure shows the part of it that matters and names the log.

# Runs the command with all its output appended to the log.
logged() {
    local log="$1"
    shift
    "$@" >>"$log" 2>&1
}

# The part of a failed step's log a reader needs: the output of each failed test, else the
# compiler's or CMake's message, else the last lines.
failure_excerpt() {
    local log="$1" shown
    # A GoogleTest case from its start to its failure (ctest prints it with --output-on-failure).
    shown=$(tr -d '\r' <"$log" | awk '
        /^\[ RUN      \] / { buf = ""; running = 1 }
        running { buf = buf $0 "\n" }
        /^\[       OK \] / { running = 0 }
        /^\[  FAILED  \] .*\([0-9]+ ms\)$/ && running { printf "%s", buf; running = 0 }
        / \*\*\*(Timeout|Exception)/ { print }' | head -n 200)
    if [ -z "$shown" ]; then
        shown=$(grep -n -m1 -E '^FAILED: |CMake Error|^E: |Sanitizer reports:|failed; the input' "$log" |
                cut -d: -f1)
        if [ -n "$shown" ]; then
            shown=$(tail -n "+$shown" "$log" | head -n 80)
        else
            shown=$(tail -n 30 "$log")
        fi
    fi
    printf '%s\n' "$shown"
}
