#!/usr/bin/env bash
# Builds the front end into build/app/ unless nothing under app/ or assets/ changed since, and the
# build was made with the same VITE_* overrides.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=build/app/.tovra-build-stamp

# The VITE_* variables of the environment whose values differ from .env: those change what the
# build embeds. The same values as .env (a test runner that loads .env passes them on) do not.
overrides() {
  { env | grep '^VITE_' || true; } | sort | while IFS= read -r line; do
    grep -qxF -- "$line" .env 2>/dev/null || printf '%s\n' "$line"
  done
}

wanted=$(overrides)
if [[ -f "$stamp" ]] && [[ -z "$(find app assets package.json package-lock.json vite.config.ts tsconfig*.json .env -newer "$stamp" -print -quit 2>/dev/null)" ]] \
   && [[ "$(cat "$stamp")" == "$wanted" ]]; then
  exit 0
fi
npx vue-tsc -p tsconfig.app.json --noEmit
npx vite build --logLevel warn
printf '%s' "$wanted" > "$stamp"
