#!/usr/bin/env bash
# Runs a command beside the update server's stand-in (update_server.py). TAVLO_UPDATE_NET tells
# the command its loopback net 127.X.Y; 127.X.Y.N answers in the Nth way of the server's MODES.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
coproc server { exec python3 -u "$here/update_server.py"; }
server_pid=$server_PID
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
if ! read -r -t 30 word net <&"${server[0]}" || [ "$word" != ready ]; then
  echo "with_update_server: the update server did not start" >&2
  exit 1
fi
export TAVLO_UPDATE_NET=$net
"$@"
