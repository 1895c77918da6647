#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# The bundle's Turtle checked against the LV2 standard's own vocabulary files, as lv2-dev installs
# them. sord_validate exits 0 even when it finds errors, and a file it cannot parse leaves its
# summary at "Found 0 errors": both the summary and the absence of parse errors decide.
# Usage: validate_bundle.sh BUNDLE
set -euo pipefail
bundle=$1

mapfile -t vocabulary < <(dpkg-query -L lv2-dev | grep '\.ttl$')
if [ "${#vocabulary[@]}" -eq 0 ]; then
    echo "no Turtle files of lv2-dev found: apt-get install lv2-dev, or run scripts/test" >&2
    exit 1
fi
output=$(sord_validate "${vocabulary[@]}" "$bundle"/*.ttl 2>&1)
echo "$output"
if grep -qi '^error' <<<"$output"; then
    echo "sord_validate could not read every file" >&2
    exit 1
fi
grep -q '^Found 0 errors among' <<<"$output"
