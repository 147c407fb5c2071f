#!/usr/bin/env bash
# Builds the front end into build/app/ unless nothing under app/ or assets/ changed since.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=build/app/.tovra-build-stamp
if [[ -f "$stamp" ]] && [[ -z "$(find app assets package.json package-lock.json vite.config.ts tsconfig*.json .env -newer "$stamp" -print -quit 2>/dev/null)" ]] \
   && [[ -z "$(env | grep '^VITE_' || true)" ]]; then
  exit 0
fi
npx vue-tsc -p tsconfig.app.json --noEmit
npx vite build --logLevel warn
touch "$stamp"
