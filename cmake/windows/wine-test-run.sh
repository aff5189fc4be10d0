#!/bin/sh
# Runs a test program of the cross build under Wine, as wine-run.sh does.
# Now and then, on a busy machine, Wine ends a program at once with a
# failure status and without a word (seen once in some thousands of
# starts). A test program always writes something, so a run that failed
# with no output at all is Wine's failure, not the test's: it is said so
# and the program runs once more. A second such end fails.
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp) || exit 1
"$here/wine-run.sh" "$@" >"$out" 2>&1
status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ]; then
  echo "wine-test-run: Wine ended $1 at once with status $status and no output; running it once more"
  "$here/wine-run.sh" "$@" >"$out" 2>&1
  status=$?
fi
cat "$out"
rm -f "$out"
exit "$status"
