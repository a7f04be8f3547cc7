"""Trains the demo character's speech/pause network from a synthetic corpus.

  train_vad.py --tools BIN --synth ESPEAK_CORPUS --work DIR

Steps: corpus (espeak-ng, with longer silences and louder noise floors
between the sentences than the motion corpus) -> MFCC frames by vx-engine ->
streaming normalisation with the character's statistics -> labels from the
phoneme events' pauses -> training -> export -> check against the library
(the network's score and the detector's decisions) -> frame accuracy on
held-out sentences and held-out voices. Writes demo.lstm_vad.nnet into
characters/demo/voice/ and vad_metrics.json and vad_example.png into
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
import export
import features
import train
import vad
import wavfile
from nnet_format import read_cmvn_stats
from train_demo import CHARACTER, REPORT, CHECK_TOLERANCE, character_folder, norm_windows

VAD_PAUSES = {"lead": (0.2, 1.5), "gap": (0.2, 2.0), "tail": (0.3, 1.5), "floor_db": (-80.0, -40.0)}
VAD_LETTERS = "trainv"

# source -> MFCC -> CMVN -> pass-through -> the network as a synthesiser
# (its raw score) -> pass-through, and the detector -> pass-through.
# Recordings 2, 5 and 7: features, scores, detector output.
CHECK_ENGINE = """<engine>
  <filters>
    <filter type="rt_mfcc" config="demo"/>
    <filter type="rt_norm" config="demo"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_split"/>
    <filter type="rt_lstm_msynth" config="demo"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_lstm_vad" config="demo"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,audio</connection>
    <connection>1,mfcc,2,unnormalized_input</connection>
    <connection>2,normalized_output,3,input</connection>
    <connection>3,output,4,input</connection>
    <connection>4,output_0,5,normalized_mfcc</connection>
    <connection>5,motion,6,input</connection>
    <connection>4,output_1,7,feat</connection>
    <connection>7,speech_pause,8,input</connection>
  </connections>
