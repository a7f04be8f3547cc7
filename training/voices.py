"""The espeak-ng English voices the corpus speaks with, and which of them are
kept out of training to measure how the network does on a voice it never
heard."""

import os

ACCENTS = ["en-us", "en", "en-gb-scotland", "en-gb-x-gbclan", "en-gb-x-rp", "en-gb-x-gbcwmd", "en-029",
           "en-us-nyc"]

# Variants that are not speech a microphone hears.
EXCLUDED_VARIANTS = {"whisper", "whisperf", "Demonic", "UniRobot", "anikaRobot", "croak"}

# Two female and two male variants heard only in the evaluation.
HELD_OUT_VARIANTS = ["f4", "belinda", "m6", "Andy"]

VARIANT_FOLDERS = ["/usr/lib/x86_64-linux-gnu/espeak-ng-data/voices/!v", "/usr/share/espeak-ng-data/voices/!v"]


def variants():
    """Every installed voice variant that speaks normally, sorted."""
    for folder in VARIANT_FOLDERS:
        if os.path.isdir(folder):
            names = [name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name))]
            return sorted(name for name in names if name not in EXCLUDED_VARIANTS)
    raise RuntimeError("no espeak-ng voice variants found; is espeak-ng-data installed?")


def split():
    """(training variants, held-out variants)."""
    available = variants()
    missing = [name for name in HELD_OUT_VARIANTS if name not in available]
    if missing:
        raise RuntimeError(f"held-out voice variants missing: {missing}")
    return [name for name in available if name not in HELD_OUT_VARIANTS], list(HELD_OUT_VARIANTS)
