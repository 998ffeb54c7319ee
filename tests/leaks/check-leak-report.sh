#!/usr/bin/env bash
# The leak check can fail: the fixture leaks a GObject, a GLib string and a malloc'd block, and
# under the suites' own sanitizer options and suppressions each must be reported, and the run
# must fail.
#   check-leak-report.sh FIXTURE
set -uo pipefail
fixture=$1
report=$("$fixture" 2>&1)
status=$?
failures=0
if [ "$status" -eq 0 ]; then
  echo "FAIL: the fixture's leaks did not fail its run" >&2
  failures=1
fi
for fn in leak_one_gobject leak_one_string leak_one_block; do
  if ! grep -qE "in $fn( |$)" <<<"$report"; then
    echo "FAIL: no leak reported from $fn" >&2
    failures=1
  fi
done
direct=$(grep -c '^Direct leak of' <<<"$report")
if [ "$direct" -lt 3 ]; then
  echo "FAIL: $direct direct leaks reported, 3 made" >&2
  failures=1
fi
if [ "$failures" -ne 0 ]; then
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "all three leaks reported (status $status)"
