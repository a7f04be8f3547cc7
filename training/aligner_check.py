"""How far the forced aligner (align.py) places phone boundaries from the
truth, measured on synthetic speech whose phone times are exact.

  python3 training/aligner_check.py --synth ESPEAK_CORPUS --work DIR [--sessions 60]
  (scripts/train-demo --check-aligner builds the corpus program and runs this)

Sessions of the held-out espeak-ng voices (corpus.py) are aligned the way
human English is (words spelt from the CMU dictionary), once as they are and
once band-limited to 8 kHz sampling like the human recordings. The true
phones (espeak's English phonemes mapped to the model's phones, a stop
starting at its closure) are matched to the aligned ones by edit distance,
and the error of each matched phone's start is measured. The same is done
for p, b and m in the other languages of the human evaluation: espeak-ng
speaks transcripts of its Spanish, French, Italian and Russian prompts with
held-out variants, the aligner places the phones espeak-ng gives for the text
(mapped to the English model's), and the true and aligned bilabials are
matched by edit distance. Writes training/report/aligner_check.json."""

import argparse
import json
import os
import random
import sys

import numpy as np

import align
import corpus
import human_corpus
import phonemes
import voices
import wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPORT = os.path.join(HERE, "report", "aligner_check.json")
BILABIALS = {"p": "P", "b": "B", "m": "M"}
OTHER_LANGUAGES = ["es-allison", "fr-june", "it-carlo", "ru-ivrvoice"]  # whose transcripts are spoken

# espeak-ng's English phonemes (as phonemes.canonical names them) -> model phones.
ESPEAK_TO_CMU = {
    "a": ["AE"], "a#": ["AH"], "aa": ["AE"], "A:": ["AA"], "A@": ["AA", "R"], "A": ["AA"], "E": ["EH"],
    "e": ["EH"], "e@": ["EH", "R"], "3:": ["ER"], "3": ["ER"], "@": ["AH"], "@2": ["AH"], "@5": ["AH"],
    "@L": ["AH", "L"], "V": ["AH"], "I": ["IH"], "I2": ["IH"], "I#": ["IH"], "i": ["IY"], "i:": ["IY"],
    "i@": ["IH", "R"], "0": ["AA"], "O:": ["AO"], "O": ["AO"], "O@": ["AO", "R"], "o@": ["AO", "R"],
    "oU": ["OW"], "o": ["OW"], "U": ["UH"], "U@": ["UH", "R"], "u:": ["UW"], "u": ["UW"], "aI": ["AY"],
    "aI@": ["AY", "ER"], "aU": ["AW"], "aU@": ["AW", "ER"], "eI": ["EY"], "OI": ["OY"], "aI3": ["AY", "ER"],
    "p": ["P"], "b": ["B"], "m": ["M"], "f": ["F"], "v": ["V"], "T": ["TH"], "D": ["DH"], "t": ["T"],
    "d": ["D"], "n": ["N"], "l": ["L"], "s": ["S"], "z": ["Z"], "S": ["SH"], "Z": ["ZH"], "tS": ["CH"],
    "dZ": ["JH"], "k": ["K"], "g": ["G"], "N": ["NG"], "x": ["HH"], "r": ["R"], "w": ["W"], "j": ["Y"],
    "h": ["HH"], "?": [],
}


def true_phones(segments):
    """[(start, phone)] of a session's espeak SEGMENTS [(start, release, end, name)], pauses left out;
    a phoneme that maps to several phones shares its span equally."""
    result = []
    for start, _, end, name in segments:
        entry = phonemes.canonical(name)
        phones = ESPEAK_TO_CMU.get(entry, []) if entry else []
        for k, phone in enumerate(phones):
            result.append((start + (end - start) * k / len(phones), phone))
    return result


def match(truth, aligned):
    """Pairs (truth index, aligned index) of equal phones on a least-edit path between the sequences
    of phone names."""
    rows, cols = len(truth), len(aligned)
    cost = np.zeros((rows + 1, cols + 1), dtype=np.int32)
    cost[:, 0] = np.arange(rows + 1)
    cost[0, :] = np.arange(cols + 1)
    for i in range(1, rows + 1):
        for j in range(1, cols + 1):
            same = truth[i - 1] == aligned[j - 1]
            cost[i, j] = min(cost[i - 1, j] + 1, cost[i, j - 1] + 1, cost[i - 1, j - 1] + (0 if same else 1))
    pairs, i, j = [], rows, cols
    while i > 0 and j > 0:
        same = truth[i - 1] == aligned[j - 1]
        if cost[i, j] == cost[i - 1, j - 1] + (0 if same else 1):
            if same:
                pairs.append((i - 1, j - 1))
            i, j = i - 1, j - 1
        elif cost[i, j] == cost[i - 1, j] + 1:
            i -= 1
        else:
            j -= 1
    return pairs[::-1]


def errors(sessions, aligner, dictionary, narrow):
    """{"all": [start errors in s], "pbm": [...]} over SESSIONS [(audio, record)]."""
    found = {"all": [], "pbm": [], "unaligned_sessions": 0, "phones": 0, "matched": 0}
    for audio, record in sessions:
        if narrow:
            audio = corpus.resample(corpus.resample(audio, corpus.RATE, 8000), 8000, corpus.RATE)
        words = []
        for utterance in record["utterances"]:
            words += dictionary.words(utterance["text"])
        aligned = aligner.align(audio, words)
        if aligned is None:
            found["unaligned_sessions"] += 1
            continue
        aligned = [(start, phone) for start, _, phone in aligned if phone != align.PAUSE]
        truth = true_phones(record["segments"])
        found["phones"] += len(truth)
        for i, j in match([p for _, p in truth], [p for _, p in aligned]):
            error = aligned[j][0] - truth[i][0]
            found["all"].append(error)
            found["matched"] += 1
            if truth[i][1] in ("P", "B", "M"):
                found["pbm"].append(error)
    return found


