#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# The release archive CPack makes from the install rules holds exactly the builds, the manual,
# README and LICENSE: a tar.gz of the install tree on Linux, a zip of the DLL and the CLAP module
# on Windows.
# Usage: check_release_archive.sh CPACK BUILD_DIR VERSION linux|windows
set -euo pipefail
cpack=$1
build=$2
version=$3
kind=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; exit 1; }
if [ "$kind" = windows ]; then
    top="Corvalith2-$version-win64"
    archive="$scratch/$top.zip"
    listed=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' \
        "$archive")
    expected="$top/Corvalith2.clap $top/Corvalith2.dll $top/LICENSE $top/README.md"
    [ -d "$build/Corvalith2.vst3" ] &&
        expected+=" $top/Corvalith2.vst3/Contents/x86_64-win/Corvalith2.vst3"
else
    top="Corvalith2-$version-Linux-$(uname -m)"
    archive="$scratch/$top.tar.gz"
    listed=$(tar -tzf "$archive")
    expected="$top/bin/corvalith2-render $top/lib/clap/Corvalith2.clap $top/lib/lv2/Corvalith2.lv2/Corvalith2.so \
$top/lib/lv2/Corvalith2.lv2/Corvalith2.ttl $top/lib/lv2/Corvalith2.lv2/manifest.ttl \
$top/lib/vst/Corvalith2.so $top/share/doc/corvalith2/LICENSE $top/share/doc/corvalith2/README.md \
$top/share/man/man1/corvalith2-render.1"
    if [ -d "$build/Corvalith2.vst3" ]; then
        vst3_binary=$(cd "$build/Corvalith2.vst3/Contents" && find . -type f | sed 's|^\./||')
        expected+=" $top/lib/vst3/Corvalith2.vst3/Contents/$vst3_binary"
    fi
fi
expected=$(tr ' ' '\n' <<<"$expected" | grep . | sort | tr '\n' ' ')
expected=${expected% }
files=$(grep -v '/$' <<<"$listed" | sort | tr '\n' ' ')
if [ "$files" != "$expected " ]; then
    echo "FAILED: $archive holds: $files" >&2
    echo "expected: $expected" >&2
    exit 1
fi
echo "$archive: $files"
