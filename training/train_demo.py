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
from nnet_format import cmvn_stats_bytes

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CHARACTER = os.path.join(ROOT, "characters", "demo", "voice")
REPORT = os.path.join(HERE, "report")
CHECK_TOLERANCE = 1e-4
# Frames the motion network hears past the frame it animates: a stop's silent
# closure (median 38 ms) is told apart from a pause only by its release.
LOOKAHEAD = 5
# How much more an error counts in the channels the face is judged by first: an
# open jaw on vowels and closed lips on p/b/m. Lip closure is sparse (a few
# short closures a sentence), so an unweighted loss learns its timing last.
EMPHASIS = {"jaw_open": 2.0, "lip_close": 3.0}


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


def norm_windows():
    root = ElementTree.parse(os.path.join(CHARACTER, "demo.rt_norm")).getroot()
    return int(root.get("min_window")), int(root.get("max_window"))


def check_against_library(tools, work, model, sessions, normaliser):
    """Largest differences (features, motion) between the library and Python on SESSIONS."""
    archive = os.path.join(work, "check", "engine.zip")
    features.pack(tools, os.path.join(work, "check", "engine"),
                  {f"check.{features.MOTION_LETTERS}.engine": features.MOTION_ENGINE}, archive)
    voice = os.path.join(work, "check", "voice.zip")
    features.pack_folder(tools, CHARACTER, voice)
    worst_features, worst_motion = 0.0, 0.0
    for wav, _, _, _ in sessions:
        out = tempfile.mkdtemp(dir=os.path.join(work, "check"))
        features.run_engine(tools, [voice, archive], features.MOTION_LETTERS, wav, out)
        _, library_features = features.read_recording(os.path.join(out, "filter_2.csv"))
        names, library_motion = features.read_recording(os.path.join(out, "filter_4.csv"))
        if names != phonemes.CHANNELS:
            raise RuntimeError(f"the library names the channels {names}")
        python_features = normaliser.run(np.load(wav[:-4] + ".mfcc.npy"))
        worst_features = max(worst_features, float(np.abs(python_features - library_features).max()))
        motion = train.predict(model, library_features)
        if motion.shape != library_motion.shape:
            raise RuntimeError(f"library motion {library_motion.shape}, PyTorch {motion.shape}")
        worst_motion = max(worst_motion, float(np.abs(motion - library_motion).max()))
        shutil.rmtree(out)
    return worst_features, worst_motion


def evaluate_sets(model, sets):
    """{set: [(prediction, target)]}."""
    result = {}
    for name, sessions in sets.items():
        result[name] = [(train.predict(model, f), t[:len(f) - max(model.offsets)]) for _, f, t, _ in sessions]
    return result


