"""Phone times of a recording whose words are known, by forced alignment with
Debian's pocketsphinx and its US English acoustic model (pocketsphinx-en-us).

Used by the human-speech evaluation (human_eval.py) and checked on synthetic
speech with exact phone times (aligner_check.py).

The words are spelt phone by phone: every phone is a word of its own in the
aligner's dictionary, and a grammar allows the phones of the transcript in
their order with an optional pause between words (and before and after), so
the decoder's word segments are the phone segments. English words are spelt
from the CMU dictionary the model ships (cmudict-en-us.dict); other languages
(and English words missing from the dictionary) are phonemised by espeak-ng in
that language (IPA) and every IPA phone is mapped to the nearest of the
model's 39 phones (ipa_to_cmu): a bilabial stays a bilabial in every
language, which is what the mouth figures need."""

import hashlib
import json
import os
import re
import subprocess
import unicodedata

import numpy as np

MODEL = "/usr/share/pocketsphinx/model/en-us"
PAUSE = "SIL"
FRAME_SECONDS = 0.01
# A frame's time is the centre of its 25.625 ms analysis window, not its start.
WINDOW_CENTRE = 0.0128
NOISE_FLOOR = 10.0 ** (-60.0 / 20.0)  # -60 dBFS

CMU_PHONES = ["AA", "AE", "AH", "AO", "AW", "AY", "B", "CH", "D", "DH", "EH", "ER", "EY", "F", "G", "HH", "IH",
              "IY", "JH", "K", "L", "M", "N", "NG", "OW", "OY", "P", "R", "S", "SH", "T", "TH", "UH", "UW", "V",
              "W", "Y", "Z", "ZH"]

# IPA symbols (after removing stress, length and diacritics) -> model phones. Several
# symbols become a sequence (a palatal nasal is n + y); languages' many r's, the
# rounded front vowels and the nasal vowels take the nearest English sound.
IPA_TO_CMU = {
    "p": ["P"], "b": ["B"], "m": ["M"], "ɱ": ["M"],
    # Spanish b/v between vowels: the lips approach without closing, so no B.
    "β": ["W"], "ɸ": ["F"],
    "t": ["T"], "d": ["D"], "k": ["K"], "ɡ": ["G"], "g": ["G"], "q": ["K"], "c": ["K"], "ɟ": ["G"],
    "ʔ": [], "ɣ": ["G"], "x": ["HH"], "χ": ["HH"], "h": ["HH"], "ɦ": ["HH"], "ç": ["HH"],
    "n": ["N"], "ŋ": ["NG"], "ɲ": ["N", "Y"], "ɴ": ["NG"], "ɳ": ["N"],
    "f": ["F"], "v": ["V"], "ʋ": ["V"], "θ": ["TH"], "ð": ["DH"],
    "s": ["S"], "z": ["Z"], "ʃ": ["SH"], "ʒ": ["ZH"], "ɕ": ["SH"], "ʑ": ["ZH"], "ʂ": ["SH"], "ʐ": ["ZH"],
    "tʃ": ["CH"], "dʒ": ["JH"], "ts": ["T", "S"], "dz": ["D", "Z"], "tɕ": ["CH"], "dʑ": ["JH"],
    "l": ["L"], "ɫ": ["L"], "ʎ": ["L", "Y"], "ɭ": ["L"],
    "r": ["R"], "ɾ": ["R"], "ɹ": ["R"], "ʁ": ["R"], "ʀ": ["R"], "ɻ": ["R"], "ɚ": ["ER"], "ɝ": ["ER"],
    "j": ["Y"], "w": ["W"], "ɥ": ["W"], "ʍ": ["W"],
    "a": ["AA"], "ɑ": ["AA"], "ä": ["AA"], "ɐ": ["AH"], "æ": ["AE"], "ɒ": ["AA"],
    "e": ["EY"], "ɛ": ["EH"], "ə": ["AH"], "ɜ": ["ER"], "ʌ": ["AH"], "ɘ": ["AH"],
    "i": ["IY"], "ɪ": ["IH"], "ɨ": ["IH"], "ᵻ": ["IH"], "y": ["UW"], "ʏ": ["UH"],
    "o": ["OW"], "ɔ": ["AO"], "ø": ["ER"], "œ": ["ER"], "ɵ": ["ER"],
    "u": ["UW"], "ʊ": ["UH"], "ɯ": ["UW"],
    "aɪ": ["AY"], "aʊ": ["AW"], "eɪ": ["EY"], "oʊ": ["OW"], "əʊ": ["OW"], "ɔɪ": ["OY"], "ɛɪ": ["EY"],
    "ɪə": ["IH", "AH"], "eə": ["EH", "AH"], "ʊə": ["UH", "AH"],
}

# Marks that carry no phone of their own: stress, length, syllable breaks, palatalisation,
# aspiration, nasalisation and tie bars.
_DROPPED = set("ˈˌːˑ.‿-ʲʰʷˠˤ̩̯̃͜͡‍'")


def _symbols(text):
    """Decomposed IPA text without the dropped marks."""
    text = unicodedata.normalize("NFD", text)
    return "".join(ch for ch in text if ch not in _DROPPED and not unicodedata.combining(ch))


def ipa_to_cmu(phone):
    """Model phones for one espeak IPA phone (a list; empty for a glottal stop or an unknown
    symbol). Multi-letter phones not in the table are mapped letter by letter."""
    phone = _symbols(phone)
    if not phone:
        return []
    if phone in IPA_TO_CMU:
        return list(IPA_TO_CMU[phone])
    result = []
    for letter in phone:
        result += IPA_TO_CMU.get(letter, [])
    return result


