#!/bin/sh
# prefix.sh start|stop: makes the wine prefix in $WINEPREFIX and keeps a
# wineserver running for the tests, or stops it. Every stream is null, so
# that no process that wine leaves running holds the caller's pipes.
set -e
case "$1" in
start)
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot -i </dev/null >/dev/null 2>&1
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: prefix.sh start|stop" >&2
  exit 2
  ;;
esac