def write_report(pairs, held_out, info):
    os.makedirs(REPORT, exist_ok=True)
    table = {"held-out sentences": evaluate.correlations(pairs["valid"]),
             "held-out voices": evaluate.correlations(pairs["heldout"])}
    floors = {}
    for floor in corpus.NOISE_FLOORS:
        chosen = [pair for pair, session in zip(pairs["heldout"], held_out) if session[3]["floor"] == floor]
        if chosen:
            floors[floor] = float(np.nanmean(evaluate.correlations(chosen)))
    metrics = dict(info, channels=phonemes.CHANNELS,
                   correlation={label: dict(zip(phonemes.CHANNELS, values)) for label, values in table.items()},
                   mean_correlation={label: float(np.nanmean(values)) for label, values in table.items()},
                   held_out_voice_mean_by_noise_floor=floors,
                   rest_jitter_held_out_voices=evaluate.rest_jitter(pairs["heldout"]))
    with open(os.path.join(REPORT, "metrics.json"), "w", encoding="utf-8") as out:
        json.dump(metrics, out, indent=2, sort_keys=True)
        out.write("\n")
    evaluate.plot_correlations(os.path.join(REPORT, "correlation.png"), phonemes.CHANNELS, table)
    wav, _, target, record = held_out[0]
    audio, rate = wavfile.read_wav(wav)
    prediction, target = pairs["heldout"][0]
    evaluate.plot_example(os.path.join(REPORT, "held_out_example.png"), audio, rate, prediction, target,
                          phonemes.CHANNELS, ["jaw_open", "lip_close", "lip_pucker", "lip_stretch", "tongue_tip"],
                          f"held-out voice {record['voice']}: " +
                          " / ".join(u["text"] for u in record["utterances"]))
    return metrics


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    train.add_arguments(parser, sessions=800, cells=112, epochs=24, seed=18)
    parser.add_argument("--lookahead", type=int, default=LOOKAHEAD,
                        help="frames of audio the network hears past the frame it animates (10 ms each)")
    parser.add_argument("--emphasis", type=float, default=1.0,
                        help="scale of the extra loss weight of jaw_open and lip_close (0: every channel alike)")
    args = parser.parse_args()
    weights = [1.0 + args.emphasis * (EMPHASIS.get(name, 1.0) - 1.0) for name in phonemes.CHANNELS]
    offsets = splice_offsets(args.lookahead)
    torch.set_num_threads(1)
    started = time.time()

    counts = train.session_counts(args.sessions)
    log(f"synthesising {counts}")
    corpus.build(args.work, args.synth, args.seed, counts)
    wavs = sorted(glob.glob(os.path.join(args.work, "corpus", "*", "*.wav")))
    log(f"computing MFCC frames of {len(wavs)} sessions with vx-engine")
    mfcc = features.extract_mfcc(args.tools, args.work, CHARACTER, wavs)

    train_frames = [mfcc[w] for w in wavs if os.sep + "train" + os.sep in w]
    sums, squares, count = cmvn.global_statistics(train_frames)
    with open(os.path.join(CHARACTER, "demo.cmvn_stats"), "wb") as out:
        out.write(cmvn_stats_bytes(sums, squares, count))
    min_window, max_window = norm_windows()
    normaliser = cmvn.StreamingNormaliser(sums / count, squares / count, min_window, max_window)
    sets = {name: load_sessions(args.work, name, mfcc, normaliser) for name in counts}
    minutes = count / 100.0 / 60.0
    log(f"{count} training frames ({minutes:.1f} minutes); training {args.cells} cells for {args.epochs} epochs")

    def save_network(model):
        network = export.network_bytes(model, sums.shape[0], phonemes.CHANNELS)
        with open(os.path.join(CHARACTER, "demo.lstm_msynth.nnet"), "wb") as out:
            out.write(network)
        return network

    train_started = time.time()
    deadline = None if args.minutes is None else train_started + 60.0 * args.minutes
    model, epochs_run = train.train([(f, t) for _, f, t, _ in sets["train"]],
                                    [(f, t) for _, f, t, _ in sets["valid"]], args.cells, args.epochs, args.seed,
                                    log=log, on_best=save_network, deadline=deadline,
                                    make_model=lambda dim, cells, channels: MotionNet(dim, cells, channels, offsets),
                                    lookahead=args.lookahead, loss=train.weighted_loss(weights))
    train_minutes = (time.time() - train_started) / 60.0
    network = save_network(model)

    worst_features, worst_motion = check_against_library(args.tools, args.work, model, sets["heldout"][:4],
                                                          normaliser)
    log(f"library vs Python: features differ by at most {worst_features:.2e}, motion by {worst_motion:.2e}")
    info = {"cells": args.cells, "lookahead_frames": args.lookahead,
            "channel_loss_weights": dict(zip(phonemes.CHANNELS, weights)), "epochs": epochs_run, "seed": args.seed, "sessions": counts,
            "training_minutes_of_audio": round(minutes, 1), "training_wall_minutes": round(train_minutes, 1),
            "network_bytes": len(network), "library_max_feature_difference": worst_features,
            "library_max_motion_difference": worst_motion}
    metrics = write_report(evaluate_sets(model, sets), sets["heldout"], info)
    log(f"mean correlation: {metrics['mean_correlation']}")
    log(f"done in {(time.time() - started) / 60:.1f} minutes")
    if worst_motion > CHECK_TOLERANCE:
        log(f"the library's motion differs from PyTorch's by {worst_motion:.2e} > {CHECK_TOLERANCE}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
