"""Speech features computed by the library itself: every session is run
through vx-engine with an engine that records the MFCC frames, using the
demo character's own front-end configuration."""

import csv
import os
import shutil
import subprocess
from concurrent.futures import ThreadPoolExecutor

import numpy as np

FEATURE_LETTERS = "trainf"
MOTION_LETTERS = "trainm"

# source -> MFCC -> pass-through (the recording of filter 1, counted from 0,
# holds the MFCC frames)
MFCC_ENGINE = """<engine>
  <filters>
    <filter type="rt_mfcc" config="demo"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,audio</connection>
    <connection>1,mfcc,2,input</connection>
  </connections>
</engine>
"""

# source -> MFCC -> CMVN -> pass-through -> motion synthesiser -> pass-through
# (recordings 2 and 4: the normalised frames and the raw network output)
MOTION_ENGINE = """<engine>
  <filters>
    <filter type="rt_mfcc" config="demo"/>
    <filter type="rt_norm" config="demo"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_lstm_msynth" config="demo"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,audio</connection>
    <connection>1,mfcc,2,unnormalized_input</connection>
    <connection>2,normalized_output,3,input</connection>
    <connection>3,output,4,normalized_mfcc</connection>
    <connection>4,motion,5,input</connection>
  </connections>
</engine>
"""


def read_recording(path):
    """(channel names, frames x channels float64) of a pass-through recording."""
    with open(path, newline="", encoding="utf-8") as source:
        rows = list(csv.reader(source))
    if not rows:
        raise RuntimeError(f"{path} is empty")
    values = np.array([[float(cell) for cell in row] for row in rows[1:]], dtype=np.float64)
    return rows[0], values.reshape(len(rows) - 1, len(rows[0]))


def pack(tools, folder, files, archive):
    """Packs FILES {name: text or bytes} with vx-pack into ARCHIVE."""
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for name, content in files.items():
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(os.path.join(folder, name), mode) as out:
            out.write(content)
    pack_folder(tools, folder, archive)


def pack_folder(tools, folder, archive):
    subprocess.run([os.path.join(tools, "vx-pack"), "pack", folder, "-o", archive], check=True)


def character_file(character, name):
    with open(os.path.join(character, name), encoding="utf-8") as source:
        return source.read()


def run_engine(tools, archives, letters, wav, out):
    command = [os.path.join(tools, "vx-engine")]
    for archive in archives:
        command += ["--resources", archive]
    command += ["--engine", letters, "--wav", wav, "--out", out]
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(out, "data-home"))
    result = subprocess.run(command, capture_output=True, text=True, env=env, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"vx-engine failed on {wav}: {result.stderr.strip()}")


def mfcc_archive(tools, work, character):
    archive = os.path.join(work, "features", "mfcc.zip")
    pack(tools, os.path.join(work, "features", "mfcc"),
         {f"features.{FEATURE_LETTERS}.engine": MFCC_ENGINE,
          "demo.rt_mfcc": character_file(character, "demo.rt_mfcc")}, archive)
    return archive


def extract_mfcc(tools, work, character, wavs, workers=2):
    """{wav: MFCC frames} computed by vx-engine; cached next to each recording."""
    archive = mfcc_archive(tools, work, character)

    def one(wav):
        cached = wav[:-4] + ".mfcc.npy"
        if os.path.exists(cached) and os.path.getmtime(cached) >= os.path.getmtime(wav):
            return wav, np.load(cached)
        out = wav[:-4] + ".engine"
        run_engine(tools, [archive], FEATURE_LETTERS, wav, out)
        _, frames = read_recording(os.path.join(out, "filter_1.csv"))
        shutil.rmtree(out)
        np.save(cached, frames)
        return wav, frames

    with ThreadPoolExecutor(max_workers=workers) as pool:
        return dict(pool.map(one, wavs))
