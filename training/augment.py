"""Augmentation of the synthetic training corpus towards what microphones hear
from people: voices shifted in pitch and vocal tract, noise and babble,
rooms, telephone and low-pass channels, and every kind of lead-in. Used by
corpus.py; each training session's choices are drawn once, from the corpus
seed and the session's name, so a corpus is rebuilt sample for sample. The
pitch alone (formants and tempo kept) is shifted by sox."""

import os
import random
import subprocess
import tempfile

import numpy as np

import wavfile

RATE = 16000

# Share of the training sessions that are augmented at all; the rest stay as
# espeak-ng speaks them (the held-out sets are never augmented).
SHARE = 0.6
# Resampling factor of a voice: +-4 semitones moves pitch and formants together
# (and the tempo with them; the phoneme times follow).
SHIFT_SEMITONES = 4.0
PITCH_SEMITONES = 4.0  # pitch alone, by sox
NOISE_KINDS = ["white", "pink", "babble"]
SNR_DB = (0.0, 30.0)
BABBLE_TALKERS = (3, 6)
ROOM_RT60 = (0.15, 0.9)  # seconds
ROOM_DIRECT_DB = (-3.0, 12.0)  # direct sound over the reverberant tail
# Narrow channels, by how often they are chosen: telephones and Bluetooth headsets (8 kHz
# sampling) carry no more than 4 kHz, wideband codecs 5 to 7 kHz.
CHANNELS = {"telephone": 0.35, "lowpass4k": 0.35, "lowpass5k": 0.15, "highpass": 0.15}
CHANNEL_SHARE = 0.45
LEAD_INS = ["zeros", "dither", "noise"]


def plan(seed, name, babble_pool):
    """The augmentation of one training session ({} for none). BABBLE_POOL: utterance bases other
    sessions speak, which babble is made of."""
    rng = random.Random(f"{seed}/{name}/augment")
    if rng.random() >= SHARE:
        return {}
    choice = {}
    shift = rng.random()
    if shift < 0.35:
        choice["shift"] = 2.0 ** (rng.uniform(-SHIFT_SEMITONES, SHIFT_SEMITONES) / 12.0)
    elif shift < 0.65:
        choice["pitch"] = rng.uniform(-PITCH_SEMITONES, PITCH_SEMITONES)
    if rng.random() < 0.5:
        kind = rng.choice(NOISE_KINDS)
        choice["noise"] = {"kind": kind, "snr_db": rng.uniform(*SNR_DB), "seed": rng.randrange(2 ** 31)}
        if kind == "babble":
            choice["noise"]["talkers"] = rng.sample(babble_pool, rng.randint(*BABBLE_TALKERS))
    if rng.random() < 0.3:
        choice["room"] = {"rt60": rng.uniform(*ROOM_RT60), "direct_db": rng.uniform(*ROOM_DIRECT_DB),
                          "seed": rng.randrange(2 ** 31)}
    if rng.random() < CHANNEL_SHARE:
        choice["channel"] = rng.choices(list(CHANNELS), weights=list(CHANNELS.values()))[0]
    if rng.random() < 0.5:
        choice["lead_in"] = rng.choice(LEAD_INS)
    return choice


def shifted_rate(espeak_rate, factor):
    """The rate espeak's audio is read at to shift it by FACTOR: a multiple of 50 Hz, so that
    resampling it to 16 kHz works on short periods."""
    return int(round(espeak_rate * factor / 50.0)) * 50


