#!/bin/sh
# Prints every test of the last ctest run of a build ($1) that was skipped,
# with the reason it gave: ctest itself only says "Skipped".  The reason is
# the line after GoogleTest's "Skipped" line in the test's output.
log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, " Test: ") + 7); next }
  want {
    if ($0 == "") next
    reason = $0
    if (reason ~ /^\[  SKIPPED \]/) reason = "(no reason given)"
    lines = lines "  " name ": " reason "\n"
    want = 0
    next
  }
  /: Skipped$/ { want = 1 }
  END { if (lines != "") printf "Skipped tests and their reasons:\n%s", lines }
' "$log"