def summary(values):
    values = np.asarray(values)
    if not len(values):
        return {}
    magnitude = np.abs(values) * 1000.0
    return {"count": int(len(values)), "median_ms": round(float(np.median(magnitude)), 1),
            "p90_ms": round(float(np.percentile(magnitude, 90)), 1),
            "within_20ms": round(float(np.mean(magnitude <= 20.0)), 3),
            "median_signed_ms": round(float(np.median(values) * 1000.0), 1)}


def language_plans(count, seed):
    """{"languages": [session]} for corpus.synthesise: COUNT transcripts of each other language."""
    rng = random.Random(seed)
    sessions = []
    for speaker in OTHER_LANGUAGES:
        language = human_corpus.SPEAKERS[speaker][2]
        texts = [text for _, text, _ in human_corpus.candidates(speaker)]
        rng.shuffle(texts)
        for k, text in enumerate(texts[:count]):
            name = f"{language}-{k:03d}"
            voice = f"{language}+{voices.HELD_OUT_VARIANTS[k % len(voices.HELD_OUT_VARIANTS)]}"
            utterance = {"base": name, "voice": voice, "rate": rng.randint(140, 200), "pitch": rng.randint(30, 70),
                         "range": rng.randint(30, 80), "text": text}
            sessions.append({"name": name, "language": language, "utterances": [utterance], "lead": 0.3,
                             "gaps": [], "tail": 0.3, "gain_db": -6.0, "floor": "white", "floor_db": -60.0,
                             "seed": rng.randrange(2 ** 31)})
    return {"languages": sessions}


def bilabial_errors(work, program, aligner, count, seed):
    """{language: {"pbm": [start errors in s], "true": bilabials, "unaligned_sessions": n}}."""
    plans = language_plans(count, seed)
    raw = os.path.join(work, "languages")
    rate = corpus.synthesise(plans, raw, program)
    found = {}
    for session in plans["languages"]:
        entry = found.setdefault(session["language"], {"pbm": [], "true": 0, "unaligned_sessions": 0})
        audio, segments = corpus.assemble(session, raw, rate)
        audio = corpus.resample(corpus.resample(audio, corpus.RATE, 8000), 8000, corpus.RATE)
        aligned = aligner.align(audio, align.espeak_words(session["utterances"][0]["text"], session["language"]))
        if aligned is None:
            entry["unaligned_sessions"] += 1
            continue
        truth = [(start, BILABIALS[name.strip("'%=,:;")]) for start, _, _, name in segments
                 if name.strip("'%=,:;") in BILABIALS]
        placed = [(start, phone) for start, _, phone in aligned if phone in ("P", "B", "M")]
        entry["true"] += len(truth)
        for i, j in match([p for _, p in truth], [p for _, p in placed]):
            entry["pbm"].append(placed[j][0] - truth[i][0])
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--synth", required=True, help="the espeak_corpus program")
    parser.add_argument("--work", required=True)
    parser.add_argument("--sessions", type=int, default=60)
    parser.add_argument("--seed", type=int, default=41)
    parser.add_argument("--per-language", type=int, default=25,
                        help="transcripts spoken in each other language")
    args = parser.parse_args()
    corpus.build(args.work, args.synth, args.seed, {"heldout": args.sessions})
    folder = os.path.join(args.work, "corpus", "heldout")
    sessions = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".wav"):
            audio, _ = wavfile.read_wav(os.path.join(folder, name))
            with open(os.path.join(folder, name[:-4] + ".json"), encoding="utf-8") as source:
                sessions.append((audio, json.load(source)))
    aligner, dictionary = align.Aligner(os.path.join(args.work, "align")), align.Dictionary()
    report = {"sessions": len(sessions), "seed": args.seed,
              "what": "error of the aligned start of each phone matched to the true phones "
                      "(held-out espeak-ng voices, CMU-dictionary transcripts)"}
    for label, narrow in (("16 kHz", False), ("8 kHz band", True)):
        found = errors(sessions, aligner, dictionary, narrow)
        report[label] = {"all": summary(found["all"]), "pbm": summary(found["pbm"]),
                         "matched_share": round(found["matched"] / max(found["phones"], 1), 3),
                         "unaligned_sessions": found["unaligned_sessions"]}
        print(f"aligner check, {label}: {json.dumps(report[label])}", flush=True)
    report["other languages, p/b/m, 8 kHz band"] = {}
    for language, found in bilabial_errors(args.work, args.synth, aligner, args.per_language, args.seed).items():
        report["other languages, p/b/m, 8 kHz band"][language] = dict(
            summary(found["pbm"]), matched_share=round(len(found["pbm"]) / max(found["true"], 1), 3),
            unaligned_sessions=found["unaligned_sessions"])
        print(f"aligner check, p/b/m in {language}: {json.dumps(report['other languages, p/b/m, 8 kHz band'][language])}",
              flush=True)
    os.makedirs(os.path.dirname(REPORT), exist_ok=True)
    with open(REPORT, "w", encoding="utf-8") as out:
        json.dump(report, out, indent=2)
        out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