def speech_power(audio):
    """Mean power of the louder half of 20 ms blocks: the level of the speech, not of its pauses."""
    blocks = audio[:len(audio) // 320 * 320].reshape(-1, 320)
    if len(blocks) == 0:
        return float(np.mean(audio ** 2)) if len(audio) else 0.0
    power = np.sort(np.mean(blocks ** 2, axis=1))
    return float(np.mean(power[len(power) // 2:]))


def pink_noise(rng, count):
    spectrum = np.fft.rfft(rng.standard_normal(count))
    frequency = np.arange(len(spectrum), dtype=np.float64)
    frequency[0] = 1.0
    noise = np.fft.irfft(spectrum / np.sqrt(frequency), count)
    return noise / max(np.std(noise), 1e-12)


def babble(talkers, count, read_utterance):
    """Several other utterances summed, each looped to COUNT samples from its own offset."""
    total = np.zeros(count)
    for k, base in enumerate(talkers):
        voice = read_utterance(base)
        if len(voice) == 0:
            continue
        start = (k * 7919) % len(voice)
        total += np.resize(np.roll(voice, -start), count) / max(np.sqrt(speech_power(voice)), 1e-12)
    return total / max(np.std(total), 1e-12)


def add_noise(audio, noise_plan, read_utterance):
    rng = np.random.default_rng(noise_plan["seed"])
    kind = noise_plan["kind"]
    if kind == "white":
        noise = rng.standard_normal(len(audio))
    elif kind == "pink":
        noise = pink_noise(rng, len(audio))
    else:
        noise = babble(noise_plan["talkers"], len(audio), read_utterance)
    level = np.sqrt(speech_power(audio) / 10.0 ** (noise_plan["snr_db"] / 10.0))
    return audio + noise * level


def room_response(room, rate=RATE):
    """A synthetic impulse response: the direct sound, then exponentially decaying noise from 3 ms
    on, whose energy lies DIRECT_DB below the direct sound's."""
    rng = np.random.default_rng(room["seed"])
    length = int(room["rt60"] * rate)
    times = np.arange(length) / rate
    tail = rng.standard_normal(length) * np.exp(-6.9 * times / room["rt60"])
    tail[:int(0.003 * rate)] = 0.0
    tail *= np.sqrt(10.0 ** (-room["direct_db"] / 10.0) / max(np.sum(tail ** 2), 1e-12))
    tail[0] = 1.0
    return tail


def reverberate(audio, room):
    response = room_response(room)
    size = len(audio) + len(response) - 1
    wet = np.fft.irfft(np.fft.rfft(audio, size) * np.fft.rfft(response, size), size)[:len(audio)]
    return wet * np.sqrt(speech_power(audio) / max(speech_power(wet), 1e-20))


def band_pass(audio, low_hz, high_hz, ramp_hz=100.0, rate=RATE):
    """Keeps LOW_HZ..HIGH_HZ, with raised-cosine edges RAMP_HZ wide (0 or None: no edge there)."""
    spectrum = np.fft.rfft(audio)
    frequency = np.fft.rfftfreq(len(audio), 1.0 / rate)
    gain = np.ones(len(frequency))
    if low_hz:
        gain *= np.clip((frequency - low_hz + ramp_hz) / ramp_hz, 0.0, 1.0)
    if high_hz:
        gain *= np.clip((high_hz + ramp_hz - frequency) / ramp_hz, 0.0, 1.0)
    return np.fft.irfft(spectrum * (0.5 - 0.5 * np.cos(np.pi * gain)), len(audio))


def mu_law(audio, levels=256):
    """8-bit mu-law quantisation (the telephone's G.711 coding) of audio in [-1, 1]."""
    mu = levels - 1
    x = np.clip(audio, -1.0, 1.0)
    coded = np.round((np.sign(x) * np.log1p(mu * np.abs(x)) / np.log1p(mu) + 1.0) / 2.0 * mu)
    y = coded / mu * 2.0 - 1.0
    return np.sign(y) * np.expm1(np.abs(y) * np.log1p(mu)) / mu


def channel(audio, kind, resample):
    if kind == "telephone":  # 300-3400 Hz, sampled at 8 kHz and mu-law coded
        narrow = resample(band_pass(audio, 300.0, 3400.0), RATE, 8000)
        return resample(mu_law(narrow), 8000, RATE)[:len(audio)]
    if kind == "lowpass4k":
        return band_pass(audio, None, 3800.0, 200.0)
    if kind == "lowpass5k":
        return band_pass(audio, None, 5300.0, 300.0)
    return band_pass(audio, 150.0, None, 100.0)


def delay(reference, other, longest=0.05, rate=RATE):
    """Samples by which OTHER lags REFERENCE (within LONGEST seconds), from the cross-correlation
    of their 1 ms envelopes."""
    hop = rate // 1000
    count = min(len(reference), len(other)) // hop
    a = np.abs(reference[:count * hop]).reshape(count, hop).mean(axis=1)
    b = np.abs(other[:count * hop]).reshape(count, hop).mean(axis=1)
    a, b = a - a.mean(), b - b.mean()
    size = 2 * count
    correlation = np.fft.irfft(np.conj(np.fft.rfft(a, size)) * np.fft.rfft(b, size), size)
    reach = int(longest * 1000)
    lags = np.concatenate([np.arange(0, reach + 1), np.arange(-reach, 0)])
    return int(lags[np.argmax(correlation[lags])]) * hop


def pitch_shift(audio, semitones):
    """AUDIO with its pitch moved by SEMITONES by sox (formants and duration kept), realigned to the
    original timing."""
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "in.wav"), os.path.join(folder, "out.wav")
        wavfile.write_float_wav(source, audio, RATE)
        subprocess.run(["sox", "-V1", source, "-e", "floating-point", "-b", "32", target,
                        "pitch", f"{100.0 * semitones:.0f}"], check=True)
        shifted, _ = wavfile.read_wav(target)
    shifted = np.resize(np.asarray(shifted, dtype=np.float64), len(audio)) if len(shifted) >= len(audio) else \
        np.concatenate([shifted, np.zeros(len(audio) - len(shifted))])
    lag = delay(audio, shifted)
    return np.roll(shifted, -lag) if lag else shifted


def lead_in(audio, kind, lead_samples, floor_db, seed):
    """Replaces the first LEAD_SAMPLES samples (silence before the speech) by exact zeros, 16-bit
    dither or white noise at FLOOR_DB."""
    rng = np.random.default_rng(seed + 1)
    if kind == "zeros":
        part = np.zeros(lead_samples)
    elif kind == "dither":
        part = (rng.random(lead_samples) - rng.random(lead_samples)) / 32768.0
    else:
        part = rng.standard_normal(lead_samples) * 10.0 ** (floor_db / 20.0)
    audio = audio.copy()
    audio[:lead_samples] = part
    return audio
