#!/bin/sh
# Tovra Company @VERSION@ for Linux x86-64: a self-contained installer (this script followed by
# a tar archive). Installs into ~/.local with a desktop entry and icon.
# Usage: sh tovra-company-@VERSION@-linux-x86_64.run [--passive]   (--passive: no questions)
set -eu

passive=0
for argument in "$@"; do
    case "$argument" in
        --passive) passive=1 ;;
        -h | --help) echo "usage: $0 [--passive]"; exit 0 ;;
        *) echo "Unknown option: $argument (usage: $0 [--passive])" >&2; exit 2 ;;
    esac
done

prefix="${HOME:?HOME is not set}/.local"
if [ "$passive" -eq 0 ] && [ -t 0 ]; then
    printf 'Install Tovra Company @VERSION@ into %s? [Y/n] ' "$prefix"
    read -r answer || answer=n
    case "$answer" in
        [nN]*) echo "Nothing was installed."; exit 1 ;;
    esac
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
payload_line=$(awk '/^__TOVRA_PAYLOAD_BELOW__$/ { print NR + 1; exit }' "$0")
tail -n +"$payload_line" "$0" | tar -xzf - -C "$work"

program_dir="$prefix/lib/tovra-company"
applications="$prefix/share/applications"
icons="$prefix/share/icons/hicolor/scalable/apps"
mkdir -p "$prefix/bin" "$program_dir" "$applications" "$icons"
# Replace the program by renaming, so a running copy keeps its file until it restarts.
cp "$work/tovra-company" "$program_dir/.tovra-company.new"
chmod 755 "$program_dir/.tovra-company.new"
mv -f "$program_dir/.tovra-company.new" "$program_dir/tovra-company"
ln -sf "$program_dir/tovra-company" "$prefix/bin/tovra-company"
cp "$work/com.quorvan.company.desktop.svg" "$icons/com.quorvan.company.desktop.svg"
sed "s|@EXEC@|$program_dir/tovra-company|" "$work/com.quorvan.company.desktop.desktop" \
    > "$applications/com.quorvan.company.desktop.desktop"
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$applications" >/dev/null 2>&1 || true
fi
echo "Tovra Company @VERSION@ is installed: $prefix/bin/tovra-company"
exit 0
__TOVRA_PAYLOAD_BELOW__
