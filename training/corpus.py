"""The synthetic speech corpus: sessions of one to three sentences spoken by
one espeak-ng voice, with pauses between them, resampled to the engine's
16 kHz, with a random gain and one of several noise floors, and the timed
phoneme segments of every session.

Sets: "train" and "valid" (new sentences) use the training voices,
"heldout" only the held-out voice variants. With augmentation (augment.py)
part of the training sessions are shifted in pitch and vocal tract, given
noise, babble, a room, a narrower channel or another lead-in."""

import json
import os
import random
import subprocess

import numpy as np

import augment
import phoneme_timing
import sentences
import voices
import wavfile

RATE = 16000
NOISE_FLOORS = ["digital", "dither", "white"]


# Silences and noise floors of the sessions: (low, high) ranges in seconds and dBFS.
MOTION_PAUSES = {"lead": (0.15, 0.6), "gap": (0.2, 0.9), "tail": (0.2, 0.5), "floor_db": (-80.0, -50.0)}


def _session_plan(rng, words, voice, name, pauses):
    count = rng.choice([1, 2, 2, 3])
    base_rate = rng.randint(130, 250)
    pitch = rng.randint(20, 80)
    utterances = []
    for k in range(count):
        utterances.append({
            "base": f"{name}_{k}", "voice": voice, "rate": min(max(base_rate + rng.randint(-20, 20), 80), 450),
            "pitch": pitch, "range": rng.randint(15, 95), "text": sentences.sentence(rng, words)})
    return {
        "name": name, "voice": voice, "utterances": utterances,
        "lead": rng.uniform(*pauses["lead"]), "gaps": [rng.uniform(*pauses["gap"]) for _ in range(count - 1)],
        "tail": rng.uniform(*pauses["tail"]), "gain_db": rng.uniform(-18.0, -1.0),
        "floor": rng.choice(NOISE_FLOORS), "floor_db": rng.uniform(*pauses["floor_db"]), "seed": rng.randrange(2 ** 31)}


def plan(seed, counts, pauses=None, augmented=False):
    """Sessions of every set: {set: [session]}. COUNTS: {set: number of sessions}; PAUSES: the
    silences and noise floors (MOTION_PAUSES by default); AUGMENTED: training sessions get their
    augmentation (an "augment" entry), drawn apart from the rest of the plan, which stays the same."""
    pauses = pauses or MOTION_PAUSES
    rng = random.Random(seed)
    words = sentences.content_words()
    training, held_out = voices.split()
    plans = {}
    for set_name, count in counts.items():
        variants = held_out if set_name == "heldout" else training
        combos = [f"{accent}+{variant}" for accent in voices.ACCENTS for variant in variants]
        rng.shuffle(combos)
        plans[set_name] = [_session_plan(rng, words, combos[k % len(combos)], f"{set_name}{k:04d}", pauses)
                           for k in range(count)]
    if augmented and "train" in plans:
        pool = [u["base"] for session in plans["train"] for u in session["utterances"]]
        for session in plans["train"]:
            choice = augment.plan(seed, session["name"], pool)
            if choice:
                session["augment"] = choice
    return plans


def synthesise(plans, raw_folder, program):
    """Speaks every utterance with the espeak_corpus program; returns espeak's sample rate."""
    os.makedirs(raw_folder, exist_ok=True)
    lines = []
    for sessions in plans.values():
        for session in sessions:
            for u in session["utterances"]:
                base = os.path.join(raw_folder, u["base"])
                lines.append(f"{base}\t{u['voice']}\t{u['rate']}\t{u['pitch']}\t{u['range']}\t{u['text']}\n")
    result = subprocess.run([program], input="".join(lines), capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"espeak_corpus failed: {result.stderr.strip()}")
    return int(result.stdout.split()[0])


