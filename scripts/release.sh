#!/usr/bin/env bash
# Builds the signed Linux release: release/tovra-company-VERSION-linux-x86_64.run (a shell
# installer with an embedded tar archive), its .minisig and the update manifest latest.json.
#
# Settings (environment):
#   TOVRA_SIGNING_KEY         the publisher's minisign secret key file (required)
#   TOVRA_SIGNING_PUBLIC_KEY  its public key file (default: the secret key's path with .pub)
#   TOVRA_PROFILE             cloud (default) or local
#   TOVRA_UPDATE_ENDPOINT     address of latest.json compiled into the host (required for cloud)
#   TOVRA_RELEASE_BASE_URL    where the installer will be published (default: beside latest.json)
#   TOVRA_RELEASE_NOTES       release notes for the manifest
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${TOVRA_SIGNING_KEY:-}" ]]; then
    echo "TOVRA_SIGNING_KEY is not set: name the publisher's minisign secret key file," >&2
    echo "e.g. make release TOVRA_SIGNING_KEY=~/.minisign/tovra.key" >&2
    exit 1
fi
if [[ ! -f "$TOVRA_SIGNING_KEY" ]]; then
    echo "The signing key $TOVRA_SIGNING_KEY does not exist." >&2
    exit 1
fi
public_key_file=${TOVRA_SIGNING_PUBLIC_KEY:-${TOVRA_SIGNING_KEY%.key}.pub}
if [[ ! -f "$public_key_file" ]]; then
    echo "The public key $public_key_file does not exist; set TOVRA_SIGNING_PUBLIC_KEY" >&2
    echo "(minisign -R -s \"$TOVRA_SIGNING_KEY\" -p FILE recreates it)." >&2
    exit 1
fi

# The test-only key pair of tests/fixtures/ is public: a release signed with it, or a host that
# trusts it, would accept anyone's update. (The host's CMake refuses it too.)
test_key_line=$(sed -n 2p tests/fixtures/update-test.pub)
if grep -qF "$test_key_line" "$public_key_file"; then
    echo "$public_key_file is the test-only key of tests/fixtures/; sign releases with the" >&2
    echo "publisher's own key pair." >&2
    exit 1
fi

profile=${TOVRA_PROFILE:-cloud}
endpoint=${TOVRA_UPDATE_ENDPOINT:-}
if [[ "$profile" == cloud && -z "$endpoint" ]]; then
    echo "TOVRA_UPDATE_ENDPOINT is not set: the cloud profile needs the address of latest.json." >&2
    exit 1
fi
version=$(sed -n 's/^project(tovra_company VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
platform=linux-x86_64
name="tovra-company-$version-$platform.run"
build_dir=build/release  # inside build/, which git ignores
out=release

scripts/install-deps.sh
scripts/build-app.sh
cmake_settings=(-DCMAKE_BUILD_TYPE=Release "-DTOVRA_PROFILE=$profile"
                "-DTOVRA_UPDATE_PUBLIC_KEY=$(base64 -w0 "$public_key_file")")
[[ -n "$endpoint" ]] && cmake_settings+=("-DTOVRA_UPDATE_ENDPOINT=$endpoint")
cmake -S . -B "$build_dir" "${cmake_settings[@]}" >/dev/null
cmake --build "$build_dir" --target tovra-company -j"$(nproc)"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
strip -o "$stage/tovra-company" "$build_dir/host/tovra-company"
cp host/packaging/com.quorvan.company.desktop.desktop host/packaging/com.quorvan.company.desktop.svg "$stage/"
mkdir -p "$out"
sed "s/@VERSION@/$version/g" host/packaging/installer-header.sh > "$out/$name"
tar -czf - -C "$stage" . >> "$out/$name"
chmod 755 "$out/$name"

rm -f "$out/$name.minisig"
# The trusted comment binds the signature to this file and version; the host compares both with
# the manifest's, so an older signed installer cannot be offered as a newer release.
minisign -S -s "$TOVRA_SIGNING_KEY" -m "$out/$name" \
    -t "timestamp:$(date +%s) file:$name version:$version"

base_url=${TOVRA_RELEASE_BASE_URL:-${endpoint%/*}}
python3 - "$out/latest.json" "$version" "$platform" "${base_url%/}/$name" "$out/$name.minisig" \
    "${TOVRA_RELEASE_NOTES:-Tovra Company $version}" <<'PY'
import base64, datetime, json, sys
path, version, platform, url, signature, notes = sys.argv[1:]
with open(signature, "rb") as f:
    encoded = base64.b64encode(f.read()).decode()
manifest = {
    "version": version,
    "notes": notes,
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {platform: {"url": url, "signature": encoded}},
}
with open(path, "w") as f:
    json.dump(manifest, f, indent=2)
    f.write("\n")
PY
echo "Release written: $out/$name, $out/$name.minisig, $out/latest.json"
