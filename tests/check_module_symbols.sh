#!/usr/bin/env bash
# The module must export exactly the two entry names and need nothing but the C library and
# libm, so that it loads into any host without clashing with the host's own C++ runtime.
set -euo pipefail
module=$1

exports=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort | tr '\n' ' ')
if [ "$exports" != "VSTPluginMain main " ]; then
    echo "unexpected dynamic exports: $exports" >&2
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
