# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Shared by the scripts: configure and build the release tree in build/ (extra arguments go to
# the configuration).
build_release() {
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DCORVALITH2_WERROR=ON "$@" >/dev/null
    cmake --build "$root/build" -j"$(nproc)"
}
