#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Checks what a Windows host sees of the DLL before calling it: it may import only from
# KERNEL32.dll and msvcrt.dll (present on every Windows), and it exports exactly VSTPluginMain
# and main, both at the same address (or, given, exactly the one export named).
#   check_dll_tables.sh OBJDUMP DLL [EXPORT]
set -euo pipefail
objdump=$1
dll=$2
expected_exports=${3:+$3 }
expected_exports=${expected_exports:-VSTPluginMain main }

tables=$("$objdump" -p "$dll")

imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
exports=$(printf '%s\n' "$tables" |
    sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' |
    sort | tr '\n' ' ')
export_addresses=$(printf '%s\n' "$tables" |
    sed -n '/^Export Address Table --/,/^$/s/.*\] \([0-9a-f]*\) Export RVA.*/\1/p' | sort -u)

status=0
if [ "$imports" != "KERNEL32.dll msvcrt.dll " ]; then
    echo "imports: expected KERNEL32.dll msvcrt.dll, found: $imports" >&2
    status=1
fi
if [ "$exports" != "$expected_exports" ]; then
    echo "exports: expected $expected_exports, found $(echo $exports | wc -w):" \
        "$(echo "$exports" | cut -c1-300)" >&2
    status=1
fi
if [ "$(printf '%s\n' "$export_addresses" | wc -l)" -ne 1 ]; then
    echo "exports: $expected_exports lead to different code" >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "imports: $imports; exports: $exports"
exit "$status"
