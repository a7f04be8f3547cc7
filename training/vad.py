"""The speech/pause network of the demo character's speech detector: a
peephole LSTM over the normalised cepstral frames (all 13 coefficients, the
energy-like c0 included) and an affine layer to one score, the logit of
speech. Frame labels come from the phoneme events: a frame is speech when its
centre lies in a phoneme that is not one of espeak's pauses ("_...").

The detector decides from the score with hysteresis and ramps its output;
`decide` replays that frame by frame, as the library does."""

import numpy as np
import torch
from torch import nn

import phonemes
from model import PeepholeLstm

FRAME_SHIFT = 160  # samples at 16 kHz
FRAME_CENTRE = 200  # centre of the first 25 ms frame


class VadNet(nn.Module):
    def __init__(self, features, cells, outputs=1):
        super().__init__()
        self.lstm = PeepholeLstm(features, cells)
        self.out = nn.Linear(cells, outputs)

    def forward(self, features):
        """Scores (batch x time x 1) of normalised features (batch x time x dim)."""
        return self.out(self.lstm(features))


def labels(segments, frame_count, rate=16000):
    """1 for speech, 0 for pause, per frame (frames x 1)."""
    centres = (np.arange(frame_count) * FRAME_SHIFT + FRAME_CENTRE) / rate
    result = np.zeros((frame_count, 1), dtype=np.float32)
    for start, _, end, name in segments:
        if phonemes.is_pause(name):
            continue
        result[(centres >= start) & (centres < end), 0] = 1.0
    return result


def loss_of(prediction, targets, mask):
    """Binary cross-entropy of the scores as logits, over the scored frames."""
    each = nn.functional.binary_cross_entropy_with_logits(prediction, targets, reduction="none")
    return (each * mask).sum() / mask.sum()


def scores(model, features):
    """Scores of one session's features (time x dim) -> time."""
    with torch.no_grad():
        return model(torch.from_numpy(np.asarray(features, dtype=np.float32))[None])[0, :, 0].numpy()


def decide(scores_of_frames, hysteresis, attack_frames, release_frames):
    """(states, outputs) of the detector: state 1 speech, 0 pause; the output ramps towards it."""
    state, start, last, count = -1, 0.0, 0.0, 0
    states = np.zeros(len(scores_of_frames), dtype=np.int32)
    outputs = np.zeros(len(scores_of_frames), dtype=np.float32)
    for t, s in enumerate(np.asarray(scores_of_frames, dtype=np.float32)):
        if state == -1:
            new = 1 if s >= 0 else 0
        elif state == 1 and s < -hysteresis:
            new = 0
        elif state == 0 and s > hysteresis:
            new = 1
        else:
            new = state
        if new != state:
            state, start, count = new, last, 0
        frames = attack_frames if state == 1 else release_frames
        fraction = 1.0 if frames <= 1 else min(1.0, count / (frames - 1))
        last = np.float32(start + (float(state) - start) * fraction)
        count = min(count + 1, max(frames, 0))
        states[t], outputs[t] = state, last
    return states, outputs


def accuracy(pairs):
    """Share of frames decided right, and the recall of speech and of pause, over [(decided, label)]."""
    decided = np.concatenate([d for d, _ in pairs]).astype(np.int32)
    truth = np.concatenate([t for _, t in pairs]).astype(np.int32)
    speech = truth == 1
    return {"frame_accuracy": float(np.mean(decided == truth)),
            "speech_recall": float(np.mean(decided[speech] == 1)) if speech.any() else float("nan"),
            "pause_recall": float(np.mean(decided[~speech] == 0)) if (~speech).any() else float("nan"),
            "frames": int(len(truth))}
