"""Mouth targets of espeak-ng's English phonemes.

Each phoneme has a target (0..1) on each mouth channel and a dominance: how
strongly it holds its neighbours to that target (coarticulation). The
channels are the motion network's targets and the muscles of the demo
face."""

CHANNELS = [
    "jaw_open", "lip_close", "lip_pucker", "lip_funnel", "lip_stretch", "upper_lip_raise", "lower_lip_depress",
    "lower_lip_tuck", "tongue_tip", "tongue_dental", "tongue_back",
]
INDEX = {name: k for k, name in enumerate(CHANNELS)}


def _shape(**targets):
    values = [0.0] * len(CHANNELS)
    for name, value in targets.items():
        values[INDEX[name]] = value
    return values


# Vowels and diphthongs; a diphthong gets the shape of its first half and
# the second half is its own entry below (see split_diphthong).
VOWELS = {
    "a": _shape(jaw_open=0.75, lower_lip_depress=0.3, lip_stretch=0.2),
    "a#": _shape(jaw_open=0.65, lower_lip_depress=0.25, lip_stretch=0.15),
    "aa": _shape(jaw_open=0.75, lower_lip_depress=0.3, lip_stretch=0.2),
    "A:": _shape(jaw_open=0.85, lower_lip_depress=0.25),
    "A@": _shape(jaw_open=0.8, lower_lip_depress=0.2),
    "A": _shape(jaw_open=0.8, lower_lip_depress=0.25),
    "E": _shape(jaw_open=0.55, lip_stretch=0.35, lower_lip_depress=0.25),
    "e": _shape(jaw_open=0.45, lip_stretch=0.4, lower_lip_depress=0.2),
    "e@": _shape(jaw_open=0.5, lip_stretch=0.3, lower_lip_depress=0.2),
    "3:": _shape(jaw_open=0.35, lip_funnel=0.25, lip_pucker=0.15, tongue_tip=0.2),
    "3": _shape(jaw_open=0.35, lip_funnel=0.2, tongue_tip=0.2),
    "@": _shape(jaw_open=0.35),
    "@2": _shape(jaw_open=0.3),
    "@5": _shape(jaw_open=0.3, lip_pucker=0.2),
    "@L": _shape(jaw_open=0.3, tongue_tip=0.6),
    "V": _shape(jaw_open=0.6, lower_lip_depress=0.15),
    "I": _shape(jaw_open=0.25, lip_stretch=0.5),
    "I2": _shape(jaw_open=0.25, lip_stretch=0.45),
    "I#": _shape(jaw_open=0.25, lip_stretch=0.4),
    "i": _shape(jaw_open=0.2, lip_stretch=0.55),
    "i:": _shape(jaw_open=0.15, lip_stretch=0.75, upper_lip_raise=0.15),
    "i@": _shape(jaw_open=0.2, lip_stretch=0.55),
    "0": _shape(jaw_open=0.7, lip_funnel=0.45, lip_pucker=0.15),
    "O:": _shape(jaw_open=0.6, lip_funnel=0.7, lip_pucker=0.3, tongue_back=0.2),
    "O": _shape(jaw_open=0.6, lip_funnel=0.6, lip_pucker=0.25),
    "O@": _shape(jaw_open=0.6, lip_funnel=0.6, lip_pucker=0.25),
    "o@": _shape(jaw_open=0.55, lip_funnel=0.6, lip_pucker=0.3),
    "oU": _shape(jaw_open=0.5, lip_funnel=0.6, lip_pucker=0.4, tongue_back=0.2),
    "o": _shape(jaw_open=0.5, lip_funnel=0.6, lip_pucker=0.4),
    "U": _shape(jaw_open=0.25, lip_pucker=0.6, lip_funnel=0.3, tongue_back=0.3),
    "U@": _shape(jaw_open=0.3, lip_pucker=0.5, lip_funnel=0.3),
    "u:": _shape(jaw_open=0.15, lip_pucker=0.9, lip_funnel=0.35, tongue_back=0.35),
    "u": _shape(jaw_open=0.2, lip_pucker=0.8, lip_funnel=0.3, tongue_back=0.3),
    "aI": _shape(jaw_open=0.75, lower_lip_depress=0.3, lip_stretch=0.15),
    "aI@": _shape(jaw_open=0.75, lower_lip_depress=0.3),
    "aU": _shape(jaw_open=0.75, lower_lip_depress=0.25),
    "aU@": _shape(jaw_open=0.75, lower_lip_depress=0.25),
    "eI": _shape(jaw_open=0.45, lip_stretch=0.45, lower_lip_depress=0.15),
    "OI": _shape(jaw_open=0.55, lip_funnel=0.6, lip_pucker=0.3),
    "aI3": _shape(jaw_open=0.75, lower_lip_depress=0.3),
}

# The second half of each diphthong, reached towards its end.
DIPHTHONG_ENDS = {"aI": "I", "aI@": "@", "aU": "U", "aU@": "@", "eI": "I", "OI": "I", "oU": "U", "i@": "@",
                  "e@": "@", "U@": "@", "A@": "@", "O@": "@", "o@": "@", "aI3": "3"}

