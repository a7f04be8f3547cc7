"""Human-speech evaluation of a character's motion network, through the library.

  python3 training/human_eval.py --tools build/bin --character characters/demo \\
      --work build/training/human [--report training/report] [--conditions clean,...]
  scripts/train-demo --evaluate-human [--character DIR] [options of this program]

Recordings of six voices of real people (human_corpus.py: Debian's Asterisk
prompts, 8 kHz, about 2.5 minutes each) with phone times from forced
alignment (align.py: pocketsphinx) are run through `vx-engine` with the
character's voice folder; the network's raw motion (jaw_open and lip_close,
clamped to [0, 1]), and the same after the character's smoother ("face"), is
measured against the phones (human_metrics.py) per speaker and pooled, clean
and under each perturbation of perturb.py. The corpus, the alignments and the
perturbed recordings are cached in the work folder (the first run takes about
3 minutes more); the motion is cached per digest of the voice folder and of
the recording, so a rerun on the same network only prints the figures again.
Runs may share a work folder at the same time.

Writes WORK/human_metrics.json and WORK/human_metrics.md, and with --report
DIR the same two files into DIR (training/report for the shipped character).
--character takes a character folder (with voice/) or a voice folder."""

import argparse
import hashlib
import json
import os
import shutil
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import align
import features
import human_corpus
import human_metrics
import perturb
import wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CHECK_FILE = os.path.join(HERE, "report", "aligner_check.json")
# source -> MFCC -> normalisation -> motion network -> pass-through -> the
# character's smoother -> pass-through: recordings 3 (the network's raw
# motion) and 5 (the motion the face gets). (type, config) per filter; each
# filter's output feeds the next one's input (node 0 is the source).
CHAIN = [("rt_mfcc", "demo", "resampled_audio", "audio"), ("rt_norm", "demo", "mfcc", "unnormalized_input"),
         ("rt_lstm_msynth", "demo", "normalized_output", "normalized_mfcc"), ("rt_debugpt", None, "motion", "input"),
         ("rt_smooth", "demo", "output", "rough_input"), ("rt_debugpt", None, "smoothed_output", "input")]


def chain_engine(chain):
    """Engine XML of a CHAIN [(filter type, config or None, output of the previous node, input)]."""
    filters = "".join(f'    <filter type="{kind}"' + (f' config="{config}"' if config else "") + "/>\n"
                      for kind, config, _, _ in chain)
    links = "".join(f"    <connection>{node},{output},{node + 1},{pin}</connection>\n"
                    for node, (_, _, output, pin) in enumerate(chain))
    return f"<engine>\n  <filters>\n{filters}  </filters>\n  <connections>\n{links}  </connections>\n</engine>\n"


OUTPUTS = {"network": 3, "face": 5}  # which recording each measured motion is
# Other lip-close levels the clean network motion is also measured at: whether closures fall
# just short of the level or are missing.
SWEEP_LEVELS = (0.3, 0.7)


def log(text):
    print(f"human-eval: {text}", flush=True)


def voice_folder(character):
    voice = os.path.join(character, "voice")
    return voice if os.path.isdir(voice) else character


def files_digest(paths):
    """A digest of the names and contents of PATHS, which keys cached motion."""
    digest = hashlib.sha1()
    for path in paths:
        digest.update(os.path.basename(path).encode())
        with open(path, "rb") as source:
            digest.update(source.read())
    return digest.hexdigest()[:16]


def folder_digest(folder):
    return files_digest([os.path.join(folder, name) for name in sorted(os.listdir(folder))
                         if os.path.isfile(os.path.join(folder, name))])


