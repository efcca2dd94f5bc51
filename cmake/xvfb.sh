#!/bin/sh
# Starts or stops the private X server that the windowed Wine tests of one build tree share.
#   xvfb.sh start STATE_DIR   start it unless it runs already; STATE_DIR/display := ":N"
#   xvfb.sh stop  STATE_DIR   stop it, and only it
# Xvfb picks the display number itself (-displayfd): the first one whose sockets no running
# server holds, so another server's lock and socket are never touched, whatever it is.
set -eu
action=$1 state=$2
pidfile="$state/xvfb.pid"
displayfile="$state/display"
mkdir -p "$state"

# Whether the server that the state names runs: its number is known and its pid is a live
# Xvfb's (a server that ended may stay a zombie where nothing reaps it).
running() {
  [ -f "$pidfile" ] && [ -s "$displayfile" ] || return 1
  status=/proc/$(cat "$pidfile")/status
  grep -qx 'Name:[[:space:]]*Xvfb' "$status" 2>/dev/null &&
    ! grep -q '^State:[[:space:]]*Z' "$status"
}

case "$action" in
  start)
    if running; then exit 0; fi
    rm -f "$pidfile" "$displayfile"
    # Xvfb writes the number and a line end to descriptor 3 once it takes connections.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display.number" \
      >"$state/xvfb.log" 2>&1 </dev/null &
    echo $! >"$pidfile"
    for _ in $(seq 100); do
      if [ "$(wc -l <"$state/display.number")" -ge 1 ]; then
        echo ":$(cat "$state/display.number")" >"$displayfile"
        exit 0
      fi
      sleep 0.1
    done
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
    echo "xvfb.sh: Xvfb did not start: $(cat "$state/xvfb.log")" >&2
    exit 1
    ;;
  stop)
    if running; then kill "$(cat "$pidfile")"; fi
    rm -f "$pidfile" "$displayfile" "$state/display.number"
    ;;
  *)
    echo "usage: xvfb.sh start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