# The decoder's settings beyond the model's own.
DECODER_SETTINGS = {
    "-fsgusefiller": False,  # pauses only where the grammar allows them
    "-bestpath": False,
    # Keep every frame: the front end's voice activity detector would drop silent frames and
    # shift every later time.
    "-remove_silence": False,
    # No noise subtraction either: its noise estimate carries over from one recording to the
    # next, so a prompt's phone times would depend on the prompts aligned before it.
    "-remove_noise": False,
    # Wide beams: the grammar admits one phone sequence, the search only places it.
    "-beam": 1e-100, "-wbeam": 1e-80, "-pbeam": 1e-100,
}


def digest():
    """A digest of the phone mapping and the decoder's settings, which keys cached alignments."""
    state = [IPA_TO_CMU, DECODER_SETTINGS, WINDOW_CENTRE, NOISE_FLOOR]
    return hashlib.sha1(json.dumps(state, sort_keys=True).encode()).hexdigest()[:12]


def espeak_words(text, language):
    """[[model phones] per word] of TEXT spoken in LANGUAGE (an espeak-ng voice name)."""
    output = subprocess.run(["espeak-ng", "-v", language, "-q", "--ipa", "--sep=_", text], capture_output=True,
                            text=True, check=True).stdout
    words = []
    for word in output.split():
        phones = []
        for phone in word.split("_"):
            phones += ipa_to_cmu(phone)
        if phones:
            words.append(phones)
    return words


class Dictionary:
    """The model's CMU dictionary: word -> first pronunciation (stress digits removed)."""

    def __init__(self, path=os.path.join(MODEL, "cmudict-en-us.dict")):
        self.entries = {}
        with open(path, encoding="utf-8") as source:
            for line in source:
                parts = line.split()
                if len(parts) > 1 and "(" not in parts[0]:
                    self.entries.setdefault(parts[0].lower(), [re.sub(r"\d", "", p) for p in parts[1:]])

    def words(self, text):
        """[[model phones] per word]; words missing from the dictionary are phonemised by espeak-ng."""
        result = []
        for word in re.findall(r"[a-z']+", text.lower()):
            word = word.strip("'")
            if not word:
                continue
            if word in self.entries:
                result.append(self.entries[word])
            else:
                result += espeak_words(word, "en-us")
        return result


def _grammar(words):
    """JSGF of WORDS (lists of phones) in order, each phone a word, an optional pause between words."""
    parts = ["[sil]"]
    for word in words:
        parts.append(" ".join("ph_" + p.lower() for p in word))
        parts.append("[sil]")
    return "#JSGF V1.0;\ngrammar align;\npublic <utterance> = " + " ".join(parts) + " ;\n"


class Aligner:
    """Forced alignment of 16 kHz audio to known phones, one decoder reused for every call."""

    def __init__(self, work):
        from pocketsphinx import Decoder  # Debian's python3-pocketsphinx, only needed here

        os.makedirs(work, exist_ok=True)
        dictionary = os.path.join(work, "phones.dict")
        with open(dictionary, "w", encoding="utf-8") as out:
            for phone in CMU_PHONES:
                out.write(f"ph_{phone.lower()} {phone}\n")
            out.write(f"sil {PAUSE}\n")
        config = Decoder.default_config()
        config.set_string("-hmm", os.path.join(MODEL, "en-us"))
        config.set_string("-dict", dictionary)
        config.set_string("-logfn", os.devnull)
        for name, value in DECODER_SETTINGS.items():
            if isinstance(value, bool):
                config.set_boolean(name, value)
            else:
                config.set_float(name, value)
        self.decoder = Decoder(config)
        self.count = 0

    def align(self, audio, words):
        """[(start, end, phone)] in seconds covering AUDIO (16 kHz floats in [-1, 1]) for WORDS
        ([[phones]]); pauses are "SIL". None when the decoder finds no path through the grammar."""
        self.count += 1
        name = f"g{self.count}"
        self.decoder.set_jsgf_string(name, _grammar(words))
        self.decoder.set_search(name)
        # A faint noise floor: stretches of exact or near digital silence throw the decoder's
        # normalisation off and it finds no path.
        audio = audio + np.random.default_rng(len(audio)).standard_normal(len(audio)) * NOISE_FLOOR
        pcm = (np.clip(audio, -1.0, 1.0) * 32767.0).astype("<i2").tobytes()
        self.decoder.start_utt()
        self.decoder.process_raw(pcm, False, True)
        self.decoder.end_utt()
        if self.decoder.hyp() is None:
            return None
        segments = []
        for segment in self.decoder.seg():
            word = segment.word
            if word.startswith("ph_"):
                phone = word[3:].upper()
            elif word in ("sil", "<sil>", "<s>", "</s>"):
                phone = PAUSE
            else:
                continue
            start = segment.start_frame * FRAME_SECONDS + WINDOW_CENTRE
            end = (segment.end_frame + 1) * FRAME_SECONDS + WINDOW_CENTRE
            if segments and segments[-1][2] == PAUSE and phone == PAUSE:
                segments[-1] = (segments[-1][0], end, PAUSE)
            else:
                segments.append((start, end, phone))
        expected = sum(len(w) for w in words)
        if sum(1 for s in segments if s[2] != PAUSE) != expected:
            return None
        return segments