class MotionRun:
    """The network's raw and the smoothed motion of a recording, computed by vx-engine with a voice
    folder."""

    def __init__(self, tools, work, voice):
        self.tools = tools
        # A folder of this run's own: runs of other networks may share the work folder.
        os.makedirs(os.path.join(work, "engine"), exist_ok=True)
        self.folder = tempfile.mkdtemp(dir=os.path.join(work, "engine"))
        self.engine = os.path.join(self.folder, "engine.zip")
        features.pack(tools, os.path.join(self.folder, "engine-files"),
                      {f"human.{features.MOTION_LETTERS}.engine": chain_engine(CHAIN)}, self.engine)
        self.voice = os.path.join(self.folder, "voice.zip")
        features.pack_folder(tools, voice, self.voice)

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run(self, wav):
        """{output: (channel names, frames x channels)}."""
        with tempfile.TemporaryDirectory(dir=self.folder) as out:
            features.run_engine(self.tools, [self.voice, self.engine], features.MOTION_LETTERS, wav, out)
            return {name: features.read_recording(os.path.join(out, f"filter_{index}.csv"))
                    for name, index in OUTPUTS.items()}


def slug(condition):
    return "".join(ch if ch.isalnum() or ch in "+-" else "_" for ch in condition)


def perturbed_wav(work, condition, speaker, clean_wav, seed):
    """Path of SPEAKER's recording under CONDITION, made once."""
    if condition == "clean":
        return clean_wav
    path = os.path.join(work, "conditions", slug(condition), speaker + ".wav")
    if not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(clean_wav):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        audio, _ = wavfile.read_wav(clean_wav)
        offset = sum(ord(ch) for ch in speaker + condition)
        part = f"{path}.{os.getpid()}.part"
        wavfile.write_float_wav(part, perturb.apply(audio, condition, seed + offset), perturb.RATE)
        os.replace(part, path)
    return path


def measure(args, records, runner, network_key):
    """{condition: {speaker: counts}}."""
    envelopes, audio_keys = {}, {}
    for speaker in records:
        clean = os.path.join(args.work, "corpus", speaker + ".wav")
        envelopes[speaker], _ = wavfile.read_wav(clean)
        audio_keys[speaker] = files_digest([clean])
    jobs = [(condition, speaker) for condition in args.conditions for speaker in records]

    def one(job):
        condition, speaker = job
        clean = os.path.join(args.work, "corpus", speaker + ".wav")
        cached = os.path.join(args.work, "motion", network_key, slug(condition),
                              f"{speaker}-{audio_keys[speaker]}.npz")
        if os.path.exists(cached):
            stored = np.load(cached)
            names = [str(n) for n in stored["names"]]
            motions = {output: stored[output] for output in OUTPUTS}
        else:
            runs = runner.run(perturbed_wav(args.work, condition, speaker, clean, args.seed))
            names = runs["network"][0]
            motions = {output: motion for output, (_, motion) in runs.items()}
            os.makedirs(os.path.dirname(cached), exist_ok=True)
            with tempfile.NamedTemporaryFile(dir=os.path.dirname(cached), suffix=".npz", delete=False) as out:
                np.savez(out, names=np.array(names), **motions)
            os.replace(out.name, cached)
        segments = [tuple(s) for s in records[speaker]["segments"]]
        result = {}
        for output, motion in motions.items():
            lip, jaw = motion[:, names.index("lip_close")], motion[:, names.index("jaw_open")]
            envelope = human_metrics.log_envelope(envelopes[speaker], len(motion))
            result[output] = human_metrics.counts(segments, lip, jaw, envelope)
            if output == "network" and condition == "clean":
                for level in SWEEP_LEVELS:
                    result[f"network at {level}"] = human_metrics.counts(segments, lip, jaw, level=level)
        return job, result

    with ThreadPoolExecutor(max_workers=args.workers) as pool:
        done = list(pool.map(one, jobs))
    result = {}
    for (condition, speaker), by_output in done:
        for output, part in by_output.items():
            result.setdefault(output, {}).setdefault(condition, {})[speaker] = part
    return result


def by_condition(parts):
    """({condition: {"pooled": figures, "by_speaker": {speaker: figures}}}, {condition: drop of the
    pooled p/b/m recall from clean}) of one output's {condition: {speaker: counts}}."""
    conditions = {}
    for condition, by_speaker in parts.items():
        conditions[condition] = {"pooled": human_metrics.figures(list(by_speaker.values())),
                                 "by_speaker": {s: human_metrics.figures([p]) for s, p in by_speaker.items()}}
    clean = conditions["clean"]["pooled"]["pbm_recall"]
    drops = {c: clean - v["pooled"]["pbm_recall"] for c, v in conditions.items() if c != "clean"}
    return conditions, drops


