#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
"""corvalith2-render loads the CLAP module (--plugin Corvalith2.clap) as it loads the VST 2.4
module: the same listing of the seven parameters and their texts, and the same bytes out for
float and 24-bit files, in 32- and 64-bit processing, at the defaults and with settings."""

import argparse
import filecmp
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from float_wav import tone_mix, write_float_wav  # noqa: E402

RATE = 44100
FRAMES = 30000
SETTINGS = [[], ["--set", "Dither=Zell", "--set", "Drive=0.7"]]
PRECISIONS = ["32", "64"]


def write_24bit_wav(path, samples, channels, rate):
    """Writes interleaved samples in -1..1 as 24-bit PCM."""
    data = bytearray()
    for sample in samples:
        level = max(-8388608, min(8388607, int(round(sample * 8388607))))
        data += struct.pack("<i", level)[:3]
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 3, channels * 3, 24)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        out.write(b"data" + struct.pack("<I", len(data)) + data)


def parameter_lines(render, plugin):
    listing = subprocess.run([render, "--plugin", plugin, "--list"], check=True,
                             capture_output=True, text=True).stdout.splitlines()
    start = next(i for i, line in enumerate(listing) if line.strip().startswith("parameters:"))
    return listing[start:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--clap", required=True)
    args = parser.parse_args()

    expected, listed = parameter_lines(args.render, args.module), parameter_lines(args.render,
                                                                                  args.clap)
    if listed != expected or len(listed) != 8:
        print("the CLAP module's parameters are listed as\n%s\nthe VST 2.4 module's as\n%s" %
              ("\n".join(listed), "\n".join(expected)))
        return 1

    with tempfile.TemporaryDirectory() as work:
        mix = tone_mix(RATE, FRAMES)
        sources = {"float": os.path.join(work, "float.wav"),
                   "24-bit": os.path.join(work, "int24.wav")}
        write_float_wav(sources["float"], mix, 2, RATE)
        write_24bit_wav(sources["24-bit"], mix, 2, RATE)
        cases = 0
        for kind, source in sources.items():
            for settings in SETTINGS:
                for precision in PRECISIONS:
                    outputs = []
                    for plugin in (args.module, args.clap):
                        out = os.path.join(work, "out-%d-%d.wav" % (cases, len(outputs)))
                        subprocess.run([args.render, source, out, "--plugin", plugin,
                                        "--precision", precision, "--quiet"] + settings,
                                       check=True)
                        outputs.append(out)
                    if not filecmp.cmp(outputs[0], outputs[1], shallow=False):
                        print("%s input, %s-bit, settings '%s': the CLAP module's render "
                              "differs from the VST 2.4 module's" %
                              (kind, precision, " ".join(settings) or "defaults"))
                        return 1
                    cases += 1
    print("the listing and %d renders through the CLAP module equal the VST 2.4 module's" % cases)
    return 0


if __name__ == "__main__":
    sys.exit(main())
