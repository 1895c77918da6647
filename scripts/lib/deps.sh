# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Shared by the scripts: install the Debian packages a step needs, or say exactly how.
# Source it, then call: ensure_packages pkg...

missing_packages() {
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || printf '%s\n' "$pkg"
    done
}

apt_updated=0
ensure_packages() {
    local missing
    missing=$(missing_packages "$@" | tr '\n' ' ')
    [ -z "${missing// /}" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: $missing" >&2
        echo "Install them with:  sudo apt-get install -y $missing" >&2
        exit 1
    fi
    echo "Installing: $missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    if [ "$apt_updated" -eq 0 ]; then
        apt-get update -qq >&2 || true
        apt_updated=1
    fi
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >&2
}

# What every build needs (lv2-dev: the LV2 headers; liblilv-dev: the LV2 binding's tests load
# the bundle with the host library; libsoxr-dev: the renderer's sample-rate conversion;
# help2man: the renderer's manual page).
BUILD_PACKAGES="build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsndfile1-dev libebur128-dev libsoxr-dev lv2-dev liblilv-dev libcli11-dev nlohmann-json3-dev libcairo2-dev help2man"
# The Debian package's build and checks (scripts/check-package), and the licence check (reuse).
PACKAGING_PACKAGES="debhelper dpkg-dev fakeroot lintian reuse"
# What the tests need beyond the build: Ardour 7 as a real host of both modules (tests/ardour),
# lilv's lv2apply and sord's validator for the LV2 bundle (tests/lv2), ffmpeg's loudness meter
# against the renderer's (tests/render), Qtractor's plug-in scanner for the CLAP module
# (tests/clap).
HOST_TEST_PACKAGES="ardour python3 valgrind lilv-utils sordi ffmpeg qtractor"
# The sanitizer and fuzzing builds: clang and the runtimes of that same version (both
# packages name Debian's default clang, so the runtimes follow whichever version it is).
SANITIZER_PACKAGES="clang libclang-rt-dev"
# The Windows DLL, cross-built, and Wine to run its tests.
WINDOWS_BUILD_PACKAGES="cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest"
WINDOWS_TEST_PACKAGES="wine wine64"