def summarise(records, parts, network, started):
    conditions, drops = by_condition(parts["network"])
    face, face_drops = by_condition(parts["face"])
    sweep = {str(level): human_metrics.figures(list(parts[f"network at {level}"]["clean"].values()))
             for level in SWEEP_LEVELS}
    speakers = {s: {key: r[key] for key in ("folder", "language", "sex", "median_pitch_hz", "seconds")}
                for s, r in records.items()}
    for s, r in records.items():
        speakers[s]["prompts"] = len(r["prompts"])
        speakers[s]["prompts_not_aligned"] = len(r["not_aligned"])
    report = {"network": network, "speakers": speakers,
              "total_minutes": sum(r["seconds"] for r in records.values()) / 60.0,
              "closure_level": human_metrics.CLOSURE_LEVEL, "margin_seconds": human_metrics.MARGIN,
              "goals": human_metrics.GOALS, "conditions": conditions, "pbm_recall_drop": drops,
              "clean_at_other_closure_levels": sweep,
              "face": {"what": "the network's motion after the character's smoother (rt_smooth), as the face gets it",
                       "conditions": face, "pbm_recall_drop": face_drops},
              "wall_minutes": round((time.time() - started) / 60.0, 1)}
    if os.path.exists(CHECK_FILE):
        with open(CHECK_FILE, encoding="utf-8") as source:
            report["aligner_check"] = json.load(source)
    return report


def _percent(value):
    return "–" if value is None or np.isnan(value) else f"{100 * value:.0f} %"


def _number(value, digits=2):
    return "–" if value is None or np.isnan(value) else f"{value:.{digits}f}"


def _points(drop):
    """A fall of the recall in percentage points, a rise with a minus sign."""
    if drop is None:
        return "–"
    return f"{100 * drop:.0f}" if drop >= -0.005 else f"−{-100 * drop:.0f}"


def markdown(report):
    """The report's tables in Markdown."""
    goals = report["goals"]
    lines = ["| speaker (median pitch) | minutes | p/b/m recall | t/d/k/g closures | open-vowel closures "
             "| jaw contrast (std) | jaw ~ log envelope |", "|---|---|---|---|---|---|---|"]
    clean = report["conditions"].get("clean")
    if clean:
        for speaker, f in clean["by_speaker"].items():
            info = report["speakers"][speaker]
            lines.append(f"| {speaker}, {info['sex']} ({info['median_pitch_hz']:.0f} Hz) | {info['seconds'] / 60:.1f} "
                         f"| {_percent(f['pbm_recall'])} of {f['pbm_count']} "
                         f"| {_percent(f['tdkg_closures'])} of {f['tdkg_count']} "
                         f"| {_percent(f['open_vowel_closures'])} of {f['open_vowel_count']} "
                         f"| {_number(f['jaw_contrast_std'])} | {_number(f['jaw_envelope_correlation'])} |")
        f = clean["pooled"]
        lines.append(f"| **pooled** | {report['total_minutes']:.1f} | **{_percent(f['pbm_recall'])}** of "
                     f"{f['pbm_count']} | **{_percent(f['tdkg_closures'])}** of {f['tdkg_count']} "
                     f"| **{_percent(f['open_vowel_closures'])}** of {f['open_vowel_count']} "
                     f"| **{_number(f['jaw_contrast_std'])}** | **{_number(f['jaw_envelope_correlation'])}** |")
        lines.append(f"| goal | ≥ 2 | ≥ {_percent(goals['pbm_recall'])} | ≤ {_percent(goals['tdkg_closures'])} "
                     f"| ≤ {_percent(goals['open_vowel_closures'])} | ≥ {goals['jaw_contrast_std']} | |")
        for level, f in report["clean_at_other_closure_levels"].items():
            lines.append(f"| pooled, closure at lip close ≥ {level} | | {_percent(f['pbm_recall'])} "
                         f"| {_percent(f['tdkg_closures'])} | {_percent(f['open_vowel_closures'])} | | |")
    lines += ["", "| condition (pooled) | p/b/m recall | drop (goal ≤ "
              f"{100 * goals['perturbation_recall_drop']:.0f} points) | t/d/k/g closures | open-vowel closures "
              "| jaw contrast (std) | jaw ~ log envelope | face: p/b/m recall | face: t/d/k/g closures |",
              "|---|---|---|---|---|---|---|---|---|"]
    for condition, values in report["conditions"].items():
        f = values["pooled"]
        face = report["face"]["conditions"][condition]["pooled"]
        drop = report["pbm_recall_drop"].get(condition)
        lines.append(f"| {condition} | {_percent(f['pbm_recall'])} | {_points(drop)} "
                     f"| {_percent(f['tdkg_closures'])} | {_percent(f['open_vowel_closures'])} "
                     f"| {_number(f['jaw_contrast_std'])} | {_number(f['jaw_envelope_correlation'])} "
                     f"| {_percent(face['pbm_recall'])} | {_percent(face['tdkg_closures'])} |")
    return "\n".join(lines) + "\n"


