"""Training of the motion network on one CPU thread."""

import random
import time

import numpy as np
import torch

from model import MotionNet, SPLICE

DELTA_WEIGHT = 0.5  # weight of the frame-to-frame differences in the loss: smooth motion


CHUNK_FRAMES = 300  # sessions are cut into pieces of this many output frames for training
WARM_UP_FRAMES = 10  # frames at the start of a later piece, while the LSTM state settles


LOOKAHEAD = max(SPLICE)  # input frames the motion network reads past its output frame


def add_arguments(parser, sessions, cells, epochs, seed, minutes=None):
    """The command-line options every training program takes, with its defaults."""
    parser.add_argument("--tools", required=True, help="folder holding vx-engine and vx-pack")
    parser.add_argument("--synth", required=True, help="the espeak_corpus program")
    parser.add_argument("--work", required=True, help="scratch folder for the corpus")
    parser.add_argument("--sessions", type=int, default=sessions, help="training sessions")
    parser.add_argument("--cells", type=int, default=cells)
    parser.add_argument("--epochs", type=int, default=epochs)
    parser.add_argument("--seed", type=int, default=seed)
    parser.add_argument("--minutes", type=float, default=minutes,
                        help="start no epoch after this many minutes of training")
    parser.add_argument("--character", default=None,
                        help="folder of the character's voice files read and written "
                             "(default characters/demo/voice)")


