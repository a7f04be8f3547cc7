"""The mouth figures of the human-speech evaluation on small hand-made cases:
which closures count for a p, which count against a t or an open vowel, and
how the jaw contrast and the pooling are computed."""

import numpy as np
import pytest

import human_metrics
from human_metrics import frame_times

# pause, "a", p, "a", pause (seconds)
UTTERANCE = [(0.0, 0.2, "SIL"), (0.2, 0.35, "AA"), (0.35, 0.42, "P"), (0.42, 0.6, "AA"), (0.6, 0.8, "SIL")]
FRAMES = 79  # frame centres 12.5 ms .. 792.5 ms


def lip_with_closure(centre, peak, frames=FRAMES, half_width=0.015):
    """Lip close that is PEAK for frames within HALF_WIDTH of CENTRE and 0 elsewhere."""
    times = frame_times(frames)
    return np.where(np.abs(times - centre) <= half_width, peak, 0.0)


@pytest.mark.parametrize("centre, peak, reached", [
    (0.38, 1.0, True),   # inside the p
    (0.31, 0.6, True),   # before it, within the margin, just above the level
    (0.45, 1.0, True),   # after it, frames up to 0.46 s are within the margin
    (0.52, 1.0, False),  # too late
    (0.38, 0.45, False),  # in time but not closed far enough
])
def test_bilabial_closure_reaches_the_span_or_not(centre, peak, reached):
    part = human_metrics.counts(UTTERANCE, lip_with_closure(centre, peak), np.zeros(FRAMES))
    assert part["pbm"] == 1
    assert part["pbm_closed"] == int(reached)


def test_tongue_stops_next_to_pauses_or_bilabials_are_not_counted():
    segments = [(0.0, 0.1, "SIL"), (0.1, 0.16, "T"), (0.16, 0.3, "AA"), (0.3, 0.36, "K"), (0.36, 0.5, "IY"),
                (0.5, 0.56, "M"), (0.56, 0.62, "D"), (0.62, 0.79, "AA")]
    closed_on_k = lip_with_closure(0.33, 1.0)
    part = human_metrics.counts(segments, closed_on_k, np.zeros(FRAMES))
    assert (part["tdkg"], part["tdkg_closed"]) == (1, 1)  # only the K between vowels counts
    part = human_metrics.counts(segments, lip_with_closure(0.13, 1.0), np.zeros(FRAMES))
    assert (part["tdkg"], part["tdkg_closed"]) == (1, 0)  # a closure on the T after the pause is excused


@pytest.mark.parametrize("centre, closed", [(0.51, True), (0.44, False), (0.58, False)])
def test_open_vowel_closure_counts_only_in_the_middle_third(centre, closed):
    part = human_metrics.counts(UTTERANCE, lip_with_closure(centre, 1.0, half_width=0.01), np.zeros(FRAMES))
    assert part["open"] == 2
    assert part["open_closed"] == int(closed)


def test_jaw_contrast_is_the_difference_of_means_in_standard_deviations():
    times = frame_times(FRAMES)
    in_vowel = ((times >= 0.2) & (times < 0.35)) | ((times >= 0.42) & (times < 0.6))
    jaw = np.where(in_vowel, 0.8, 0.1)
    figures = human_metrics.figures([human_metrics.counts(UTTERANCE, np.zeros(FRAMES), jaw)])
    assert figures["jaw_contrast_std"] == pytest.approx(0.7 / jaw.std())
    assert figures["pbm_recall"] == 0.0
    assert np.isnan(figures["tdkg_closures"])  # no t/d/k/g at all: no share


def test_pooling_adds_the_counts_of_recordings():
    hit = human_metrics.counts(UTTERANCE, lip_with_closure(0.38, 1.0), np.zeros(FRAMES))
    miss = human_metrics.counts(UTTERANCE, np.zeros(FRAMES), np.zeros(FRAMES))
    pooled = human_metrics.figures([hit, miss, miss, miss])
    assert pooled["pbm_recall"] == 0.25
    assert pooled["pbm_count"] == 4


def test_jaw_following_the_envelope_correlates():
    rate = 16000
    audio = np.zeros(int(0.8 * rate))
    audio[int(0.2 * rate):int(0.6 * rate)] = 0.3 * np.sin(np.arange(int(0.4 * rate)) * 0.2)
    envelope = human_metrics.log_envelope(audio, FRAMES)
    jaw = (envelope - envelope.min()) / np.ptp(envelope)
    part = human_metrics.counts(UTTERANCE, np.zeros(FRAMES), jaw, envelope)
    assert part["envelope_correlation"] == pytest.approx(1.0)
    assert envelope.min() == pytest.approx(envelope.max() - human_metrics.ENVELOPE_FLOOR_DB)


def test_a_lower_level_counts_a_shallower_closure():
    shallow = lip_with_closure(0.38, 0.45)
    assert human_metrics.counts(UTTERANCE, shallow, np.zeros(FRAMES), level=0.4)["pbm_closed"] == 1
    assert human_metrics.counts(UTTERANCE, shallow, np.zeros(FRAMES))["pbm_closed"] == 0
