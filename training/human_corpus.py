"""The human-speech evaluation set: recordings of real people with transcripts,
from Debian's Asterisk prompt packages, one long 16 kHz recording per
speaker with the phone times of every prompt in it.

Used by human_eval.py. The packages (installed by scripts/train-demo):
asterisk-core-sounds-{en,es,fr,it,ru}-wav hold one speaker each and
asterisk-core-sounds-{en,es,fr,it,ru} their transcripts
(core-sounds-LANG.txt); asterisk-prompt-it-menardi-wav holds a second Italian
speaker, of whose prompts only the numbers, days and months are used (their
words are certain; the longer prompts were recorded from other texts). All
are 8 kHz telephone prompts: the evaluation is narrow-band speech.

Who speaks (the packages' copyright files and folder names): Allison Smith
(US English and Mexican Spanish: one speaker, two languages), June Wallack
(Canadian French), Carlo Flora (Italian, the folder says male), the voice of
ivrvoice.ru (Russian, the folder says female) and Paola Dal Zot (Italian,
Menardi's prompts): five people, four of them women. The median pitch each
record holds is a rough estimate on narrow-band audio (Carlo's comes out at
about 180 Hz, the women's at 180 to 215 Hz).

The selection is deterministic: the prompts with a transcript of words only
(no digits or symbols) and 0.4 to 12 s long, shuffled by a fixed seed, taken
until each speaker has SECONDS_PER_SPEAKER. A prompt the aligner cannot place
its transcript in is left out."""

import gzip
import json
import os
import random
import re

import numpy as np

import align
import corpus
import wavfile

SOUNDS = "/usr/share/asterisk/sounds"
DOCS = "/usr/share/doc"
RATE = 16000
SECONDS_PER_SPEAKER = 150.0
GAP_SECONDS = 0.25  # dithered silence between two prompts
SEED = 33

# name -> (folder, transcript language, espeak-ng voice, documented sex, which prompts)
SPEAKERS = {
    "en-allison": ("en_US_f_Allison", "en", "en-us", "female", "all"),
    "es-allison": ("es_MX_f_Allison", "es", "es-419", "female", "all"),
    "fr-june": ("fr_CA_f_June", "fr", "fr", "female", "all"),
    "it-carlo": ("it_IT_m_Carlo", "it", "it", "male", "all"),
    "it-menardi": ("it_IT_f_Menardi", "it", "it", "female", "words"),
    "ru-ivrvoice": ("ru_RU_f_IvrvoiceRU", "ru", "ru", "female", "all"),
}

_WORDS_ONLY = re.compile(r"^[^\W\d_]+(?:[\s.,;:!?'’\"“”«»…-]+[^\W\d_]*)*[\s.,;:!?'’\"“”«»…-]*$")
_SURE_WORDS = re.compile(r"^digits/(\d+|day-\d|mon-\d+)$")


def transcripts(language):
    """{prompt name: text} of core-sounds-LANGUAGE.txt."""
    path = os.path.join(DOCS, f"asterisk-core-sounds-{language}", f"core-sounds-{language}.txt.gz")
    result = {}
    with gzip.open(path, "rt", encoding="utf-8-sig") as source:
        for line in source:
            line = line.strip().lstrip("\ufeff")
            if not line or line.startswith(";") or ":" not in line:
                continue
            name, _, text = line.partition(":")
            result[name.strip()] = text.strip()
    return result


def usable(text):
    """True for a transcript of words and punctuation only (no digits, symbols or notes)."""
    text = text.strip(" .…")
    return bool(text) and _WORDS_ONLY.match(text) is not None


def candidates(speaker):
    """[(prompt name, text, path)] of SPEAKER, sorted by name."""
    folder, language, _, _, which = SPEAKERS[speaker]
    result = []
    for name, text in sorted(transcripts(language).items()):
        path = os.path.join(SOUNDS, folder, name + ".wav")
        if not os.path.exists(path) or not usable(text):
            continue
        if which == "words" and not _SURE_WORDS.match(name):
            continue
        result.append((name, text, path))
    return result


def load_prompt(path):
    """16 kHz audio of one prompt."""
    audio, rate = wavfile.read_wav(path)
    if rate != RATE:
        audio = corpus.resample(audio, rate, RATE)
    return audio


def median_pitch(audio, rate=RATE):
    """Median fundamental frequency in Hz of the voiced 40 ms frames (normalised autocorrelation
    peak above 0.6 between 60 and 400 Hz, within 30 dB of the loudest frames)."""
    size, hop = int(0.04 * rate), int(0.01 * rate)
    count = (len(audio) - size) // hop
    if count <= 0:
        return float("nan")
    frames = np.stack([audio[k * hop:k * hop + size] for k in range(count)])
    frames = frames - frames.mean(axis=1, keepdims=True)
    level = 10 * np.log10(np.mean(frames ** 2, axis=1) + 1e-12)
    loud = level > np.percentile(level, 95) - 30.0
    low, high = int(rate / 400), int(rate / 60)
    spectrum = np.fft.rfft(frames[loud], 2 * size)
    correlation = np.fft.irfft(np.abs(spectrum) ** 2)[:, :size]
    correlation /= np.maximum(correlation[:, :1], 1e-12)
    correlation *= size / (size - np.arange(size))  # undo the window's taper, which favours short lags
    lags = np.argmax(correlation[:, low:high], axis=1) + low
    peaks = correlation[np.arange(len(lags)), lags]
    voiced = lags[peaks > 0.6]
    return float(np.median(rate / voiced)) if len(voiced) else float("nan")


