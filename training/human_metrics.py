"""Mouth figures of motion against aligned phones: how often the lips close on
p, b and m, how often they close where they should not, and how the jaw
follows vowels and loudness. Used by human_eval.py; tested in
training/tests/test_human_metrics.py.

Definitions (motion at the front end's frame centres, clamped to [0, 1]):
- a closure is a frame whose lip close is at least CLOSURE_LEVEL (half of the
  channel's full closure, 1);
- p/b/m recall: share of P, B and M whose span widened by MARGIN on each side
  holds a closure;
- t/d/k/g closures: share of T, D, K and G whose own span holds a closure,
  counting only those away from pauses and bilabials (no pause or P/B/M
  within MARGIN of the span), where a closure has no excuse;
- open-vowel closures: share of open vowels (AA, AE, AO, AW, AY) with a closure
  in the middle third of their span;
- jaw contrast: mean jaw open over the frames of open vowels minus the mean
  over the frames of P/B/M and pauses, divided by jaw open's standard deviation
  over all frames;
- jaw and envelope: Pearson correlation of jaw open with the level in dB of
  the audio (25 ms windows at the frame centres, floored 50 dB below the
  loudest frames)."""

import numpy as np

CLOSURE_LEVEL = 0.5
MARGIN = 0.04
PAUSE = "SIL"
BILABIALS = {"P", "B", "M"}
TONGUE_STOPS = {"T", "D", "K", "G"}
OPEN_VOWELS = {"AA", "AE", "AO", "AW", "AY"}
ENVELOPE_FLOOR_DB = 50.0

GOALS = {"pbm_recall": 0.80, "tdkg_closures": 0.20, "open_vowel_closures": 0.10, "jaw_contrast_std": 2.5,
         "perturbation_recall_drop": 0.10}


def frame_times(count, rate=16000, window=400, hop=160):
    """Centre in seconds of each front-end frame."""
    return (np.arange(count) * hop + window / 2.0) / rate


def log_envelope(audio, count, rate=16000, window=400, hop=160):
    """Level in dB of the window of each of COUNT frames, floored ENVELOPE_FLOOR_DB below the top."""
    padded = np.concatenate([audio, np.zeros(max(0, count * hop + window - len(audio)))])
    frames = np.stack([padded[k * hop:k * hop + window] for k in range(count)])
    level = 10.0 * np.log10(np.mean(frames ** 2, axis=1) + 1e-12)
    return np.maximum(level, level.max() - ENVELOPE_FLOOR_DB)


def _near(segments, index, names, margin):
    """True when a segment named in NAMES (other than INDEX) lies within MARGIN of segment INDEX."""
    start, end, _ = segments[index]
    for k in range(max(0, index - 3), min(len(segments), index + 4)):
        other_start, other_end, other = segments[k]
        if k != index and other in names and other_start < end + margin and other_end > start - margin:
            return True
    return False


def counts(segments, lip, jaw, envelope=None, level=CLOSURE_LEVEL):
    """Counts and frame sums of one recording. SEGMENTS: [(start, end, phone)] in seconds (pauses
    "SIL"); LIP, JAW: the channels per frame; ENVELOPE: log level per frame (or None); LEVEL: the lip
    close that counts as a closure."""
    lip = np.clip(np.asarray(lip, dtype=np.float64), 0.0, 1.0)
    jaw = np.clip(np.asarray(jaw, dtype=np.float64), 0.0, 1.0)
    times = frame_times(len(lip))
    closed = lip >= level
    result = {"pbm": 0, "pbm_closed": 0, "tdkg": 0, "tdkg_closed": 0, "open": 0, "open_closed": 0}
    open_frames = np.zeros(len(jaw), dtype=bool)
    shut_frames = np.zeros(len(jaw), dtype=bool)

    def any_closed(start, end):
        inside = (times >= start) & (times <= end)
        return bool(np.any(closed[inside]))

    for index, (start, end, phone) in enumerate(segments):
        inside = (times >= start) & (times < end)
        if phone in BILABIALS:
            result["pbm"] += 1
            result["pbm_closed"] += any_closed(start - MARGIN, end + MARGIN)
            shut_frames |= inside
        elif phone == PAUSE:
            shut_frames |= inside
        elif phone in TONGUE_STOPS:
            if not _near(segments, index, BILABIALS | {PAUSE}, MARGIN):
                result["tdkg"] += 1
                result["tdkg_closed"] += any_closed(start, end)
        elif phone in OPEN_VOWELS:
            third = (end - start) / 3.0
            result["open"] += 1
            result["open_closed"] += any_closed(start + third, end - third)
            open_frames |= inside
    result["jaw_sum"] = float(jaw.sum())
    result["jaw_squares"] = float((jaw ** 2).sum())
    result["frames"] = len(jaw)
    result["jaw_open_sum"] = float(jaw[open_frames].sum())
    result["open_frames"] = int(open_frames.sum())
    result["jaw_shut_sum"] = float(jaw[shut_frames].sum())
    result["shut_frames"] = int(shut_frames.sum())
    if envelope is not None:
        envelope = np.asarray(envelope, dtype=np.float64)[:len(jaw)]
        jaw_part = jaw[:len(envelope)]
        result["envelope_correlation"] = (float(np.corrcoef(jaw_part, envelope)[0, 1])
                                          if jaw_part.std() > 1e-9 and envelope.std() > 1e-9 else float("nan"))
    return result


def _share(hits, total):
    return float(hits) / total if total else float("nan")


def figures(parts):
    """The figures of one or several recordings' COUNTS pooled together."""
    total = {key: sum(p[key] for p in parts) for key in
             ("pbm", "pbm_closed", "tdkg", "tdkg_closed", "open", "open_closed", "jaw_sum", "jaw_squares",
              "frames", "jaw_open_sum", "open_frames", "jaw_shut_sum", "shut_frames")}
    frames = max(total["frames"], 1)
    mean = total["jaw_sum"] / frames
    std = np.sqrt(max(total["jaw_squares"] / frames - mean ** 2, 0.0))
    contrast = float("nan")
    if total["open_frames"] and total["shut_frames"] and std > 1e-9:
        contrast = (total["jaw_open_sum"] / total["open_frames"] - total["jaw_shut_sum"] / total["shut_frames"]) / std
    correlations = [p["envelope_correlation"] for p in parts if "envelope_correlation" in p]
    return {"pbm_recall": _share(total["pbm_closed"], total["pbm"]), "pbm_count": total["pbm"],
            "tdkg_closures": _share(total["tdkg_closed"], total["tdkg"]), "tdkg_count": total["tdkg"],
            "open_vowel_closures": _share(total["open_closed"], total["open"]), "open_vowel_count": total["open"],
            "jaw_contrast_std": float(contrast),
            "jaw_envelope_correlation": float(np.nanmean(correlations)) if correlations else float("nan")}