def resample(audio, rate_in, rate_out=RATE):
    """Band-limited resampling of a whole signal through its spectrum. The signal is padded with
    silence to a whole number of rate periods, so the lengths stay in exact proportion (and the
    transforms have short factors)."""
    period = rate_in // np.gcd(rate_in, rate_out)
    audio = np.concatenate([audio, np.zeros(-len(audio) % period)])
    count_out = len(audio) * rate_out // rate_in
    spectrum = np.fft.rfft(audio)
    kept = spectrum[:count_out // 2 + 1]
    return np.fft.irfft(kept, count_out) * (count_out / len(audio))


def noise_floor(rng, kind, level_db, count):
    if kind == "digital":
        return np.zeros(count)
    if kind == "dither":  # triangular dither of one 16-bit step
        return (rng.random(count) - rng.random(count)) / 32768.0
    return rng.standard_normal(count) * 10.0 ** (level_db / 20.0)


def read_raw(raw_folder, base):
    return np.fromfile(os.path.join(raw_folder, base) + ".raw", dtype="<i2").astype(np.float64) / 32768.0


def assemble(session, raw_folder, espeak_rate):
    """(16 kHz audio in [-1, 1], [(start, release, end, phoneme)] in seconds)."""
    rng = np.random.default_rng(session["seed"])
    choice = session.get("augment", {})
    # A shifted voice is espeak's audio read at another rate: pitch, formants and tempo move together.
    rate = augment.shifted_rate(espeak_rate, choice["shift"]) if "shift" in choice else espeak_rate
    pieces = [np.zeros(int(session["lead"] * RATE))]
    offset = len(pieces[0]) / RATE
    segments = [(0.0, 0.0, offset, "_")]
    for k, u in enumerate(session["utterances"]):
        base = os.path.join(raw_folder, u["base"])
        raw = read_raw(raw_folder, u["base"])
        events = phoneme_timing.read_events(base + ".pho")
        for start, release, end, name in phoneme_timing.segments(events, raw, espeak_rate):
            segments.append((offset + start / rate, offset + release / rate, offset + end / rate, name))
        speech = resample(raw, rate)
        gap = session["gaps"][k] if k < len(session["gaps"]) else session["tail"]
        pieces += [speech, np.zeros(int(gap * RATE))]
        pause = offset + len(speech) / RATE
        offset += (len(speech) + int(gap * RATE)) / RATE
        segments.append((pause, pause, offset, "_"))
    audio = np.concatenate(pieces)
    if "pitch" in choice:
        audio = augment.pitch_shift(audio, choice["pitch"])
    if "room" in choice:
        audio = augment.reverberate(audio, choice["room"])
    if "noise" in choice:
        audio = augment.add_noise(audio, choice["noise"],
                                  lambda other: resample(read_raw(raw_folder, other), espeak_rate))
    gain = 10.0 ** (session["gain_db"] / 20.0)
    if choice:  # noise and rooms raise the peaks: keep them below full scale rather than clip
        gain = min(gain, 0.9 / max(np.abs(audio).max(), 1e-12))
    audio = audio * gain
    if "channel" in choice:
        audio = augment.channel(audio, choice["channel"], resample)
    audio += noise_floor(rng, session["floor"], session["floor_db"], len(audio))
    if "lead_in" in choice:
        audio = augment.lead_in(audio, choice["lead_in"], int(session["lead"] * RATE), session["floor_db"],
                                session["seed"])
    return np.clip(audio, -1.0, 1.0), segments


def build(work, program, seed, counts, pauses=None, augmented=False):
    """Writes WORK/corpus/<set>/<session>.wav and .json; returns the plans. A corpus already built
    from the same plan is kept as it is (with the features computed from it)."""
    plans = plan(seed, counts, pauses, augmented)
    plan_file = os.path.join(work, "corpus", "plan.json")
    if os.path.exists(plan_file):
        with open(plan_file, encoding="utf-8") as source:
            if json.load(source) == plans:
                return plans
        os.remove(plan_file)
    raw_folder = os.path.join(work, "corpus", "raw")
    espeak_rate = synthesise(plans, raw_folder, program)
    for set_name, sessions in plans.items():
        folder = os.path.join(work, "corpus", set_name)
        os.makedirs(folder, exist_ok=True)
        for session in sessions:
            audio, segments = assemble(session, raw_folder, espeak_rate)
            wavfile.write_float_wav(os.path.join(folder, session["name"] + ".wav"), audio, RATE)
            record = dict(session, segments=segments, samples=len(audio))
            with open(os.path.join(folder, session["name"] + ".json"), "w", encoding="utf-8") as out:
                json.dump(record, out)
    with open(plan_file, "w", encoding="utf-8") as out:
        json.dump(plans, out)
    return plans
