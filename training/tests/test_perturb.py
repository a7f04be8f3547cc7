"""Perturbations keep the recording's timing and reach the asked signal-to-noise ratio."""

import numpy as np
import pytest

import perturb


def speech_like(seconds=2.0, seed=3):
    rng = np.random.default_rng(seed)
    rate = perturb.RATE
    audio = rng.standard_normal(int(seconds * rate)) * 0.1
    gate = (np.sin(np.arange(len(audio)) / rate * 2 * np.pi * 3) > 0).astype(float)
    return audio * gate


@pytest.mark.parametrize("shift", [0, 160, -240, 800])
def test_realign_takes_out_a_delay(shift):
    audio = speech_like()
    if shift >= 0:
        delayed = np.concatenate([np.zeros(shift), audio])
    else:
        delayed = audio[-shift:]
    assert perturb.lag(audio, delayed) == shift
    assert np.allclose(perturb.realign(audio, delayed)[1000:-1000], audio[1000:-1000])


@pytest.mark.parametrize("snr", [10.0, 20.0])
def test_noise_reaches_the_signal_to_noise_ratio(snr):
    audio = speech_like()
    noisy = perturb.add_noise(audio, snr, seed=1)
    noise = noisy - audio
    measured = 10 * np.log10(perturb.speech_power(audio) / np.mean(noise ** 2))
    assert measured == pytest.approx(snr, abs=0.2)
    assert np.array_equal(noisy, perturb.add_noise(audio, snr, seed=1))


def test_every_condition_keeps_the_length():
    audio = speech_like(1.0)
    for condition in perturb.CONDITIONS:
        assert len(perturb.apply(audio, condition, seed=2)) == len(audio), condition
