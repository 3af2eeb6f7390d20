#!/usr/bin/env bash
# The test command's counts, read from the XML of GoogleTest and of ctest --output-junit:
# passed, failed and skipped tests, a crashed run, and the failed tests named for a rerun.
set -uo pipefail
project="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=scripts/lib/counts.sh
. "$project/scripts/lib/counts.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/gtest.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="6" failures="2" disabled="1" errors="0" time="0.1" name="AllTests">
  <testsuite name="Date" tests="3" failures="1" disabled="1" skipped="0" errors="0" time="0">
    <testcase name="Parses" file="d.cpp" line="7" status="run" result="completed" time="0" classname="Date" />
    <testcase name="Compares" file="d.cpp" line="9" status="run" result="completed" time="0" classname="Date">
      <failure message="d.cpp:10&#x0A;Expected: a &gt; b" type=""><![CDATA[d.cpp:10
Expected: a > b <testcase name="Fake" classname="Fake">]]></failure>
    </testcase>
    <testcase name="DISABLED_Slow" file="d.cpp" line="12" status="notrun" result="suppressed" time="0" classname="Date" />
  </testsuite>
  <testsuite name="Pool/Sizes" tests="3" failures="1" disabled="0" skipped="1" errors="0" time="0">
    <testcase name="Fits/0" value_param="1" file="p.cpp" line="3" status="run" result="completed" time="0" classname="Pool/Sizes" />
    <testcase name="Fits/1" value_param="2" file="p.cpp" line="3" status="run" result="completed" time="0" classname="Pool/Sizes">
      <failure message="p.cpp:4" type=""><![CDATA[p.cpp:4]]></failure>
    </testcase>
    <testcase name="Fits/2" value_param="3" file="p.cpp" line="3" status="run" result="skipped" time="0" classname="Pool/Sizes">
      <skipped message="p.cpp:5"><![CDATA[p.cpp:5]]></skipped>
    </testcase>
  </testsuite>
</testsuites>
XML

cat >"$scratch/ctest.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="build"
	tests="4"
	failures="1"
	disabled="1"
	skipped="1"
	hostname=""
	time="0"
	>
	<testcase name="Date.Parses" classname="Date.Parses" time="0.01" status="run">
		<system-out>[ RUN      ] Date.Parses&#x0A;[  FAILED  ] earlier text</system-out>
	</testcase>
	<testcase name="Save.Fails" classname="Save.Fails" time="0.02" status="fail">
		<failure message=""/>
		<system-out></system-out>
	</testcase>
	<testcase name="Run.Tmux" classname="Run.Tmux" time="0.02" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
	<testcase name="Old" classname="Old" time="0" status="disabled">
		<system-out>Disabled</system-out>
	</testcase>
</testsuite>
XML

cat >"$scratch/pass.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" failures="0" disabled="0" errors="0" time="0" name="AllTests">
  <testsuite name="Date" tests="1" failures="0" disabled="0" skipped="0" errors="0" time="0">
    <testcase name="Parses" file="d.cpp" line="7" status="run" result="completed" time="0" classname="Date" />
  </testsuite>
</testsuites>
XML

# A run killed while it wrote its XML.
head -n 6 "$scratch/gtest.xml" >"$scratch/cut.xml"

failures=0
check() {  # NAME ACTUAL EXPECTED
    if [ "$2" = "$3" ]; then
        echo "ok     $1"
    else
        echo "FAILED $1: '$2', not '$3'"
        failures=$((failures + 1))
    fi
}

check "GoogleTest counts" "$(xml_counts "$scratch/gtest.xml")" "2 2 2"
check "ctest counts" "$(xml_counts "$scratch/ctest.xml")" "1 1 2"
check "summed over files" "$(xml_counts "$scratch/gtest.xml" "$scratch/ctest.xml")" "3 3 4"
check "cut off counts one failure" "$(xml_counts "$scratch/cut.xml")" "0 1 0"
check "missing counts one failure" "$(xml_counts "$scratch/none.xml")" "0 1 0"
check "failed tests as a filter" "$(xml_failed_filter "$scratch/gtest.xml")" \
    "Date.Compares:Pool/Sizes.Fits/1"
check "no filter when none failed" "$(xml_failed_filter "$scratch/pass.xml")" ""
check "no filter after a crash" "$(xml_failed_filter "$scratch/gtest.xml" "$scratch/cut.xml")" ""
check "summary line" "$(TEST_COUNTS="$scratch/counts" summary_line 5 1 2; cat "$scratch/counts")" \
    "5 passed, 1 failed, 2 skipped
5 1 2"

echo "$failures failed"
[ "$failures" -eq 0 ]