</engine>
"""


def log(text):
    print(f"train-vad: {text}", flush=True)


def detector_settings():
    root = ElementTree.parse(os.path.join(CHARACTER, "demo.rt_lstm_vad")).getroot()
    return (float(root.get("hysteresis", "1")), int(root.get("n_attack_frames", "5")),
            int(root.get("n_release_frames", "40")))


def load_sessions(work, set_name, mfcc, normaliser):
    """[(wav, normalised features, labels, record)] of one set."""
    sessions = []
    for wav in sorted(glob.glob(os.path.join(work, "corpus", set_name, "*.wav"))):
        with open(wav[:-4] + ".json", encoding="utf-8") as source:
            record = json.load(source)
        frames = mfcc[wav]
        sessions.append((wav, normaliser.run(frames).astype(np.float32), vad.labels(record["segments"], len(frames)),
                         record))
    return sessions


def check_against_library(tools, work, network, model, sessions, normaliser, settings):
    """Largest differences (features, scores, detector output) between the library and Python."""
    folder = os.path.join(work, "check")
    os.makedirs(folder, exist_ok=True)
    files = {f"check.{VAD_LETTERS}.engine": CHECK_ENGINE,
             # The same network run by the synthesiser gives its raw score.
             "check.lstm_msynth.nnet": network + b"<Targets> speech </Targets> ",
             "check.lstm_vad.nnet": network}
    for name in ["demo.rt_mfcc", "demo.rt_norm", "demo.rt_lstm_msynth", "demo.rt_lstm_vad"]:
        files[name] = features.character_file(CHARACTER, name)
    with open(os.path.join(CHARACTER, "demo.cmvn_stats"), "rb") as source:
        files["demo.cmvn_stats"] = source.read()
    archive = os.path.join(folder, "vad.zip")
    features.pack(tools, os.path.join(folder, "vad"), files, archive)
    worst = [0.0, 0.0, 0.0]
    for wav, _, _, _ in sessions:
        out = tempfile.mkdtemp(dir=folder)
        features.run_engine(tools, [archive], VAD_LETTERS, wav, out)
        _, library_features = features.read_recording(os.path.join(out, "filter_2.csv"))
        _, library_scores = features.read_recording(os.path.join(out, "filter_5.csv"))
        _, library_output = features.read_recording(os.path.join(out, "filter_7.csv"))
        python_features = normaliser.run(np.load(wav[:-4] + ".mfcc.npy"))
        python_scores = vad.scores(model, library_features)
        _, python_output = vad.decide(python_scores, *settings)
        if len(python_scores) != len(library_scores) or len(python_output) != len(library_output):
            raise RuntimeError(f"the library gave {len(library_scores)} scores and {len(library_output)} "
                               f"decisions, PyTorch {len(python_scores)}")
        worst[0] = max(worst[0], float(np.abs(python_features - library_features).max()))
        worst[1] = max(worst[1], float(np.abs(python_scores - library_scores[:, 0]).max()))
        worst[2] = max(worst[2], float(np.abs(python_output - library_output[:, 0]).max()))
        shutil.rmtree(out)
    return worst


def evaluate(model, sets, settings):
    """{set: {"network": accuracy of the score's sign, "detector": of the decided state}} and the
    held-out voices per noise floor."""
    result, by_floor = {}, {}
    for name in ["valid", "heldout"]:
        raw, decided = [], []
        for _, f, labels, record in sets[name]:
            s = vad.scores(model, f)
            states, _ = vad.decide(s, *settings)
            raw.append(((s >= 0).astype(np.int32), labels[:, 0]))
            decided.append((states, labels[:, 0]))
            if name == "heldout":
                by_floor.setdefault(record["floor"], []).append(decided[-1])
        result[name] = {"network": vad.accuracy(raw), "detector": vad.accuracy(decided)}
    floors = {floor: vad.accuracy(pairs)["frame_accuracy"] for floor, pairs in sorted(by_floor.items())}
    return {"held-out sentences": result["valid"], "held-out voices": result["heldout"]}, floors


def plot_example(path, session, model, settings):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    wav, f, labels, record = session
    audio, rate = wavfile.read_wav(wav)
    s = vad.scores(model, f)
    _, output = vad.decide(s, *settings)
    times = (np.arange(len(s)) * vad.FRAME_SHIFT + vad.FRAME_CENTRE) / rate
    figure, axes = plt.subplots(3, 1, figsize=(11, 5), sharex=True)
    axes[0].plot(np.arange(len(audio)) / rate, audio, linewidth=0.4, color="0.3")
    axes[0].set_ylabel("audio")
    axes[0].set_title(f"held-out voice {record['voice']}, noise floor {record['floor']}")
    axes[1].plot(times, s, color="tab:blue", label="score")
    axes[1].axhline(settings[0], color="0.6", linewidth=0.6)
    axes[1].axhline(-settings[0], color="0.6", linewidth=0.6)
    axes[1].set_ylabel("score")
    axes[2].plot(times, labels[:, 0], "--", color="tab:orange", label="label")
    axes[2].plot(times, output, color="tab:blue", label="detector output")
    axes[2].set_ylim(-0.1, 1.1)
    axes[2].legend(loc="upper right", fontsize=8)
    axes[2].set_xlabel("seconds")
    figure.tight_layout()
    figure.savefig(path, dpi=80)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    # The time budget keeps a rerun on a loaded machine within about 20 minutes.
    train.add_arguments(parser, sessions=160, cells=32, epochs=12, seed=20, minutes=12)
    parser.add_argument("--evaluate", action="store_true",
                        help="check and evaluate the model of the last training in the work folder, without training")
    parser.add_argument("--report", default=REPORT, help="folder the report is written into")
    args = parser.parse_args()
    global CHARACTER  # the folder every step reads the character's files from
    CHARACTER = character_folder(args)
    torch.set_num_threads(1)
    started = time.time()

    counts = train.session_counts(args.sessions)
    log(f"synthesising {counts}")
    corpus.build(args.work, args.synth, args.seed, counts, VAD_PAUSES)
    wavs = sorted(glob.glob(os.path.join(args.work, "corpus", "*", "*.wav")))
    log(f"computing MFCC frames of {len(wavs)} sessions with vx-engine")
    mfcc = features.extract_mfcc(args.tools, args.work, CHARACTER, wavs)

    # The detector reads what the character's normaliser gives, from its committed statistics.
    with open(os.path.join(CHARACTER, "demo.cmvn_stats"), "rb") as source:
        sums, squares, count = read_cmvn_stats(source.read())
    normaliser = cmvn.StreamingNormaliser(sums / count, squares / count, *norm_windows(CHARACTER))
    sets = {name: load_sessions(args.work, name, mfcc, normaliser) for name in counts}
    frames = sum(len(f) for _, f, _, _ in sets["train"])
    speech = sum(float(l.sum()) for _, _, l, _ in sets["train"]) / frames
    log(f"{frames} training frames ({frames / 6000:.1f} minutes, {100 * speech:.0f} % speech); "
        f"training {args.cells} cells for {args.epochs} epochs")
    target = os.path.join(CHARACTER, "demo.lstm_vad.nnet")

    state_file = os.path.join(args.work, "vad_model.pt")

    def save_network(model, epochs=None, minutes=None):
        network = export.vad_network_bytes(model)
        with open(target, "wb") as out:
            out.write(network)
        torch.save({"state": model.state_dict(), "epochs": epochs, "training_minutes": minutes}, state_file)
        return network

    train_started = time.time()
    if args.evaluate:
        saved = torch.load(state_file)
        model = vad.VadNet(sets["train"][0][1].shape[1], args.cells)
        model.load_state_dict(saved["state"])
        epochs_run, train_minutes = saved.get("epochs"), saved.get("training_minutes")
    else:
        deadline = None if args.minutes is None else train_started + 60.0 * args.minutes
        model, epochs_run = train.train([(f, l) for _, f, l, _ in sets["train"]],
                                        [(f, l) for _, f, l, _ in sets["valid"]], args.cells, args.epochs, args.seed,
                                        log=log, on_best=save_network, deadline=deadline, make_model=vad.VadNet,
                                        loss=vad.loss_of, lookahead=0)
        train_minutes = (time.time() - train_started) / 60.0
    network = save_network(model, epochs_run, train_minutes)
    settings = detector_settings()

    worst = check_against_library(args.tools, args.work, network, model, sets["heldout"][:4], normaliser, settings)
    log(f"library vs Python: features {worst[0]:.2e}, scores {worst[1]:.2e}, detector output {worst[2]:.2e}")
    table, floors = evaluate(model, sets, settings)
    os.makedirs(args.report, exist_ok=True)
    metrics = {"cells": args.cells, "epochs": epochs_run, "seed": args.seed, "sessions": counts,
               "pauses": VAD_PAUSES, "training_minutes_of_audio": round(frames / 6000.0, 1),
               "training_speech_share": round(speech, 3), "training_wall_minutes": None if train_minutes is None else round(train_minutes, 1),
               "network_bytes": len(network), "detector": dict(zip(["hysteresis", "n_attack_frames",
                                                                    "n_release_frames"], settings)),
               "accuracy": table, "held_out_voice_detector_accuracy_by_noise_floor": floors,
               "library_max_feature_difference": worst[0], "library_max_score_difference": worst[1],
               "library_max_detector_output_difference": worst[2]}
    with open(os.path.join(args.report, "vad_metrics.json"), "w", encoding="utf-8") as out:
        json.dump(metrics, out, indent=2, sort_keys=True)
        out.write("\n")
    plot_example(os.path.join(args.report, "vad_example.png"), sets["heldout"][0], model, settings)
    log(f"accuracy: {json.dumps(table)}")
    log(f"done in {(time.time() - started) / 60:.1f} minutes")
    if max(worst[1:]) > CHECK_TOLERANCE:
        log(f"the library differs from PyTorch by {max(worst[1:]):.2e} > {CHECK_TOLERANCE}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