CONSONANTS = {
    "p": _shape(lip_close=1.0, jaw_open=0.05),
    "b": _shape(lip_close=1.0, jaw_open=0.05),
    "m": _shape(lip_close=1.0, jaw_open=0.05),
    "f": _shape(lower_lip_tuck=1.0, upper_lip_raise=0.35, jaw_open=0.1),
    "v": _shape(lower_lip_tuck=1.0, upper_lip_raise=0.3, jaw_open=0.1),
    "T": _shape(tongue_dental=1.0, jaw_open=0.15),
    "D": _shape(tongue_dental=1.0, jaw_open=0.15),
    "t": _shape(tongue_tip=1.0, jaw_open=0.12),
    "d": _shape(tongue_tip=1.0, jaw_open=0.12),
    "n": _shape(tongue_tip=1.0, jaw_open=0.12),
    "l": _shape(tongue_tip=0.9, jaw_open=0.2),
    "s": _shape(tongue_tip=0.7, lip_stretch=0.35, jaw_open=0.08),
    "z": _shape(tongue_tip=0.7, lip_stretch=0.3, jaw_open=0.08),
    "S": _shape(tongue_tip=0.5, lip_funnel=0.6, lip_pucker=0.45, upper_lip_raise=0.3, jaw_open=0.1),
    "Z": _shape(tongue_tip=0.5, lip_funnel=0.6, lip_pucker=0.45, upper_lip_raise=0.3, jaw_open=0.1),
    "tS": _shape(tongue_tip=0.9, lip_funnel=0.55, lip_pucker=0.4, upper_lip_raise=0.25, jaw_open=0.08),
    "dZ": _shape(tongue_tip=0.9, lip_funnel=0.55, lip_pucker=0.4, upper_lip_raise=0.25, jaw_open=0.08),
    "k": _shape(tongue_back=1.0, jaw_open=0.2),
    "g": _shape(tongue_back=1.0, jaw_open=0.2),
    "N": _shape(tongue_back=1.0, jaw_open=0.2),
    "x": _shape(tongue_back=0.9, jaw_open=0.2),
    "r": _shape(tongue_tip=0.5, lip_pucker=0.35, lip_funnel=0.25, jaw_open=0.2),
    "w": _shape(lip_pucker=0.9, lip_funnel=0.35, tongue_back=0.3, jaw_open=0.12),
    "j": _shape(lip_stretch=0.4, jaw_open=0.15),
    "h": _shape(jaw_open=0.3),
    "?": _shape(jaw_open=0.2),
}

# Spellings espeak uses for variants of the same sound.
ALIASES = {"t#": "t", "d#": "d", "t2": "t", "d2": "d", "r-": "r", "l/": "l", "l#": "l", "n-": "n", "m-": "m",
           "w#": "w", "hw": "w", "C": "x", "l/2": "l", "z/2": "z", "s2": "s", "z#": "z", "r/": "r", "3:r": "3:",
           "n/": "n", "@-": "@", "I2#": "I#", "02": "0", "a2": "a", "e#": "e", "I@": "i@", "IR": "I"}

REST = _shape()

PAUSE_DOMINANCE = 0.5
VOWEL_DOMINANCE = 0.8
CONSONANT_DOMINANCE = 0.6
# How much a consonant holds a channel it does not use (lip rounding and the
# jaw of the neighbouring vowels spread through consonants).
UNUSED_CHANNEL_DOMINANCE = 0.12
KEY_TARGET = 0.7  # a channel at or above this is the consonant's key articulation

# Weak phonemes take their shape from their neighbours.
WEAK = {"h": 0.1, "?": 0.2}


def canonical(name):
    """The table entry for an espeak phoneme name, or None for a pause or an unknown phoneme."""
    name = name.strip().lstrip("'%=,")
    if not name or name.startswith("_"):
        return None
    if name in VOWELS or name in CONSONANTS:
        return name
    if name in ALIASES:
        return ALIASES[name]
    # Length and stress marks that espeak appends to some vowels.
    stripped = name.rstrip(":;#")
    if stripped in VOWELS or stripped in CONSONANTS:
        return stripped
    return None


def is_pause(name):
    return name.strip().startswith("_")


def target_and_dominance(name):
    """(target, dominance) of a phoneme, both per channel. Unknown phonemes count as a neutral vowel
    with a weak hold, pauses as the rest pose."""
    entry = canonical(name)
    if entry is None:
        if is_pause(name):
            return REST, [PAUSE_DOMINANCE] * len(CHANNELS)
        return VOWELS["@"], [0.3] * len(CHANNELS)
    if entry in VOWELS:
        dominance = [VOWEL_DOMINANCE if value > 0 or channel == INDEX["jaw_open"] else 0.3
                     for channel, value in enumerate(VOWELS[entry])]
        return VOWELS[entry], dominance
    target = CONSONANTS[entry]
    base = WEAK.get(entry, CONSONANT_DOMINANCE)
    dominance = []
    for channel, value in enumerate(target):
        if value >= KEY_TARGET:
            dominance.append(1.0)
        elif value > 0 or channel == INDEX["jaw_open"]:
            dominance.append(base)
        else:
            dominance.append(min(base, UNUSED_CHANNEL_DOMINANCE))
    return target, dominance
