#!/bin/sh
# Runs a Windows program of the cross build under Wine: quiet, without the
# Mono and Gecko installers, in a UTF-8 locale so that non-ASCII paths and
# output pass unchanged. WINEPREFIX comes from the caller (the build script
# keeps one inside the build tree).
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=;winemenubuilder.exe=d}"
case "${LC_ALL:-${LANG:-}}" in
  *UTF-8* | *utf8* | *UTF8* | *utf-8*) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
exec wine "$@"
