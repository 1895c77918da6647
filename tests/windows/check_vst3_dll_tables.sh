#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# What a Windows host sees of the VST3 bundle's module before calling it: it may import only
# from KERNEL32.dll and msvcrt.dll, and it exports exactly GetPluginFactory, InitDll and ExitDll.
#   check_vst3_dll_tables.sh OBJDUMP MODULE
set -euo pipefail
tables=$("$1" -p "$2")
imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
exports=$(printf '%s\n' "$tables" |
    sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' |
    sort | tr '\n' ' ')
status=0
if [ "$imports" != "KERNEL32.dll msvcrt.dll " ]; then
    echo "imports: expected KERNEL32.dll msvcrt.dll, found: $imports" >&2
    status=1
fi
if [ "$exports" != "ExitDll GetPluginFactory InitDll " ]; then
    echo "exports: expected ExitDll GetPluginFactory InitDll, found: $exports" >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "imports: $imports; exports: $exports"
exit "$status"
