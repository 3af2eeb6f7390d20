# shellcheck shell=bash
# Test counts from the XML that ctest (--output-junit) and GoogleTest (GTEST_OUTPUT=xml:FILE)
# write: one <testcase> per test, with a <failure> or <error> inside when it failed and a
# <skipped> inside, or a status of notrun or disabled, when it did not run.

# The tests of JUnit-style XML files, one per line: "passed|failed|skipped SUITE.NAME". A file
# that is missing or was not written to its end (its run crashed) gives the line
# "crashed FILE", which counts as one failure.
xml_results() {
    local file
    for file in "$@"; do
        if [ ! -s "$file" ] || ! grep -q '</testsuites\?>' "$file"; then
            echo "crashed $file"
            continue
        fi
        # CDATA (a failure's text, a test's output) may hold anything, tags too: it goes first.
        # Then split at every ">": each record ends in one tag, after any text before it.
        awk '{ s = s $0 "\n" }
            END {
                while ((i = index(s, "<![CDATA[")) > 0) {
                    j = index(substr(s, i), "]]>")
                    if (j == 0) { s = substr(s, 1, i - 1); break }
                    s = substr(s, 1, i - 1) substr(s, i + j + 2)
                }
                printf "%s", s
            }' "$file" |
            awk 'BEGIN { RS = ">" }
            function attribute(tag, name,   m) {
                if (match(tag, "[[:space:]]" name "=\"[^\"]*\"")) {
                    m = substr(tag, RSTART + length(name) + 3, RLENGTH - length(name) - 4)
                    return m
                }
                return ""
            }
            function close_case() {
                if (name != "") print result " " name
                name = ""
            }
            {
                at = 0
                for (i = length($0); i > 0; --i) if (substr($0, i, 1) == "<") { at = i; break }
                if (at == 0) next
                tag = substr($0, at)
                if (tag ~ /^<testcase[[:space:]]/) {
                    close_case()
                    suite = attribute(tag, "classname")
                    name = (suite != "" ? suite "." : "") attribute(tag, "name")
                    status = attribute(tag, "status")
                    result = status == "notrun" || status == "disabled" || \
                             attribute(tag, "result") == "skipped" ? "skipped" : "passed"
                    if (tag ~ /\/$/) close_case()
                } else if (tag ~ /^<(failure|error)[[:space:]\/]/ || tag ~ /^<(failure|error)$/) {
                    result = "failed"
                } else if (tag ~ /^<skipped[[:space:]\/]/ || tag ~ /^<skipped$/) {
                    if (result != "failed") result = "skipped"
                } else if (tag ~ /^<\/testcase/) {
                    close_case()
                }
            }
            END { close_case() }'
    done
}

# "PASSED FAILED SKIPPED" summed over the XML files.
xml_counts() {
    xml_results "$@" | awk '{ n[$1]++ }
        END { printf "%d %d %d\n", n["passed"], n["failed"] + n["crashed"], n["skipped"] }'
}

# Adds the counts of the XML files to the running totals passed, failed and skipped, which the
# script that sources this starts at 0.
count() {
    local p f s
    read -r p f s < <(xml_counts "$@")
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + s))
}

# The failed tests of the XML files as a GoogleTest filter ("A.x:B.y"); empty when none failed,
# or when a crashed run left no results to name.
xml_failed_filter() {
    local results
    results=$(xml_results "$@")
    grep -q '^crashed ' <<<"$results" && return 0
    awk '$1 == "failed" { print $2 }' <<<"$results" | sort -u | paste -sd: -
}

# The closing line of a run: "N passed, M failed", and ", K skipped" when any were. With
# TEST_COUNTS set (the test command sets it for each stage), the counts also go to that file
# as "PASSED FAILED SKIPPED", so the command sums them without reading any output.
summary_line() {
    local line="$1 passed, $2 failed"
    if [ "${3:-0}" -gt 0 ]; then line+=", $3 skipped"; fi
    echo "$line"
    if [ -n "${TEST_COUNTS:-}" ]; then echo "$1 $2 ${3:-0}" >"$TEST_COUNTS"; fi
}
