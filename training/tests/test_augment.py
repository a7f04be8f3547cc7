"""The corpus augmentation is drawn from the seed alone, keeps the phone timing and does what each
kind says: noise at its signal-to-noise ratio, narrow channels without the cut-off band, lead-ins of
their kind; the loss weights punish closed lips only where the lips should be open."""

import numpy as np
import pytest

import augment
import corpus
import phonemes
import targets


def speech_like(seconds=2.0, seed=3):
    rng = np.random.default_rng(seed)
    audio = rng.standard_normal(int(seconds * augment.RATE)) * 0.1
    gate = (np.sin(np.arange(len(audio)) / augment.RATE * 2 * np.pi * 3) > 0).astype(float)
    return audio * gate


def test_plans_come_from_the_seed_and_leave_the_rest_of_the_corpus_alone():
    counts = {"train": 60, "valid": 8, "heldout": 8}
    first, again = corpus.plan(18, counts, augmented=True), corpus.plan(18, counts, augmented=True)
    plain = corpus.plan(18, counts)
    assert first == again
    assert first["heldout"] == plain["heldout"] and first["valid"] == plain["valid"]
    assert [{k: v for k, v in s.items() if k != "augment"} for s in first["train"]] == plain["train"]
    shares = sum("augment" in s for s in first["train"]) / len(first["train"])
    assert 0.3 < shares < 0.9


@pytest.mark.parametrize("kind", ["white", "pink", "babble"])
def test_noise_reaches_its_signal_to_noise_ratio(kind):
    audio = speech_like()
    plan = {"kind": kind, "snr_db": 15.0, "seed": 4, "talkers": ["a", "b", "c"]}
    noisy = augment.add_noise(audio, plan, lambda name: speech_like(1.3, seed=ord(name)))
    measured = 10 * np.log10(augment.speech_power(audio) / np.mean((noisy - audio) ** 2))
    assert measured == pytest.approx(15.0, abs=1.0)


@pytest.mark.parametrize("kind, low, high", [("telephone", 300, 3400), ("lowpass4k", 0, 3800),
                                             ("lowpass5k", 0, 5300), ("highpass", 150, 8000)])
def test_channels_keep_their_band_and_length(kind, low, high):
    audio = np.random.default_rng(5).standard_normal(16000) * 0.1
    out = augment.channel(audio, kind, corpus.resample)
    assert len(out) == len(audio)
    power = np.abs(np.fft.rfft(out)) ** 2
    frequency = np.fft.rfftfreq(len(out), 1.0 / augment.RATE)
    inside = power[(frequency > low + 200) & (frequency < high - 200)].mean()
    outside = power[(frequency < low - 150) | (frequency > high + 350)]
    assert outside.size == 0 or outside.mean() < inside * 1e-2


def test_pitch_shift_keeps_length_and_timing():
    audio = speech_like()
    shifted = augment.pitch_shift(audio, 3.0)
    assert len(shifted) == len(audio)
    assert abs(augment.delay(audio, shifted)) <= 16


def test_room_keeps_the_speech_level_and_the_direct_sound_first():
    room = {"rt60": 0.5, "direct_db": 3.0, "seed": 9}
    response = augment.room_response(room)
    assert response[0] == 1.0 and np.all(response[1:48] == 0.0)
    assert 10 * np.log10(np.sum(response[1:] ** 2)) == pytest.approx(-3.0, abs=1e-6)
    audio = speech_like()
    wet = augment.reverberate(audio, room)
    assert augment.speech_power(wet) == pytest.approx(augment.speech_power(audio), rel=1e-6)


@pytest.mark.parametrize("kind", ["zeros", "dither", "noise"])
def test_lead_in_replaces_only_the_silence_before_the_speech(kind):
    audio = speech_like()
    out = augment.lead_in(audio, kind, 4000, -60.0, seed=1)
    assert np.array_equal(out[4000:], audio[4000:])
    lead = out[:4000]
    if kind == "zeros":
        assert not lead.any()
    elif kind == "dither":
        assert 0 < np.abs(lead).max() <= 1.0 / 32768.0
    else:
        assert 20 * np.log10(lead.std()) == pytest.approx(-60.0, abs=0.5)


def test_lip_fault_weights_fall_on_open_lips_in_other_stops_and_open_vowels():
    segments = [(0.0, 0.0, 0.2, "_"), (0.2, 0.25, 0.3, "t"), (0.3, 0.3, 0.45, "A:"), (0.45, 0.5, 0.55, "p"),
                (0.55, 0.55, 0.7, "i:"), (0.7, 0.7, 0.9, "_")]
    weights = targets.lip_fault_weights(segments, 88, 3.0)
    lip = weights[:, phonemes.INDEX["lip_close"]]
    times = targets.frame_times(88)
    assert set(np.unique(lip)) == {1.0, 3.0}
    assert np.all(lip[(times > 0.21) & (times < 0.28)] == 3.0)  # t
    assert np.all(lip[(times > 0.31) & (times < 0.35)] == 3.0)  # open vowel, away from the p
    lip_target = targets.targets(segments, 88)[:, phonemes.INDEX["lip_close"]]
    assert np.all(lip[lip_target >= 0.1] == 1.0)  # the lips closing towards the p are not punished
    assert np.all(lip[(times > 0.45) & (times < 0.55)] == 1.0)  # p: closing is right
    assert np.all(lip[(times > 0.6) & (times < 0.7)] == 1.0)  # a close vowel
    assert np.all(np.delete(weights, phonemes.INDEX["lip_close"], axis=1) == 1.0)
