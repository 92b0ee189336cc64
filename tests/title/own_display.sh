#!/bin/sh
# Runs a command on a virtual X display of its own: own_display.sh PROGRAM
# [ARGS...]. The server picks a free display number itself (-displayfd) and
# tells it once it takes connections, so runs started side by side never
# share one, as servers that "xvfb-run -a" starts at once can (each picks
# the first number without a lock file, and all but one then fail). The
# command's status is the script's; the server ends with it.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT
# The number is written once the server is ready; a server that ends first
# failed.
tries=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 600 ]; then
    echo "own_display: the virtual X server did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
  fi
  sleep 0.1
  tries=$((tries + 1))
done
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
unset XAUTHORITY
"$@"
