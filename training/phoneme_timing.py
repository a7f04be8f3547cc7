"""Phoneme segments of one synthesised utterance from espeak's phoneme
events.

An event's sample index marks where espeak starts the phoneme in its own
output. For a stop (and an affricate) that is the release: the silent
closure before it is synthesised as the end of the previous phoneme. Such
onsets are moved back to the start of that silence, so the closure belongs
to the stop and the lips or tongue can be closed during it."""

import numpy as np

STOPS = {"p", "b", "t", "d", "k", "g", "tS", "dZ", "t#", "d#", "t2", "d2", "?"}

HOP_SECONDS = 0.002  # energy is measured in 2 ms steps
MAX_CLOSURE_SECONDS = 0.15
QUIET_DB = 28.0  # a closure is this far below the utterance's loud frames
FALLBACK_CLOSURE_SECONDS = 0.038  # the median closure, when no silence is found
UTTERANCE_START_CLOSURE_SECONDS = 0.06


def read_events(path):
    """[(sample, phoneme)] in file order."""
    events = []
    with open(path, encoding="utf-8") as source:
        for line in source:
            sample, _, name = line.rstrip("\n").partition("\t")
            if name:
                events.append((int(sample), name))
    return events


def merge_events(events, end):
    """Drops events that start no later than the next one (espeak sends "_:" and "_" together) and
    clamps onsets to [0, end]. Returns [(onset, phoneme)] with increasing onsets."""
    merged = []
    for sample, name in events:
        sample = min(max(sample, 0), end)
        while merged and merged[-1][0] >= sample:
            merged.pop()
        merged.append((sample, name))
    return merged


def frame_db(audio, hop):
    """Level in dB of each HOP-sample step of AUDIO."""
    count = len(audio) // hop
    frames = audio[:count * hop].reshape(count, hop)
    return 10.0 * np.log10(np.mean(frames ** 2, axis=1) + 1e-12)


def closure_start(release, previous_onset, levels, hop, rate, quiet_level):
    """Sample where the silent closure before RELEASE starts."""
    earliest = max(previous_onset + hop, release - int(MAX_CLOSURE_SECONDS * rate))
    frame = release // hop - 1
    start = release
    while frame >= 0 and frame * hop >= earliest and levels[frame] < quiet_level:
        start = frame * hop
        frame -= 1
    if release - start < 2 * hop:  # no silence found: a voiced or very short closure
        start = release - min(int(FALLBACK_CLOSURE_SECONDS * rate), (release - previous_onset) // 2)
    return start


def segments(events, audio, rate):
    """[(start, release, end, phoneme)] in samples covering the utterance. A stop starts at its
    closure and releases at espeak's event; every other phoneme releases where it starts."""
    end = len(audio)
    onsets = merge_events(events, end)
    if not onsets:
        return []
    hop = max(1, int(HOP_SECONDS * rate))
    levels = frame_db(audio, hop)
    loud = np.percentile(levels, 95) if len(levels) else 0.0
    quiet_level = loud - QUIET_DB
    corrected = []
    for index, (sample, name) in enumerate(onsets):
        release = sample
        if name in STOPS and index > 0:
            previous_onset, _, previous_name = corrected[-1]
            if previous_name.startswith("_"):
                start = max(previous_onset, sample - int(UTTERANCE_START_CLOSURE_SECONDS * rate))
            else:
                start = closure_start(sample, previous_onset, levels, hop, rate, quiet_level)
            sample = max(start, previous_onset + 1)
        corrected.append((sample, release, name))
    if corrected[0][0] > 0:  # the silence before espeak's first event
        corrected.insert(0, (0, 0, "_"))
    bounds = [onset for onset, _, _ in corrected[1:]] + [end]
    return [(onset, release, stop, name) for (onset, release, name), stop in zip(corrected, bounds) if stop > onset]
