#!/bin/sh
# Starts or stops the private X server that the windowed Wine tests of one build tree share.
#   xvfb.sh start DISPLAY_NUMBER STATE_DIR
#   xvfb.sh stop  DISPLAY_NUMBER STATE_DIR
set -eu
action=$1 number=$2 state=$3
pidfile="$state/xvfb.pid"
mkdir -p "$state"
case "$action" in
  start)
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then exit 0; fi
    rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
    setsid Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$pidfile"
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$number" ] && exit 0
      sleep 0.1
    done
    echo "xvfb.sh: Xvfb :$number did not start" >&2
    exit 1
    ;;
  stop)
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
    ;;
esac
