#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Qtractor's own plug-in scanner, the helper program Qtractor runs on every file it finds,
# lists the CLAP module as it lists the VST 2.4 one: the same name, two audio inputs and two
# outputs, no MIDI, seven parameters, real-time capable. It runs without a display.
# Needs the Debian package qtractor, which scripts/test installs.
# Usage: qtractor_scan_test.sh CLAP_MODULE VST_MODULE
set -euo pipefail
clap_module=$1
vst_module=$2
scanner=$(ls /usr/lib/*/qtractor/qtractor_plugin_scan /usr/lib/qtractor/qtractor_plugin_scan \
    2>/dev/null | head -n 1 || true)
if [ -z "$scanner" ]; then
    echo "Qtractor's plug-in scanner is not installed (Debian package qtractor)" >&2
    exit 1
fi

scan() {
    echo "$1" | env -u DISPLAY timeout 60 "$scanner" 2>/dev/null
}
clap_line=$(scan "CLAP:$clap_module")
vst_line=$(scan "VST:$vst_module")
echo "CLAP: $clap_line"
echo "VST:  $vst_line"

# TYPE|name|audio in:out|MIDI in:out|controls in:out|flags|file|index|id
IFS='|' read -r type name audio midi controls flags file index _ <<<"$clap_line"
[ "$type" = CLAP ] || { echo "the scanner did not list a CLAP plug-in" >&2; exit 1; }
[ "$name" = Corvalith2 ] || { echo "name: $name" >&2; exit 1; }
[ "$audio" = 2:2 ] || { echo "audio ports: $audio" >&2; exit 1; }
[ "$midi" = 0:0 ] || { echo "MIDI ports: $midi" >&2; exit 1; }
[ "$controls" = 7:0 ] || { echo "parameters: $controls" >&2; exit 1; }
case ",$flags," in *,RT,*) ;; *) echo "not real-time capable: $flags" >&2; exit 1 ;; esac
[ "$file" = "$clap_module" ] && [ "$index" = 0 ] || { echo "file, index: $file $index" >&2; exit 1; }
# Everything but the format, the file and the id as for the VST 2.4 module.
[ "$(cut -d'|' -f2-6 <<<"$clap_line")" = "$(cut -d'|' -f2-6 <<<"$vst_line")" ] ||
    { echo "the CLAP and VST 2.4 listings differ" >&2; exit 1; }
