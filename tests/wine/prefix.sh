#!/bin/sh
# prefix.sh start|stop: makes the wine prefix in $WINEPREFIX and keeps a
# wineserver running for the tests, or stops it. Every stream is null, so
# that no process that wine leaves running holds the caller's pipes.
set -e
case "$1" in
start)
  mkdir -p "$WINEPREFIX"
  # A new prefix goes on setting itself up after wineboot returns, and a
  # console started meanwhile is slow to take keys: wait for all of it to
  # finish and its server to exit. Then start the server the tests share,
  # and wine's own services under it, here, so that none of them is started
  # by a test and holds that test's pipes open.
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot </dev/null >/dev/null 2>&1
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: prefix.sh start|stop" >&2
  exit 2
  ;;
esac
