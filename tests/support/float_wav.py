# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
"""32-bit float WAV files for the tests that compare renders bit for bit."""

import math
import struct

WAVE_FORMAT_IEEE_FLOAT = 3
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


class WavError(Exception):
    pass


def write_float_wav(path, samples, channels, rate):
    """Writes interleaved samples as 32-bit float."""
    data = struct.pack("<%df" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", WAVE_FORMAT_IEEE_FLOAT, channels, rate, rate * channels * 4,
                      channels * 4, 32)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        out.write(b"data" + struct.pack("<I", len(data)) + data)


def read_float_wav(path):
    """Returns (rate, channels, the raw bytes of the samples) of a 32-bit float WAV file."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise WavError("%s is not a WAV file" % path)
    fmt = None
    pos = 12
    while pos + 8 <= len(blob):
        chunk_id = blob[pos:pos + 4]
        size = struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if chunk_id == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == WAVE_FORMAT_EXTENSIBLE:
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif chunk_id == b"data":
            if fmt is None:
                raise WavError("%s has its data before its format" % path)
            tag, channels, rate, _, _, bits = fmt
            if (tag, bits) != (WAVE_FORMAT_IEEE_FLOAT, 32):
                raise WavError("%s is not 32-bit float (format %d, %d bits)" % (path, tag, bits))
            return rate, channels, body
        pos += 8 + size + (size & 1)
    raise WavError("%s has no data chunk" % path)


def difference(actual, expected, channels=2):
    """None when two sample byte strings are equal, else where and how they differ."""
    if len(actual) != len(expected):
        return "%d frames, expected %d" % (len(actual) // (4 * channels),
                                           len(expected) // (4 * channels))
    if actual == expected:
        return None
    a = struct.unpack("<%df" % (len(actual) // 4), actual)
    e = struct.unpack("<%df" % (len(expected) // 4), expected)
    differing = [i for i in range(len(a)) if struct.pack("<f", a[i]) != struct.pack("<f", e[i])]
    first = differing[0]
    return "%d of %d samples differ; first at frame %d channel %d: %r, expected %r" % (
        len(differing), len(a), first // channels, first % channels, a[first], e[first])


def as_float32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def tone_mix(rate, frames, quietest=1.0e-3):
    """Two different stereo mixes of tones loud enough to reach the clipper, kept off zero by
    `quietest` unless it is None. Interleaved."""
    samples = []
    length = frames / rate
    for frame in range(frames):
        t = frame / rate
        left = 0.55 * math.sin(2 * math.pi * 97 * t) + 0.3 * math.sin(2 * math.pi * 1831 * t) + \
            0.15 * math.sin(2 * math.pi * 7919 * t)
        right = 0.6 * math.sin(2 * math.pi * 151 * t + 1.0) + 0.35 * math.sin(2 * math.pi * 3301 * t)
        for value in (left * (0.4 + 0.6 * t / length), right):
            if quietest is not None and abs(value) < quietest:
                value = math.copysign(quietest, value)
            samples.append(value)
    return samples
