#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
"""The LV2 bundle under lilv's lv2apply renders a float WAV file bit for bit as corvalith2-render
renders it through the VST module's float call, in every output mode.

lv2apply runs the plug-in one frame per call, the render tool in blocks of 512. Both processes
draw the plug-in's noise seeds as the first calls of the C library's unseeded generator, so the
modes that draw noise, and the input guard on the file's stretch of silence, agree as well.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from float_wav import WavError, difference, read_float_wav, tone_mix, write_float_wav  # noqa: E402

RATE = 44100
FRAMES = RATE // 2
SILENCE = range(9000, 9500)  # exact zeros, which the input guard replaces with noise
TIMEOUT_SECONDS = 120

# Port symbols and values; the render tool takes the same names in any case. Each Dither value
# is a scale point of the drop-down, apart from the last case's value between two of them.
CASES = [
    ("Mulv", {"dither": "0", "drive": "0.7"}),
    ("Quorvane", {"dither": "0.2", "drive": "0.7", "glue": "0.4"}),
    ("Trisell", {"dither": "0.4", "drive": "0.7", "sidepas": "0.3"}),
    ("Brevant", {"dither": "0.6", "drive": "0.7", "girth": "0.8"}),
    ("Zell", {"dither": "0.8", "drive": "0.7", "scope": "0.3"}),
    ("Bypass", {"dither": "1", "drive": "0.7", "skronk": "0.65"}),
    ("Bypass, defaults", {}),
    ("between Brevant and Zell", {"dither": "0.7", "drive": "0.9", "glue": "0.2", "girth": "0.3"}),
]


def run(command, env=None):
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, text=True, timeout=TIMEOUT_SECONDS)
    if result.returncode != 0:
        raise RuntimeError("%s failed (exit %d):\n%s" % (command[0], result.returncode,
                                                          result.stdout))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle", required=True, help="the built Corvalith2.lv2")
    parser.add_argument("--uri", required=True, help="the plug-in's URI")
    parser.add_argument("--module", required=True, help="the built VST module Corvalith2.so")
    parser.add_argument("--render", required=True, help="the built corvalith2-render")
    parser.add_argument("--lv2apply", default="lv2apply")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="corvalith2-lv2apply-") as work:
        # LV2_PATH replaces lilv's whole search path: this bundle alone, and the LV2 standard's
        # own bundles for the vocabulary.
        lv2_dir = os.path.join(work, "lv2")
        os.makedirs(lv2_dir)
        os.symlink(os.path.abspath(args.bundle), os.path.join(lv2_dir, "Corvalith2.lv2"))
        env = dict(os.environ, LV2_PATH=lv2_dir + ":/usr/lib/lv2")

        samples = tone_mix(RATE, FRAMES, quietest=None)
        for frame in SILENCE:
            samples[2 * frame] = samples[2 * frame + 1] = 0.0
        source = os.path.join(work, "input.wav")
        write_float_wav(source, samples, 2, RATE)

        passed = failed = 0
        for number, (name, controls) in enumerate(CASES):
            lv2_out = os.path.join(work, "lv2-%d.wav" % number)
            vst_out = os.path.join(work, "vst-%d.wav" % number)
            lv2apply = [args.lv2apply, "-i", source, "-o", lv2_out]
            # --keep-delay: the plug-in's output as it comes, as lv2apply writes it.
            render = [args.render, source, vst_out, "--plugin", args.module, "--precision", "32",
                      "--quiet", "--keep-delay"]
            for symbol, value in controls.items():
                lv2apply += ["-c", symbol, value]
                render += ["--set", "%s=%s" % (symbol, value)]
            try:
                run(lv2apply + [args.uri], env)
                run(render)
                lv2_rate, lv2_channels, lv2_samples = read_float_wav(lv2_out)
                _, _, vst_samples = read_float_wav(vst_out)
                problem = difference(lv2_samples, vst_samples)
                if (lv2_rate, lv2_channels) != (RATE, 2):
                    problem = "lv2apply wrote %d Hz, %d channels" % (lv2_rate, lv2_channels)
            except (RuntimeError, WavError, subprocess.TimeoutExpired) as error:
                problem = str(error)
            if problem:
                failed += 1
                print("FAILED  %s %s: %s" % (name, controls, problem))
            else:
                passed += 1
                print("ok      %s %s" % (name, controls))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