def session_counts(sessions, heldout=None):
    """{set: sessions}: training sessions, held-out sentences ("valid") and held-out voices (HELDOUT
    sessions, or an eighth of the training sessions). The held-out voices come last, so their number
    changes none of the other sets."""
    return {"train": sessions, "valid": max(8, sessions // 10),
            "heldout": max(8, sessions // 8) if heldout is None else heldout}


def chunks(sessions, rng, lookahead=LOOKAHEAD):
    """(features, targets, first scored frame[, loss weights]) pieces of every session (features,
    targets[, per-frame per-channel loss weights]), cut at a random phase."""
    pieces = []
    for session in sessions:
        features, targets = session[0], session[1]
        outputs = len(features) - lookahead
        start = -rng.randrange(CHUNK_FRAMES)
        while start < outputs:
            begin, end = max(start, 0), min(start + CHUNK_FRAMES, outputs)
            if end - begin > WARM_UP_FRAMES:
                piece = (features[begin:end + lookahead], targets[begin:end], 0 if begin == 0 else WARM_UP_FRAMES)
                pieces.append(piece + ((session[2][begin:end],) if len(session) > 2 else ()))
            start += CHUNK_FRAMES
    return pieces


def batches(sessions, size, rng, lookahead=LOOKAHEAD):
    """Pieces of the sessions in random batches."""
    pieces = chunks(sessions, rng, lookahead)
    rng.shuffle(pieces)
    for k in range(0, len(pieces), size):
        yield pad(pieces[k:k + size], lookahead)


def pad(pieces, lookahead=LOOKAHEAD):
    """(features, targets, mask) tensors of [(features, targets[, first scored frame[, loss weights]])]
    padded to the longest. The mask is 1 on scored frames (batch x time x 1), or the loss weights
    there (batch x time x channels) when any piece has them."""
    longest = max(len(piece[0]) for piece in pieces)
    outputs = longest - lookahead
    dim, channels = pieces[0][0].shape[1], pieces[0][1].shape[1]
    weighted = any(len(piece) > 3 for piece in pieces)
    features = np.zeros((len(pieces), longest, dim), dtype=np.float32)
    targets = np.zeros((len(pieces), outputs, channels), dtype=np.float32)
    mask = np.zeros((len(pieces), outputs, channels if weighted else 1), dtype=np.float32)
    for k, piece in enumerate(pieces):
        f, t = piece[0], piece[1]
        first = piece[2] if len(piece) > 2 else 0
        count = len(f) - lookahead
        features[k, :len(f)] = f
        targets[k, :count] = t[:count]
        mask[k, first:count] = piece[3][first:count] if len(piece) > 3 else 1.0
    return torch.from_numpy(features), torch.from_numpy(targets), torch.from_numpy(mask)


def weighted_loss(weights=None):
    """A loss over (prediction, targets, mask): the mean squared error plus DELTA_WEIGHT times the
    squared error of the frame-to-frame differences, each channel counted WEIGHTS[channel] times
    (weights averaging 1; none: every channel alike)."""
    scale = None if weights is None else torch.tensor(weights, dtype=torch.float32) * (len(weights) / sum(weights))

    def loss(prediction, targets, mask):
        # A mask of per-channel loss weights scales the squared errors; the frames it scores are
        # those of a positive weight, and the differences are scored on them alike.
        scored = (mask[:, :, :1] > 0).float()
        squared = (prediction - targets) ** 2 * mask
        both = scored[:, 1:] * scored[:, :-1]
        delta = ((prediction[:, 1:] - prediction[:, :-1]) - (targets[:, 1:] - targets[:, :-1])) ** 2 * both
        if scale is not None:
            squared, delta = squared * scale, delta * scale
        return (squared.sum() / (scored.sum() * targets.shape[2]) +
                DELTA_WEIGHT * delta.sum() / (both.sum() * targets.shape[2]))
    return loss


loss_of = weighted_loss()


def predict(model, features):
    """Motion of one session's features (time x dim) -> (time - look-ahead) x channels."""
    with torch.no_grad():
        return model(torch.from_numpy(np.asarray(features, dtype=np.float32))[None])[0].numpy()


def validation_loss(model, sessions, loss=loss_of, lookahead=LOOKAHEAD):
    with torch.no_grad():
        total = 0.0
        for start in range(0, len(sessions), 16):
            features, targets, mask = pad(sessions[start:start + 16], lookahead)
            total += float(loss(model(features), targets, mask)) * len(sessions[start:start + 16])
    return total / len(sessions)


def train(train_sessions, valid_sessions, cells, epochs, seed, log=print, on_best=None, deadline=None,
          batch_size=32, rate=5e-3, make_model=MotionNet, loss=loss_of, lookahead=LOOKAHEAD):
    """The trained model (the epoch with the lowest validation loss) and the number of epochs run.
    ON_BEST(model) is called whenever the validation loss improves; no epoch starts after DEADLINE
    (a time.time() value). MAKE_MODEL(features, cells, channels) builds the network, LOSS(prediction,
    targets, mask) scores it, and LOOKAHEAD is the number of input frames it reads past its output."""
    torch.manual_seed(seed)
    rng = random.Random(seed)
    dim, channels = train_sessions[0][0].shape[1], train_sessions[0][1].shape[1]
    model = make_model(dim, cells, channels)
    optimiser = torch.optim.Adam(model.parameters(), lr=rate)
    schedule = torch.optim.lr_scheduler.CosineAnnealingLR(optimiser, epochs, eta_min=rate / 20)
    best, best_state = float("inf"), None
    run, last_epoch_seconds = 0, 0.0
    for epoch in range(epochs):
        if deadline is not None and time.time() + last_epoch_seconds > deadline:
            log(f"time is up after {epoch} epochs")
            break
        run = epoch + 1
        started = time.time()
        total, count = 0.0, 0
        for features, targets, mask in batches(train_sessions, batch_size, rng, lookahead):
            optimiser.zero_grad()
            batch_loss = loss(model(features), targets, mask)
            batch_loss.backward()
            torch.nn.utils.clip_grad_norm_(model.parameters(), 1.0)
            optimiser.step()
            total += float(batch_loss)
            count += 1
        schedule.step()
        valid = validation_loss(model, valid_sessions, loss, lookahead)
        last_epoch_seconds = time.time() - started
        log(f"epoch {epoch + 1}/{epochs}: train {total / count:.5f} valid {valid:.5f} "
            f"({last_epoch_seconds:.0f} s)")
        if valid < best:
            best, best_state = valid, {k: v.clone() for k, v in model.state_dict().items()}
            if on_best is not None:
                on_best(model)
    model.load_state_dict(best_state)
    return model, run
