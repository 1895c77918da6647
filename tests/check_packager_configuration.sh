#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# A packager configures with -DCMAKE_INSTALL_PREFIX=/usr, where GNUInstallDirs makes the library
# folder lib/x86_64-linux-gnu: the plug-ins must still go to lib/vst and lib/lv2, the folders
# hosts search. And absolute install folders must be taken as they are, with the renderer
# looking for its module in the absolute VST folder. Each configuration is read back through
# CMake's file API (configured only, not built).
# Usage: check_packager_configuration.sh CMAKE SOURCE_DIR BUILD_DIR
set -euo pipefail
cmake=$1
source=$2
build=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# configure DIR ARGS...: a scratch tree with the build's compiler, asking for the code model.
configure() {
    local dir=$1
    shift
    mkdir -p "$dir/.cmake/api/v1/query"
    touch "$dir/.cmake/api/v1/query/codemodel-v2"
    "$cmake" -S "$source" -B "$dir" -DBUILD_TESTING=OFF \
        -DCMAKE_CXX_COMPILER="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")" \
        "$@" >"$dir.log" 2>&1 || { cat "$dir.log" >&2; fail "configuring with $* failed"; }
}
# Prints "TARGET DESTINATION" for each installed target, and "define TARGET TEXT" for the
# renderer's VST folder as compiled in.
describe() {
    python3 - "$1" <<'PY'
import glob, json, os, sys
reply = os.path.join(sys.argv[1], ".cmake", "api", "v1", "reply")
for path in glob.glob(os.path.join(reply, "target-*.json")):
    target = json.load(open(path))
    for destination in target.get("install", {}).get("destinations", []):
        print(target["name"], destination["path"])
    for group in target.get("compileGroups", []):
        for define in group.get("defines", []):
            if define["define"].startswith("CORVALITH2_INSTALLED_VST_DIR="):
                print("define", target["name"], define["define"].split("=", 1)[1])
PY
}
expect() {
    local description=$1 line=$2
    grep -qxF "$line" <<<"$description" || fail "expected '$line' in:"$'\n'"$description"
}

configure "$scratch/usr" -DCMAKE_INSTALL_PREFIX=/usr
usr=$(describe "$scratch/usr")
grep -q 'CMAKE_INSTALL_LIBDIR:PATH=lib/x86_64-linux-gnu' "$scratch/usr/CMakeCache.txt" ||
    echo "note: the library folder here is $(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$scratch/usr/CMakeCache.txt")"
expect "$usr" "Corvalith2 lib/vst"
expect "$usr" "Corvalith2_lv2 lib/lv2/Corvalith2.lv2"
expect "$usr" "corvalith2-render bin"
expect "$usr" 'define corvalith2_render_core "../lib/vst"'

configure "$scratch/absolute" -DCMAKE_INSTALL_PREFIX=/opt/c2 -DCORVALITH2_INSTALL_VSTDIR=/srv/vst \
    -DCORVALITH2_INSTALL_LV2DIR=/srv/lv2 -DCMAKE_INSTALL_BINDIR=/srv/bin
absolute=$(describe "$scratch/absolute")
expect "$absolute" "Corvalith2 /srv/vst"
expect "$absolute" "Corvalith2_lv2 /srv/lv2/Corvalith2.lv2"
expect "$absolute" "corvalith2-render /srv/bin"
expect "$absolute" 'define corvalith2_render_core "/srv/vst"'

# An absolute VST folder with a relative program folder: the renderer looks in the absolute one.
configure "$scratch/mixed" -DCMAKE_INSTALL_PREFIX=/opt/c2 -DCORVALITH2_INSTALL_VSTDIR=/srv/vst
expect "$(describe "$scratch/mixed")" 'define corvalith2_render_core "/srv/vst"'
echo "prefix /usr: $(tr '\n' ';' <<<"$usr")"
