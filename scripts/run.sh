#!/usr/bin/env bash
# Starts (or reuses) the local cloud on 127.0.0.1:5001, seeds the demo company on first use and
# opens the workspace window. Without a display it keeps serving the workspace to a browser.
set -euo pipefail
cd "$(dirname "$0")/.."

port=${TOVRA_LOCAL_CLOUD_PORT:-5001}
data=${TOVRA_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/tovra-localcloud}
logs=${XDG_STATE_HOME:-$HOME/.local/state}/tovra-company
url="http://127.0.0.1:$port"
mkdir -p "$logs"

health() { curl -fsS --max-time 2 "$url/__tovra/health" 2>/dev/null; }

started_pid=""
if health >/dev/null; then
  echo "Reusing the local cloud already running at $url"
  # The server holding this data directory writes its pid into the directory's lock file.
  holder=$(cat "$data/lock" 2>/dev/null || true)
  if [[ -z "$holder" ]] || ! kill -0 "$holder" 2>/dev/null; then
    echo "Note: it serves another data directory than $data"
  fi
else
  if [[ ! -f "$data/cloud.db" ]]; then
    echo "First start: seeding the demo company into $data"
    build/localcloud/tovra-localcloud seed demo --data "$data"
  fi
  echo "Starting the local cloud at $url (log: $logs/localcloud.log)"
  nohup build/localcloud/tovra-localcloud serve --port "$port" --data "$data" >>"$logs/localcloud.log" 2>&1 &
  started_pid=$!
  for _ in $(seq 1 100); do
    health >/dev/null && break
    if ! kill -0 "$started_pid" 2>/dev/null; then
      echo "The local cloud stopped at start; the last lines of its log:" >&2
      tail -n 20 "$logs/localcloud.log" >&2
      exit 1
    fi
    sleep 0.1
  done
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec build/host/tovra-company
fi

echo "No display was found (DISPLAY and WAYLAND_DISPLAY are unset), so the workspace window cannot open."
echo "The workspace is served to a browser at $url/ — press Ctrl+C to stop."
if [[ -n "$started_pid" ]]; then
  trap 'kill "$started_pid" 2>/dev/null' INT TERM
  wait "$started_pid"
else
  while health >/dev/null; do sleep 5; done
fi
