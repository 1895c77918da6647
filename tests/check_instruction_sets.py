#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
"""The module runs on any x86-64 processor: instructions beyond SSE2 may appear only in the
functions built for processors that have them and chosen at run time (named ...BuiltFor...: the
chain's builds for SSE4.1 and AVX, the state check's for AVX2), never in code that every
processor runs."""
import re
import subprocess
import sys

# SSE3 and later, as objdump spells them; AVX forms start with a v. (tzcnt is left out: compilers
# emit it where bsf gives the same result, which is what older processors decode it as.)
LATER_THAN_SSE2 = re.compile(
    r"^(v\w+|round[sp][sd]|blendv?p[sd]|pblend\w+|ptest|pextr[bwdq]|pinsr[bdq]|pmaxs[bd]|"
    r"pmins[bd]|pmaxu[wd]|pminu[wd]|pmulld|pmuldq|dpp[sd]|insertps|extractps|pmov[sz]x\w+|"
    r"pcmpeqq|pcmpgtq|packusdw|movntdqa|mpsadbw|phminposuw|pshufb|palignr|pabs[bwd]|"
    r"ph(add|sub)\w+|psign[bwd]|pmaddubsw|pmulhrsw|movddup|movs[hl]dup|lddqu|hadd[sp][sd]|"
    r"hsub[sp][sd]|addsubp[sd]|popcnt|lzcnt|crc32\w*|pcmp[ei]str[im])$")
ALLOWED_IN = "BuiltFor"


def main(module, objdump="objdump"):
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", module], check=True,
                             capture_output=True, text=True).stdout
    function, offenders, seen = None, {}, 0
    for line in listing.splitlines():
        header = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if header:
            function = header.group(1)
            continue
        fields = line.split("\t")
        if len(fields) < 2 or not fields[1].strip():
            continue
        mnemonic = fields[1].split()[0]
        if LATER_THAN_SSE2.match(mnemonic):
            if ALLOWED_IN in (function or ""):
                seen += 1
            else:
                offenders.setdefault(function, set()).add(mnemonic)
    for function, mnemonics in sorted(offenders.items()):
        print(f"{function}: {' '.join(sorted(mnemonics))}", file=sys.stderr)
    if offenders:
        return 1
    print(f"instructions beyond SSE2: {seen}, all in {ALLOWED_IN}*")
    return 0


if __name__ == "__main__":
    # The module, and the objdump that reads its format (the host's by default).
    sys.exit(main(*sys.argv[1:3]))
