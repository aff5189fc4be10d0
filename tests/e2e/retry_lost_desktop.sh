#!/bin/bash
# Runs one desktop's end-to-end test. When the desktop itself crashed under
# it (the test says so and ends with status 75), the test runs once more,
# and the RETRIED line tells the summary of the test command. A second
# crash fails: twice is no accident.
#   retry_lost_desktop.sh COMMAND...
set -u
"$@"
status=$?
if [ $status = 75 ]; then
  echo "RETRIED: the desktop crashed under the first run (see DESKTOP LOST above); running the test once more"
  "$@"
  status=$?
  [ $status != 75 ] || status=1
fi
exit $status
