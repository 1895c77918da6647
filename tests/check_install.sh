#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Every way of installing, into scratch folders: cmake --install for packagers (DESTDIR, a
# prefix, one component), scripts/install for one user and for every user, and its uninstall.
# Each build must land where its hosts look, the installed renderer must find its module without
# being told, and an uninstall must leave the folders as they were.
# Usage: check_install.sh CMAKE BUILD_DIR [LV2_URI]
set -euo pipefail
cmake=$1
build=$2
uri=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
listing() { (cd "$1" && find . -mindepth 1 | sort | tr '\n' ' '); }
module_of() { "$@" --list | sed -n 's/^  module: *//p'; }

# What this build made, as installed under a prefix.
expected=""
vst=0 lv2=0 clap=0 vst3=0 render=0
[ -f "$build/Corvalith2.so" ] && vst=1
if [ -d "$build/Corvalith2.vst3" ]; then
    vst3=1
    vst3_binary=$(cd "$build/Corvalith2.vst3/Contents" && find . -type f | sed 's|^\./||')
fi
[ -f "$build/Corvalith2.lv2/Corvalith2.so" ] && lv2=1
[ -f "$build/Corvalith2.clap" ] && clap=1
[ -f "$build/corvalith2-render" ] && render=1
[ "$render" -eq 1 ] && expected+="./usr/bin/corvalith2-render "
[ "$clap" -eq 1 ] && expected+="./usr/lib/clap/Corvalith2.clap "
[ "$lv2" -eq 1 ] && expected+="./usr/lib/lv2/Corvalith2.lv2/Corvalith2.so \
./usr/lib/lv2/Corvalith2.lv2/Corvalith2.ttl ./usr/lib/lv2/Corvalith2.lv2/manifest.ttl "
[ "$vst" -eq 1 ] && expected+="./usr/lib/vst/Corvalith2.so "
expected+="./usr/share/doc/corvalith2/LICENSE ./usr/share/doc/corvalith2/README.md "
[ "$render" -eq 1 ] && expected+="./usr/share/man/man1/corvalith2-render.1 "
if [ "$vst3" -eq 1 ]; then
    expected+="./usr/lib/vst3/Corvalith2.vst3/Contents/$vst3_binary "
    expected=$(tr ' ' '\n' <<<"$expected" | grep . | sort | tr '\n' ' ')
fi

# cmake --install, as a package build stages it.
stage="$scratch/stage"
DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr >/dev/null
installed=$(cd "$stage" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "$expected" ] || fail "cmake --install put: $installed; expected: $expected"
if [ "$render" -eq 1 ] && [ "$vst" -eq 1 ]; then
    found=$(module_of "$stage/usr/bin/corvalith2-render")
    [ "$found" = "$stage/usr/lib/vst/Corvalith2.so" ] ||
        fail "the installed renderer loads '$found', not the module installed beside it"
fi
if [ "$lv2" -eq 1 ]; then
    LV2_PATH="$stage/usr/lib/lv2" lv2info "$uri" >/dev/null ||
        fail "lilv does not find $uri in the installed lib/lv2"
fi

# One component alone.
for component in vst2 lv2 clap vst3 render; do
    DESTDIR="$scratch/$component" "$cmake" --install "$build" --prefix /usr --component "$component" \
        >/dev/null
    [ -d "$scratch/$component" ] || continue
    got=$(cd "$scratch/$component" && find . -type f | sort | tr '\n' ' ')
    case "$component" in
    vst2) want="./usr/lib/vst/Corvalith2.so " ;;
    clap) want="./usr/lib/clap/Corvalith2.clap " ;;
    vst3) want="./usr/lib/vst3/Corvalith2.vst3/Contents/$vst3_binary " ;;
    lv2) want=$(tr ' ' '\n' <<<"$expected" | grep '/lv2/' | tr '\n' ' ') ;;
    render) want="./usr/bin/corvalith2-render ./usr/share/man/man1/corvalith2-render.1 " ;;
    esac
    [ "$got" = "$want" ] || fail "component $component installs: $got; expected: $want"
done

# The renderer's search for Corvalith2.so when it is not beside it: VST_PATH, then ~/.vst.
if [ "$render" -eq 1 ] && [ "$vst" -eq 1 ]; then
    alone="$scratch/alone/bin"
    mkdir -p "$alone" "$scratch/empty" "$scratch/listed" "$scratch/own-home/.vst"
    cp "$build/corvalith2-render" "$alone/"
    cp "$build/Corvalith2.so" "$scratch/listed/"
    cp "$build/Corvalith2.so" "$scratch/own-home/.vst/"
    found=$(HOME="$scratch/own-home" VST_PATH="$scratch/empty:$scratch/listed" \
        module_of "$alone/corvalith2-render")
    [ "$found" = "$scratch/listed/Corvalith2.so" ] || fail "with VST_PATH set, the renderer loads '$found'"
    found=$(HOME="$scratch/own-home" VST_PATH= module_of "$alone/corvalith2-render")
    [ "$found" = "$scratch/own-home/.vst/Corvalith2.so" ] || fail "from ~/.vst, the renderer loads '$found'"
    # A link is named by the file it leads to.
    ln -s "$scratch/listed/Corvalith2.so" "$scratch/empty/Corvalith2.so"
    found=$(HOME="$scratch/nobody" VST_PATH="$scratch/empty" module_of "$alone/corvalith2-render")
    [ "$found" = "$scratch/listed/Corvalith2.so" ] || fail "through a link, the renderer names '$found'"
    if [ ! -e /usr/local/lib/vst/Corvalith2.so ] && [ ! -e /usr/lib/vst/Corvalith2.so ]; then
        if message=$(HOME="$scratch/nobody" VST_PATH= "$alone/corvalith2-render" --list 2>&1); then
            fail "with no module anywhere, the renderer succeeded: $message"
        fi
        for folder in "$alone" "$scratch/nobody/.vst" /usr/local/lib/vst /usr/lib/vst; do
            grep -qF "$folder" <<<"$message" || fail "the renderer's error does not name $folder: $message"
        done
    fi
