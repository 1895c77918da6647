#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# A build configured with an absolute VST folder: the installed renderer, wherever its prefix,
# looks there first after its own folder. A file there that is no module proves it: the renderer
# must try to load exactly that file (and fail), whatever else this machine has installed.
# Usage: check_absolute_vst_folder.sh CMAKE BUILD_DIR VST_DIR
set -euo pipefail
cmake=$1
build=$2
vst_dir=$3
scratch=$(mktemp -d)
cleanup() {
    rm -f "$vst_dir/Corvalith2.so"
    rmdir -p "$vst_dir" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
[ ! -e "$vst_dir/Corvalith2.so" ] || { echo "$vst_dir/Corvalith2.so exists already" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$scratch/prefix" --component render >/dev/null
mkdir -p "$vst_dir"
echo "not a module" >"$vst_dir/Corvalith2.so"
if message=$(HOME="$scratch" VST_PATH= "$scratch/prefix/bin/corvalith2-render" --list 2>&1); then
    echo "FAILED: the renderer loaded something else: $message" >&2
    exit 1
fi
grep -qF "cannot load plug-in $vst_dir/Corvalith2.so" <<<"$message" || {
    echo "FAILED: the renderer did not take $vst_dir/Corvalith2.so first: $message" >&2
    exit 1
}
echo "the renderer installed under a prefix looks in the absolute $vst_dir"
