"""Mouth-channel targets at 100 frames per second from timed phonemes.

Coarticulation by dominance blending: each phoneme pulls every channel
towards its target with a weight that is flat over the middle of the
phoneme and decays exponentially outside it; each frame is the
dominance-weighted mean of the targets. Closures are then enforced: the
lips close fully during p, b and m, the tongue tip touches during t, d and
n, the back of the tongue during k, g and ng, and the lower lip tucks
during f and v."""

import numpy as np

import phonemes

FRAME_SHIFT = 0.010
SPREAD_SECONDS = {"vowel": 0.05, "consonant": 0.035, "pause": 0.06}
CLOSURE_RAMP_SECONDS = 0.03

# Channel held fully during each closure: (phonemes, channel, whole segment?)
CLOSURES = [
    ({"p", "b"}, "lip_close", False),
    ({"m"}, "lip_close", True),
    ({"t", "d"}, "tongue_tip", False),
    ({"n"}, "tongue_tip", True),
    ({"k", "g"}, "tongue_back", False),
    ({"N"}, "tongue_back", True),
    ({"f", "v"}, "lower_lip_tuck", True),
]


def frame_times(frame_count, sample_rate=16000, window=400, hop=160):
    """Centre in seconds of each analysis window of the front end."""
    return (np.arange(frame_count) * hop + window / 2.0) / sample_rate


def _kind(name):
    entry = phonemes.canonical(name)
    if entry is None:
        return "pause" if phonemes.is_pause(name) else "vowel"
    return "vowel" if entry in phonemes.VOWELS else "consonant"


def _expand_diphthongs(segments):
    """Diphthongs become two halves with the shapes of their start and end."""
    expanded = []
    for start, release, end, name in segments:
        entry = phonemes.canonical(name)
        if entry in phonemes.DIPHTHONG_ENDS:
            middle = (start + end) / 2.0
            expanded.append((start, start, middle, name))
            expanded.append((middle, middle, end, phonemes.DIPHTHONG_ENDS[entry]))
        else:
            expanded.append((start, release, end, name))
    return expanded


def blend(segments, times):
    """Dominance-blended targets, frames x channels. SEGMENTS: [(start, release, end, phoneme)] in
    seconds."""
    segments = _expand_diphthongs(segments)
    count = len(segments)
    channels = len(phonemes.CHANNELS)
    if count == 0:
        return np.zeros((len(times), channels))
    starts = np.array([s[0] for s in segments])
    ends = np.array([s[2] for s in segments])
    targets = np.zeros((count, channels))
    strengths = np.zeros((count, channels))
    spreads = np.zeros(count)
    for k, (_, _, _, name) in enumerate(segments):
        target, dominance = phonemes.target_and_dominance(name)
        targets[k] = target
        strengths[k] = dominance
        spreads[k] = SPREAD_SECONDS[_kind(name)]
    centres = (starts + ends) / 2.0
    plateau = (ends - starts) / 4.0
    distance = np.maximum(np.abs(times[:, None] - centres[None, :]) - plateau[None, :], 0.0)
    weight = np.exp(-distance / spreads[None, :])  # frames x segments
    dominance = weight[:, :, None] * strengths[None, :, :]  # frames x segments x channels
    total = dominance.sum(axis=1)
    blended = (dominance * targets[None, :, :]).sum(axis=1) / np.maximum(total, 1e-12)
    return np.clip(blended, 0.0, 1.0)


def _envelope(times, start, stop):
    """1 on [start, stop], falling linearly to 0 within the ramp on both sides."""
    before = (times - (start - CLOSURE_RAMP_SECONDS)) / CLOSURE_RAMP_SECONDS
    after = ((stop + CLOSURE_RAMP_SECONDS) - times) / CLOSURE_RAMP_SECONDS
    return np.clip(np.minimum(before, after), 0.0, 1.0)


def enforce_closures(frames, segments, times):
    for start, release, end, name in segments:
        entry = phonemes.canonical(name)
        for members, channel, whole in CLOSURES:
            if entry in members:
                stop = end if whole else max(release, start + FRAME_SHIFT)
                column = phonemes.INDEX[channel]
                frames[:, column] = np.maximum(frames[:, column], _envelope(times, start, stop))
    return frames


def targets(segments, frame_count):
    """Targets of FRAME_COUNT front-end frames for SEGMENTS [(start, release, end, phoneme)] in
    seconds."""
    times = frame_times(frame_count)
    return enforce_closures(blend(segments, times), segments, times).astype(np.float32)


# Phonemes on which closed lips are a fault: the other stops and nasals, and the open vowels.
NOT_BILABIAL = {"t", "d", "k", "g", "n", "N"}
OPEN_JAW = 0.55


def lip_fault_weights(segments, frame_count, weight):
    """Per-frame, per-channel loss weights (frames x channels): WEIGHT on lip_close in frames inside
    a t, d, k, g, n or ng, or an open vowel, whose lip_close target is below 0.1; 1 elsewhere. A
    loss weighted so punishes lips closing on the wrong sounds more than it rewards closing on the
    right ones."""
    times = frame_times(frame_count)
    weights = np.ones((frame_count, len(phonemes.CHANNELS)), dtype=np.float32)
    chosen = np.zeros(frame_count, dtype=bool)
    for start, _, end, name in segments:
        entry = phonemes.canonical(name)
        if entry is None:
            continue
        is_open = entry in phonemes.VOWELS and phonemes.VOWELS[entry][phonemes.INDEX["jaw_open"]] >= OPEN_JAW
        if entry in NOT_BILABIAL or is_open:
            chosen |= (times >= start) & (times < end)
    column = phonemes.INDEX["lip_close"]
    closed = targets(segments, frame_count)[:, column] >= 0.1
    weights[chosen & ~closed, column] = weight
    return weights
