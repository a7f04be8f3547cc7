"""Trains the demo character's motion network from a synthetic corpus.

  train_demo.py --tools BIN --synth ESPEAK_CORPUS --work DIR

Steps: corpus (espeak-ng) -> MFCC frames by vx-engine -> normalisation
statistics -> streaming normalisation -> targets -> training -> export ->
check against the library -> evaluation report. Writes the network and
statistics into characters/demo/voice/ and the report into
training/report/."""

import argparse
import glob
import json
import os
import shutil
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

import numpy as np
import torch

import cmvn
import corpus
import evaluate
import export
import features
import phonemes
import targets
import train
import wavfile
from model import MotionNet, splice_offsets
from nnet_format import cmvn_stats_bytes, read_cmvn_stats

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CHARACTER = os.path.join(ROOT, "characters", "demo", "voice")
REPORT = os.path.join(HERE, "report")
CHECK_TOLERANCE = 1e-4
# Frames the motion network hears past the frame it animates: a stop's silent
# closure (median 38 ms) is told apart from a pause only by its release.
LOOKAHEAD = 8
# How much more an error counts in the channels the face is judged by first: an
# open jaw on vowels and closed lips on p/b/m. Lip closure is sparse (a few
# short closures a sentence), so an unweighted loss learns its timing last.
EMPHASIS = {"jaw_open": 2.0, "lip_close": 3.0}
# Sessions of the held-out voices the figures are measured on: a few hundred, or the figures of
# two sets of the same voices differ by a few hundredths.
HELD_OUT_SESSIONS = 400
# What a report says of the training that made the network, kept when the network is only measured.
TRAINING_FACTS = ["cells", "lookahead_frames", "channel_loss_weights", "epochs", "seed", "training_minutes_of_audio",
                  "training_wall_minutes", "network_bytes", "library_max_feature_difference",
                  "library_max_motion_difference", "augmented_training_sessions", "lip_fault_weight",
                  "learning_rate", "fine_tuned_from"]


def log(text):
    print(f"train-demo: {text}", flush=True)


def load_sessions(work, set_name, mfcc, normaliser):
    """[(name, normalised features, targets, record)] of one set."""
    sessions = []
    for wav in sorted(glob.glob(os.path.join(work, "corpus", set_name, "*.wav"))):
        with open(wav[:-4] + ".json", encoding="utf-8") as source:
            record = json.load(source)
        frames = mfcc[wav]
        sessions.append((wav, normaliser.run(frames).astype(np.float32),
                         targets.targets(record["segments"], len(frames)), record))
    return sessions


def training_pieces(sessions, lip_fault_weight):
    """(features, targets[, loss weights]) of every session: with a LIP_FAULT_WEIGHT above 1, closed
    lips on other stops and open vowels cost that much more."""
    if lip_fault_weight == 1.0:
        return [(f, t) for _, f, t, _ in sessions]
    return [(f, t, targets.lip_fault_weights(record["segments"], len(t), lip_fault_weight))
            for _, f, t, record in sessions]


def character_folder(args):
    """The folder of the character's voice files the run reads and writes."""
    return os.path.abspath(args.character) if args.character else CHARACTER


def norm_windows(character=CHARACTER):
    root = ElementTree.parse(os.path.join(character, "demo.rt_norm")).getroot()
    return int(root.get("min_window")), int(root.get("max_window"))


class LibraryRun:
    """Runs sessions through vx-engine with the character's voice archive and an engine recording the
    normalised features and the network's raw motion."""

    def __init__(self, tools, work, character=CHARACTER):
        self.tools, self.folder = tools, os.path.join(work, "check")
        self.engine = os.path.join(self.folder, "engine.zip")
        features.pack(tools, os.path.join(self.folder, "engine"),
                      {f"check.{features.MOTION_LETTERS}.engine": features.MOTION_ENGINE}, self.engine)
        self.voice = os.path.join(self.folder, "voice.zip")
        features.pack_folder(tools, character, self.voice)

    def run(self, wav):
        """(normalised features, motion) of one recording."""
        out = tempfile.mkdtemp(dir=self.folder)
        try:
            features.run_engine(self.tools, [self.voice, self.engine], features.MOTION_LETTERS, wav, out)
            _, library_features = features.read_recording(os.path.join(out, "filter_2.csv"))
            names, library_motion = features.read_recording(os.path.join(out, "filter_4.csv"))
        finally:
            shutil.rmtree(out)
        if names != phonemes.CHANNELS:
            raise RuntimeError(f"the library names the channels {names}")
        return library_features, library_motion


