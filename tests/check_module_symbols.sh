#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# A plug-in module must export exactly its entry names and need nothing but the C library and
# libm, so that it loads into any host without clashing with the host's own C++ runtime.
# Usage: check_module_symbols.sh MODULE ENTRY...
set -euo pipefail
module=$1
shift
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')

exports=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort | tr '\n' ' ')
if [ "$exports" != "$expected" ]; then
    echo "unexpected dynamic exports: $exports(expected $expected)" >&2
    exit 1
fi

needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for library in $needed; do
    case "$library" in
    libc.so.* | libm.so.* | ld-linux*.so.*) ;;
    *)
        echo "unexpected needed library: $library (all: $needed)" >&2
        exit 1
        ;;
    esac
done

undefined_cxx=$(nm -D --undefined-only "$module" | grep -E '_Z|GLIBCXX|CXXABI' || true)
if [ -n "$undefined_cxx" ]; then
    echo "the module imports C++ runtime symbols:" >&2
    echo "$undefined_cxx" >&2
    exit 1
fi
echo "exports: $exports; needs: $needed"