def _dither(rng, count):
    return (rng.random(count) - rng.random(count)) / 32768.0


def prepare(work, aligner, dictionary, seconds=SECONDS_PER_SPEAKER, seed=SEED, log=print):
    """Writes WORK/corpus/<speaker>.wav and .json (prompts and phone segments [(start, end, phone)]
    in seconds of the whole recording); returns {speaker: record}. Alignments are cached in
    WORK/align/, finished speakers are kept."""
    folder = os.path.join(work, "corpus")
    os.makedirs(folder, exist_ok=True)
    records = {}
    for speaker in SPEAKERS:
        record_path = os.path.join(folder, speaker + ".json")
        settings = {"seconds": seconds, "seed": seed, "aligner": align.digest()}
        if os.path.exists(record_path):
            with open(record_path, encoding="utf-8") as source:
                record = json.load(source)
            if record.get("settings") == settings:
                records[speaker] = record
                continue
        records[speaker] = _prepare_speaker(work, speaker, aligner, dictionary, settings, log)
        part = f"{record_path}.{os.getpid()}.part"
        with open(part, "w", encoding="utf-8") as out:
            json.dump(records[speaker], out)
        os.replace(part, record_path)
    return records


def _phones(speaker, text, dictionary):
    _, _, voice, _, _ = SPEAKERS[speaker]
    if voice == "en-us":
        return dictionary.words(text)
    return align.espeak_words(text, voice)


def shuffled(speaker, seed=SEED):
    """SPEAKER's candidate prompts in the order the evaluation takes them."""
    chosen = candidates(speaker)
    random.Random(f"{seed}-{speaker}").shuffle(chosen)
    return chosen


def evaluation_prompts(seconds=SECONDS_PER_SPEAKER, seed=SEED, spare=30.0):
    """{sound folder: set of prompt names} the evaluation may use, for training on human speech to
    leave out: each speaker's prompts in the evaluation's order until SECONDS and SPARE seconds more
    (prompts the aligner refuses are replaced by later ones). The evaluation's speakers themselves
    are the folders of SPEAKERS."""
    result = {}
    for speaker, (folder, _, _, _, _) in SPEAKERS.items():
        names, total = result.setdefault(folder, set()), 0.0
        for name, _, path in shuffled(speaker, seed):
            if total >= seconds + spare:
                break
            audio, rate = wavfile.read_wav(path)
            if 0.4 <= len(audio) / rate <= 12.0:
                names.add(name)
                total += len(audio) / rate
    return result


def _prepare_speaker(work, speaker, aligner, dictionary, settings, log):
    chosen = shuffled(speaker, settings["seed"])
    cache = os.path.join(work, "align", speaker)
    os.makedirs(cache, exist_ok=True)
    rng = np.random.default_rng(settings["seed"])
    pieces, segments, prompts, offset, refused = [], [], [], 0.0, []
    for name, text, path in chosen:
        if offset >= settings["seconds"]:
            break
        audio = load_prompt(path)
        if not 0.4 <= len(audio) / RATE <= 12.0:
            continue
        cached = os.path.join(cache, name.replace("/", "_") + ".json")
        words = _phones(speaker, text, dictionary)
        stored = None
        if os.path.exists(cached):
            with open(cached, encoding="utf-8") as source:
                stored = json.load(source)
        if isinstance(stored, dict) and stored.get("words") == words and stored.get("aligner") == align.digest():
            aligned = stored["segments"]
        else:
            aligned = aligner.align(audio, words)
            with open(f"{cached}.{os.getpid()}.part", "w", encoding="utf-8") as out:
                json.dump({"words": words, "aligner": align.digest(), "segments": aligned}, out)
            os.replace(f"{cached}.{os.getpid()}.part", cached)
        if not aligned:
            refused.append(name)
            continue
        gap = np.zeros(int(GAP_SECONDS * RATE))
        pieces += [audio, gap]
        segments += [(offset + start, offset + end, phone) for start, end, phone in aligned]
        segments.append((offset + len(audio) / RATE, offset + (len(audio) + len(gap)) / RATE, align.PAUSE))
        prompts.append({"name": name, "text": text, "start": offset, "end": offset + len(audio) / RATE})
        offset += (len(audio) + len(gap)) / RATE
    audio = np.concatenate(pieces)
    audio = np.clip(audio + _dither(rng, len(audio)), -1.0, 1.0)
    path = os.path.join(work, "corpus", speaker + ".wav")
    wavfile.write_float_wav(f"{path}.{os.getpid()}.part", audio, RATE)
    os.replace(f"{path}.{os.getpid()}.part", path)
    folder, language, voice, sex, _ = SPEAKERS[speaker]
    log(f"{speaker}: {len(prompts)} prompts, {offset:.0f} s, {len(refused)} not aligned")
    return {"speaker": speaker, "folder": folder, "language": language, "voice": voice, "sex": sex,
            "median_pitch_hz": median_pitch(audio), "seconds": offset, "prompts": prompts,
            "not_aligned": refused, "segments": segments, "settings": settings}