def check_against_library(library, model, sessions, normaliser):
    """Largest differences (features, motion) between the library and Python on SESSIONS."""
    worst_features, worst_motion = 0.0, 0.0
    for wav, _, _, _ in sessions:
        library_features, library_motion = library.run(wav)
        python_features = normaliser.run(np.load(wav[:-4] + ".mfcc.npy"))
        worst_features = max(worst_features, float(np.abs(python_features - library_features).max()))
        motion = train.predict(model, library_features)
        if motion.shape != library_motion.shape:
            raise RuntimeError(f"library motion {library_motion.shape}, PyTorch {motion.shape}")
        worst_motion = max(worst_motion, float(np.abs(motion - library_motion).max()))
    return worst_features, worst_motion


def library_sets(library, sets):
    """{set: [(prediction, target)]} with the motion the library computes."""
    result = {}
    for name, sessions in sets.items():
        pairs = []
        for wav, _, t, _ in sessions:
            _, motion = library.run(wav)
            pairs.append((motion, t[:len(motion)]))
        result[name] = pairs
    return result


def evaluate_sets(model, sets):
    """{set: [(prediction, target)]}."""
    result = {}
    for name, sessions in sets.items():
        result[name] = [(train.predict(model, f), t[:len(f) - max(model.offsets)]) for _, f, t, _ in sessions]
    return result


def mean_by(pairs, sessions, key):
    """{key of a session's record: mean correlation of its sessions' PAIRS}."""
    groups = {}
    for pair, session in zip(pairs, sessions):
        groups.setdefault(key(session[3]), []).append(pair)
    return {name: float(np.nanmean(evaluate.correlations(chosen))) for name, chosen in sorted(groups.items())}


