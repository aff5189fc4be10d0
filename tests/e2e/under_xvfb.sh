#!/bin/bash
# Runs a command with DISPLAY set to an Xvfb of its own (1366 x 768, black
# root), which goes with it.
#   under_xvfb.sh COMMAND...
set -u
. "$(dirname "$0")/common.sh"
start_xvfb 1366x768x24
unset XDG_CURRENT_DESKTOP
"$@"
