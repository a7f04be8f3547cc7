"""Perturbations of a 16 kHz recording for the robustness figures of the
human-speech evaluation (human_eval.py): pitch shifts and the telephone band
by sox, white noise at a signal-to-noise ratio and a small room's
reverberation by numpy, a low-bitrate codec by opus-tools. Every result keeps
the recording's length and timing (a codec's or filter's delay is measured by
cross-correlation and taken out), so the phone times of the clean recording
hold. Random parts are seeded."""

import os
import struct
import subprocess
import tempfile

import numpy as np

import wavfile

RATE = 16000

# name -> (kind, parameter)
CONDITIONS = {
    "clean": ("clean", None),
    "pitch +4 st": ("pitch", 4.0),
    "pitch -4 st": ("pitch", -4.0),
    "noise 20 dB SNR": ("noise", 20.0),
    "noise 10 dB SNR": ("noise", 10.0),
    "reverberation": ("reverb", 0.4),
    "telephone band": ("band", (300.0, 3400.0)),
    "opus 8 kbit/s": ("opus", 8),
}


def speech_power(audio, rate=RATE):
    """Mean power of the 10 ms frames within 30 dB of the loudest (the active speech level)."""
    hop = rate // 100
    count = len(audio) // hop
    power = np.mean(audio[:count * hop].reshape(count, hop) ** 2, axis=1)
    level = 10 * np.log10(power + 1e-12)
    return float(power[level > np.percentile(level, 99) - 30.0].mean())


def add_noise(audio, snr_db, seed):
    rng = np.random.default_rng(seed)
    scale = np.sqrt(speech_power(audio) / 10.0 ** (snr_db / 10.0))
    return audio + rng.standard_normal(len(audio)) * scale


def room_response(rt60, seed, rate=RATE):
    """A small room's impulse response: the direct sound, then exponentially decaying noise
    (RT60 seconds) from 3 ms on, with as much energy as the direct sound."""
    rng = np.random.default_rng(seed)
    length = int(rt60 * rate)
    times = np.arange(length) / rate
    tail = rng.standard_normal(length) * np.exp(-6.9 * times / rt60)
    tail[:int(0.003 * rate)] = 0.0
    tail *= 1.0 / np.sqrt(np.sum(tail ** 2))
    response = tail
    response[0] = 1.0
    return response


def convolve(audio, response):
    size = len(audio) + len(response) - 1
    length = 1 << (size - 1).bit_length()
    out = np.fft.irfft(np.fft.rfft(audio, length) * np.fft.rfft(response, length), length)
    return out[:len(audio)]


def lag(reference, other, rate=RATE, most=0.1):
    """Samples by which OTHER lags REFERENCE, from the cross-correlation of their 1 ms envelopes."""
    step = rate // 1000

    def envelope(x):
        count = len(x) // step
        return np.abs(x[:count * step]).reshape(count, step).mean(axis=1)

    a, b = envelope(reference), envelope(other)
    count = min(len(a), len(b))
    a, b = a[:count] - a[:count].mean(), b[:count] - b[:count].mean()
    length = 1 << (2 * count - 1).bit_length()
    correlation = np.fft.irfft(np.conj(np.fft.rfft(a, length)) * np.fft.rfft(b, length), length)
    reach = int(most * 1000)
    candidates = np.concatenate([np.arange(0, reach + 1), np.arange(-reach, 0)])
    best = candidates[np.argmax(correlation[candidates])]
    return int(best) * step


def realign(reference, other):
    """OTHER shifted back by its lag behind REFERENCE and cut or padded to its length."""
    shift = lag(reference, other)
    if shift > 0:
        other = other[shift:]
    elif shift < 0:
        other = np.concatenate([np.zeros(-shift), other])
    other = other[:len(reference)]
    return np.concatenate([other, np.zeros(len(reference) - len(other))])


def _sox(audio, effects, folder):
    source, target = os.path.join(folder, "in.wav"), os.path.join(folder, "out.wav")
    wavfile.write_float_wav(source, audio, RATE)
    subprocess.run(["sox", "-V1", source, "-e", "floating-point", "-b", "32", target] + effects, check=True)
    result, _ = wavfile.read_wav(target)
    return result


def _opus(audio, bitrate, folder):
    source, packed, target = (os.path.join(folder, name) for name in ("in.wav", "out.opus", "out.wav"))
    pcm = (np.clip(audio, -1.0, 1.0) * 32767.0).astype("<i2")
    with open(source, "wb") as out:
        data = pcm.tobytes()
        out.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                  struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) + b"data" + struct.pack("<I", len(data)))
        out.write(data)
    subprocess.run(["opusenc", "--quiet", "--bitrate", str(bitrate), source, packed], check=True)
    subprocess.run(["opusdec", "--quiet", "--rate", str(RATE), packed, target], check=True)
    result, _ = wavfile.read_wav(target)
    return result


def apply(audio, condition, seed):
    """AUDIO (16 kHz floats) under CONDITION (a name of CONDITIONS), clipped to [-1, 1]."""
    kind, parameter = CONDITIONS[condition]
    if kind == "clean":
        return audio
    if kind == "noise":
        return np.clip(add_noise(audio, parameter, seed), -1.0, 1.0)
    if kind == "reverb":
        out = convolve(audio, room_response(parameter, seed))
        return np.clip(out * np.sqrt(speech_power(audio) / speech_power(out)), -1.0, 1.0)
    with tempfile.TemporaryDirectory() as folder:
        if kind == "pitch":
            out = _sox(audio, ["pitch", f"{100.0 * parameter:.0f}"], folder)
        elif kind == "band":
            out = _sox(audio, ["sinc", f"{parameter[0]:.0f}-{parameter[1]:.0f}"], folder)
        else:
            out = _opus(audio, parameter, folder)
    return np.clip(realign(audio, out), -1.0, 1.0)
