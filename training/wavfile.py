"""Mono WAV files of 32-bit floats, the format the front end is fed."""

import struct

import numpy as np


def write_float_wav(path, samples, sample_rate):
    """Writes SAMPLES (floats in [-1, 1]) as an IEEE-float mono WAV file."""
    data = np.asarray(samples, dtype="<f4").tobytes()
    header = b"RIFF" + struct.pack("<I", 4 + 26 + 12 + 8 + len(data)) + b"WAVE"
    # A non-PCM format chunk carries the extension size field (0).
    header += b"fmt " + struct.pack("<IHHIIHHH", 18, 3, 1, sample_rate, sample_rate * 4, 4, 32, 0)
    header += b"fact" + struct.pack("<II", 4, len(data) // 4)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as out:
        out.write(header)
        out.write(data)


def read_wav(path):
    """Reads a mono WAV file of 16-bit integers or 32-bit floats.

    Returns (samples as float64 in [-1, 1], sample rate)."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a WAV file")
    position, fmt, samples = 12, None, None
    while position + 8 <= len(data):
        kind = data[position:position + 4]
        size = struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path} has no format or data chunk")
    code, channels, rate, _, _, bits = fmt
    if channels != 1:
        raise ValueError(f"{path} has {channels} channels; only mono is read")
    if code == 3 and bits == 32:
        return np.frombuffer(samples, dtype="<f4").astype(np.float64), rate
    if code == 1 and bits == 16:
        return np.frombuffer(samples, dtype="<i2").astype(np.float64) / 32768.0, rate
    raise ValueError(f"{path}: format {code} with {bits} bits is not read")