def write(report, folders):
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "human_metrics.json"), "w", encoding="utf-8") as out:
            json.dump(report, out, indent=2, sort_keys=False)
            out.write("\n")
        with open(os.path.join(folder, "human_metrics.md"), "w", encoding="utf-8") as out:
            out.write(markdown(report))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tools", required=True, help="folder of vx-engine and vx-pack")
    parser.add_argument("--character", default=os.path.join(ROOT, "characters", "demo"),
                        help="character folder (with voice/) or voice folder whose network is measured")
    parser.add_argument("--work", required=True, help="scratch folder (corpus, alignments, motion caches)")
    parser.add_argument("--report", help="also write human_metrics.json and .md into this folder")
    parser.add_argument("--conditions", default=",".join(perturb.CONDITIONS),
                        help="comma-separated conditions (default all: " + ", ".join(perturb.CONDITIONS) + ")")
    parser.add_argument("--seconds", type=float, default=human_corpus.SECONDS_PER_SPEAKER,
                        help="seconds of speech per speaker")
    parser.add_argument("--seed", type=int, default=human_corpus.SEED)
    parser.add_argument("--workers", type=int, default=2, help="vx-engine runs at once")
    args = parser.parse_args()
    args.conditions = [c.strip() for c in args.conditions.split(",") if c.strip()]
    unknown = [c for c in args.conditions if c not in perturb.CONDITIONS]
    if unknown:
        parser.error(f"unknown conditions {unknown}; known: {list(perturb.CONDITIONS)}")
    if "clean" not in args.conditions:
        args.conditions.insert(0, "clean")
    args.work = os.path.abspath(args.work)
    started = time.time()

    voice = voice_folder(os.path.abspath(args.character))
    network = os.path.join(voice, "demo.lstm_msynth.nnet")
    if not os.path.exists(network):
        parser.error(f"{voice} holds no demo.lstm_msynth.nnet")
    aligner = align.Aligner(os.path.join(args.work, "align"))
    records = human_corpus.prepare(args.work, aligner, align.Dictionary(), args.seconds, args.seed, log=log)
    kept_out = human_corpus.evaluation_prompts(args.seconds, args.seed)
    for record in records.values():
        outside = {p["name"] for p in record["prompts"]} - kept_out[record["folder"]]
        if outside:  # training that leaves out evaluation_prompts() would have heard these
            log(f"{record['speaker']}: prompts {sorted(outside)} are not among those training leaves out")
            return 1
    network_key = folder_digest(voice)
    runner = MotionRun(args.tools, args.work, voice)
    if folder_digest(voice) != network_key:
        parser.error(f"{voice} changed while it was packed; run again")
    log(f"measuring {os.path.relpath(voice, ROOT)} ({network_key}) under {len(args.conditions)} conditions")
    try:
        parts = measure(args, records, runner, network_key)
    finally:
        runner.close()
    report = summarise(records, parts, {"folder": os.path.relpath(voice, ROOT), "digest": network_key,
                                        "bytes": os.path.getsize(network)}, started)
    write(report, [args.work] + ([args.report] if args.report else []))
    print(markdown(report), flush=True)
    log(f"done in {report['wall_minutes']} minutes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