def write_report(pairs, held_out, info, report=REPORT):
    os.makedirs(report, exist_ok=True)
    table = {"held-out sentences": evaluate.correlations(pairs["valid"]),
             "held-out voices": evaluate.correlations(pairs["heldout"])}
    floors = mean_by(pairs["heldout"], held_out, lambda record: record["floor"])
    voices = mean_by(pairs["heldout"], held_out, lambda record: record["voice"].split("+")[-1])
    metrics = dict(info, channels=phonemes.CHANNELS,
                   correlation={label: dict(zip(phonemes.CHANNELS, values)) for label, values in table.items()},
                   mean_correlation={label: float(np.nanmean(values)) for label, values in table.items()},
                   held_out_voice_mean_by_noise_floor=floors, held_out_voice_mean_by_variant=voices,
                   rest_jitter_held_out_voices=evaluate.rest_jitter(pairs["heldout"]))
    with open(os.path.join(report, "metrics.json"), "w", encoding="utf-8") as out:
        json.dump(metrics, out, indent=2, sort_keys=True)
        out.write("\n")
    evaluate.plot_correlations(os.path.join(report, "correlation.png"), phonemes.CHANNELS, table)
    wav, _, target, record = held_out[0]
    audio, rate = wavfile.read_wav(wav)
    prediction, target = pairs["heldout"][0]
    evaluate.plot_example(os.path.join(report, "held_out_example.png"), audio, rate, prediction, target,
                          phonemes.CHANNELS, ["jaw_open", "lip_close", "lip_pucker", "lip_stretch", "tongue_tip"],
                          f"held-out voice {record['voice']}: " +
                          " / ".join(u["text"] for u in record["utterances"]))
    return metrics


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    train.add_arguments(parser, sessions=1200, cells=112, epochs=16, seed=18)
    parser.add_argument("--lookahead", type=int, default=LOOKAHEAD,
                        help="frames of audio the network hears past the frame it animates (10 ms each)")
    parser.add_argument("--emphasis", type=float, default=1.0,
                        help="scale of the extra loss weight of jaw_open and lip_close (0: every channel alike)")
    parser.add_argument("--heldout", type=int, default=HELD_OUT_SESSIONS,
                        help="sessions of the held-out voices the report is measured on")
    parser.add_argument("--augment", type=int, default=0,
                        help="1: augment part of the training sessions (augment.py); 0: as espeak-ng speaks")
    parser.add_argument("--lip-fault-weight", type=float, default=1.0,
                        help="loss weight of lip_close on t, d, k, g, n, ng and open vowels whose lips are "
                             "open (1: like every other frame)")
    parser.add_argument("--report", default=REPORT, help="folder the report is written into")
    parser.add_argument("--init", help="network file to go on training from (fine-tuning); the character's "
                                       "statistics are then kept as they are, since the network was trained on them")
    parser.add_argument("--rate", type=float, default=5e-3, help="learning rate at the start of the schedule")
    parser.add_argument("--evaluate", action="store_true",
                        help="measure the character's network and statistics as they are, through the library, "
                             "and rewrite the report's figures, without training")
    args = parser.parse_args()
    if args.heldout < 1:
        parser.error("--heldout needs at least one session")
    weights = [1.0 + args.emphasis * (EMPHASIS.get(name, 1.0) - 1.0) for name in phonemes.CHANNELS]
    offsets = splice_offsets(args.lookahead)
    torch.set_num_threads(1)
    started = time.time()

    character = character_folder(args)
    counts = train.session_counts(args.sessions, heldout=args.heldout)
    log(f"synthesising {counts}")
    corpus.build(args.work, args.synth, args.seed, counts, augmented=bool(args.augment))
    wavs = sorted(glob.glob(os.path.join(args.work, "corpus", "*", "*.wav")))
    if args.evaluate:  # the training sessions are only synthesised, to draw the same held-out sets
        counts = {name: count for name, count in counts.items() if name != "train"}
        wavs = [wav for wav in wavs if os.path.basename(os.path.dirname(wav)) in counts]
    log(f"computing MFCC frames of {len(wavs)} sessions with vx-engine")
    mfcc = features.extract_mfcc(args.tools, args.work, character, wavs)

    stats_file = os.path.join(character, "demo.cmvn_stats")
    if args.evaluate or args.init:
        with open(stats_file, "rb") as source:
            sums, squares, count = read_cmvn_stats(source.read())
    else:
        train_frames = [mfcc[w] for w in wavs if os.sep + "train" + os.sep in w]
        sums, squares, count = cmvn.global_statistics(train_frames)
        with open(stats_file, "wb") as out:
            out.write(cmvn_stats_bytes(sums, squares, count))
    min_window, max_window = norm_windows(character)
    normaliser = cmvn.StreamingNormaliser(sums / count, squares / count, min_window, max_window)
    sets = {name: load_sessions(args.work, name, mfcc, normaliser) for name in counts}
    minutes = count / 100.0 / 60.0
    if args.evaluate:
        return evaluate_only(args, sets, counts, character)
    log(f"{count} training frames ({minutes:.1f} minutes); training {args.cells} cells for {args.epochs} epochs")

    def save_network(model):
        network = export.network_bytes(model, sums.shape[0], phonemes.CHANNELS)
        with open(os.path.join(character, "demo.lstm_msynth.nnet"), "wb") as out:
            out.write(network)
        return network

    def make_model(dim, cells, channels):
        model = MotionNet(dim, cells, channels, offsets)
        if args.init:
            with open(args.init, "rb") as source:
                export.load_motion_network(model, source.read())
        return model

    train_started = time.time()
    deadline = None if args.minutes is None else train_started + 60.0 * args.minutes
    model, epochs_run = train.train(training_pieces(sets["train"], args.lip_fault_weight),
                                    [(f, t) for _, f, t, _ in sets["valid"]], args.cells, args.epochs, args.seed,
                                    log=log, on_best=save_network, deadline=deadline,
                                    make_model=make_model, rate=args.rate,
                                    lookahead=args.lookahead, loss=train.weighted_loss(weights))
    train_minutes = (time.time() - train_started) / 60.0
    network = save_network(model)

    library = LibraryRun(args.tools, args.work, character)
    worst_features, worst_motion = check_against_library(library, model, sets["heldout"][:4], normaliser)
    log(f"library vs Python: features differ by at most {worst_features:.2e}, motion by {worst_motion:.2e}")
    info = {"cells": args.cells, "lookahead_frames": args.lookahead,
            "channel_loss_weights": dict(zip(phonemes.CHANNELS, weights)), "epochs": epochs_run,
            "augmented_training_sessions": sum("augment" in s[3] for s in sets["train"]),
            "lip_fault_weight": args.lip_fault_weight, "learning_rate": args.rate,
            "fine_tuned_from": os.path.basename(args.init) if args.init else None, "seed": args.seed, "sessions": counts,
            "training_minutes_of_audio": round(minutes, 1), "training_wall_minutes": round(train_minutes, 1),
            "network_bytes": len(network), "library_max_feature_difference": worst_features,
            "library_max_motion_difference": worst_motion}
    metrics = write_report(evaluate_sets(model, {name: sets[name] for name in ("valid", "heldout")}),
                           sets["heldout"], info, args.report)
    log(f"mean correlation: {metrics['mean_correlation']}")
    log(f"done in {(time.time() - started) / 60:.1f} minutes")
    if worst_motion > CHECK_TOLERANCE:
        log(f"the library's motion differs from PyTorch's by {worst_motion:.2e} > {CHECK_TOLERANCE}")
        return 1
    return 0


def evaluate_only(args, sets, counts, character):
    """The report of the network the character holds, measured through the library; what the report
    says of its training is kept."""
    kept = {}
    if os.path.exists(os.path.join(args.report, "metrics.json")):
        with open(os.path.join(args.report, "metrics.json"), encoding="utf-8") as source:
            kept = json.load(source)
    info = {key: kept[key] for key in TRAINING_FACTS if key in kept}
    info["sessions"] = train.session_counts(args.sessions, heldout=args.heldout)
    info["network_bytes"] = os.path.getsize(os.path.join(character, "demo.lstm_msynth.nnet"))
    library = LibraryRun(args.tools, args.work, character)
    metrics = write_report(library_sets(library, {name: sets[name] for name in ("valid", "heldout")}),
                           sets["heldout"], info, args.report)
    log(f"mean correlation: {metrics['mean_correlation']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
