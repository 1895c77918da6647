#!/usr/bin/env bash
# Both ways of installing, into a scratch folder: cmake --install for packagers (DESTDIR and a
# prefix), scripts/install for one user. Each build must land where its hosts look, and the
# installed render tool must find its module without being told.
# Usage: check_install.sh CMAKE BUILD_DIR LV2_URI
set -euo pipefail
cmake=$1
build=$2
uri=$3
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "$*" >&2
    exit 1
}

DESTDIR="$scratch/stage" "$cmake" --install "$build" --prefix /usr >/dev/null
installed=$(cd "$scratch/stage" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
vst3_binary=$(cd "$build/Corvalith2.vst3/Contents" && find . -type f | sed 's|^\./||')
expected="./usr/bin/corvalith2-render ./usr/lib/lv2/Corvalith2.lv2/Corvalith2.so \
./usr/lib/lv2/Corvalith2.lv2/Corvalith2.ttl ./usr/lib/lv2/Corvalith2.lv2/manifest.ttl \
./usr/lib/vst/Corvalith2.so ./usr/lib/vst3/Corvalith2.vst3/Contents/$vst3_binary "
[ "$installed" = "$expected" ] || fail "cmake --install put: $installed; expected: $expected"
"$scratch/stage/usr/bin/corvalith2-render" --list | grep -q "module: *$scratch/stage/usr/bin/../lib/vst/Corvalith2.so" ||
    fail "the installed corvalith2-render does not load the installed module by default"
LV2_PATH="$scratch/stage/usr/lib/lv2" lv2info "$uri" >/dev/null ||
    fail "lilv does not find $uri in the installed lib/lv2"

HOME="$scratch/home" DESTDIR= "$root/scripts/install" --build "$build" >/dev/null
cmp "$build/Corvalith2.so" "$scratch/home/.vst/Corvalith2.so" || fail "scripts/install: ~/.vst"
for file in Corvalith2.so manifest.ttl Corvalith2.ttl; do
    cmp "$build/Corvalith2.lv2/$file" "$scratch/home/.lv2/Corvalith2.lv2/$file" ||
        fail "scripts/install: ~/.lv2/Corvalith2.lv2/$file"
done
cmp "$build/Corvalith2.vst3/Contents/$vst3_binary" \
    "$scratch/home/.vst3/Corvalith2.vst3/Contents/$vst3_binary" || fail "scripts/install: ~/.vst3"
LV2_PATH="$scratch/home/.lv2" lv2info "$uri" >/dev/null || fail "lilv does not find $uri in ~/.lv2"
echo "installed: $installed"
