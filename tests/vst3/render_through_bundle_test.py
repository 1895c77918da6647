#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
"""corvalith2-render loads the VST3 bundle (--plugin Corvalith2.vst3) as it loads the VST 2.4
module, and the same file with the same settings renders to the same bytes through both, in
32- and 64-bit processing, in modes that draw noise and in those that do not."""

import argparse
import filecmp
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from float_wav import tone_mix, write_float_wav  # noqa: E402

CASES = [
    ("32", ["--set", "Drive=0.7", "--set", "Dither=Zell"]),
    ("64", ["--set", "Sidepas=0.4", "--set", "Glue=0.6", "--set", "Dither=Brevant"]),
    ("64", []),
    ("32", ["--set", "Girth=0.9", "--set", "Dither=Trisell", "--block", "37"]),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--bundle", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "in.wav")
        write_float_wav(source, tone_mix(44100, 30000), 2, 44100)
        listing = subprocess.run([args.render, "--plugin", args.bundle, "--list"], check=True,
                                 capture_output=True, text=True).stdout
        for name in ("Sidepas", "Glue", "Scope", "Skronk", "Girth", "Drive", "Dither"):
            if name not in listing:
                print("the bundle's listing lacks %s:\n%s" % (name, listing))
                return 1
        for number, (precision, settings) in enumerate(CASES):
            outputs = []
            for plugin in (args.module, args.bundle):
                out = os.path.join(work, "out-%d-%d.wav" % (number, len(outputs)))
                subprocess.run([args.render, source, out, "--plugin", plugin, "--precision",
                                precision, "--quiet"] + settings, check=True)
                outputs.append(out)
            if not filecmp.cmp(outputs[0], outputs[1], shallow=False):
                print("case %d (%s-bit, %s): the bundle's render differs from the module's" %
                      (number, precision, " ".join(settings)))
                return 1
    print("%d renders through the bundle equal the module's" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
