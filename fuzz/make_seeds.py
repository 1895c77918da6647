#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
"""Writes the hand-made seeds of fuzz/corpus/: host call orders that real hosts use and the
values that hurt first. The byte layout follows fuzz_input.h and the two targets."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Selector bytes of the value tables in fuzz_input.h.
FLOAT = {"0": 0, "-0": 1, "0.5": 2, "1": 3, "-1": 4, "1.5": 5, "nan": 8, "-nan": 9, "inf": 10,
         "-inf": 11, "denorm": 12, "max": 15, "1e30": 17, "-1e30": 18, "44100": 20,
         "48000": 21, "96000": 22, "192000": 23, "264600": 24, "352800": 25, "2^31": 26}
INDEX = {i: i for i in range(8)} | {-1: 8, 8: 9, "min": 12, "max": 13}
VALUE = {0: 0, 1: 1, -1: 2, 27: 3, 28: 4, 29: 5, 512: 6, "max32": 7, "min32": 8}
OPCODE = {"open": 0, "setProgram": 1, "getProgram": 2, "setProgramName": 3,
          "getProgramName": 4, "getParamLabel": 5, "getParamDisplay": 6, "getParamName": 7,
          "setSampleRate": 8, "setBlockSize": 9, "mainsChanged": 10, "getChunk": 11,
          "setChunk": 12, "canBeAutomated": 13, "getPlugCategory": 14, "getEffectName": 15,
          "getVendorString": 16, "getProductString": 17, "getVendorVersion": 18, "canDo": 19,
          "getVstVersion": 20, "editGetRect": 21}


def f32(x):
    return struct.pack("<f", x)


def raw_float(x):
    return bytes([255]) + f32(x)


class Dispatcher:
    def __init__(self):
        self.out = bytearray()

    def call(self, opcode, index=0, value=0, opt="0", tail=b""):
        self.out += bytes([4, OPCODE[opcode], INDEX[index], VALUE[value], FLOAT[opt]]) + tail
        return self

    def set_parameter(self, index, value):
        self.out += bytes([0, INDEX[index]])
        self.out += bytes([FLOAT[value]]) if isinstance(value, str) else raw_float(value)
        return self

    def get_parameter(self, index):
        self.out += bytes([1, INDEX[index]])
        return self

    def process(self, double, frames, constant=None, in_place=False, samples=b""):
        self.out += bytes([3 if double else 2, frames])
        fill = (1 if constant is not None else 0) | (2 if in_place else 0)
        self.out.append(fill)
        if constant is not None:
            self.out.append(FLOAT[constant])
        else:
            self.out += samples
        return self

    def recreate(self):
        self.out += bytes([5, 0xFF])
        return self

    def set_chunk(self, values, declared_shape=2):
        body = b"".join(f32(v) for v in values)
        # shape 2: the block as it is; upTo(64) reads one byte for its length.
        return self.call("setChunk", tail=bytes([declared_shape, len(body)]) + body)

    def set_program_name(self, text, terminated=True):
        return self.call("setProgramName", tail=bytes([1 if terminated else 0, len(text)]) + text)


def dispatcher_seeds():
    seeds = {}
    d = Dispatcher()
    d.call("getChunk").call("setSampleRate", opt="0").call("setSampleRate", opt="44100")
    d.call("setBlockSize", value=512).call("mainsChanged", value=1).call("mainsChanged", value=1)
    d.process(False, 32, constant="0.5")
    for i in range(7):
        d.set_parameter(i, 0.25 * (i % 5))
    d.set_chunk([0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 1.0]).process(True, 32, constant="0.5")
    d.call("mainsChanged", value=0).call("getChunk").call("setChunk", tail=bytes([0]))
    seeds["host-load-order"] = d.out

    d = Dispatcher()
    d.set_program_name(b"A program name of thirty chars", terminated=False)
    d.call("getProgramName").set_program_name(b"", terminated=True).call("getProgramName")
    for i in [-1, 0, 1, 2, 3, 4, 5, 6, 7, "min", "max"]:
        d.call("getParamName", index=i).call("getParamLabel", index=i)
        d.call("getParamDisplay", index=i)
    for name in [b"plugAsSend", b"plugassend", b"x2in2out", b"2in2out", b""]:
        d.call("canDo", tail=bytes([len(name)]) + name)
    d.call("getEffectName").call("getVendorString").call("getProductString")
    d.call("getVendorVersion").call("getVstVersion").call("getPlugCategory")
    seeds["names-and-texts"] = d.out

    d = Dispatcher()
    d.set_chunk([-0.5, 2.0, 0.25, 0.5, 0.75, 1.0, 0.0])
    d.set_chunk([float("nan"), float("inf"), -float("inf"), 1e-45, 0.5, 0.5, 1.5])
    d.call("setChunk", tail=bytes([3, 20]) + bytes(20) + bytes([1]))  # short, declared shorter
    d.call("setChunk", tail=bytes([1, VALUE[28]]))  # no block at all
    d.call("getChunk").call("setChunk", tail=bytes([0]))  # the plug-in's own block
    d.recreate().call("setChunk", tail=bytes([0])).call("getChunk")
    seeds["chunks"] = d.out

    d = Dispatcher()
    for value in ["nan", "inf", "-inf", "denorm", "max", "1e30", "-1", "1.5"]:
        for i in range(7):
            d.set_parameter(i, value)
        d.call("getParamDisplay", index=6).call("getParamDisplay", index=0)
        d.process(False, 16, constant="0.5").process(True, 16, constant="0.5")
    seeds["absurd-parameters"] = d.out

    d = Dispatcher()
    for rate in ["0", "-1", "nan", "inf", "max", "1e30", "352800"]:
        d.call("setSampleRate", opt=rate).process(False, 64, constant="0.5")
    d.out += bytes([2, 70, 2, 0])  # a frame count of -2
    seeds["sample-rates"] = d.out

    d = Dispatcher()
    d.process(False, 4, samples=b"".join(f32(v) for v in
                                         [0.1, float("nan"), 0.2, float("inf"), 0, 0, 1, -1]))
    d.process(True, 8, constant="0.5", in_place=True).process(False, 8, constant="0.5")
    seeds["poisoned-input"] = d.out
    return seeds


def engine_seed(rate_selector, parameters, blocks, rate_raw=None):
    out = bytearray(struct.pack("<HH", 7, 300))  # the two seed draws
    if rate_raw is None:
        out.append(rate_selector)
    else:
        out += bytes([200, 255]) + f32(rate_raw)
    for p in parameters:
        out += bytes([0]) + struct.pack("<H", int(round(p * 65535)))
    out.append(len(blocks) - 1)
    for double, frames, source, constant in blocks:
        out.append(1 if double else 0)
        out += struct.pack("<H", frames)
        out += bytes([frames // 3]) if frames < 256 else struct.pack("<H", frames // 3)
        out.append(0)  # separate outputs
        out.append(source)
        out.append(FLOAT[constant])
        if source == 1:
            for i in range(2 * frames):
                out += struct.pack("<h", (i * 2654435761) % 65536 - 32768)
    return out


def engine_seeds():
    seeds = {}
    defaults = [0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 1.0]
    for mode in range(6):
        params = [0.3, 0.4, 0.6, 0.7, 0.2, 0.8, (mode + 0.5) / 5.999]
        seeds[f"mode-{mode}"] = engine_seed(0, params, [(False, 300, 1, "0"), (True, 300, 1, "0")])
    seeds["defaults-constant-half"] = engine_seed(0, defaults, [(False, 512, 3, "0.5")] * 4)
    seeds["high-rate-divergence"] = engine_seed(
        0, defaults, [(True, 512, 3, "0.5")] * 8, rate_raw=352800.0)
    seeds["huge-rate"] = engine_seed(0, defaults, [(False, 64, 3, "0.5")], rate_raw=1e30)
    seeds["nan-input"] = engine_seed(0, defaults, [(False, 64, 3, "nan"), (False, 64, 1, "0")])
    return seeds


def vst3_seed(sample_size, state, frames=512):
    """Op codes of vst3_fuzz.cpp: 0 setState, 1 setupProcessing, 2 setActive, 3 process."""
    out = bytearray([0, len(state)]) + state
    out += bytes([1, sample_size, FLOAT["48000"]])
    out += bytes([2, 1])
    for _ in range(3):
        out += bytes([3, sample_size]) + struct.pack("<H", frames)
        out += bytes([2])  # two queues
        out += bytes([5, 2, 100, FLOAT["0.5"], 150, FLOAT["1"]])  # Drive at 100 and 150
        out += bytes([7, 2, 50, FLOAT["1"], 60, FLOAT["0"]])  # the bypass on at 50, off at 60
        out += bytes([1, 1])  # in place, with the changes
    return out


def vst3_seeds():
    chunk = b"".join(f32(v) for v in [0.3, 0.4, 0.6, 0.7, 0.2, 0.8, 0.75])
    return {
        "process-32": vst3_seed(0, chunk),
        "process-64": vst3_seed(1, chunk),
        "long-state": vst3_seed(0, chunk + bytes(12)),
        "short-state": vst3_seed(1, chunk[:20]),
        "nan-state": vst3_seed(0, struct.pack("<7f", *([float("nan")] * 7))),
    }


def main():
    for target, seeds in (("dispatcher", dispatcher_seeds()), ("engine", engine_seeds()),
                          ("vst3", vst3_seeds())):
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, f"seed-{name}"), "wb") as f:
                f.write(bytes(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
