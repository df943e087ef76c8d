#!/usr/bin/env bash
# Fetches Debian 12's source package NAME, with Debian's own patches applied,
# into FOLDER/NAME. apt checks what it downloads against the archive's signed
# index, as it does for binary packages; a private apt state is used, so the
# system's apt setup is left as it is and no root is needed. Does nothing when
# FOLDER/NAME is there already.
#
#   scripts/fetch-debian-source.sh NAME FOLDER
set -euo pipefail
name=$1
folder=$2
[ -d "$folder/$name" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/state/lists/partial" "$work/cache/archives/partial" "$work/download"
cat > "$work/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
apt=(apt-get -q -o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts=- -o Dir::State="$work/state"
     -o Dir::Cache="$work/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
"${apt[@]}" update >/dev/null
(cd "$work/download" && "${apt[@]}" source --download-only "$name" >/dev/null)
mkdir -p "$folder"
# The files were checked by apt; dpkg-source only unpacks and patches.
dpkg-source --no-check -x "$work"/download/"$name"_*.dsc "$work/unpacked" >/dev/null
mv "$work/unpacked" "$folder/$name"
