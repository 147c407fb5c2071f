#!/usr/bin/env bash
# Installs what the project needs and is missing: Debian packages, then npm packages.
# Safe to run again: it does nothing when everything is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  pkg-config cmake g++ make python3 curl ca-certificates
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev libsodium-dev libsqlite3-dev
  nlohmann-json3-dev libexpected-dev libboost-dev libcurl4-openssl-dev libfmt-dev
  libgtest-dev clang-14 libclang-rt-14-dev minisign
  xvfb xauth webkit2gtk-driver chromium imagemagick libqrencode-dev libpng-dev
)

missing=()
for package in "${debian_packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y \
    --no-install-recommends "${missing[@]}"
fi

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Node.js 20 and npm are needed; install them first (Debian: apt-get install nodejs npm)." >&2
  exit 1
fi

# npm ci only when the lockfile changed since the last install.
stamp=node_modules/.tovra-lock-stamp
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  echo "Installing npm packages"
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