fi

# scripts/install for one user, into a home of its own; the renderer in ~/.local/bin finds the
# module in ~/.vst. Then its uninstall leaves the home as it was.
home="$scratch/home"
mkdir -p "$home/.vst" "$home/.local/share"
touch "$home/.vst/Other.so"
before=$(listing "$home")
HOME="$home" XDG_DATA_HOME= DESTDIR= "$root/scripts/install" --build "$build" >/dev/null
if [ "$vst" -eq 1 ]; then
    cmp "$build/Corvalith2.so" "$home/.vst/Corvalith2.so" || fail "scripts/install: ~/.vst"
fi
if [ "$clap" -eq 1 ]; then
    cmp "$build/Corvalith2.clap" "$home/.clap/Corvalith2.clap" || fail "scripts/install: ~/.clap"
fi
if [ "$lv2" -eq 1 ]; then
    for file in Corvalith2.so manifest.ttl Corvalith2.ttl; do
        cmp "$build/Corvalith2.lv2/$file" "$home/.lv2/Corvalith2.lv2/$file" ||
            fail "scripts/install: ~/.lv2/Corvalith2.lv2/$file"
    done
    LV2_PATH="$home/.lv2" lv2info "$uri" >/dev/null || fail "lilv does not find $uri in ~/.lv2"
fi
if [ "$vst3" -eq 1 ]; then
    cmp "$build/Corvalith2.vst3/Contents/$vst3_binary" \
        "$home/.vst3/Corvalith2.vst3/Contents/$vst3_binary" || fail "scripts/install: ~/.vst3"
fi
if [ "$render" -eq 1 ]; then
    [ -x "$home/.local/bin/corvalith2-render" ] || fail "scripts/install: ~/.local/bin/corvalith2-render"
    [ -f "$home/.local/share/man/man1/corvalith2-render.1" ] || fail "scripts/install: the manual"
    if [ "$vst" -eq 1 ]; then
        found=$(HOME="$home" VST_PATH= module_of "$home/.local/bin/corvalith2-render")
        [ "$found" = "$home/.vst/Corvalith2.so" ] ||
            fail "the renderer in ~/.local/bin loads '$found', not ~/.vst/Corvalith2.so"
    fi
fi
# Installing again replaces the first install; a file the user changed since stays.
HOME="$home" XDG_DATA_HOME= "$root/scripts/install" --build "$build" >/dev/null
HOME="$home" XDG_DATA_HOME= "$root/scripts/install" --uninstall >/dev/null
after=$(listing "$home")
[ "$after" = "$before" ] || fail "after --uninstall the home holds: $after; before: $before"
HOME="$home" XDG_DATA_HOME= "$root/scripts/install" --build "$build" >/dev/null
if [ "$vst" -eq 1 ]; then
    echo changed >"$home/.vst/Corvalith2.so"
    HOME="$home" XDG_DATA_HOME= "$root/scripts/install" --uninstall >/dev/null 2>&1
    [ "$(cat "$home/.vst/Corvalith2.so")" = changed ] || fail "--uninstall removed a file the user changed"
fi

# --system, staged under DESTDIR: the /usr/local folders the hosts search by default, and the
# renderer there finds the module in /usr/local/lib/vst from its own place.
system="$scratch/system"
mkdir -p "$system"
DESTDIR="$system" "$root/scripts/install" --system --build "$build" >/dev/null
for want in $expected; do
    case "$want" in */doc/*) continue ;; esac
    want=./usr/local/${want#./usr/}
    [ -f "$system/$want" ] || fail "scripts/install --system did not install $want"
done
if [ "$render" -eq 1 ] && [ "$vst" -eq 1 ]; then
    found=$(HOME="$scratch/nobody" VST_PATH= module_of "$system/usr/local/bin/corvalith2-render")
    [ "$found" = "$system/usr/local/lib/vst/Corvalith2.so" ] ||
        fail "the renderer in /usr/local/bin loads '$found'"
fi
DESTDIR="$system" "$root/scripts/install" --system --uninstall >/dev/null
[ -z "$(listing "$system")" ] || fail "--system --uninstall left: $(listing "$system")"
echo "installed: $installed"
